// EAN-13 and Code 39 pictures at 2 pixels per narrow module, and the EAN/UPC modulo-10 check
// digit. The component drawing stretches these pictures into the component's box.
#pragma once

#include <string>
#include <string_view>

#include "render/draw_canvas.h"

namespace lp {

// Check digit of `digits` for type 0 (12 digits, EAN-13), 1 (7), 2 (11) or 3 (6): 0..9, or -1
// with the reason (UTF-8) written to `error`.
int checkDigit(std::string_view digits, int type, std::string* error = nullptr);

// The 106-module string ("0"/"1") of a 13-character EAN-13 text: 11 quiet modules, the guards
// and the 12 encoded digits. A non-digit counts as 0.
std::string eanModules(std::string_view text);

// The EAN surface: 240 x 110, white, "黑体" with a character height of 20 pixels. The canvas
// must be made at kEanSurfaceDpi, where a font size in points is its height in pixels.
inline constexpr int kEanSurfaceWidth = 240;
inline constexpr int kEanSurfaceHeight = 110;
inline constexpr int kEanSurfaceDpi = 72;
void createEanSurface(DrawCanvas& surface);

// True for 13 digits whose last is the check digit of the first 12.
bool isValidEan13(std::string_view content);

// Draws the symbol on the EAN surface and returns the surface's picture bytes. A content that
// is not a valid EAN-13 (13 digits, the last its check digit) gives the blank surface's picture;
// the caller says why.
std::string drawEan13(DrawCanvas& surface, std::string_view content, bool showDigits);

// Code 39: "*" + content (spaces trimmed) + "*", bars drawn as lines on the canvas. Fails (the
// canvas cleared) for a character outside the table, and for "*" inside the content, which
// would end the symbol early, and for content longer than limits::kMaxBarcodeData.
struct Code39Result {
  bool ok = false;
  int width = 0;
};
Code39Result drawCode39(DrawCanvas& canvas, std::string_view content, int narrow, int x0, int y0,
                        int barHeight);

// True when drawCode39 can draw the content (every character in the table, no "*").
bool code39Encodable(std::string_view content);

// The Code 39 symbol as modules ("1" bar, "0" space; wide elements two modules, one module
// between characters), without quiet zones; empty when the content cannot be drawn.
std::string code39Modules(std::string_view content);

// The canvas width that holds the whole Code 39 symbol of `content` drawn from x0 = 0.
int code39CanvasWidth(std::string_view content, int narrow);

// The Code 39 picture of a component: narrow 2, bars `height` high, cut to the symbol's width;
// on failure the cleared (white) canvas, so the barcode area stays blank. Empty (nothing drawn)
// for content longer than limits::kMaxBarcodeData.
std::string code39Picture(std::string_view content, int height, int dpi);

}  // namespace lp
