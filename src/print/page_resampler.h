// Resampling of a composed page picture to the printer's device pixels with the same
// separable cubic convolution as render/bicubic.h, pixel for pixel, but fast on pages: a page is
// mostly white paper, and wherever all source pixels under the kernel are equal the result is
// that pixel (the fixed-point weights sum to exactly one), so it is copied instead of filtered.
#pragma once

#include <QImage>

namespace lp {

// The picture resampled to width x height (Format_RGB32; transparency is not kept). A null
// picture or a size below 1 gives a null picture.
QImage resamplePage(const QImage& source, int width, int height);

}  // namespace lp
