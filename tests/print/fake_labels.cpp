#include "fake_labels.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QPainter>
#include <cstdio>

#include "common/files.h"
#include "common/gbk.h"
#include "decode.h"

namespace lp::test {

LabelImage FakeLabels::label(bool batch, int64_t index, bool frame, int dpi) {
  // Counted before the range check, so the end-of-records query is counted too.
  ++calls;
  // Record numbers are 1-based, so index 0 in a batch also ends the run.
  if (batch && (index < 1 || index > records_)) return LabelImage::end();
  // Index 0 of a single layout means the current label, so a test can tell it apart from numbered
  // labels.
  const std::string text = batch        ? "R" + std::to_string(index)
                           : index == 0 ? std::string("CUR")
                                        : "N" + std::to_string(index);
  // Integer division truncates. A 400 x 300 label at 300 dpi is 472 x 354 dots, with a 23-dot
  // margin.
  const int w = width_ * dpi / 254, h = height_ * dpi / 254, margin = 20 * dpi / 254;
  QImage label(w, h, QImage::Format_RGB32);
  label.fill(Qt::white);
  // Fits the code to the shorter side inside the margin. At 254 dpi that is 300 - 2 * 20 = 260.
  const int side = std::min(w, h) - 2 * margin;
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  // No quiet zone from the writer; the white margin around the code serves as one.
  writer.setMargin(0);
  const ZXing::BitMatrix m = writer.encode(text, side, side);
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x)
      if (m.get(x, y)) label.setPixel(margin + x, margin + y, 0xFF000000);
  if (frame) {
    QPainter p(&label);
    p.setPen(Qt::black);
    // Width and height minus one keeps the outline on the picture's outermost pixels.
    p.drawRect(0, 0, w - 1, h - 1);
  }
  return LabelImage::label(label);
}

LabelProject fakeProject(int width, int height, bool batch) {
  LabelProject project;
  project.labelWidth = width;
  project.labelLength = height;
  if (batch) {
    project.dataSource.sourceFile = "records.txt";
    project.dataSource.sourceType = 7;
  }
  return project;
}

LabelProject dataBoundProject(const std::string& folder, int records) {
  const std::string txt = folder + "/records.txt";
  // The header and the text field are converted to GBK, and lines end in CRLF, so the data source
  // is read as a GBK file.
  std::string data = utf8ToGbk("编号,名称") + "\r\n";
  for (int i = 1; i <= records; ++i) {
    char code[32];
    std::snprintf(code, sizeof code, "LP-%04d", i);
    data += std::string(code) + "," + utf8ToGbk("标签") + std::to_string(i) + "\r\n";
  }
  writeFile(txt, data);
  // fakeProject's placeholder file name is replaced by the real path; source type 7 is kept.
  LabelProject project = fakeProject(400, 300, true);
  project.dataSource.sourceFile = txt;
  LabelComponent qr;
  qr.number = 1;
  qr.kind = static_cast<int>(ComponentKind::QrCode);
  qr.kindName = kindNameOf(qr.kind);
  qr.left = 20;
  qr.top = 30;
  qr.width = 240;
  qr.height = 240;
  qr.boundField = 1;
  // Starts as a copy of the QR component, so it keeps top 30 and has only the changed members set.
  LabelComponent text = qr;
  text.number = 2;
  text.kind = static_cast<int>(ComponentKind::Text);
  text.kindName = kindNameOf(text.kind);
  text.left = 275;
  text.width = 120;
  text.height = 60;
  text.boundField = 2;
  project.components = {qr, text};
  return project;
}

std::string labelAt(const QImage& page, QRect area) {
  // Clipped to the page so places that run past the picture's edge can still be decoded.
  return decodeOne(page, area.intersected(page.rect()));
}

}  // namespace lp::test
