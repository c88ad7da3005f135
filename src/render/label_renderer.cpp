#include "render/label_renderer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "barcode/ean13.h"
#include "barcode/linear_symbol.h"
#include "common/gbk.h"
#include "common/limits.h"
#include "common/text_utils.h"
#include "qr/qr_encoder.h"
#include "render/barcode_pictures.h"
#include "render/bicubic.h"
#include "render/component_drawing.h"
#include "render/draw_canvas.h"
#include "render/image_codecs.h"

namespace lp {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
const std::string kMeasureWide = "测";

int saturatedSum(int a, int b) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

// Label-surface pen types (0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot,
// 6 inside-frame) as canvas pen styles. Pen type 0 still draws, in white.
int canvasPenStyle(int penType) {
  switch (penType) {
    case 2:
      return kPenDash;
    case 3:
      return kPenDot;
    case 4:
      return kPenDashDot;
    case 5:
      return kPenDashDotDot;
    case 6:
      return kPenInsideFrame;
    default:
      return kPenSolid;
  }
}

// Label-surface brush types (0 hollow, 1 solid, 2 backward diagonal, 3 cross, 4 diagonal cross,
// 5 forward diagonal, 6 horizontal, 7 vertical) as canvas brush styles.
int canvasBrushStyle(int brushType) {
  switch (brushType) {
    case 1:
      return kBrushSolid;
    case 2:
      return kBrushBackwardDiagonal;
    case 3:
      return kBrushCross;
    case 4:
      return kBrushDiagonalCross;
    case 5:
      return kBrushForwardDiagonal;
    case 6:
      return kBrushHorizontal;
    case 7:
      return kBrushVertical;
    default:
      return kBrushHollow;
  }
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r' && s[i] != '\n') continue;
    lines.push_back(s.substr(start, i - start));
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(s.substr(start));
  return lines;
}

// Bytes outside CR and LF: what a text shows, however it is broken into lines.
size_t visibleBytes(std::string_view s) {
  size_t n = 0;
  for (char ch : s) n += ch != '\r' && ch != '\n';
  return n;
}

// Everything one call of renderLabel draws with. Made per call, so calls share nothing but the
// cache of derived pictures, which guards itself.
// Two ways of drawing: on the label's grid of tenths of a millimetre (the preview; the pixel
// rules of the drawing canvas), or directly at a device's dots (printing: text and shapes at
// the device's resolution, every bar, space and QR module a whole number of dots).
class LabelPainter {
 public:
  LabelPainter(int dpi, const LabelProject& design, const RenderOptions& options,
               PictureCache& pictures)
      : dpi_(dpi),
        design_(design),
        options_(options),
        pictures_(pictures),
        device_(options.dpi > 0 && options.dpi != 254),
        s_(device_ ? options.dpi / 254.0 : 1.0),
        surface_(dpi),
        measuring_(dpi) {
    measuring_.create(1, 1, kWhite);
  }

  RenderedLabel draw(const LabelValues* values);

 private:
  void problem(const LabelComponent& c, bool fromRecord, std::string reason) {
    problems_.push_back({fromRecord ? options_.record : 0, c.number, c.kind, std::move(reason)});
  }
  void tooDense(const LabelComponent& c, bool fromRecord) {
    problem(c, fromRecord,
            "code too dense for its box at " + std::to_string(options_.dpi) + " dpi");
  }
  void drawText(const LabelComponent& c, std::string_view text, bool fromRecord);
  void drawPicture(const LabelComponent& c);
  void drawPlaceholder(const LabelComponent& c);
  void drawQr(const LabelComponent& c, const ComponentValue& value);
  void drawShape(const LabelComponent& c);
  void drawBarcode(const LabelComponent& c, const ComponentValue& value);
  void drawSymbol(const LabelComponent& c);

