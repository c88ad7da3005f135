// DrawCanvas pixel rules: the BMP byte image, clear and resize, pen and brush geometry, fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "render/draw_canvas.h"
#include "render/image_codecs.h"

namespace lp {
namespace {

constexpr uint32_t kBlack = 0, kWhite = 0xFFFFFF, kRed = 0x0000FF;

// Columns (or rows) in [from, to) of the given colour along a row (column).
int countInRow(const DrawCanvas& c, int y, uint32_t colour) {
  int n = 0;
  for (int x = 0; x < c.width(); ++x) n += c.getPixel(x, y) == colour;
  return n;
}

// One pixel in the colour, drawn as the smallest filled rectangle.
void dot(DrawCanvas& c, int x, int y, uint32_t colour) {
  c.brushStyle(kBrushSolid);
  c.brushColour(colour);
  c.fillRect(x, y, x + 1, y + 1);
}

TEST(DrawCanvas, ToBmpOfAFreshCanvasIsTheDocumentedByteImage) {
  DrawCanvas c(96);
  ASSERT_TRUE(c.create(200, 100, kWhite));
  EXPECT_FALSE(c.create(10, 10, kBlack));  // already created: unchanged
  EXPECT_EQ(c.width(), 200);
  dot(c, 0, 0, kRed);  // top-left pixel ends up in the last stored row
  const std::string bmp = c.toBmp();
  ASSERT_EQ(bmp.size(), 54u + 80000u);
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 |
           uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 3])) << 24;
  };
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), 54u + 80000u);  // file size
  EXPECT_EQ(u32(6), 0u);            // reserved words
  EXPECT_EQ(u32(10), 54u);          // bits offset
  EXPECT_EQ(u32(14), 40u);          // info header size
  EXPECT_EQ(u32(18), 200u);
  EXPECT_EQ(u32(22), 100u);            // positive: bottom-up
  EXPECT_EQ(u32(26), 1u | 32u << 16);  // planes 1, 32 bits per pixel
  EXPECT_EQ(u32(30), 0u);              // uncompressed
  EXPECT_EQ(u32(34), 80000u);
  for (size_t i = 54; i < bmp.size(); i += 4) {
    const size_t pixel = (i - 54) / 4;
    const bool marker = pixel == 99u * 200u;
    ASSERT_EQ(bmp.substr(i, 4),
              marker ? std::string("\0\0\xFF\0", 4) : std::string("\xFF\xFF\xFF\0", 4))
        << "pixel " << pixel;
  }
}

TEST(DrawCanvas, ClearOfASubRectangleExcludesRightAndBottom) {
  DrawCanvas c(96);
  ASSERT_TRUE(c.create(40, 40, kWhite));
  c.brushColour(kBlack);
  c.fillRect(0, 0, 40, 40);
  c.clear(10, 10, 20, 20);
  int white = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
      white += c.getPixel(x, y) == kWhite;
      ASSERT_EQ(c.getPixel(x, y), inside ? kWhite : kBlack) << x << "," << y;
    }
  EXPECT_EQ(white, 100);
  c.clear();
  EXPECT_EQ(countInRow(c, 39, kWhite), 40);
}

TEST(DrawCanvas, ResizeKeepsTheTopLeftBothWays) {
  DrawCanvas c(96);
  ASSERT_TRUE(c.create(20, 10, 0x00FF00));
  dot(c, 19, 9, kRed);
  dot(c, 3, 3, kBlack);
  c.resize(30, 15);
  EXPECT_EQ(c.width(), 30);
  EXPECT_EQ(c.height(), 15);
  EXPECT_EQ(c.getPixel(19, 9), kRed);
  EXPECT_EQ(c.getPixel(3, 3), kBlack);
  EXPECT_EQ(c.getPixel(25, 12), 0x00FF00u);  // new area in the background colour
  EXPECT_EQ(c.getPixel(20, 2), 0x00FF00u);
  c.resize(5);  // height kept
  EXPECT_EQ(c.width(), 5);
  EXPECT_EQ(c.height(), 15);
  EXPECT_EQ(c.getPixel(3, 3), kBlack);
}

TEST(DrawCanvas, WidePenLineIsCentredAndStopsBeforeItsEndPoint) {
  DrawCanvas c(96);
  ASSERT_TRUE(c.create(20, 60, kWhite));
  c.penWidth(3);
  c.line(5, 0, 5, 50);
  for (int x = 0; x < 20; ++x)
    EXPECT_EQ(c.getPixel(x, 20), (x >= 4 && x <= 6) ? kBlack : kWhite) << x;
  EXPECT_EQ(c.getPixel(5, 49), kBlack);
  EXPECT_EQ(c.getPixel(5, 50), kWhite);
  // Width 0 draws one pixel; even widths sit one pixel further left of the centre.
  c.clear();
  c.penWidth(0);
  c.line(2, 5, 12, 5);
  EXPECT_EQ(countInRow(c, 5, kBlack), 10);
  c.clear();
  c.penWidth(4);
  c.line(10, 0, 10, 10);
  EXPECT_EQ(countInRow(c, 3, kBlack), 4);
  EXPECT_EQ(c.getPixel(8, 3), kBlack);
  EXPECT_EQ(c.getPixel(11, 3), kBlack);
}

