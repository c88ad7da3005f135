// An off-screen 32-bit raster surface with a current pen, brush, font and background colour:
// the label surface of the preview and the barcode scratch surfaces. It keeps the pixel rules of the desktop drawing interface it stands in for:
// rectangles exclude their right and bottom edges, line end points are not painted, a pen of
// width w is centred on its line (inside the rectangle for the inside-frame style).
// Colours are 0x00BBGGRR values (red in the low byte); texts are UTF-8.
#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "project/label_font.h"
#include "render/gdip_image.h"

namespace lp {

// Pen styles of the canvas.
enum CanvasPenStyle {
  kPenSolid = 0,
  kPenDash = 1,
  kPenDot = 2,
  kPenDashDot = 3,
  kPenDashDotDot = 4,
  kPenNull = 5,
  kPenInsideFrame = 6,
};


// Brush styles of the canvas: 0 no fill, 1..6 hatches, 7 solid.
enum CanvasBrushStyle {
  kBrushHollow = 0,
  kBrushHorizontal = 1,
  kBrushVertical = 2,
  kBrushForwardDiagonal = 3,
  kBrushBackwardDiagonal = 4,
  kBrushCross = 5,
  kBrushDiagonalCross = 6,
  kBrushSolid = 7,
};

class DrawCanvas {
 public:
  // dpi: the logical resolution that turns font sizes in points into pixel heights.
  explicit DrawCanvas(int dpi = logicalDpi()) : dpi_(dpi) {}

  // Creates the bitmap filled with the background colour, a solid one-pixel black pen, a solid
  // white brush and the font "宋体" 9; false (and nothing changes) when already created.
  bool create(int width, int height, uint32_t background = 0xFFFFFF);
  bool isCreated() const { return !image_.isNull(); }
  // New size; the old content stays at the top-left, cut at the new edges; new area in the
  // background colour.
  void resize(std::optional<int> width = {}, std::optional<int> height = {});

  int penStyle(std::optional<int> style = {});
  int penWidth(std::optional<int> width = {});
  uint32_t penColour(std::optional<uint32_t> colour = {});
  int brushStyle(std::optional<int> style = {});
  uint32_t brushColour(std::optional<uint32_t> colour = {});
  // Returns the previous colour when one is given, else the current one.
  uint32_t textColour(std::optional<uint32_t> colour = {});
  // mode 1 transparent, 2 opaque; returns the previous colour when one is given.
  uint32_t textBackground(std::optional<uint32_t> colour = {}, int mode = 1);
  // Selects the font (pixel height MulDiv(size, dpi, 72)); returns a copy of the current font description.
  FontSpec font(std::optional<FontSpec> description = {});

  // One line at (x, y), the top of the text cell at y.
  void textOut(int x, int y, std::string_view text);

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  // Extent of the text in the current font as one line; 0 for an empty text.
  int textWidth(std::string_view text) const;
  int textHeight(std::string_view text) const;

  // Fills [x1, x2) x [y1, y2) with the background colour; defaults: the whole bitmap.
  void clear(std::optional<int> x1 = {}, std::optional<int> y1 = {}, std::optional<int> x2 = {},
             std::optional<int> y2 = {});
  // BMP file bytes of the bitmap (see encodeBmp), optionally stretched to width x height;
  // pixels of the transparent colour (default: the background colour) show the background.
  std::string toBmp(std::optional<int> width = {}, std::optional<int> height = {},
                    std::optional<uint32_t> transparent = {}) const;

  void fillRect(int x1, int y1, int x2, int y2);
  void rectangle(int x1, int y1, int x2, int y2);
  void roundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
  // From (x1, y1) to (x2, y2), the end point left out.
  void line(int x1, int y1, int x2, int y2);
  // Loads the picture slot (disposing the previous picture); null for empty or undecodable
  // input. rotateFlip as GdipImage::rotateFlip.
  const QImage* loadImageBytes(std::string_view bytes, int rotateFlip = 0);
  // Draws the loaded picture stretched into (x, y, w, h) (default: its own size) and disposes
  // it; a null handle draws nothing.
  void drawImage(const QImage* handle, int x, int y, std::optional<int> w = {},
                 std::optional<int> h = {});

  uint32_t getPixel(int x, int y) const;

  // The bitmap itself (null while not created).
  const QImage& image() const { return image_; }

 private:
  void fillBand(int x1, int y1, int x2, int y2, uint32_t colour);
  bool penIsSimple() const;
  QPen qPen() const;
  int effectivePenWidth() const { return penWidth_ < 1 ? 1 : penWidth_; }

  int dpi_;
  QImage image_;
  GdipImage picture_;
  uint32_t background_ = 0xFFFFFF;
  int penStyle_ = kPenSolid;
  int penWidth_ = 0;
  uint32_t penColour_ = 0;
  int brushStyle_ = kBrushSolid;
  uint32_t brushColour_ = 0xFFFFFF;
  uint32_t textColour_ = 0;
  uint32_t textBackground_ = 0xFFFFFF;
  int textBackgroundMode_ = 2;
  FontSpec fontSpec_;
};

// MulDiv: a * b / c rounded to the nearest integer (halves away from zero); 0 when c is 0.
int mulDiv(int a, int b, int c);

// The QFont of a font description at a logical resolution: pixel size MulDiv(size, dpi, 72),
// weight 700 when bold, no antialiasing (labels go to 1-bit printers). The desktop face names
// the labels use ("宋体", "黑体", ...) are mapped to installed CJK faces.
QFont qFontOf(const FontSpec& font, int dpi);
// The Qt pen style and brush of a canvas pen style and brush style (colour 0x00BBGGRR).
Qt::PenStyle qPenStyleOf(int style);
QBrush qBrushOf(int style, uint32_t colour);

}  // namespace lp