  // At the device's dots: a length or position of the grid, a component's box, solid fills,
  // text, pictures, shapes, linear symbols and QR codes.
  int64_t d(int64_t v) const {
    return static_cast<int64_t>(std::floor(static_cast<double>(v) * s_));
  }
  QRect deviceBox(int64_t left, int64_t top, int64_t width, int64_t height) const;
  void fillDevice(QRect r, QRgb colour);
  void deviceText(const FontSpec& font, int64_t x, int64_t y, std::string_view text);
  void deviceShape(const LabelComponent& c, uint32_t fill);
  void deviceModules(const LabelComponent& c, bool fromRecord, const LinearSymbol& symbol,
                     bool showText);
  void deviceQr(const LabelComponent& c, const std::string& content, bool fromRecord);

  int dpi_;
  const LabelProject& design_;
  const RenderOptions& options_;
  PictureCache& pictures_;
  bool device_;
  double s_;                     // device dots per tenth of a millimetre
  QImage deviceImage_;           // the label at the device's dots
  DrawCanvas surface_;           // the label on the grid
  DrawCanvas measuring_;         // text extents in a component's font, on the grid
  uint32_t shapeFill_ = kWhite;  // fill colour of the previous shape of this label
  std::vector<LabelProblem> problems_;
};

RenderedLabel LabelPainter::draw(const LabelValues* values) {
  const int w = std::max(design_.labelWidth, 1), h = std::max(design_.labelLength, 1);
  if (device_) {
    deviceImage_ = QImage(static_cast<int>(std::max<int64_t>(d(w), 1)),
                          static_cast<int>(std::max<int64_t>(d(h), 1)), QImage::Format_RGB32);
    deviceImage_.fill(Qt::white);
    if (options_.frame) {
      const int t = std::max(1, static_cast<int>(std::lround(s_)));
      const int fw = deviceImage_.width(), fh = deviceImage_.height();
      fillDevice(QRect(0, 0, fw, t), qRgb(0, 0, 0));
      fillDevice(QRect(0, fh - t, fw, t), qRgb(0, 0, 0));
      fillDevice(QRect(0, 0, t, fh), qRgb(0, 0, 0));
      fillDevice(QRect(fw - t, 0, t, fh), qRgb(0, 0, 0));
    }
  } else {
    surface_.create(w, h, kWhite);
    surface_.textBackground(kWhite, 1);
    surface_.textColour(0);
    surface_.penStyle(kPenSolid);
    surface_.penColour(0);
    surface_.penWidth(0);
    surface_.brushStyle(kBrushSolid);
    surface_.brushColour(kWhite);
    if (options_.frame) surface_.rectangle(0, 0, design_.labelWidth, design_.labelLength);
  }

  const ComponentValue designValue;
  for (size_t i = 0; i < design_.components.size(); ++i) {
    const LabelComponent& c = design_.components[i];
    if (c.kindName.empty() || c.kind == 0) continue;
    const ComponentValue& value = values && i < values->size() ? (*values)[i] : designValue;
    // A bound field that is missing or empty in its record leaves the component's box blank.
    if (value.source == ComponentValue::Source::Missing) continue;
    const bool fromRecord = value.source == ComponentValue::Source::Record;
    if (!device_) {
      surface_.penStyle(kPenSolid);
      surface_.penColour(0);
      surface_.penWidth(0);
      surface_.brushStyle(kBrushHollow);
    }
    switch (c.kindCode()) {
      case ComponentKind::Text:
        drawText(c, fromRecord ? std::string_view(value.text) : std::string_view(c.content),
                 fromRecord);
        break;
      case ComponentKind::Picture:
        drawPicture(c);
        break;
      case ComponentKind::Date:
        drawText(c, dateText(c.dateShown()), false);
        break;
      case ComponentKind::QrCode:
      case ComponentKind::EncryptedQrCode:
        drawQr(c, value);
        break;
      case ComponentKind::AutoNumber:
        drawText(c, autoNumberText(c, options_.index), false);
        break;
      case ComponentKind::Shape:
        drawShape(c);
        break;
      case ComponentKind::Barcode:
        drawBarcode(c, value);
        break;
      case ComponentKind::Symbol:
        drawSymbol(c);
        break;
    }
  }
  return {device_ ? deviceImage_ : surface_.image(), std::move(problems_)};
}

void LabelPainter::drawText(const LabelComponent& c, std::string_view text, bool fromRecord) {
  // Lines are broken on the grid, so a label breaks its text the same way on every device.
  measuring_.font(c.font);
  const int wide = measuring_.textWidth(kMeasureWide);
  const int narrow = measuring_.textWidth("a");
  const int lineHeight = measuring_.textHeight(kMeasureWide);
  const int maxLines = lineHeight > 0 ? c.height / lineHeight : 1;
  const std::string wrapped = wrapText(text, c.width, wide, narrow, maxLines);
  if (visibleBytes(wrapped) < visibleBytes(text)) problem(c, fromRecord, "文本超出部件框，已截断");
  if (!device_) surface_.font(c.font);
  int64_t y = c.top;
  for (std::string_view line : splitLines(wrapped)) {
    if (y > std::numeric_limits<int>::max()) break;  // below any label
    if (device_)
      deviceText(c.font, c.left, y, line);
    else
      surface_.textOut(c.left, static_cast<int>(y), line);
    y += lineHeight + 2;
  }
}

void LabelPainter::drawPicture(const LabelComponent& c) {
  if (c.pictureAsLoaded.empty() || c.width < 1 || c.height < 1) {
    drawPlaceholder(c);
    return;
  }
  // On a device the picture is fitted from the file's own pixels to the device's dots; on the
  // grid to the box, opaque over white.
  if (device_) {
    const QRect box = deviceBox(c.left, c.top, c.width, c.height);
    if (box.intersected(deviceImage_.rect()).isEmpty()) return;
    const QImage fitted = pictures_.fitted(c.pictureAsLoaded, box.width(), box.height());
    if (fitted.isNull()) return drawPlaceholder(c);
    QPainter(&deviceImage_).drawImage(box.topLeft(), fitted);
    return;
  }
  const QImage fitted = pictures_.fitted(c.pictureAsLoaded, c.width, c.height, true);
  if (fitted.isNull()) return drawPlaceholder(c);
  surface_.drawImage(&fitted, c.left, c.top, c.width, c.height);
}

// "[双击设置图片]" centred in the component's box, as the placeholder picture shows it, drawn
// only over the part of the box that lies on the label.
void LabelPainter::drawPlaceholder(const LabelComponent& c) {
  if (c.width < 1 || c.height < 1) return;
  if (!c.pictureSource.empty()) problem(c, false, "图片无法读取：" + c.pictureSource);
  FontSpec font;
  font.name = "黑体";
  font.size = 10;
  static const std::string text = "[双击设置图片]";
  measuring_.font(font);
  const int x = static_cast<int>(std::trunc(c.width / 2.0 - measuring_.textWidth(text) / 2.0));
  const int y = static_cast<int>(std::trunc(c.height / 2.0 - measuring_.textHeight(text) / 2.0));
  if (device_) {
    fillDevice(deviceBox(c.left, c.top, c.width, c.height), qRgb(255, 255, 255));
    deviceText(font, int64_t{c.left} + x, int64_t{c.top} + y, text);
    return;
  }
  const int64_t left = std::max<int64_t>(c.left, 0), top = std::max<int64_t>(c.top, 0);
  const int64_t right = std::min<int64_t>(int64_t{c.left} + c.width, surface_.width());
  const int64_t bottom = std::min<int64_t>(int64_t{c.top} + c.height, surface_.height());
  if (right <= left || bottom <= top) return;
  DrawCanvas part(dpi_);
  if (!part.create(static_cast<int>(right - left), static_cast<int>(bottom - top), kWhite)) return;
  part.font(font);
  part.textBackground(kWhite, 1);
  part.textOut(static_cast<int>(x - (left - c.left)), static_cast<int>(y - (top - c.top)), text);
  surface_.drawImage(&part.image(), static_cast<int>(left), static_cast<int>(top), part.width(),
                     part.height());
}

void LabelPainter::drawQr(const LabelComponent& c, const ComponentValue& value) {
  const bool fromRecord = value.source == ComponentValue::Source::Record;
  std::string content = fromRecord ? value.text : c.content;
  if (fromRecord && c.kindCode() == ComponentKind::EncryptedQrCode) {
    // The code is enciphered over the content's GBK bytes: a character GBK cannot hold would
    // reach the code as "?".
    bool replaced = false;
    utf8ToGbk(content, replaced);
    if (replaced) {
      problem(c, true, "加密二维码的内容含有GBK不能表示的字符");
      return;
    }
    content = encryptContent(content, c.encryptionKey);
  }
  if (device_) {
    deviceQr(c, content, fromRecord);
    return;
  }
  if (!fromRecord) {
    // The design's own content: its picture is made once and kept.
    const QImage qr = pictures_.qrCode(content, c.width);
    if (!qr.isNull()) surface_.drawImage(&qr, c.left, c.top, c.width, c.width);
    return;
  }
  const QImage image = makeQrImage(content, c.width);
  if (image.isNull()) {
    problem(c, true, "数据过长，二维码容纳不下");
    return;
  }
  // QR codes are square: the box's width in both directions.
  surface_.drawImage(&image, c.left, c.top, c.width, c.width);
}

void LabelPainter::drawShape(const LabelComponent& c) {
  switch (c.brushColour) {
    case 0:
      shapeFill_ = 0xC0C0C0;
      break;
    case 1:
      shapeFill_ = 0x606060;
      break;
    case 2:
      shapeFill_ = 0x000000;
      break;
    case 3:
      shapeFill_ = 0xFFFFFF;
      break;
    default:
      break;  // keeps the previous shape's fill colour
  }
  if (device_) {
    deviceShape(c, shapeFill_);
    return;
  }
  surface_.penStyle(canvasPenStyle(c.penType));
  surface_.penColour(c.penType == 0 ? kWhite : 0);
  surface_.penWidth(c.penWidth);
  surface_.brushStyle(canvasBrushStyle(c.brushType));
  surface_.brushColour(shapeFill_);
  // A damaged project can hold coordinates near the integer limits: the far corner saturates
  // instead of wrapping round to the other side of the label.
  const int right = saturatedSum(c.left, c.width), bottom = saturatedSum(c.top, c.height);
  switch (c.shape()) {
    case ShapeType::Line:
      if (c.lineVertical != 0)
        surface_.line(c.left, c.top, c.left, bottom);
      else
        surface_.line(c.left, c.top, right, c.top);
      break;
    case ShapeType::Rectangle:
      surface_.rectangle(c.left, c.top, right, bottom);
      break;
    case ShapeType::RoundedRectangle:
      surface_.roundRect(c.left, c.top, right, bottom, c.cornerSize, c.cornerSize);
      break;
    default:
      break;
  }
}

void LabelPainter::drawBarcode(const LabelComponent& c, const ComponentValue& value) {
  const bool fromRecord = value.source == ComponentValue::Source::Record;
  std::string content = fromRecord ? value.text : c.content;
  if (static_cast<int64_t>(content.size()) > limits::kMaxBarcodeData) {
    problem(c, fromRecord, barcodeDataTooLong(content.size()));
    return;
  }
  const std::optional<BarcodeSymbology> symbology = barcodeSymbology(c.barcodeType);
  if (!symbology) return;
  // Twelve digits from a record get their check digit.
  if (*symbology == BarcodeSymbology::Ean13 && fromRecord && content.size() == 12) {
    const Result<int> digit = checkDigit(content);
    content += digit ? static_cast<char>('0' + *digit) : '0';
  }
  const Result<LinearSymbol> symbol = encodeLinearSymbol(*symbology, content);
  if (!symbol) {
    problem(c, fromRecord, symbol.reason().message);
    return;
  }
  const bool showDigits = *symbology == BarcodeSymbology::Ean13 && c.barcodeFlag;
  if (device_) {
    deviceModules(c, fromRecord, *symbol, showDigits);
    return;
  }
  QImage bars;
  switch (*symbology) {
    case BarcodeSymbology::Ean13: {
      DrawCanvas ean(kEanSurfaceDpi);
      createEanSurface(ean);
      bars = drawEan13(ean, *symbol, showDigits);
      break;
    }
    case BarcodeSymbology::Code39:
      bars = code39Picture(*symbol, c.height, dpi_);
      break;
    case BarcodeSymbology::Code128:
      bars = code128Picture(*symbol);
      break;
  }
  if (bars.isNull() || c.width < 1 || c.height < 1) return;
  const QImage fitted = resampleBicubic(bars, c.width, c.height);
  surface_.drawImage(&fitted, c.left, c.top, c.width, c.height);
}

void LabelPainter::drawSymbol(const LabelComponent& c) {
  const int sW = static_cast<int>(std::trunc(c.width / 96.0 * 72));
  const int sH = static_cast<int>(std::trunc(c.height / 96.0 * 72));
  FontSpec font = c.font;
  // A symbol as tall as the label is sized by its height, any other by its width.
  font.size = c.width < design_.labelWidth && c.height >= design_.labelLength ? sH : sW;
  font.bold = font.italic = font.underline = false;
  if (device_) {
    deviceText(font, c.left, c.top, c.symbolText);
    return;
  }
  surface_.font(font);
  surface_.textOut(c.left, c.top, c.symbolText);
}

QRect LabelPainter::deviceBox(int64_t left, int64_t top, int64_t width, int64_t height) const {
  const auto clampInt = [](int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 28), int64_t{1} << 28));
  };
  const int64_t x = d(left), y = d(top);
  return QRect(clampInt(x), clampInt(y), clampInt(d(left + width) - x),
               clampInt(d(top + height) - y));
}

