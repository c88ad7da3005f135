#include "render/label_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/gbk.h"
#include "common/text_utils.h"
#include "render/barcodes.h"
#include "render/bicubic.h"
#include "render/code128_encoder.h"
#include "render/component_drawing.h"
#include "render/draw_canvas.h"
#include "render/image_codecs.h"

namespace lp {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
const std::string kMeasureWide = "\xB2\xE2";  // "测"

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

// Everything one call of renderLabel draws with. Made per call, so calls never share state.
class LabelPainter {
 public:
  LabelPainter(int dpi, const LabelProject& design, const RenderOptions& options)
      : dpi_(dpi), design_(design), options_(options), surface_(dpi), measuring_(dpi) {
    measuring_.create(1, 1, kWhite);
  }

  RenderedLabel draw(const LabelValues* values);

 private:
  void problem(const LabelComponent& c, bool fromRecord, std::string reason) {
    problems_.push_back({fromRecord ? options_.record : 0, c.number, c.kind, std::move(reason)});
  }
  void drawText(const LabelComponent& c, std::string_view text, bool fromRecord);
  void drawImage(const QImage& picture, const LabelComponent& c);
  void drawPicture(const LabelComponent& c);
  void drawPlaceholder(const LabelComponent& c);
  void drawQr(const LabelComponent& c, const ComponentValue& value);
  void drawShape(const LabelComponent& c);
  void drawBarcode(const LabelComponent& c, const ComponentValue& value);
  void drawSymbol(const LabelComponent& c);

