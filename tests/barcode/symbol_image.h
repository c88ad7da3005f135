// Test helper: a linear symbol's modules as a picture zxing-cpp can read (4 pixels per module,
// 80 rows), drawn here so that the encoders are checked without the renderer.
#pragma once

#include <QImage>
#include <string_view>

namespace lp::test {

inline QImage symbolImage(std::string_view modules) {
  constexpr int kModule = 4;
  QImage img(kModule * static_cast<int>(modules.size()), 80, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < img.height(); ++y)
    for (int i = 0; i < static_cast<int>(modules.size()); ++i)
      if (modules[static_cast<size_t>(i)] == '1')
        for (int x = 0; x < kModule; ++x) img.setPixel(kModule * i + x, y, qRgb(0, 0, 0));
  return img;
}

}  // namespace lp::test
