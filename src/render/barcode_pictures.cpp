#include "render/barcode_pictures.h"

#include <algorithm>

#include "barcode/ean13.h"

namespace lp {

void createEanSurface(DrawCanvas& surface) {
  surface.create(kEanSurfaceWidth, kEanSurfaceHeight, 0xFFFFFF);
  // Made at kEanSurfaceDpi, a size of 20 is a 20-pixel character height.
  FontSpec heiti;
  heiti.name = "黑体";
  heiti.size = 20;
  surface.font(heiti);
  surface.textBackground(0xFFFFFF, 1);
  surface.textColour(0);
}

QImage drawEan13(DrawCanvas& surface, const LinearSymbol& symbol, bool showDigits) {
  surface.clear();
  const std::string& m = symbol.modules;
  const std::string_view digits = symbol.text;
  surface.penStyle(kPenSolid);
  surface.penWidth(0);
  surface.penColour(0);
  surface.brushStyle(kBrushSolid);
  surface.brushColour(0);
  int x = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    x += 2;
    if (m[i] == '1') surface.rectangle(x, 10, x + 2, isEan13GuardModule(i) ? 92 : 82);
    if (!showDigits) continue;
    // The digits' places, by the module (counted from 1) that ends them: the first digit
    // before the start guard, six under each half.
    const size_t k = i + 1;
    size_t digit = digits.size();
    int left = x - 11;
    if (k == 14) {
      digit = 0, left = x - 15;
    } else if (k >= 15 && k <= 56 && k % 7 == 0) {
      digit = k / 7 - 2;
    } else if (k > 62 && (k - 5) % 7 == 0) {
      digit = (k - 5) / 7 - 2;
    }
    if (digit < digits.size()) surface.textOut(left, 82, digits.substr(digit, 1));
  }
  return surface.image();
}

QImage code39Picture(const LinearSymbol& symbol, int height, int dpi) {
  const std::string& m = symbol.modules;
  DrawCanvas canvas(dpi);
  if (!canvas.create(2 * static_cast<int>(m.size()) + 2, height > 0 ? height : 1, 0xFFFFFF))
    return {};
  // Each run of bar modules is one line, its pen as wide as the run, centred on the run.
  for (size_t i = 0; i < m.size();) {
    size_t end = i;
    while (end < m.size() && m[end] == m[i]) ++end;
    if (m[i] == '1') {
      const int run = static_cast<int>(end - i);
      const int x = 2 * static_cast<int>(i) + run;
      canvas.penWidth(2 * run);
      canvas.line(x, 0, x, height);
    }
    i = end;
  }
  return canvas.image();
}

QImage code128Picture(const LinearSymbol& symbol) {
  const std::string& m = symbol.modules;
  QImage img(kCode128ModulePixels * static_cast<int>(m.size()) + 2 * kCode128QuietZone,
             kCode128Height, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 1; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (size_t i = 0; i < m.size(); ++i) {
      if (m[i] != '1') continue;
      QRgb* from = row + kCode128QuietZone + kCode128ModulePixels * static_cast<int>(i);
      std::fill(from, from + kCode128ModulePixels, qRgb(0, 0, 0));
    }
  }
  return img;
}

}  // namespace lp
