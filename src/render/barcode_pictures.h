// The pictures of linear symbols that the label grid stretches into a component's box, drawn
// from their modules: the EAN-13 surface, Code 39 at 2 pixels per module, Code 128 at 3.
#pragma once

#include <QImage>
#include <string>

#include "barcode/linear_symbol.h"
#include "render/draw_canvas.h"

namespace lp {

// The EAN surface: 240 x 110, white, "黑体" with a character height of 20 pixels. The canvas
// must be made at kEanSurfaceDpi, where a font size in points is its height in pixels.
inline constexpr int kEanSurfaceWidth = 240;
inline constexpr int kEanSurfaceHeight = 110;
inline constexpr int kEanSurfaceDpi = 72;
void createEanSurface(DrawCanvas& surface);

// Draws an EAN-13 symbol on the cleared EAN surface (2 pixels per module, bars from row 10 to
// 81, guard bars to 91, the digits below them when shown) and returns the surface's picture.
QImage drawEan13(DrawCanvas& surface, const LinearSymbol& symbol, bool showDigits);

// The Code 39 picture of a symbol: 2 pixels per module, bars `height` high (at least one
// row), as wide as the symbol and one narrow space after it; null when the canvas cannot be
// made.
QImage code39Picture(const LinearSymbol& symbol, int height, int dpi);

// The Code 128 picture of a symbol: 3 pixels per module with 10-pixel quiet zones, 150 rows,
// the bars on rows 1 .. 149.
inline constexpr int kCode128ModulePixels = 3;
inline constexpr int kCode128Height = 150;
inline constexpr int kCode128QuietZone = 10;
QImage code128Picture(const LinearSymbol& symbol);

}  // namespace lp
