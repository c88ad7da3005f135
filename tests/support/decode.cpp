/*
 * Decodes barcodes for tests: decodeAll crops the picture to the area, paints it onto a white
 * grayscale canvas with a pad-pixel margin, and runs zxing-cpp on those bytes; decodeOne reduces
 * the result list to one comparable string.
 */
#include "decode.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QPainter>

namespace lp::test {

std::vector<Decoded> decodeAll(const QImage& image, QRect area, int pad) {
  QImage src = area.isNull() ? image : image.copy(area);
  QImage padded(src.width() + 2 * pad, src.height() + 2 * pad, QImage::Format_Grayscale8);
  padded.fill(Qt::white);
  {
    QPainter p(&padded);
    p.drawImage(pad, pad, src.convertToFormat(QImage::Format_RGB32));
  }
  ZXing::ImageView view(padded.constBits(), padded.width(), padded.height(),
                        ZXing::ImageFormat::Lum, static_cast<int>(padded.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setFormats(ZXing::BarcodeFormat::Any);
  std::vector<Decoded> out;
  for (const auto& r : ZXing::ReadBarcodes(view, hints)) {
    if (!r.isValid()) continue;
    const auto& b = r.bytes();
    out.push_back({ZXing::ToString(r.format()), r.text(),
                   std::string(reinterpret_cast<const char*>(b.data()), b.size())});
  }
  return out;
}

std::string decodeOne(const QImage& image, QRect area, int pad) {
  auto all = decodeAll(image, area, pad);
  if (all.empty()) return "<none>";
  if (all.size() > 1) return "<" + std::to_string(all.size()) + " symbols>";
  return all.front().text;
}

}  // namespace lp::test
