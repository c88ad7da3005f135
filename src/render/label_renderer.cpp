#include "render/label_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/gbk.h"
#include "common/text_utils.h"
#include "render/barcodes.h"
#include "render/code128_encoder.h"
#include "render/component_drawing.h"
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

std::string whitePicture(int width, int height) {
  QImage white(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  white.fill(Qt::white);
  return encodeBmp(white);
}

}  // namespace

std::string padNumber(std::string_view templ, long long value) {
  const std::string d = std::to_string(value);
  const long long pad = static_cast<long long>(templ.size()) - static_cast<long long>(d.size());
  return pad > 0 ? std::string(static_cast<size_t>(pad), '0') + d : d;
}

std::string autoNumberText(const LabelComponent& c, int index) {
  if (index == 0) return c.numberStart;
  if (c.numberLimit < index) return ">>>> N/A <<<<";
  const double s = parseInt(c.numberStart), k = c.numberStep;
  const double value = c.numberDescending == 0 ? s + k * index - 1 : s - k * index + 1;
  return padNumber(c.numberStart, static_cast<long long>(std::trunc(value)));
}

LabelRenderer::LabelRenderer(int logicalDpi, Dialogs* dialogs)
    : dialogs(dialogs),
      dpi_(logicalDpi),
      surface_(logicalDpi),
      measuring_(logicalDpi),
      ean_(kEanSurfaceDpi) {
  measuring_.create(1, 1, kWhite);
  createEanSurface(ean_);
}

std::string LabelRenderer::renderLabel(LabelProject& project, int useRecord, int index,
                                       int paperMode) {
  const int w = std::max(project.labelWidth, 1), h = std::max(project.labelLength, 1);
  if (surface_.width() != w || surface_.height() != h) {
    surface_.release();
    surface_.create(w, h, kWhite);
    surface_.textBackground(kWhite, 1);
    surface_.textColour(0);
  }
  surface_.clear();
  surface_.penStyle(kPenSolid);
  surface_.penColour(0);
  surface_.penWidth(0);
  surface_.brushStyle(kBrushSolid);
  surface_.brushColour(kWhite);
  if (paperMode == 1) surface_.rectangle(0, 0, project.labelWidth, project.labelLength);

  if (useRecord == 1 && project.dataSource.sourceType == 7) {
    if (!recordReader || !recordReader(index, project)) return kEndMarker;
  }

  for (LabelComponent& c : project.components)
    if (c.kindCode() == ComponentKind::AutoNumber) c.numberText = autoNumberText(c, index);

  shapeFill_ = kWhite;
  for (LabelComponent& c : project.components) {
    if (c.kindName.empty() || c.kind == 0) continue;
    surface_.penStyle(kPenSolid);
    surface_.penColour(0);
    surface_.penWidth(0);
    surface_.brushStyle(kBrushHollow);
    drawComponent(c, project);
  }
  return surface_.toBmp();
}

void LabelRenderer::drawComponent(LabelComponent& c, const LabelProject& project) {
  switch (c.kindCode()) {
    case ComponentKind::Text:
      drawText(c, c.content);
      break;
    case ComponentKind::Picture:
      drawPicture(c.picture, c);
      break;
    case ComponentKind::Date:
      drawText(c, dateText(c.dateFormat));
      break;
    case ComponentKind::QrCode:
    case ComponentKind::EncryptedQrCode:
      drawPicture(c.qrPicture, c);
      break;
    case ComponentKind::AutoNumber:
      drawText(c, c.numberText);
      break;
    case ComponentKind::Shape:
      drawShape(c);
      break;
    case ComponentKind::Barcode:
      drawBarcode(c);
      break;
    case ComponentKind::Symbol:
      drawSymbol(c, project);
      break;
  }
}

void LabelRenderer::drawText(const LabelComponent& c, std::string_view text) {
  surface_.font(c.font);
  measuring_.font(c.font);
  const int wide = measuring_.textWidth(kMeasureWide);
  const int narrow = measuring_.textWidth("a");
  const int lineHeight = measuring_.textHeight(kMeasureWide);
  const int maxLines = lineHeight > 0 ? c.height / lineHeight : 1;
  const std::string wrapped = wrapText(text, c.width, wide, narrow, maxLines);
  int64_t y = c.top;
  for (std::string_view line : splitLines(wrapped)) {
    if (y > std::numeric_limits<int>::max()) break;  // below any label
    surface_.textOut(c.left, static_cast<int>(y), line);
    y += lineHeight + 2;
  }
}

void LabelRenderer::drawPicture(std::string_view picture, const LabelComponent& c) {
  surface_.drawImage(surface_.loadImageBytes(picture), c.left, c.top, c.width, c.height);
}

void LabelRenderer::drawShape(const LabelComponent& c) {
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

void LabelRenderer::drawBarcode(LabelComponent& c) {
  switch (c.barcodeType) {
    case 0:
      c.codePicture = drawEan13(ean_, c.content, c.barcodeFlag, dialogs);
      break;
    case 1:
      c.codePicture = code39Picture(c.content, c.height, dpi_);
      break;
    case 2: {
      const QImage bars = Code128Encoder().drawCode128(c.content);
      // Data code set B cannot carry gets no barcode: a blank area rather than another text.
      c.codePicture = bars.isNull() ? whitePicture(c.width, c.height) : encodeBmp(bars);
      break;
    }
    default:
      break;
  }
  c.qrPicture = fitPicture(c.codePicture, c.width, c.height);
  drawPicture(c.qrPicture, c);
}

void LabelRenderer::drawSymbol(LabelComponent& c, const LabelProject& project) {
  const int sW = static_cast<int>(std::trunc(c.width / 96.0 * 72));
  const int sH = static_cast<int>(std::trunc(c.height / 96.0 * 72));
  FontSpec font = c.font;
  if (c.width < project.labelWidth && c.height >= project.labelLength) {
    font.size = sH;
    measuring_.font(font);
    c.width = measuring_.textWidth(c.symbolText);
  } else {
    font.size = sW;
    measuring_.font(font);
    c.height = measuring_.textHeight(c.symbolText);
  }
  c.font.size = font.size;
  if (c.width >= project.labelWidth) c.width = project.labelWidth;
  font.bold = font.italic = font.underline = false;
  surface_.font(font);
  surface_.textOut(c.left, c.top, c.symbolText);
}

}  // namespace lp
