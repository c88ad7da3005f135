// QrPicture: content conversion, option checks, BMP bytes and scaling, and that every picture
// decodes to its content text.
#include "qrpicture/qr_picture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "decode.h"

namespace lp {
namespace {

QImage toImage(const std::string& bytes) {
  return QImage::fromData(
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), "BMP");
}

uint32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(QrPictureTest, LabelQrCodeIsBmpWithOnePixelBorder) {
  QrPicture picture;
  ASSERT_TRUE(picture.setContent("HELLO", 0, 0, 3, -1));
  const std::string bmp = picture.getPicture({});
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(le32(bmp, 2), bmp.size());
  EXPECT_EQ(le32(bmp, 18), 23u);
  EXPECT_EQ(le32(bmp, 22), 23u);
  EXPECT_EQ(bmp, picture.symbolBmp());

  const QImage image = toImage(bmp);
  ASSERT_EQ(image.size(), QSize(23, 23));
  for (int i = 0; i < 23; ++i) {
    for (const QPoint p : {QPoint(i, 0), QPoint(0, i), QPoint(i, 22), QPoint(22, i)}) {
      ASSERT_EQ(image.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
    }
  }
  EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));  // finder corner
  EXPECT_EQ(test::decodeOne(image.scaled(92, 92)), "HELLO");
}

TEST(QrPictureTest, ScaledPictureHasWholeAndUnevenModules) {
  QrPicture picture;
  ASSERT_TRUE(picture.setContent("HELLO", 0, 0, 3, -1));
  const QImage small = toImage(picture.getPicture({}));

  const QImage big = toImage(picture.getPicture(230));
  ASSERT_EQ(big.size(), QSize(230, 230));
  for (int y = 0; y < 230; ++y) {
    for (int x = 0; x < 230; ++x) ASSERT_EQ(big.pixel(x, y), small.pixel(x / 10, y / 10));
  }
  EXPECT_EQ(test::decodeOne(big), "HELLO");

  // 23 modules on 200 pixels: every module is 8 or 9 pixels wide. Along the middle row of the
  // top-left finder the runs are: border, dark, light, dark centre (3 modules), light, dark.
  const QImage uneven = toImage(picture.getPicture(200));
  ASSERT_EQ(uneven.size(), QSize(200, 200));
  std::vector<int> runs(1, 1);
  for (int x = 1; x < 200 && runs.size() <= 6; ++x) {
    if (uneven.pixel(x, 39) == uneven.pixel(x - 1, 39)) {
      ++runs.back();
    } else {
      runs.push_back(1);
    }
  }
  ASSERT_GE(runs.size(), 6u);
  for (int i : {0, 1, 2, 4, 5}) EXPECT_TRUE(runs[i] == 8 || runs[i] == 9) << i << ": " << runs[i];
  EXPECT_TRUE(runs[3] >= 25 && runs[3] <= 27) << runs[3];
  EXPECT_EQ(test::decodeOne(uneven), "HELLO");
}

TEST(QrPictureTest, ShrinkingKeepsDarkPixels) {
  // Rows [W B W W] and [W W W W] shrunk to 2 x 1: the dark pixel survives, white stays white.
  QImage source(4, 2, QImage::Format_RGB32);
  source.fill(qRgb(255, 255, 255));
  source.setPixel(1, 0, qRgb(0, 0, 0));
  const QImage shrunk = toImage(QrPicture::scalePicture(QrPicture::bitmapToBmp(source), 2, 1));
  ASSERT_EQ(shrunk.size(), QSize(2, 1));
  EXPECT_EQ(shrunk.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(shrunk.pixel(1, 0), qRgb(255, 255, 255));

  // A symbol shrunk to fewer pixels than modules keeps its finder corners dark.
  QrPicture picture;
  ASSERT_TRUE(picture.setContent("HELLO", 0, 0, 3, -1));
  const QImage tiny = toImage(picture.getPicture(15));
  ASSERT_EQ(tiny.size(), QSize(15, 15));
  EXPECT_EQ(tiny.pixel(0, 0), qRgb(255, 255, 255));  // the border
  EXPECT_EQ(tiny.pixel(1, 1), qRgb(0, 0, 0));

  EXPECT_TRUE(QrPicture::scalePicture("not a picture", 10, 10).empty());
  EXPECT_TRUE(QrPicture::scalePicture(picture.symbolBmp(), 0, 10).empty());
}

TEST(QrPictureTest, BmpBytesRoundTripOddWidthsAndColours) {
  QImage image(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(x * 50, y * 100, 7));
  }
  const std::string bmp = QrPicture::bitmapToBmp(image);
  EXPECT_EQ(bmp.size(), 54u + 3 * 16);  // rows of 15 bytes padded to 16
  EXPECT_EQ(toImage(bmp).convertToFormat(QImage::Format_RGB32), image);
  EXPECT_TRUE(QrPicture::bitmapToBmp(QImage()).empty());
}