void LabelPainter::fillDevice(QRect r, QRgb colour) {
  r = r.intersected(deviceImage_.rect());
  if (r.isEmpty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(deviceImage_.scanLine(y));
    std::fill(row + r.left(), row + r.right() + 1, colour);
  }
}

// A line of text in the font of the description, its size scaled from the grid to the device's
// dots, the top-left corner of its cell at (x, y) of the grid.
void LabelPainter::deviceText(const FontSpec& font, int64_t x, int64_t y, std::string_view text) {
  if (text.empty()) return;
  QFont f = qFontOf(font, dpi_);
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixelSize() * s_))));
  QPainter p(&deviceImage_);
  p.setFont(f);
  p.setPen(Qt::black);
  QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  p.translate(static_cast<qreal>(d(x)), static_cast<qreal>(d(y)));
  if (font.angle != 0) p.rotate(-font.angle / 10.0);
  p.drawText(QPoint(0, QFontMetrics(f).ascent()), line);
}

void LabelPainter::deviceShape(const LabelComponent& c, uint32_t fill) {
  const QRgb pen = c.penType == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  const int t = std::max(1, static_cast<int>(std::lround(std::max(c.penWidth, 1) * s_)));
  const int x1 = static_cast<int>(std::clamp<int64_t>(d(c.left), -(1 << 28), 1 << 28));
  const int y1 = static_cast<int>(std::clamp<int64_t>(d(c.top), -(1 << 28), 1 << 28));
  const QRect box = deviceBox(c.left, c.top, c.width, c.height);
  const bool dashed = c.penType >= 2 && c.penType <= 5 && c.penWidth <= 1;
  QPainter p(&deviceImage_);
  QPen qpen(QColor::fromRgb(pen), t,
            dashed ? qPenStyleOf(canvasPenStyle(c.penType)) : Qt::SolidLine, Qt::FlatCap,
            Qt::MiterJoin);
  switch (c.shape()) {
    case ShapeType::Line:
      if (dashed) {
        p.setPen(qpen);
        if (c.lineVertical != 0)
          p.drawLine(QPointF(x1, box.top()), QPointF(x1, box.bottom() + 1));
        else
          p.drawLine(QPointF(box.left(), y1), QPointF(box.right() + 1, y1));
      } else if (c.lineVertical != 0) {
        fillDevice(QRect(x1 - t / 2, box.top(), t, box.height()), pen);
      } else {
        fillDevice(QRect(box.left(), y1 - t / 2, box.width(), t), pen);
      }
      break;
    case ShapeType::Rectangle: {
      const QBrush brush = qBrushOf(canvasBrushStyle(c.brushType), fill);
      if (brush.style() == Qt::SolidPattern)
        fillDevice(box, brush.color().rgb());
      else if (brush.style() != Qt::NoBrush)
        p.fillRect(box, brush);
      // The outline ring: centred on the box's edges, or inside them for an inside-frame pen.
      const QRect outer = c.penType == 6 ? box
                                         : QRect(box.left() - t / 2, box.top() - t / 2,
                                                 box.width() + t - 1, box.height() + t - 1);
      if (dashed) {
        p.setPen(qpen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(0, 0, -1, -1));
      } else {
        fillDevice(QRect(outer.left(), outer.top(), outer.width(), t), pen);
        fillDevice(QRect(outer.left(), outer.bottom() - t + 1, outer.width(), t), pen);
        fillDevice(QRect(outer.left(), outer.top(), t, outer.height()), pen);
        fillDevice(QRect(outer.right() - t + 1, outer.top(), t, outer.height()), pen);
      }
      break;
    }
    case ShapeType::RoundedRectangle: {
      p.setPen(qpen);
      p.setBrush(qBrushOf(canvasBrushStyle(c.brushType), fill));
      QRectF r(box.left(), box.top(), box.width() - 1, box.height() - 1);
      if (c.penType == 6) r.adjust(t / 2.0, t / 2.0, -t / 2.0, -t / 2.0);
      const double corner = static_cast<double>(d(c.cornerSize)) / 2.0;
      p.drawRoundedRect(r, corner, corner, Qt::AbsoluteSize);
      break;
    }
    default:
      break;
  }
}

