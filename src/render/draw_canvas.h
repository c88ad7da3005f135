// An off-screen 32-bit raster surface with a current pen, brush, font, background colour and
// text cursor: the label surface, the barcode scratch surface and the page the print layouts
// compose. It keeps the pixel rules of the desktop drawing interface it stands in for:
// rectangles exclude their right and bottom edges, line end points are not painted, a pen of
// width w is centred on its line (inside the rectangle for the inside-frame style).
// Colours are 0x00BBGGRR values (red in the low byte); texts are GBK bytes.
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

// Raster operation of a plain source copy (blit).
inline constexpr int64_t kRopSourceCopy = 0xCC0020;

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
  struct Point {
    int x = 0;
    int y = 0;
  };

  // dpi: the logical resolution that turns font sizes in points into pixel heights.
  explicit DrawCanvas(int dpi = logicalDpi()) : dpi_(dpi) {}

  // Creates the bitmap filled with the background colour, a solid one-pixel black pen, a solid
  // white brush and the font "宋体" 9; false (and nothing changes) when already created.
  bool create(int width, int height, uint32_t background = 0xFFFFFF);
  // Drops the bitmap; pen, brush, font and text cursor values survive.
  bool release();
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
  int tag(std::optional<int> value = {});
  // Selects the font (pixel height MulDiv(size, dpi, 72)); returns a copy of the current font description.
  FontSpec font(std::optional<FontSpec> description = {});

  // Multi-line text (CR LF) at the text cursor; returns the new textX.
  int write(std::string_view text);
  // Multi-line text at the text cursor; moves the cursor below it; returns the drawn height.
  int writeLine(std::string_view text);
  bool setTextPosition(std::optional<int> x = {}, std::optional<int> y = {});
  int textX() const { return textX_; }
  int textY() const { return textY_; }
  // One line at (x, y), the top of the text cell at y.
  void textOut(int x, int y, std::string_view text);

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  // Extent of the text in the current font as one line; 0 for an empty text.
  int textWidth(std::string_view text) const;
  int textHeight(std::string_view text) const;

  int imageWidthOfBytes(std::string_view bytes) const;
  int imageHeightOfBytes(std::string_view bytes) const;

  // Copies the rectangle (srcX, srcY, srcW, srcH) of `source` (null: this canvas) stretched into
  // (dstX, dstY, dstW, dstH) of `target` (null: this canvas). A missing destination size takes
  // the source size when given, else this canvas's size; a missing source size likewise takes
  // the destination size. Shrinking averages (half-tone). ropOrKey <= 0: a transparent copy
  // that leaves out the pixels of colour -ropOrKey (0 keys on black); otherwise the ternary
  // raster operation of source, destination and the target's brush colour (default: plain copy).
  void blit(DrawCanvas* target, int dstX, int dstY, std::optional<int> dstW,
            std::optional<int> dstH, const DrawCanvas* source, int srcX, int srcY,
            std::optional<int> srcW = {}, std::optional<int> srcH = {},
            std::optional<int64_t> ropOrKey = {});

  // Fills [x1, x2) x [y1, y2) with the background colour; defaults: the whole bitmap.
  void clear(std::optional<int> x1 = {}, std::optional<int> y1 = {}, std::optional<int> x2 = {},
             std::optional<int> y2 = {});
  // When given: store and fill the whole bitmap with it.
  uint32_t backgroundColour(std::optional<uint32_t> colour = {});
  // BMP file bytes of the bitmap (see encodeBmp), optionally stretched to width x height;
  // pixels of the transparent colour (default: the background colour) show the background.
  std::string toBmp(std::optional<int> width = {}, std::optional<int> height = {},
                    std::optional<uint32_t> transparent = {}) const;

  void fillRect(int x1, int y1, int x2, int y2);
  void rectangle(int x1, int y1, int x2, int y2);
  void roundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
  void ellipse(int x1, int y1, int x2, int y2);
  void polygon(const std::vector<Point>& points, std::optional<int> count = {});
  // From (x1, y1) to (x2, y2), the end point left out; the pen position ends at (x2, y2).
  void line(int x1, int y1, int x2, int y2);
  // Elliptic figures in the bounding box, from the start radial point counter-clockwise to the
  // end radial point.
  void arc(int x1, int y1, int x2, int y2, Point start, Point end);
  void chord(int x1, int y1, int x2, int y2, Point start, Point end);
  void pie(int x1, int y1, int x2, int y2, Point start, Point end);
  // Cubic Bezier segments from the pen position, three points each (count rounded down to a
  // multiple of 3); false when there is no whole segment.
  bool polyBezierTo(const std::vector<Point>& points, std::optional<int> count = {});
  // Inverts every pixel of [x1, x2) x [y1, y2).
  void invertRect(int x1, int y1, int x2, int y2);
  // `length` one-pixel strips, `thickness` long, from colour `from` to colour `to`: strip i
  // (1-based) has channel from + MulDiv(to, i, length) - MulDiv(from, i, length); direction 2
  // stacks vertical strips from x to the right, direction 1 horizontal strips from y down.
  void gradientStrip(int x, int y, int length, int thickness, int direction, uint32_t from,
                     uint32_t to);

  // Loads the picture slot (disposing the previous picture); null for empty or undecodable
  // input. rotateFlip as GdipImage::rotateFlip.
  const QImage* loadImageBytes(std::string_view bytes, int rotateFlip = 0);
  const QImage* loadImageFile(const std::string& path, int rotateFlip = 0);
  // Draws the loaded picture stretched into (x, y, w, h) (default: its own size) and disposes
  // it; a null handle draws nothing.
  void drawImage(const QImage* handle, int x, int y, std::optional<int> w = {},
                 std::optional<int> h = {});

  uint32_t getPixel(int x, int y) const;
  void setPixel(int x, int y, uint32_t colour);

  // The bitmap itself (null while not created).
  const QImage& image() const { return image_; }

 private:
  void fillBand(int x1, int y1, int x2, int y2, uint32_t colour);
  bool penIsSimple() const;
  QPen qPen() const;
  enum class Figure { Arc, Chord, Pie };
  void figure(Figure kind, int x1, int y1, int x2, int y2, Point start, Point end);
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
  int tag_ = 0;
  FontSpec fontSpec_;
  int textX_ = 0;
  int textY_ = 0;
  Point penPosition_;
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
