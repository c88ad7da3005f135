// Test helper: decodes barcodes and QR codes in a picture with zxing-cpp.
#pragma once

#include <QImage>
#include <QRect>

#include <string>
#include <vector>

namespace lp::test {

struct Decoded {
  std::string format;  // "QRCode", "EAN-13", "Code39", "Code128", ...
  std::string text;    // decoded text (UTF-8; bytes as Latin-1 for binary content)
  std::string bytes;   // raw decoded bytes
};

// Every symbol zxing-cpp finds in the picture (or in the given area of it). A white quiet zone
// of `pad` pixels is added around the area before decoding.
std::vector<Decoded> decodeAll(const QImage& image, QRect area = {}, int pad = 20);

// The text of the single symbol found, or "<none>" / "<n symbols>".
std::string decodeOne(const QImage& image, QRect area = {}, int pad = 20);

}  // namespace lp::test