// A linear symbol of whole-dot modules, as wide as the box allows and centred in it, bars the
// box's full height. EAN-13 keeps the proportions of its symbol: bars from 10/110 to 82/110 of
// the height, guard bars to 92/110, the digits (when shown) below the bars.
void LabelPainter::deviceModules(const LabelComponent& c, bool fromRecord,
                                 const LinearSymbol& symbol, bool showText) {
  const std::string_view modules = symbol.modules;
  const bool ean = symbol.symbology == BarcodeSymbology::Ean13;
  const std::string_view digits = showText ? std::string_view(symbol.text) : std::string_view();
  const QRect box = deviceBox(c.left, c.top, c.width, c.height);
  const int n = static_cast<int>(modules.size());
  const int m = n > 0 ? box.width() / n : 0;
  if (m < 1 || box.height() < 1) {
    tooDense(c, fromRecord);
    return;
  }
  const int x0 = box.left() + (box.width() - m * n) / 2;
  const auto row = [&](int v) {
    return box.top() + static_cast<int>(std::lround(box.height() * v / 110.0));
  };
  for (int i = 0; i < n; ++i) {
    if (modules[static_cast<size_t>(i)] != '1') continue;
    int top = box.top(), bottom = box.top() + box.height();
    if (ean) {
      top = row(10);
      bottom = row(isEan13GuardModule(static_cast<size_t>(i)) ? 92 : 82);
    }
    fillDevice(QRect(x0 + i * m, top, m, std::max(1, bottom - top)), qRgb(0, 0, 0));
  }
  if (digits.empty()) return;
  FontSpec heiti;
  heiti.name = "黑体";
  QFont f = qFontOf(heiti, 72);
  // The digits keep their size against the bars: 10 modules high, at most 20/110 of the box.
  f.setPixelSize(
      std::max(1, std::min(10 * m, static_cast<int>(std::lround(box.height() * 20 / 110.0)))));
  QPainter p(&deviceImage_);
  p.setFont(f);
  p.setPen(Qt::black);
  const int baseline = row(82) + QFontMetrics(f).ascent();
  // The digits' places under the bars, in modules from the symbol's left edge.
  for (int k = 1; k <= n; ++k) {
    double at = -1;
    size_t digit = 0;
    if (k == 14) {
      at = k - 7.5;
    } else if (k >= 15 && k <= 56 && k % 7 == 0) {
      at = k - 5.5, digit = static_cast<size_t>(k / 7 - 2);
    } else if (k > 62 && (k - 5) % 7 == 0) {
      at = k - 5.5, digit = static_cast<size_t>((k - 5) / 7 - 2);
    }
    if (at < 0 || digit >= digits.size()) continue;
    p.drawText(QPoint(x0 + static_cast<int>(at * m), baseline),
               QString(QLatin1Char(digits[digit])));
  }
}

