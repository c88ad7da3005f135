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

#include "common/gbk.h"
#include "render/image_codecs.h"

namespace lp {
namespace {

QColor qColorOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
QRgb qRgbOf(uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t colourOf(QRgb p) {
  return static_cast<uint32_t>(qRed(p)) | (static_cast<uint32_t>(qGreen(p)) << 8) |
         (static_cast<uint32_t>(qBlue(p)) << 16);
}

QString qTextOf(std::string_view gbk) {
  std::string utf8 = gbkToUtf8(gbk);
  QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s;
}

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

int mulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const long long p = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const bool negative = (p < 0) != (c < 0);
  const long long q = (std::llabs(p) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -q : q);
}

QFont qFontOf(const FontSpec& font, int dpi) {
  installFaceSubstitutions();
  QFont f(QString::fromStdString(gbkToUtf8(font.name)));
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

bool DrawCanvas::release() {
  image_ = QImage();
  background_ = 0;
  return true;
}

void DrawCanvas::resize(std::optional<int> width, std::optional<int> height) {
  if (!isCreated()) return;
  const int w = width.value_or(image_.width()), h = height.value_or(image_.height());
  if (w < 1 || h < 1 || (w == image_.width() && h == image_.height())) return;
  QImage next(w, h, QImage::Format_RGB32);
  next.fill(qRgbOf(background_));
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
uint32_t DrawCanvas::textColour(std::optional<uint32_t> colour) {
  const uint32_t previous = textColour_;
  if (colour) textColour_ = *colour;
  return previous;
}
uint32_t DrawCanvas::textBackground(std::optional<uint32_t> colour, int mode) {
  const uint32_t previous = textBackground_;
  if (colour) {
    textBackgroundMode_ = mode == 2 ? 2 : 1;
    textBackground_ = *colour;
  }
  return previous;
}
int DrawCanvas::tag(std::optional<int> value) {
  if (value) tag_ = *value;
  return tag_;
}

FontSpec DrawCanvas::font(std::optional<FontSpec> description) {
  if (description) fontSpec_ = *description;
  return fontSpec_;
}

bool DrawCanvas::setTextPosition(std::optional<int> x, std::optional<int> y) {
  if (x) textX_ = *x;
  if (y) textY_ = *y;
  return true;
}

void DrawCanvas::textOut(int x, int y, std::string_view text) {
  if (!isCreated() || text.empty()) return;
  const QFont f = qFontOf(fontSpec_, dpi_);
  QPainter p(&image_);
  p.setFont(f);
  p.setPen(qColorOf(textColour_));
  if (textBackgroundMode_ == 2) {
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(qColorOf(textBackground_));
  }
  QString s = qTextOf(text);
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // The escapement turns the text counter-clockwise about the top-left corner of its cell.
  p.translate(x, y);
  if (fontSpec_.angle != 0) p.rotate(-fontSpec_.angle / 10.0);
  p.drawText(QPoint(0, QFontMetrics(f).ascent()), s);
}

int DrawCanvas::writeLine(std::string_view text) {
  if (!isCreated()) return 0;
  const QFont f = qFontOf(fontSpec_, dpi_);
  QPainter p(&image_);
  p.setFont(f);
  p.setPen(qColorOf(textColour_));
  if (textBackgroundMode_ == 2) {
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(qColorOf(textBackground_));
  }
  QRect drawn;
  p.drawText(QRect(textX_, textY_, std::max(1, image_.width() - textX_), image_.height()),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, qTextOf(text), &drawn);
  textY_ += drawn.height();
  return drawn.height();
}

int DrawCanvas::write(std::string_view text) {
  const int y = textY_;
  const int drawn = writeLine(text);
  textY_ = y;
  size_t lastBreak = text.rfind("\r\n");
  std::string_view last = lastBreak == std::string_view::npos ? text : text.substr(lastBreak + 2);
  textX_ += textWidth(last);
  if (drawn != textHeight(text)) textY_ += drawn - textHeight(text);
  return textX_;
}

int DrawCanvas::textWidth(std::string_view text) const {
  if (text.empty()) return 0;
  QString s = qTextOf(text);
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return QFontMetrics(qFontOf(fontSpec_, dpi_)).horizontalAdvance(s);
}

int DrawCanvas::textHeight(std::string_view text) const {
  if (text.empty()) return 0;
  return QFontMetrics(qFontOf(fontSpec_, dpi_)).height();
}

int DrawCanvas::imageWidthOfBytes(std::string_view bytes) const {
  GdipImage img;
  img.loadFromBytes(bytes);
  return img.imageWidth();
}

int DrawCanvas::imageHeightOfBytes(std::string_view bytes) const {
  GdipImage img;
  img.loadFromBytes(bytes);
  return img.imageHeight();
}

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

void DrawCanvas::blit(DrawCanvas* target, int dstX, int dstY, std::optional<int> dstW,
                      std::optional<int> dstH, const DrawCanvas* source, int srcX, int srcY,
                      std::optional<int> srcW, std::optional<int> srcH,
                      std::optional<int64_t> ropOrKey) {
  DrawCanvas& to = target ? *target : *this;
  const DrawCanvas& from = source ? *source : *this;
  if (!to.isCreated() || !from.isCreated()) return;
  const int dw = dstW.value_or(srcW.value_or(width())), dh = dstH.value_or(srcH.value_or(height()));
  const int sw = srcW.value_or(dstW.value_or(width())), sh = srcH.value_or(dstH.value_or(height()));
  if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
  // The source rectangle, white where it lies outside the source bitmap.
  QImage part(sw, sh, QImage::Format_RGB32);
  if (part.isNull()) return;
  part.fill(Qt::white);
  {
    QPainter p(&part);
    p.drawImage(QPoint(-srcX, -srcY), from.image_);
  }
  const bool transparent = ropOrKey && *ropOrKey <= 0;
  if (sw != dw || sh != dh)
    part = part.scaled(
        dw, dh, Qt::IgnoreAspectRatio,
        transparent || (sw <= dw && sh <= dh) ? Qt::FastTransformation : Qt::SmoothTransformation);
  if (part.isNull()) return;
  const int64_t rop = ropOrKey && !transparent ? *ropOrKey : kRopSourceCopy;
  const uint32_t key =
      transparent ? qRgbOf(static_cast<uint32_t>(0 - static_cast<uint64_t>(*ropOrKey))) & 0xFFFFFFu
                  : 0;
  // Ternary raster operation: bit (pattern << 2 | source << 1 | destination) of the
  // operation's index byte is the result bit.
  const uint32_t index = static_cast<uint32_t>((rop >> 16) & 0xFF);
  const uint32_t pattern = qRgbOf(to.brushColour_) & 0xFFFFFFu;
  for (int y = 0; y < dh; ++y) {
    const int ty = dstY + y;
    if (ty < 0 || ty >= to.height()) continue;
    const auto* src = reinterpret_cast<const QRgb*>(part.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(to.image_.scanLine(ty));
    for (int x = 0; x < dw; ++x) {
      const int tx = dstX + x;
      if (tx < 0 || tx >= to.width()) continue;
      const uint32_t s = src[x] & 0xFFFFFFu, d = dst[tx] & 0xFFFFFFu;
      uint32_t r;
      if (transparent) {
        if (s == key) continue;
        r = s;
      } else if (index == 0xCC) {
        r = s;
      } else {
        r = 0;
        for (uint32_t bit = 0; bit < 8; ++bit)
          if ((index >> bit) & 1)
            r |= ((bit & 4) ? pattern : ~pattern) & ((bit & 2) ? s : ~s) & ((bit & 1) ? d : ~d);
      }
      dst[tx] = 0xFF000000u | (r & 0xFFFFFFu);
    }
  }
}

void DrawCanvas::clear(std::optional<int> x1, std::optional<int> y1, std::optional<int> x2,
                       std::optional<int> y2) {
  if (!isCreated()) return;
  fillBand(x1.value_or(0), y1.value_or(0), x2.value_or(image_.width()),
           y2.value_or(image_.height()), background_);
}

uint32_t DrawCanvas::backgroundColour(std::optional<uint32_t> colour) {
  if (colour) {
    background_ = *colour;
    clear();
  }
  return background_;
}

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
      ox1 = x1 - w / 2, oy1 = y1 - w / 2;
      ox2 = x2 - 1 - w / 2 + w, oy2 = y2 - 1 - w / 2 + w;
    }
    fillBand(ox1, oy1, ox2, oy1 + w, penColour_);
    fillBand(ox1, oy2 - w, ox2, oy2, penColour_);
    fillBand(ox1, oy1, ox1 + w, oy2, penColour_);
    fillBand(ox2 - w, oy1, ox2, oy2, penColour_);
    return;
  }
  QPainter p(&image_);
  p.setPen(QPen(qColorOf(penColour_), 0, qPenStyleOf(penStyle_)));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void DrawCanvas::roundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  if (!isCreated()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  QPainter p(&image_);
  const int w = effectivePenWidth();
  QRectF r(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  if (penStyle_ == kPenInsideFrame)
    r.adjust(w / 2.0 - 0.5, w / 2.0 - 0.5, 0.5 - w / 2.0, 0.5 - w / 2.0);
  p.setPen(qPen());
  p.setBrush(qBrushOf(brushStyle_, brushColour_));
  p.drawRoundedRect(r, cornerWidth / 2.0, cornerHeight / 2.0, Qt::AbsoluteSize);
}

void DrawCanvas::ellipse(int x1, int y1, int x2, int y2) {
  if (!isCreated()) return;
  QPainter p(&image_);
  p.setPen(qPen());
  p.setBrush(qBrushOf(brushStyle_, brushColour_));
  p.drawEllipse(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)).normalized());
}

void DrawCanvas::polygon(const std::vector<Point>& points, std::optional<int> count) {
  if (!isCreated()) return;
  const size_t n =
      std::min(points.size(),
               static_cast<size_t>(std::max(count.value_or(static_cast<int>(points.size())), 0)));
  if (n < 2) return;
  QPolygon poly;
  for (size_t i = 0; i < n; ++i) poly << QPoint(points[i].x, points[i].y);
  QPainter p(&image_);
  p.setPen(qPen());
  p.setBrush(qBrushOf(brushStyle_, brushColour_));
  p.drawPolygon(poly);
}

void DrawCanvas::line(int x1, int y1, int x2, int y2) {
  penPosition_ = {x2, y2};
  if (!isCreated() || penStyle_ == kPenNull || (x1 == x2 && y1 == y2)) return;
  const int w = effectivePenWidth();
  if (penIsSimple() && (x1 == x2 || y1 == y2)) {
    // A band w wide centred on the line, the end point left out.
    if (x1 == x2) {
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
  const int steps = std::max(std::abs(dx), std::abs(dy));
  p.drawLine(QPointF(x1, y1),
             QPointF(x1 + dx * (steps - 1.0) / steps, y1 + dy * (steps - 1.0) / steps));
}

QPen DrawCanvas::qPen() const {
  return QPen(qColorOf(penColour_), penWidth_ > 1 ? penWidth_ : 0,
              penWidth_ > 1 && penStyle_ != kPenNull ? Qt::SolidLine : qPenStyleOf(penStyle_));
}

void DrawCanvas::figure(Figure kind, int x1, int y1, int x2, int y2, Point start, Point end) {
  if (!isCreated()) return;
  const QRectF box = QRectF(QPointF(x1, y1), QPointF(x2 - 1, y2 - 1)).normalized();
  // Angles of the radial points, counter-clockwise from three o'clock, in 1/16 degree.
  auto angle = [&](Point p) {
    const double a = std::atan2(box.center().y() - p.y, p.x - box.center().x()) * 180 / M_PI;
    return static_cast<int>(std::lround(a * 16));
  };
  const int a0 = angle(start);
  int span = angle(end) - a0;
  if (span <= 0) span += 360 * 16;
  QPainter p(&image_);
  p.setPen(qPen());
  p.setBrush(qBrushOf(brushStyle_, brushColour_));
  switch (kind) {
    case Figure::Arc:
      p.drawArc(box, a0, span);
      break;
    case Figure::Chord:
      p.drawChord(box, a0, span);
      break;
    case Figure::Pie:
      p.drawPie(box, a0, span);
      break;
  }
}

void DrawCanvas::arc(int x1, int y1, int x2, int y2, Point start, Point end) {
  figure(Figure::Arc, x1, y1, x2, y2, start, end);
}
void DrawCanvas::chord(int x1, int y1, int x2, int y2, Point start, Point end) {
  figure(Figure::Chord, x1, y1, x2, y2, start, end);
}
void DrawCanvas::pie(int x1, int y1, int x2, int y2, Point start, Point end) {
  figure(Figure::Pie, x1, y1, x2, y2, start, end);
}

bool DrawCanvas::polyBezierTo(const std::vector<Point>& points, std::optional<int> count) {
  const int available = static_cast<int>(points.size()) / 3 * 3;
  const int n = std::min(std::max(count.value_or(available), 0) / 3 * 3, available);
  if (!isCreated() || n == 0) return false;
  QPainterPath path(QPointF(penPosition_.x, penPosition_.y));
  for (int i = 0; i < n; i += 3)
    path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                 points[i + 2].y);
  QPainter p(&image_);
  p.setPen(qPen());
  p.drawPath(path);
  penPosition_ = points[static_cast<size_t>(n - 1)];
  return true;
}

void DrawCanvas::invertRect(int x1, int y1, int x2, int y2) {
  if (!isCreated()) return;
  x1 = std::max(std::min(x1, x2), 0);
  y1 = std::max(std::min(y1, y2), 0);
  x2 = std::min(std::max(x1, x2), image_.width());
  y2 = std::min(std::max(y1, y2), image_.height());
  for (int y = y1; y < y2; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    for (int x = x1; x < x2; ++x) row[x] ^= 0x00FFFFFFu;
  }
}

void DrawCanvas::gradientStrip(int x, int y, int length, int thickness, int direction,
                               uint32_t from, uint32_t to) {
  if (!isCreated() || length < 1) return;
  for (int i = 1; i <= length; ++i) {
    uint32_t colour = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int f = static_cast<int>((from >> shift) & 0xFF),
                t = static_cast<int>((to >> shift) & 0xFF);
      const int c = std::clamp(f + mulDiv(t, i, length) - mulDiv(f, i, length), 0, 255);
      colour |= static_cast<uint32_t>(c) << shift;
    }
    if (direction == 1)
      fillBand(x, y + i - 1, x + thickness, y + i, colour);
    else
      fillBand(x + i - 1, y, x + i, y + thickness, colour);
  }
}

const QImage* DrawCanvas::loadImageBytes(std::string_view bytes, int rotateFlip) {
  picture_.dispose();
  if (bytes.empty() || !picture_.loadFromBytes(bytes)) return nullptr;
  if (rotateFlip != 0) picture_.rotateFlip(rotateFlip);
  return picture_.handle();
}

const QImage* DrawCanvas::loadImageFile(const std::string& path, int rotateFlip) {
  picture_.dispose();
  if (path.empty() || !picture_.loadFromFile(path)) return nullptr;
  if (rotateFlip != 0) picture_.rotateFlip(rotateFlip);
  return picture_.handle();
}

void DrawCanvas::drawImage(const QImage* handle, int x, int y, std::optional<int> w,
                           std::optional<int> h) {
  if (handle && isCreated()) {
    const int dw = w.value_or(handle->width()), dh = h.value_or(handle->height());
    if (dw > 0 && dh > 0) {
      QPainter p(&image_);
      if (dw == handle->width() && dh == handle->height())
        p.drawImage(x, y, *handle);
      else
        p.drawImage(QRect(x, y, dw, dh), *handle);
    }
  }
  picture_.dispose();
}

uint32_t DrawCanvas::getPixel(int x, int y) const {
  if (!image_.valid(x, y)) return 0xFFFFFFFFu;
  return colourOf(image_.pixel(x, y));
}

void DrawCanvas::setPixel(int x, int y, uint32_t colour) {
  if (image_.valid(x, y)) image_.setPixel(x, y, qRgbOf(colour));
}

}  // namespace lp