  int dpi_;
  const LabelProject& design_;
  const RenderOptions& options_;
  DrawCanvas surface_;           // the label
  DrawCanvas measuring_;         // text extents in a component's font
  uint32_t shapeFill_ = kWhite;  // fill colour of the previous shape of this label
  std::vector<LabelProblem> problems_;
};

RenderedLabel LabelPainter::draw(const LabelValues* values) {
  const int w = std::max(design_.labelWidth, 1), h = std::max(design_.labelLength, 1);
  surface_.create(w, h, kWhite);
  surface_.textBackground(kWhite, 1);
  surface_.textColour(0);
  surface_.penStyle(kPenSolid);
  surface_.penColour(0);
  surface_.penWidth(0);
  surface_.brushStyle(kBrushSolid);
  surface_.brushColour(kWhite);
  if (options_.frame) surface_.rectangle(0, 0, design_.labelWidth, design_.labelLength);

  const ComponentValue designValue;
  for (size_t i = 0; i < design_.components.size(); ++i) {
    const LabelComponent& c = design_.components[i];
    if (c.kindName.empty() || c.kind == 0) continue;
    const ComponentValue& value = values && i < values->size() ? (*values)[i] : designValue;
    // A bound field that is missing or empty in its record leaves the component's box blank.
    if (value.source == ComponentValue::Source::Missing) continue;
    const bool fromRecord = value.source == ComponentValue::Source::Record;
    surface_.penStyle(kPenSolid);
    surface_.penColour(0);
    surface_.penWidth(0);
    surface_.brushStyle(kBrushHollow);
    switch (c.kindCode()) {
      case ComponentKind::Text:
        drawText(c, fromRecord ? std::string_view(value.text) : std::string_view(c.content),
                 fromRecord);
        break;
      case ComponentKind::Picture:
        drawPicture(c);
        break;
      case ComponentKind::Date:
        drawText(c, dateText(c.dateFormat), false);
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
  return {surface_.image(), std::move(problems_)};
}

void LabelPainter::drawText(const LabelComponent& c, std::string_view text, bool fromRecord) {
  surface_.font(c.font);
  measuring_.font(c.font);
  const int wide = measuring_.textWidth(kMeasureWide);
  const int narrow = measuring_.textWidth("a");
  const int lineHeight = measuring_.textHeight(kMeasureWide);
  const int maxLines = lineHeight > 0 ? c.height / lineHeight : 1;
  const std::string wrapped = wrapText(text, c.width, wide, narrow, maxLines);
  if (visibleBytes(wrapped) < visibleBytes(text)) problem(c, fromRecord, "文本超出部件框，已截断");
  int64_t y = c.top;
  for (std::string_view line : splitLines(wrapped)) {
    if (y > std::numeric_limits<int>::max()) break;  // below any label
    surface_.textOut(c.left, static_cast<int>(y), line);
    y += lineHeight + 2;
  }
}

void LabelPainter::drawImage(const QImage& picture, const LabelComponent& c) {
  if (!picture.isNull()) surface_.drawImage(&picture, c.left, c.top, c.width, c.height);
}

void LabelPainter::drawPicture(const LabelComponent& c) {
  if (c.picture.empty()) {
    drawPlaceholder(c);
    return;
  }
  const QImage picture = decodeImage(c.picture);
  if (picture.isNull()) {
    problem(c, false, "图片无法读取：" + gbkToUtf8(c.pictureSource));
    return;
  }
  drawImage(picture, c);
}

// "[双击设置图片]" centred in the component's box, as the placeholder picture shows it, drawn
// only over the part of the box that lies on the label.
void LabelPainter::drawPlaceholder(const LabelComponent& c) {
  if (c.width < 1 || c.height < 1) return;
  const int64_t left = std::max<int64_t>(c.left, 0), top = std::max<int64_t>(c.top, 0);
  const int64_t right = std::min<int64_t>(int64_t{c.left} + c.width, surface_.width());
  const int64_t bottom = std::min<int64_t>(int64_t{c.top} + c.height, surface_.height());
  if (right <= left || bottom <= top) return;
  DrawCanvas part(dpi_);
  if (!part.create(static_cast<int>(right - left), static_cast<int>(bottom - top), kWhite)) return;
  FontSpec font;
  font.name = "\xBA\xDA\xCC\xE5";  // "黑体"
  font.size = 10;
  part.font(font);
  part.textBackground(kWhite, 1);
  static const std::string text = utf8ToGbk("[双击设置图片]");
  const int x = static_cast<int>(std::trunc(c.width / 2.0 - part.textWidth(text) / 2.0));
  const int y = static_cast<int>(std::trunc(c.height / 2.0 - part.textHeight(text) / 2.0));
  part.textOut(static_cast<int>(x - (left - c.left)), static_cast<int>(y - (top - c.top)), text);
  surface_.drawImage(&part.image(), static_cast<int>(left), static_cast<int>(top), part.width(),
                     part.height());
  if (!c.pictureSource.empty()) problem(c, false, "图片无法读取：" + gbkToUtf8(c.pictureSource));
}

void LabelPainter::drawQr(const LabelComponent& c, const ComponentValue& value) {
  if (value.source != ComponentValue::Source::Record) {
    drawImage(decodeImage(c.qrPicture), c);
    return;
  }
  const std::string content = c.kindCode() == ComponentKind::EncryptedQrCode
                                  ? encryptContent(value.text, c.encryptionKey)
                                  : value.text;
  const std::string picture = makeQrPicture(content, c.width, c.height);
  if (picture.empty()) {
    problem(c, true, "数据过长，二维码容纳不下");
    return;
  }
  // QR codes are square: the box's width in both directions.
  const QImage image = decodeImage(picture);
  if (!image.isNull()) surface_.drawImage(&image, c.left, c.top, c.width, c.width);
}

void LabelPainter::drawShape(const LabelComponent& c) {
  surface_.penStyle(canvasPenStyle(c.penType));
  surface_.penColour(c.penType == 0 ? kWhite : 0);
  surface_.penWidth(c.penWidth);
  surface_.brushStyle(canvasBrushStyle(c.brushType));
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
  surface_.brushColour(shapeFill_);
  // A damaged project can hold coordinates near the integer limits: the far corner saturates
  // instead of wrapping round to the other side of the label.
  const int right = saturatedSum(c.left, c.width), bottom = saturatedSum(c.top, c.height);
  switch (c.shapeType) {
    case 0:
      if (c.lineVertical != 0)
        surface_.line(c.left, c.top, c.left, bottom);
      else
        surface_.line(c.left, c.top, right, c.top);
      break;
    case 1:
      surface_.rectangle(c.left, c.top, right, bottom);
      break;
    case 2:
      surface_.roundRect(c.left, c.top, right, bottom, c.cornerSize, c.cornerSize);
      break;
    default:
      break;
  }
}

void LabelPainter::drawBarcode(const LabelComponent& c, const ComponentValue& value) {
  const bool fromRecord = value.source == ComponentValue::Source::Record;
  std::string content = fromRecord ? value.text : c.content;
  QImage bars;
  switch (c.barcodeType) {
    case 0: {
      // Twelve digits from a record get their check digit.
      if (fromRecord && content.size() == 12) {
        const int digit = checkDigit(content, 0, nullptr);
        content += digit >= 0 ? static_cast<char>('0' + digit) : '0';
      }
      if (!isValidEan13(content)) {
        problem(c, fromRecord, "EAN-13 条码数据无效：" + gbkToUtf8(content));
        return;
      }
      DrawCanvas ean(kEanSurfaceDpi);
      createEanSurface(ean);
      drawEan13(ean, content, c.barcodeFlag, nullptr);
      bars = ean.image();
      break;
    }
    case 1:
      if (!code39Encodable(content)) {
        problem(c, fromRecord, "Code 39 条码无法编码此数据：" + gbkToUtf8(content));
        return;
      }
      bars = decodeImage(code39Picture(content, c.height, dpi_));
      break;
    case 2:
      bars = Code128Encoder().drawCode128(content);
      // Data code set B cannot carry gets no barcode: a blank area rather than another text.
      if (bars.isNull()) {
        problem(c, fromRecord, "Code 128 条码无法编码此数据：" + gbkToUtf8(content));
        return;
      }
      break;
    default:
      return;
  }
  if (bars.isNull() || c.width < 1 || c.height < 1) return;
  const QImage fitted = resampleBicubic(bars, c.width, c.height);
  drawImage(fitted, c);
}

void LabelPainter::drawSymbol(const LabelComponent& c) {
  const int sW = static_cast<int>(std::trunc(c.width / 96.0 * 72));
  const int sH = static_cast<int>(std::trunc(c.height / 96.0 * 72));
  FontSpec font = c.font;
  // A symbol as tall as the label is sized by its height, any other by its width.
  font.size = c.width < design_.labelWidth && c.height >= design_.labelLength ? sH : sW;
  font.bold = font.italic = font.underline = false;
  surface_.font(font);
  surface_.textOut(c.left, c.top, c.symbolText);
}

}  // namespace

std::string padNumber(std::string_view templ, long long value) {
  const std::string d = std::to_string(value);
  const long long pad = static_cast<long long>(templ.size()) - static_cast<long long>(d.size());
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

RenderedLabel LabelRenderer::renderLabel(const LabelProject& design, const LabelValues* values,
                                         const RenderOptions& options) const {
  return LabelPainter(dpi_, design, options).draw(values);
}

}  // namespace lp
