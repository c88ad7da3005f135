// Bicubic resampling of a composed page picture to the printer's device pixels. Pages are
// mostly white paper, so runs of equal source pixels are copied instead of filtered; the result
// is the same as filtering them (the kernel's weights sum to one).
#pragma once

#include <QImage>

namespace lp {

// The picture resampled to width x height with a separable cubic convolution kernel (a = -0.5),
// Format_RGB32. A null picture or a size below 1 gives a null picture.
QImage resampleBicubic(const QImage& source, int width, int height);

}  // namespace lp
