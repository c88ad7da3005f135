/*
 * Implements DrawCanvas on a QImage in Format_RGB32, plus the helpers that turn the canvas's
 * 0x00BBGGRR colours, pen and brush codes and font descriptions into Qt objects. Solid fills and
 * simple pen outlines are written straight into scan lines through fillBand, so their pixels
 * follow the half-open rules exactly. Patterned brushes, dashed one-pixel pens, rounded
 * rectangles, slanted lines and text go through QPainter instead. Each drawing call reads the
 * current pen, brush, text and font fields at that moment. loadImageBytes fills the picture slot
 * and drawImage empties it again, so those two calls are meant to come in pairs.
 */
#include "render/draw_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "render/image_codecs.h"

namespace lp {
namespace {

// The low byte is red: 0x0000FF gives QColor(255, 0, 0) and 0xFF0000 gives blue; the high byte is
// ignored.
QColor qColorOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
QRgb qRgbOf(uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of qRgbOf: the pixel's alpha is dropped, so the result always has a zero high byte.
uint32_t colourOf(QRgb p) {
  return static_cast<uint32_t>(qRed(p)) | (static_cast<uint32_t>(qGreen(p)) << 8) |
         (static_cast<uint32_t>(qBlue(p)) << 16);
}

// CR LF pairs, as wrapText joins lines, become a single LF, so callers can treat each line break
// as one character.
QString qTextOf(std::string_view utf8) {
  QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s;
}

// QFont's substitution table is process-wide; call_once fills it on the first font built, from
// whichever thread, and never again. Each desktop face falls back to the listed installed faces in
// order.
void installFaceSubstitutions() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QStringList serif{QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList sans{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN")};
    for (const char* face : {"宋体", "SimSun", "新宋体", "NSimSun", "仿宋", "楷体"})
      QFont::insertSubstitutions(QString::fromUtf8(face), serif);
    for (const char* face : {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei"})
      QFont::insertSubstitutions(QString::fromUtf8(face), sans);
  });
}

}  // namespace

// Unknown codes, kPenSolid and kPenInsideFrame all map to a solid line.
Qt::PenStyle qPenStyleOf(int style) {
  switch (style) {
    case kPenDash:
      return Qt::DashLine;
    case kPenDot:
      return Qt::DotLine;
    case kPenDashDot:
      return Qt::DashDotLine;
    case kPenDashDotDot:
      return Qt::DashDotDotLine;
    case kPenNull:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

// kBrushHollow and any unknown code give no brush, so a shape drawn with it is not filled.
QBrush qBrushOf(int style, uint32_t colour) {
  const QColor c = qColorOf(colour);
  switch (style) {
    case kBrushHorizontal:
      return QBrush(c, Qt::HorPattern);
    case kBrushVertical:
      return QBrush(c, Qt::VerPattern);
    case kBrushForwardDiagonal:
      return QBrush(c, Qt::FDiagPattern);
    case kBrushBackwardDiagonal:
      return QBrush(c, Qt::BDiagPattern);
    case kBrushCross:
      return QBrush(c, Qt::CrossPattern);
    case kBrushDiagonalCross:
      return QBrush(c, Qt::DiagCrossPattern);
    case kBrushSolid:
      return QBrush(c, Qt::SolidPattern);
    default:
      return QBrush(Qt::NoBrush);
  }
}

// Works in 64 bits so a * b cannot overflow, and rounds by adding half of |c| before dividing the
// magnitudes: mulDiv(9, 96, 72) is (864 + 36) / 72 = 12, mulDiv(3, 1, 2) is 2 and mulDiv(-3, 1, 2)
// is -2.
int mulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const long long p = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const bool negative = (p < 0) != (c < 0);
  const long long q = (std::llabs(p) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -q : q);
}

QFont qFontOf(const FontSpec& font, int dpi) {
  // Runs first so that the face name set below is resolved through the substitution table.
  installFaceSubstitutions();
  QFont f(QString::fromStdString(font.name));
  // A size whose pixel height comes out negative is taken by magnitude; one that rounds to zero
  // falls back to the default FontSpec size at the same resolution.
  int pixels = mulDiv(font.size, dpi, 72);
  if (pixels < 0) pixels = -pixels;
  f.setPixelSize(pixels > 0 ? pixels : mulDiv(FontSpec{}.size, dpi, 72));
  f.setWeight(font.bold ? QFont::Bold : QFont::Normal);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeout);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// Refusing an existing bitmap keeps every setting and pixel as they are; a failed allocation
// leaves the canvas uncreated.
bool DrawCanvas::create(int width, int height, uint32_t background) {
  if (isCreated() || width < 1 || height < 1) return false;
  image_ = QImage(width, height, QImage::Format_RGB32);
  if (image_.isNull()) return false;
  background_ = background;
  image_.fill(qRgbOf(background_));
  penStyle_ = kPenSolid;
  penWidth_ = 0;
  penColour_ = 0;
  brushStyle_ = kBrushSolid;
  brushColour_ = 0xFFFFFF;
  // "宋体" 9; the style flags and angle of the description survive a release and re-create.
  FontSpec initial = fontSpec_;
  initial.name = FontSpec{}.name;
  initial.size = FontSpec{}.size;
  font(initial);
  return true;
}

// Nothing happens on an uncreated canvas, a non-positive size or the current size; an omitted
// dimension keeps its value.
void DrawCanvas::resize(std::optional<int> width, std::optional<int> height) {
  if (!isCreated()) return;
  const int w = width.value_or(image_.width()), h = height.value_or(image_.height());
  if (w < 1 || h < 1 || (w == image_.width() && h == image_.height())) return;
  QImage next(w, h, QImage::Format_RGB32);
  next.fill(qRgbOf(background_));
  // Only the overlap of the old and new sizes is copied, row by row; the rest of each new row
  // keeps the background fill.
  const int cw = std::min(w, image_.width()), ch = std::min(h, image_.height());
  for (int y = 0; y < ch; ++y)
    std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), cw,
                reinterpret_cast<QRgb*>(next.scanLine(y)));
  image_ = std::move(next);
}

int DrawCanvas::penStyle(std::optional<int> style) {
  if (style) penStyle_ = *style;
  return penStyle_;
}
int DrawCanvas::penWidth(std::optional<int> width) {
  if (width) penWidth_ = *width;
  return penWidth_;
}
uint32_t DrawCanvas::penColour(std::optional<uint32_t> colour) {
  if (colour) penColour_ = *colour;
  return penColour_;
}
int DrawCanvas::brushStyle(std::optional<int> style) {
  if (style) brushStyle_ = *style;
  return brushStyle_;
}
uint32_t DrawCanvas::brushColour(std::optional<uint32_t> colour) {
  if (colour) brushColour_ = *colour;
  return brushColour_;
}
// Unlike the pen and brush accessors, which return the new value, this returns the value from
// before the change.
uint32_t DrawCanvas::textColour(std::optional<uint32_t> colour) {
  const uint32_t previous = textColour_;
  if (colour) textColour_ = *colour;
  return previous;
}
// The mode changes only together with a colour: any mode other than 2 becomes 1, and a call
// without a colour leaves both untouched. textOut paints the cell background only in mode 2.
uint32_t DrawCanvas::textBackground(std::optional<uint32_t> colour, int mode) {
  const uint32_t previous = textBackground_;
  if (colour) {
    textBackgroundMode_ = mode == 2 ? 2 : 1;
    textBackground_ = *colour;
  }
  return previous;
}
FontSpec DrawCanvas::font(std::optional<FontSpec> description) {
  if (description) fontSpec_ = *description;
  return fontSpec_;
}

void DrawCanvas::textOut(int x, int y, std::string_view text) {
  if (!isCreated() || text.empty()) return;
  // The font is rebuilt from the description on each call, so a font change takes effect on the
  // next text drawn.
  const QFont f = qFontOf(fontSpec_, dpi_);
  QPainter p(&image_);
  p.setFont(f);
  p.setPen(qColorOf(textColour_));
  if (textBackgroundMode_ == 2) {
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(qColorOf(textBackground_));
  }
  QString s = qTextOf(text);
  // Line breaks become spaces, so the text is drawn as a single line.
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // The escapement turns the text counter-clockwise about the top-left corner of its cell.
  p.translate(x, y);
  // The angle is in tenths of a degree. Qt turns clockwise for positive angles on a y-down
  // surface, hence the negation: 900 turns the text 90 degrees counter-clockwise.
  if (fontSpec_.angle != 0) p.rotate(-fontSpec_.angle / 10.0);
  // The baseline sits one ascent below the translated origin, which puts y at the top of the cell.
  p.drawText(QPoint(0, QFontMetrics(f).ascent()), s);
}

int DrawCanvas::textWidth(std::string_view text) const {
  if (text.empty()) return 0;
  QString s = qTextOf(text);
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return QFontMetrics(qFontOf(fontSpec_, dpi_)).horizontalAdvance(s);
}

// Any non-empty text gives the font's line height, whatever characters it holds.
int DrawCanvas::textHeight(std::string_view text) const {
  if (text.empty()) return 0;
  return QFontMetrics(qFontOf(fontSpec_, dpi_)).height();
}

// Clips the half-open band [x1, x2) x [y1, y2) to the bitmap and writes the colour into each row.
// A band that is empty after clipping writes nothing, and on an uncreated canvas the clipped band
// is always empty.
void DrawCanvas::fillBand(int x1, int y1, int x2, int y2, uint32_t colour) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, image_.width());
  y2 = std::min(y2, image_.height());
  if (x1 >= x2 || y1 >= y2) return;
  const QRgb px = qRgbOf(colour);
  for (int y = y1; y < y2; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::fill(row + x1, row + x2, px);
  }
}

