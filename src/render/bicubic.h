// Our bicubic resampler: a separable cubic convolution (Keys, a = -0.5) that widens its kernel
// when shrinking so that every source pixel contributes. Works on 32-bit pixels.
#pragma once

#include <QImage>

namespace lp {

// The picture resampled to exactly width x height pixels (Format_RGB32, or
// Format_ARGB32_Premultiplied when the source has transparency); null for a null source or a
// size below 1.
QImage resampleBicubic(const QImage& source, int width, int height);

}  // namespace lp