TEST(DrawCanvas, RectangleOutlineAndFill) {
  DrawCanvas c(96);
  ASSERT_TRUE(c.create(30, 30, kWhite));
  c.brushColour(kRed);  // solid brush from create
  c.rectangle(5, 5, 15, 12);
  EXPECT_EQ(c.getPixel(5, 5), kBlack);
  EXPECT_EQ(c.getPixel(14, 11), kBlack);  // last pixel of the outline
  EXPECT_EQ(c.getPixel(15, 11), kWhite);  // right edge excluded
  EXPECT_EQ(c.getPixel(14, 12), kWhite);  // bottom edge excluded
  EXPECT_EQ(c.getPixel(10, 8), kRed);
  // Inside-frame pens keep their whole width inside the rectangle.
  c.clear();
  c.penStyle(kPenInsideFrame);
  c.penWidth(3);
  c.rectangle(5, 5, 20, 20);
  EXPECT_EQ(c.getPixel(4, 10), kWhite);
  EXPECT_EQ(c.getPixel(7, 10), kBlack);
  EXPECT_EQ(c.getPixel(8, 10), kRed);
  EXPECT_EQ(c.getPixel(17, 10), kBlack);
  EXPECT_EQ(c.getPixel(20, 10), kWhite);
}

TEST(DrawCanvas, HatchBrushesLeaveGapsAndSolidFills) {
  for (int style = kBrushHorizontal; style <= kBrushSolid; ++style) {
    SCOPED_TRACE(style);
    DrawCanvas c(96);
    ASSERT_TRUE(c.create(32, 32, kWhite));
    c.brushStyle(style);
    c.brushColour(kBlack);
    c.fillRect(0, 0, 32, 32);
    int black = 0;
    for (int y = 0; y < 32; ++y) black += countInRow(c, y, kBlack);
    if (style == kBrushSolid)
      EXPECT_EQ(black, 32 * 32);
    else
      EXPECT_TRUE(black > 32 && black < 32 * 32 / 2) << black;
  }
}

TEST(DrawCanvas, FontSizeFollowsTheLogicalResolution) {
  FontSpec font;  // "宋体" 9
  EXPECT_EQ(qFontOf(font, 96).pixelSize(), 12);
  EXPECT_EQ(qFontOf(font, 120).pixelSize(), 15);
  EXPECT_EQ(mulDiv(9, 96, 72), 12);
  EXPECT_EQ(mulDiv(5, 3, 2), 8);  // 7.5 rounds away from zero
  EXPECT_EQ(mulDiv(-5, 3, 2), -8);
  DrawCanvas c(96);
  ASSERT_TRUE(c.create(100, 40, kWhite));
  EXPECT_GT(c.textWidth("aa"), c.textWidth("a"));
  EXPECT_GE(c.textHeight("\xB2\xE2"), 12);  // "测"
  EXPECT_EQ(c.textWidth(""), 0);
  c.textOut(2, 2, "\xB2\xE2");
  int dark = 0;
  for (int y = 0; y < 40; ++y) dark += 100 - countInRow(c, y, kWhite);
  EXPECT_GT(dark, 10);
  // An escapement of 90 degrees writes upwards from the cell's top-left corner.
  DrawCanvas turned(96);
  ASSERT_TRUE(turned.create(100, 100, kWhite));
  FontSpec up;
  up.name = "DejaVu Sans";
  up.angle = 900;
  turned.font(up);
  turned.textOut(20, 80, "WWWW");
  int left = 100, right = -1, top = 100, bottom = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (turned.getPixel(x, y) != kWhite) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_GE(left, 20);
  EXPECT_LE(bottom, 80);
  EXPECT_GT(bottom - top, 2 * (right - left));
}

TEST(DrawCanvas, PicturesLoadDrawAndAreDisposed) {
  DrawCanvas c(96);
  ASSERT_TRUE(c.create(20, 20, kWhite));
  EXPECT_EQ(c.loadImageBytes(""), nullptr);
  EXPECT_EQ(c.loadImageBytes("junk"), nullptr);
  c.drawImage(nullptr, 0, 0);  // draws nothing
  EXPECT_EQ(countInRow(c, 0, kWhite), 20);
  QImage red(2, 2, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  const QImage* h = c.loadImageBytes(encodeBmp(red));
  ASSERT_NE(h, nullptr);
  c.drawImage(h, 4, 4, 10, 6);  // stretched
  EXPECT_EQ(c.getPixel(4, 4), kRed);
  EXPECT_EQ(c.getPixel(13, 9), kRed);
  EXPECT_EQ(c.getPixel(14, 9), kWhite);
  EXPECT_EQ(c.getPixel(13, 10), kWhite);
}

}  // namespace
}  // namespace lp