void DrawCanvas::clear(std::optional<int> x1, std::optional<int> y1, std::optional<int> x2,
                       std::optional<int> y2) {
  if (!isCreated()) return;
  fillBand(x1.value_or(0), y1.value_or(0), x2.value_or(image_.width()),
           y2.value_or(image_.height()), background_);
}

// When the size and key both match the bitmap, it is encoded without a copy. Otherwise the bitmap
// is stretched by nearest-neighbour sampling, then every pixel exactly equal to the key is turned
// into the background colour.
std::string DrawCanvas::toBmp(std::optional<int> width, std::optional<int> height,
                              std::optional<uint32_t> transparent) const {
  if (!isCreated()) return {};
  const int w = width.value_or(image_.width()), h = height.value_or(image_.height());
  if (w < 1 || h < 1) return {};
  const uint32_t key = transparent.value_or(background_);
  if (w == image_.width() && h == image_.height() && key == background_) return encodeBmp(image_);
  QImage out = image_.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (key != background_) {
    const QRgb k = qRgbOf(key), bg = qRgbOf(background_);
    for (int y = 0; y < out.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      std::replace(row, row + out.width(), k, bg);
    }
  }
  return encodeBmp(out);
}

// The corners may come in either order. A solid brush is written through fillBand, so the right
// and bottom edges stay unpainted; hatched brushes go through QPainter with the same rectangle.
void DrawCanvas::fillRect(int x1, int y1, int x2, int y2) {
  if (!isCreated() || brushStyle_ == kBrushHollow) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (brushStyle_ == kBrushSolid) {
    fillBand(x1, y1, x2, y2, brushColour_);
    return;
  }
  QPainter p(&image_);
  p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), qBrushOf(brushStyle_, brushColour_));
}