// A QR code of whole-dot modules with a one-module margin, as large as the box's width allows,
// centred in the square box.
void LabelPainter::deviceQr(const LabelComponent& c, const std::string& content, bool fromRecord) {
  QrEncoder encoder;
  encoder.setKanjiEnabled(false);
  const auto matrix = encoder.encodeMatrix(content, 0, kLevelQ, -1);
  if (!matrix) {
    problem(c, fromRecord, "数据过长，二维码容纳不下");
    return;
  }
  const QRect box = deviceBox(c.left, c.top, c.width, c.width);
  const int n = matrix->size + 2;
  const int m = box.width() / n;
  if (m < 1) {
    tooDense(c, fromRecord);
    return;
  }
  const int x0 = box.left() + (box.width() - m * n) / 2;
  const int y0 = box.top() + (box.width() - m * n) / 2;
  fillDevice(QRect(x0, y0, m * n, m * n), qRgb(255, 255, 255));
  for (int r = 0; r < matrix->size; ++r)
    for (int col = 0; col < matrix->size; ++col)
      if (matrix->at(r, col))
        fillDevice(QRect(x0 + (col + 1) * m, y0 + (r + 1) * m, m, m), qRgb(0, 0, 0));
}

}  // namespace

std::string padNumber(std::string_view templ, long long value) {
  const std::string d = std::to_string(value);
  // The template's length as the project file counts it: its GBK bytes.
  const long long length = static_cast<long long>(utf8ToGbk(templ).size());
  const long long pad = length - static_cast<long long>(d.size());
  return pad > 0 ? std::string(static_cast<size_t>(pad), '0') + d : d;
}

