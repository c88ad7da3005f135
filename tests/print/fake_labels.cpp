#include "fake_labels.h"

#include <QBuffer>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "decode.h"

namespace lp::test {

std::string FakeLabels::render(int useRecord, int index, int paperMode) {
  ++calls;
  if (useRecord == 1 && (index < 1 || index > records_)) return std::string(1, '\0');
  const std::string text = useRecord == 1 ? "R" + std::to_string(index)
                           : index == 0   ? std::string("CUR")
                                          : "N" + std::to_string(index);
  QImage label(width_, height_, QImage::Format_RGB32);
  label.fill(Qt::white);
  const int side = std::min(width_, height_) - 40;
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  writer.setMargin(0);
  const ZXing::BitMatrix m = writer.encode(text, side, side);
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x)
      if (m.get(x, y)) label.setPixel(20 + x, 20 + y, 0xFF000000);
  if (paperMode == 1) {
    QPainter p(&label);
    p.setPen(Qt::black);
    p.drawRect(0, 0, width_ - 1, height_ - 1);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  label.save(&buffer, "BMP");
  return bytes.toStdString();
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

std::string labelAt(const QImage& page, QRect area) { return decodeOne(page, area.intersected(page.rect())); }

}  // namespace lp::test