// A pen whose outline this class lays down as pixel bands: solid styles, and every style wider
// than one pixel (the desktop interface draws wide dashed pens solid).
bool DrawCanvas::penIsSimple() const {
  return penStyle_ == kPenSolid || penStyle_ == kPenInsideFrame ||
         (penStyle_ != kPenNull && penWidth_ > 1);
}

// The interior is filled first and the outline is drawn over it; a rectangle less than one pixel
// wide or tall gets no outline.
void DrawCanvas::rectangle(int x1, int y1, int x2, int y2) {
  if (!isCreated()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  fillRect(x1, y1, x2, y2);
  if (penStyle_ == kPenNull || x2 - x1 < 1 || y2 - y1 < 1) return;
  const int w = effectivePenWidth();
  if (penIsSimple()) {
    // Outer and inner edges of the outline ring.
    int ox1, oy1, ox2, oy2;
    if (penStyle_ == kPenInsideFrame) {
      ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
    } else {
      // The ring is centred on the pixel column and row just inside the rectangle. For x1 = 10, x2
      // = 20 and w = 3 it spans [9, 21), with the one-pixel positions 10 and 19 in the middle of
      // its sides.
      ox1 = x1 - w / 2, oy1 = y1 - w / 2;
      ox2 = x2 - 1 - w / 2 + w, oy2 = y2 - 1 - w / 2 + w;
    }
    // Four bands: top, bottom, left and right. The corners are written twice with the same colour.
    fillBand(ox1, oy1, ox2, oy1 + w, penColour_);
    fillBand(ox1, oy2 - w, ox2, oy2, penColour_);
    fillBand(ox1, oy1, ox1 + w, oy2, penColour_);
    fillBand(ox2 - w, oy1, ox2, oy2, penColour_);
    return;
  }
  QPainter p(&image_);
  p.setPen(QPen(qColorOf(penColour_), 0, qPenStyleOf(penStyle_)));
  p.setBrush(Qt::NoBrush);
  // A one-pixel pen on QRect(x1, y1, width - 1, height - 1) covers x1 through x2 - 1, matching the
  // bands above.
  p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

// Unlike rectangle, both pen and brush are drawn by QPainter. The corner sizes are full ellipse
// extents, so half of each is the radius.
void DrawCanvas::roundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  if (!isCreated()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  QPainter p(&image_);
  const int w = effectivePenWidth();
  QRectF r(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  // For the inside-frame style the path is pulled in by half the pen width less half a pixel,
  // which keeps the stroke within the rectangle.
  if (penStyle_ == kPenInsideFrame)
    r.adjust(w / 2.0 - 0.5, w / 2.0 - 0.5, 0.5 - w / 2.0, 0.5 - w / 2.0);
  p.setPen(qPen());
  p.setBrush(qBrushOf(brushStyle_, brushColour_));
  p.drawRoundedRect(r, cornerWidth / 2.0, cornerHeight / 2.0, Qt::AbsoluteSize);
}

void DrawCanvas::line(int x1, int y1, int x2, int y2) {
  // A null pen or a zero-length line paints nothing.
  if (!isCreated() || penStyle_ == kPenNull || (x1 == x2 && y1 == y2)) return;
  const int w = effectivePenWidth();
  if (penIsSimple() && (x1 == x2 || y1 == y2)) {
    // A band w wide centred on the line, the end point left out.
    if (x1 == x2) {
      // Going upwards, the band runs from just past the end point to the start point inclusive:
      // from (5, 8) to (5, 3) it covers rows 4 through 8.
      const int ya = y2 > y1 ? y1 : y2 + 1, yb = y2 > y1 ? y2 : y1 + 1;
      fillBand(x1 - w / 2, ya, x1 - w / 2 + w, yb, penColour_);
    } else {
      const int xa = x2 > x1 ? x1 : x2 + 1, xb = x2 > x1 ? x2 : x1 + 1;
      fillBand(xa, y1 - w / 2, xb, y1 - w / 2 + w, penColour_);
    }
    return;
  }
  QPainter p(&image_);
  QPen pen = qPen();
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  // Stop one pixel short along the major axis: the end point is not painted.
  const int dx = x2 - x1, dy = y2 - y1;
  // steps is at least 1 here because equal end points returned earlier. From (0, 0) to (10, 4) the
  // line is drawn only to (9, 3.6).
  const int steps = std::max(std::abs(dx), std::abs(dy));
  p.drawLine(QPointF(x1, y1),
             QPointF(x1 + dx * (steps - 1.0) / steps, y1 + dy * (steps - 1.0) / steps));
}

// Width 0 is Qt's one-pixel cosmetic pen. A wider pen of any style but null is drawn solid, as
// penIsSimple assumes.
QPen DrawCanvas::qPen() const {
  return QPen(qColorOf(penColour_), penWidth_ > 1 ? penWidth_ : 0,
              penWidth_ > 1 && penStyle_ != kPenNull ? Qt::SolidLine : qPenStyleOf(penStyle_));
}

// The returned pointer refers to the canvas's own slot and stays valid only until the next
// loadImageBytes or drawImage call. A code that rotateFlip refuses leaves the picture unturned.
const QImage* DrawCanvas::loadImageBytes(std::string_view bytes, int rotateFlip) {
  picture_.dispose();
  if (bytes.empty() || !picture_.loadFromBytes(bytes)) return nullptr;
  if (rotateFlip != 0) picture_.rotateFlip(rotateFlip);
  return picture_.handle();
}

void DrawCanvas::drawImage(const QImage* handle, int x, int y, std::optional<int> w,
                           std::optional<int> h) {
  if (handle && isCreated()) {
    const int dw = w.value_or(handle->width()), dh = h.value_or(handle->height());
    if (dw > 0 && dh > 0) {
      QPainter p(&image_);
      // At its own size the picture is drawn unscaled; otherwise it is stretched to the target
      // rectangle.
      if (dw == handle->width() && dh == handle->height())
        p.drawImage(x, y, *handle);
      else
        p.drawImage(QRect(x, y, dw, dh), *handle);
    }
  }
  // The slot is emptied whether or not anything was drawn, even for a null handle.
  picture_.dispose();
}

uint32_t DrawCanvas::getPixel(int x, int y) const {
  // Outside the bitmap, or on an uncreated canvas, the result has its high byte set, a value no
  // pixel read can yield.
  if (!image_.valid(x, y)) return 0xFFFFFFFFu;
  return colourOf(image_.pixel(x, y));
}

}  // namespace lp