TEST(QrPictureTest, OptionsOutOfRangeDropTheSymbol) {
  struct Case {
    int version;
    std::optional<int> level;
    std::optional<int> mask;
    bool ok;
  };
  const Case cases[] = {
      {0, {}, {}, true}, {40, 1, 7, true},         {41, 3, -1, false}, {-1, 3, -1, false},
      {0, 0, -1, true},  {0, 5, -1, false},        {0, -1, -1, false}, {0, 3, 8, false},
      {0, 3, -2, false}, {65536 + 2, 3, -1, true},  // read as 16-bit: version 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    QrPicture picture;
    ASSERT_TRUE(picture.setContent("HELLO", 0, 0, 3, -1));
    EXPECT_EQ(picture.setContent("HELLO", 0, c.version, c.level, c.mask), c.ok);
    EXPECT_EQ(picture.getPicture({}).empty(), !c.ok);
    EXPECT_EQ(picture.getPicture(100).empty(), !c.ok);
  }
  QrPicture picture;
  EXPECT_TRUE(picture.getPicture({}).empty());
  EXPECT_FALSE(picture.setContent(std::string(3000, 'a'), 0, 0, 1));
  EXPECT_FALSE(picture.setContent(std::string(100, 'a'), 0, 1, 1));
  ASSERT_TRUE(picture.setContent("HELLO", 0, 0));
  EXPECT_TRUE(picture.getPicture({}, 5).empty());
  EXPECT_TRUE(picture.getPicture({}, -1).empty());
  EXPECT_EQ(picture.getPicture({}, 4).substr(1, 3), "PNG");
  EXPECT_EQ(picture.getPicture({}, 65536), picture.symbolBmp());  // format read as 16-bit
}

TEST(QrPictureTest, ChineseTextScansAsWritten) {
  // Chinese content: 测试 (its UTF-8 bytes contain Kanji-mode pairs), 试印 (all pairs), three
  // characters with ASCII around them. raw 1 encodes the GBK bytes.
  const std::string texts[] = {"测试", "试印", "商品编号 SN-0042 测试", "合格证"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    QrPicture picture;
    ASSERT_TRUE(picture.setContent(text, 0, 0, 3, -1));
    const auto found = test::decodeAll(toImage(picture.getPicture(200)));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().text, text);
    EXPECT_EQ(found.front().bytes, text);

    ASSERT_TRUE(picture.setContent(text, 1, 0, 3, -1));
    const auto raw = test::decodeAll(toImage(picture.getPicture(200)));
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw.front().bytes, utf8ToGbk(text));
  }
}

TEST(QrPictureTest, ContentBytesDecideTheVersion) {
  // Three Chinese characters: 9 UTF-8 bytes, or 6 GBK bytes with raw 1. At 1-H (9 data
  // codewords) 6 bytes fit (4 + 8 + 48 bits) and 9 do not.
  ASSERT_EQ(utf8ToGbk("合格证").size(), 6u);
  QrPicture picture;
  EXPECT_FALSE(picture.setContent("合格证", 0, 1, 4));
  EXPECT_TRUE(picture.setContent("合格证", 1, 1, 4));
  EXPECT_EQ(picture.raw(), 1);
  EXPECT_EQ(picture.version(), 1);
}

TEST(QrPictureTest, MarginsAndColours) {
  // Margins in the order left, bottom, top, right; colours 0x00BBGGRR.
  QrPicture picture;
  ASSERT_TRUE(picture.setContent("HELLO", 0, 1, 3, 2, 0x00800000u, 0x0000FFFFu, 3, 0, 2, 5));
  const QImage image = toImage(picture.getPicture({}));
  ASSERT_EQ(image.size(), QSize(21 + 3 + 5, 21 + 2 + 0));
  EXPECT_EQ(image.pixel(3, 2), qRgb(0, 0, 0x80));
  EXPECT_EQ(image.pixel(2, 2), qRgb(0xFF, 0xFF, 0));
  EXPECT_EQ(image.pixel(3, 1), qRgb(0xFF, 0xFF, 0));
  EXPECT_EQ(image.pixel(3, 22), qRgb(0, 0, 0x80));  // bottom-left finder reaches the edge
  EXPECT_EQ(picture.mask(), 2);
  EXPECT_FALSE(picture.setContent("HELLO", 0, 0, 3, -1, {}, {}, -1));
}

}  // namespace
}  // namespace lp
