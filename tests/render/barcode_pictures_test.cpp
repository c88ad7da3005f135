// The grid pictures of EAN-13, Code 39 and Code 128: sizes, where bars and digits fall, and
// every picture read back with zxing-cpp.
#include "render/barcode_pictures.h"

#include <gtest/gtest.h>

#include <string>

#include "barcode/code128.h"
#include "barcode/code39.h"
#include "barcode/ean13.h"
#include "common/limits.h"
#include "decode.h"

namespace lp {
namespace {

TEST(Ean13Picture, DecodesWithAndWithoutDigits) {
  DrawCanvas surface(kEanSurfaceDpi);
  createEanSurface(surface);
  for (bool digits : {false, true}) {
    for (const char* content : {"4006381333931", "5901234123457", "9780201379624"}) {
      SCOPED_TRACE(content);
      const QImage img = drawEan13(surface, encodeEan13(content).value(), digits);
      ASSERT_EQ(img.size(), QSize(240, 110));
      EXPECT_EQ(test::decodeOne(img), content);
      // Guard bars reach y = 91, data bars stop at 81; the first module is at x = 2..3.
      EXPECT_EQ(img.pixel(28, 91), qRgb(0, 0, 0));  // start guard module 14
      EXPECT_EQ(img.pixel(28, 92), qRgb(255, 255, 255));
      EXPECT_EQ(img.pixel(28, 9), qRgb(255, 255, 255));
      int darkBelowBars = 0;
      for (int y = 84; y < 106; ++y)
        for (int x = 30; x < 110; ++x) darkBelowBars += qGray(img.pixel(x, y)) < 128;
      EXPECT_EQ(darkBelowBars > 0, digits);
      // The first digit stands left of the start guard.
      int darkBeforeGuard = 0;
      for (int y = 84; y < 106; ++y)
        for (int x = 0; x < 24; ++x) darkBeforeGuard += qGray(img.pixel(x, y)) < 128;
      EXPECT_EQ(darkBeforeGuard > 0, digits);
    }
  }
}

TEST(Code39Picture, WidthsAndDecoding) {
  struct Case {
    std::string content;
    int width;
    std::string decoded;
  } cases[] = {
      {"AB-12", 182, "AB-12"},
      {"  CODE39 ", 26 * 8, "CODE39"},
      {"\u3000$%-\u3000", 26 * 5, "$%-"},
      {"", 52, ""},
      {std::string(limits::kMaxBarcodeData, '7'), 26 * (limits::kMaxBarcodeData + 2),
       std::string(limits::kMaxBarcodeData, '7')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const QImage img = code39Picture(encodeCode39(c.content).value(), 60, 96);
    // 26 pixels per character: bars of 2 and 4, the last two pixel columns white.
    ASSERT_EQ(img.size(), QSize(c.width, 60));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(0, 59), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(c.width - 3, 30), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(c.width - 2, 30), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(c.width - 1, 30), qRgb(255, 255, 255));
    if (!c.decoded.empty()) {
      EXPECT_EQ(test::decodeOne(img), c.decoded);
    }
  }
  // Bars are as high as asked, at least one row.
  EXPECT_EQ(code39Picture(encodeCode39("A").value(), 1, 96).height(), 1);
  EXPECT_EQ(code39Picture(encodeCode39("A").value(), 0, 96).height(), 1);
}

TEST(Code128Picture, SizeQuietZonesAndDecoding) {
  const QImage ab = code128Picture(encodeCode128("AB").value());
  EXPECT_EQ(ab.size(), QSize(191, 150));  // 57 modules
  EXPECT_EQ(code128Picture(encodeCode128("").value()).width(), 3 * 35 + 20);
  // Row 0 and the quiet zones stay white; the start bar begins at x = 10.
  EXPECT_EQ(ab.pixel(10, 0), qRgb(255, 255, 255));
  EXPECT_EQ(ab.pixel(10, 1), qRgb(0, 0, 0));
  EXPECT_EQ(ab.pixel(10, 149), qRgb(0, 0, 0));
  EXPECT_EQ(ab.pixel(9, 75), qRgb(255, 255, 255));
  EXPECT_EQ(ab.pixel(180, 75), qRgb(0, 0, 0));  // last stop bar
  EXPECT_EQ(ab.pixel(181, 75), qRgb(255, 255, 255));
  for (const std::string& data :
       {std::string("AB"), std::string("A12345xY~ 7"), std::string(limits::kMaxBarcodeData, 'A')})
    EXPECT_EQ(test::decodeOne(code128Picture(encodeCode128(data).value())), data);
}

}  // namespace
}  // namespace lp
