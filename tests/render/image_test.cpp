// GdipImage and the codecs: every format decodes to the right pixels, BMP in all the depths and
// row orders our reader takes, bad input leaves the object empty, rotate/flip sizes.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/limits.h"
#include "memory_limit.h"
#include "render/gdip_image.h"
#include "render/image_codecs.h"

namespace lp {
namespace {

const std::string kFixtures = std::string(LP_TEST_SOURCE_DIR) + "/fixtures/";

void put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A BMP of a 5 x 3 picture: top row red, the rest blue, pixel (0, 2) white.
std::string makeBmp(int bpp, bool topDown) {
  const int w = 5, h = 3;
  auto colourIndex = [](int x, int y) { return y == 0 ? 1 : (x == 0 && y == 2) ? 2 : 0; };
  const uint32_t bgr[3] = {0x0000FF, 0xFF0000, 0xFFFFFF};  // blue, red, white as 0x00RRGGBB
  const int stride = ((w * bpp + 31) / 32) * 4;
  const int paletteCount = bpp <= 8 ? (1 << bpp) : 0;
  std::string px;
  for (int r = 0; r < h; ++r) {
    const int y = topDown ? r : h - 1 - r;
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < w; ++x) {
      const int c = colourIndex(x, y);
      switch (bpp) {
        case 1:
          row[x / 8] |= static_cast<char>((c ? 1 : 0) << (7 - x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<char>(c << (x % 2 ? 0 : 4));
          break;
        case 8:
          row[x] = static_cast<char>(c);
          break;
        case 24:
          std::memcpy(&row[3 * x], &bgr[c], 3);
          break;
        case 32:
          std::memcpy(&row[4 * x], &bgr[c], 4);
          break;
      }
    }
    px += row;
  }
  std::string s = "BM";
  const int offset = 54 + 4 * paletteCount;
  put(s, static_cast<uint32_t>(offset) + static_cast<uint32_t>(px.size()), 4);
  put(s, 0, 4);
  put(s, static_cast<uint32_t>(offset), 4);
  put(s, 40, 4);
  put(s, w, 4);
  put(s, static_cast<uint32_t>(topDown ? -h : h), 4);
  put(s, 1, 2);
  put(s, static_cast<uint32_t>(bpp), 2);
  for (int i = 0; i < 6; ++i) put(s, 0, 4);
  // 1 bpp: index 0 blue, 1 red (white pixel becomes red); others: blue, red, white.
  for (int i = 0; i < paletteCount; ++i) put(s, i < 3 ? bgr[i] : 0, 4);
  return s + px;
}

TEST(ImageCodecs, BmpDepthsAndRowOrders) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE("bpp " + std::to_string(bpp) + (topDown ? " top-down" : " bottom-up"));
      GdipImage img;
      ASSERT_TRUE(img.loadFromBytes(makeBmp(bpp, topDown)));
      ASSERT_EQ(img.imageWidth(), 5);
      ASSERT_EQ(img.imageHeight(), 3);
      const QImage& q = *img.handle();
      EXPECT_EQ(q.pixel(3, 0), qRgb(255, 0, 0));
      EXPECT_EQ(q.pixel(3, 2), qRgb(0, 0, 255));
      EXPECT_EQ(q.pixel(0, 2), bpp == 1 ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
    }
  }
}

TEST(ImageCodecs, EncodeBmpRoundTripsAndHasTheDocumentedLayout) {
  QImage src(3, 2, QImage::Format_RGB32);
  src.fill(qRgb(1, 2, 3));
  src.setPixel(0, 0, qRgb(200, 100, 50));
  const std::string bmp = encodeBmp(src);
  ASSERT_EQ(bmp.size(), 54u + 3 * 2 * 4);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // Bottom-up: pixel (0, 0) is in the last row; blue, green, red, 0.
  EXPECT_EQ(bmp.substr(54 + 12, 4), std::string("\x32\x64\xC8\x00", 4));
  EXPECT_EQ(decodeImage(bmp), src);
}

TEST(ImageCodecs, LibraryFormatsDecode) {
  for (const char* name : {"pattern.png", "pattern.gif", "pattern.tif", "pattern.jpg"}) {
    SCOPED_TRACE(name);
    GdipImage img;
    ASSERT_TRUE(img.loadFromFile(kFixtures + name));
    ASSERT_EQ(img.imageWidth(), 30);
    ASSERT_EQ(img.imageHeight(), 10);
    const QImage& q = *img.handle();
    auto near = [](QRgb a, QRgb b) {
      return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 &&
             std::abs(qBlue(a) - qBlue(b)) < 24;
    };
    EXPECT_TRUE(near(q.pixel(20, 1), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(q.pixel(20, 8), qRgb(0, 0, 255)));
    EXPECT_TRUE(near(q.pixel(0, 8), qRgb(0, 255, 0)));
  }
}

TEST(ImageCodecs, PngEncodeRoundTrips) {
  QImage src(4, 4, QImage::Format_RGB32);
  src.fill(qRgb(10, 20, 30));
  src.setPixel(2, 1, qRgb(0, 0, 0));
  EXPECT_EQ(decodeImage(encodePng(src)).convertToFormat(QImage::Format_RGB32), src);
}

TEST(GdipImage, FailedLoadsLeaveTheObjectEmpty) {
  auto png = readFile(kFixtures + "pattern.png");
  ASSERT_TRUE(png);
  const std::string bmp = makeBmp(24, false);
  const std::string cases[] = {
      "",                                           // empty
      "not a picture",                              // unknown format
      png->substr(0, png->size() / 2),              // truncated PNG
      bmp.substr(0, bmp.size() - 4),                // BMP rows cut short
      std::string("BM") + std::string(60, '\xFF'),  // absurd header
      std::string("\xFF\xD8\xFF\xE0garbage", 11),   // JPEG signature, no JPEG
      std::string("GIF89a\x01", 7),
      std::string("II*\0\x08\0\0\0", 8),
  };
  for (const std::string& bytes : cases) {
    GdipImage img;
    ASSERT_TRUE(img.loadFromBytes(*png));
    EXPECT_FALSE(img.loadFromBytes(bytes));  // the old picture is gone too
    EXPECT_EQ(img.handle(), nullptr);
    EXPECT_EQ(img.imageWidth(), 0);
    EXPECT_EQ(img.imageHeight(), 0);
  }
  GdipImage img;
  EXPECT_FALSE(img.loadFromFile(kFixtures + "missing.png"));
  EXPECT_FALSE(img.rotateFlip(1));
}

TEST(GdipImage, RotateFlipCodes) {
  // 30 x 10 picture with a marker pixel at (0, 0).
  QImage src(30, 10, QImage::Format_RGB32);
  src.fill(Qt::white);
  src.setPixel(0, 0, qRgb(0, 0, 0));
  const std::string bytes = encodeBmp(src);
  struct Case {
    int code;
    int w, h;
    int markX, markY;  // where the marker ends up
  } cases[] = {{0, 30, 10, 0, 0},  {1, 10, 30, 9, 0}, {2, 30, 10, 29, 9}, {3, 10, 30, 0, 29},
               {4, 30, 10, 29, 0}, {5, 10, 30, 0, 0}, {6, 30, 10, 0, 9},  {7, 10, 30, 9, 29}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    GdipImage img;
    ASSERT_TRUE(img.loadFromBytes(bytes));
    ASSERT_TRUE(img.rotateFlip(c.code));
    EXPECT_EQ(img.imageWidth(), c.w);
    EXPECT_EQ(img.imageHeight(), c.h);
    EXPECT_EQ(img.handle()->pixel(c.markX, c.markY), qRgb(0, 0, 0));
  }
  GdipImage img;
  ASSERT_TRUE(img.loadFromBytes(bytes));
  EXPECT_FALSE(img.rotateFlip(8));
}

// Every cut and random byte damage of every format decodes or fails cleanly (the sanitizer
// build checks the readers stay inside their input).
TEST(ImageCodecs, DamagedPicturesFailCleanly) {
  std::vector<std::string> pictures;
  for (const char* name : {"pattern.png", "pattern.gif", "pattern.tif", "pattern.jpg"})
    pictures.push_back(*readFile(kFixtures + name));
  for (int bpp : {1, 4, 8, 24, 32}) pictures.push_back(makeBmp(bpp, bpp % 2 == 0));
  std::mt19937 random(7);
  for (const std::string& original : pictures) {
    for (size_t len = 0; len < original.size(); ++len) {
      const QImage img = decodeImage(std::string_view(original).substr(0, len));
      EXPECT_TRUE(img.isNull() || img.width() > 0);
    }
    for (int round = 0; round < 200; ++round) {
      std::string damaged = original;
      for (int k = 0; k < 3; ++k)
        damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
      const QImage img = decodeImage(damaged);
      EXPECT_TRUE(img.isNull() || img.width() > 0);
    }
  }
}

// A GIF with a 2-colour palette (0 white, 1 black) and the given frames: each frame is its size
// and, when `rows` is not empty, its rows of palette indexes in file order (interlaced frames
// take their rows in the four-pass order). A frame without rows gets only its header and an
// empty image data block, as a forged file would.
struct GifFrame {
  int width, height;
  bool interlace;
  std::vector<std::vector<GifPixelType>> rows;
};
std::string makeGif(int screenW, int screenH, const std::vector<GifFrame>& frames) {
  std::string out;
  auto writer = [](GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writer, &error);
  GifColorType colours[2] = {{255, 255, 255}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifPutScreenDesc(gif, screenW, screenH, 1, 0, map);
  for (const GifFrame& f : frames) {
    if (f.rows.empty()) {
      // Image separator, position 0/0, size, no local palette; code size 2, clear + end code.
      auto le16 = [&out](int v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
      };
      out.push_back(',');
      le16(0);
      le16(0);
      le16(f.width);
      le16(f.height);
      out.push_back(0);
      out += std::string("\x02\x01\x2C\x00", 4);
      continue;
    }
    EGifPutImageDesc(gif, 0, 0, f.width, f.height, f.interlace, nullptr);
    for (auto row : f.rows) EGifPutLine(gif, row.data(), f.width);
  }
  GifFreeMapObject(map);
  if (frames.empty() || !frames.back().rows.empty()) {
    EGifCloseFile(gif, &error);
  } else {
    out.push_back(';');  // forged frames were appended by hand: end the file by hand too
    std::string sink;
    gif->UserData = &sink;
    EGifCloseFile(gif, &error);
  }
  return out;
}

// Only the first frame is decoded: a forged later frame of 65535 x 32767 (2.1 GB if decoded)
// costs nothing, and a first frame beyond the size bound is refused from its header.
TEST(ImageCodecs, GifDecodesOnlyItsFirstFrame) {
  std::vector<std::vector<GifPixelType>> rows(8, std::vector<GifPixelType>(4, 0));
  // Interlaced rows come in the order 0, 4 | 2, 6 | 1, 3, 5, 7: make row y black when y is odd.
  const int order[] = {0, 4, 2, 6, 1, 3, 5, 7};
  for (int i = 0; i < 8; ++i) rows[i].assign(4, order[i] % 2);
  const std::string interlaced = makeGif(4, 8, {{4, 8, true, rows}});
  const QImage img = decodeImage(interlaced);
  ASSERT_EQ(img.size(), QSize(4, 8));
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(img.pixel(1, y), y % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << y;

  std::vector<std::vector<GifPixelType>> black(8, std::vector<GifPixelType>(4, 1));
  const std::string bomb = makeGif(4, 8, {{4, 8, false, black}, {65535, 32767, false, {}},
                                          {65535, 32767, false, {}}});
  ASSERT_LT(bomb.size(), 200u);
  auto decodeBomb = [&] {
    const QImage first = decodeImage(bomb);
    return first.size() == QSize(4, 8) && first.pixel(2, 2) == qRgb(0, 0, 0) ? 0 : 1;
  };
  if (test::underAddressSanitizer())
    EXPECT_EQ(decodeBomb(), 0);
  else
    EXPECT_EQ(test::inChildWithAddressSpace(1LL << 30, decodeBomb), 0);

  EXPECT_TRUE(decodeImage(makeGif(4, 8, {{65535, 32767, false, {}}})).isNull());
  EXPECT_TRUE(decodeImage(makeGif(65535, 32767, {{4, 8, false, black}})).isNull());
}

// A picture file is read only when it is a regular file within the size bound.
TEST(GdipImage, OnlyRegularFilesWithinTheBoundAreRead) {
  char tmpl[] = "/tmp/lp-gdip-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string fifo = dir + "/fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  GdipImage img;
  EXPECT_FALSE(img.loadFromFile(fifo));  // would block for a writer if it were opened to read
  EXPECT_FALSE(img.loadFromFile(dir));
  // A sparse file past the bound is refused from its size, without reading it.
  const std::string big = dir + "/big.png";
  ASSERT_TRUE(writeFile(big, *readFile(kFixtures + "pattern.png")));
  ASSERT_EQ(::truncate(big.c_str(), limits::kMaxPictureFileBytes + 1), 0);
  EXPECT_FALSE(img.loadFromFile(big));
  ASSERT_EQ(::truncate(big.c_str(), 0), 0);
  ASSERT_TRUE(writeFile(big, *readFile(kFixtures + "pattern.png")));
  EXPECT_TRUE(img.loadFromFile(big));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lp