std::string autoNumberText(const LabelComponent& c, int64_t index) {
  if (index == 0) return c.numberStart;
  if (c.numberLimit < index) return ">>>> N/A <<<<";
  const double s = parseInt(c.numberStart), k = c.numberStep;
  const double offset = k * static_cast<double>(index - 1);
  const double value = c.numberDescending == 0 ? s + offset : s - offset;
  return padNumber(c.numberStart, static_cast<long long>(std::trunc(value)));
}

// A long-lived renderer (the preview's) sees the pictures of every project opened: each map
// starts again when it holds this many.
constexpr size_t kMaxCached = 512;

QImage PictureCache::fitted(const SharedBytes& bytes, int width, int height, bool opaque) {
  const std::string& b = bytes.str();
  const auto key = std::make_tuple(b.data(), b.size(), width, height, opaque);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = pictures_.find(key);
    if (it != pictures_.end()) return it->second.image;
  }
  const QImage decoded = decodeImage(b);
  QImage fitted = decoded.isNull() ? QImage() : resampleBicubic(decoded, width, height);
  if (opaque) fitted = opaqueRgb32(fitted);
  std::lock_guard<std::mutex> lock(mutex_);
  if (pictures_.size() >= kMaxCached) pictures_.clear();
  return pictures_.emplace(key, Fitted{bytes, std::move(fitted)}).first->second.image;
}

QImage PictureCache::qrCode(const std::string& content, int width) {
  auto key = std::make_pair(content, width);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = qrCodes_.find(key);
    if (it != qrCodes_.end()) return it->second;
  }
  // Longer content fits no QR symbol; it is not even tried.
  QImage qr = static_cast<int64_t>(content.size()) <= limits::kMaxQrContent
                  ? makeQrImage(content, width)
                  : QImage();
  std::lock_guard<std::mutex> lock(mutex_);
  if (qrCodes_.size() >= kMaxCached) qrCodes_.clear();
  return qrCodes_.emplace(std::move(key), std::move(qr)).first->second;
}

RenderedLabel LabelRenderer::renderLabel(const LabelProject& design, const LabelValues* values,
                                         const RenderOptions& options) const {
  return LabelPainter(dpi_, design, options, options.pictures ? *options.pictures : *pictures_)
      .draw(values);
}

}  // namespace lp
