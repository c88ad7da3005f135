// The shared picture and text routines: wrapText, dateText, encryptContent, the fitted
// pictures, the placeholder, QR pictures and prepareComponent.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/gbk.h"
#include "common/rc4.h"
#include "decode.h"
#include "memory_limit.h"
#include "project/project_loader.h"
#include "render/bicubic.h"
#include "render/component_drawing.h"
#include "render/image_codecs.h"
#include "render/label_renderer.h"

namespace lp {
namespace {

const std::string kCe = "测";  // GBK B2 E2

TEST(WrapText, BreaksByMeasuredWidths) {
  struct Case {
    std::string text;
    int box, wide, narrow, maxLines;
    std::string expected;
  } cases[] = {
      {"abcdefg", 50, 20, 10, 2, "abcde\r\nfg"},
      {"abcdefg", 50, 20, 10, 1, "abcde"},
      {"abcdefg", 50, 20, 10, 0, "abcde"},  // box lower than a line: still one line
      {"ab" + kCe + "c", 35, 20, 10, 3, "ab\r\n" + kCe + "c"},  // never split a character
      {kCe + kCe + kCe, 40, 20, 10, 5, kCe + kCe + "\r\n" + kCe},
      {"abc", 5, 20, 10, 5, "a\r\nb\r\nc"},  // narrower than a glyph: one per line
      {"abc", 5, 20, 10, 1, "a"},
      {"", 50, 20, 10, 2, ""},
      {"a\r\nb", 100, 20, 10, 2, "a\r\nb"},  // CR LF are ordinary narrow characters here
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrapText(c.text, c.box, c.wide, c.narrow, c.maxLines), c.expected) << c.text;
}

TEST(DateText, Formats) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 8;
  t.tm_min = 3;
  t.tm_sec = 9;
  EXPECT_EQ(dateText(DateFormat::Date, t), "2026年01月05日");
  EXPECT_EQ(dateText(DateFormat::Time, t), "08:03:09");
  EXPECT_EQ(dateText(DateFormat::DateAndTime, t), "2026年01月05日 08:03:09");
  EXPECT_EQ(dateText(DateFormat{0}, t), "");  // codes outside the three, as a file may hold
  EXPECT_EQ(dateText(DateFormat{7}, t), "");
  EXPECT_EQ(dateText(DateFormat::Time).size(), 8u);
}

TEST(EncryptContent, Cases) {
  EXPECT_EQ(encryptContent("", "key"), "&&&");
  EXPECT_EQ(encryptContent("abc", ""), "&&&abc");
  const std::string out = encryptContent("hello" + kCe, "k3y");
  ASSERT_EQ(out.size(), 3u + 2 * 7);
  EXPECT_EQ(out.substr(0, 3), "&&&");
  EXPECT_EQ(out.find_first_not_of("0123456789ABCDEF", 3), std::string::npos);
  // Deciphering the hexadecimal payload gives the content's GBK bytes.
  std::string bytes;
  for (size_t i = 3; i < out.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16)));
  rc4Apply(bytes, "k3y");
  EXPECT_EQ(bytes, "hello\xB2\xE2");
}

// The renderer's fitted pictures: exactly the size asked for, opaque over white when asked, the
// same image for the same bytes and size, none for bytes that are no picture.
TEST(PictureCache, FittedPictures) {
  QImage src(7, 5, QImage::Format_RGB32);
  src.fill(qRgb(40, 120, 200));
  const SharedBytes bmp(encodeBmp(src));
  PictureCache cache;
  for (auto [w, h] : {std::pair{7, 5}, {70, 50}, {3, 2}, {1, 1}, {200, 9}}) {
    const QImage out = cache.fitted(bmp, w, h);
    ASSERT_EQ(out.size(), QSize(w, h));
    EXPECT_EQ(out.pixel(w / 2, h / 2), qRgb(40, 120, 200));  // flat colour stays flat
    EXPECT_EQ(cache.fitted(bmp, w, h).cacheKey(), out.cacheKey());
  }
  QImage clear(4, 4, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  const QImage opaque = cache.fitted(SharedBytes(encodePng(clear)), 8, 8, true);
  EXPECT_EQ(opaque.format(), QImage::Format_RGB32);
  EXPECT_EQ(opaque.pixel(3, 3), qRgb(255, 255, 255));
  EXPECT_TRUE(cache.fitted(SharedBytes("junk"), 10, 10).isNull());
  EXPECT_TRUE(cache.fitted(SharedBytes(), 10, 10).isNull());
}

TEST(Bicubic, ShrinkAveragesAndEdgesStaySharpEnough) {
  // A 2-pixel black/white checker shrunk by 2 becomes mid grey.
  QImage checker(40, 40, QImage::Format_RGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      checker.setPixel(x, y, ((x / 2 + y / 2) % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  const QImage half = resampleBicubic(checker, 10, 10);
  EXPECT_NEAR(qGray(half.pixel(5, 5)), 128, 24);
  // Enlarging a black/white step keeps both sides at their colour away from the edge.
  QImage step(4, 1, QImage::Format_RGB32);
  step.fill(Qt::white);
  step.setPixel(0, 0, qRgb(0, 0, 0));
  step.setPixel(1, 0, qRgb(0, 0, 0));
  const QImage big = resampleBicubic(step, 40, 3);
  EXPECT_EQ(qGray(big.pixel(2, 1)), 0);
  EXPECT_EQ(qGray(big.pixel(37, 1)), 255);
  EXPECT_TRUE(resampleBicubic(QImage(), 3, 3).isNull());
}

// Dark pixels' bounding box.
QRect inkBox(const QImage& img) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  return box;
}

// A Picture component without a picture shows "[双击设置图片]" centred in its white box.
TEST(Placeholder, TextIsCentredInAWhiteBox) {
  LabelProject p;
  p.labelWidth = 400;
  p.labelLength = 200;
  LabelComponent c;
  c.kind = static_cast<int32_t>(ComponentKind::Picture);
  c.kindName = kindNameOf(c.kind);
  c.left = 50;
  c.top = 40;
  c.width = 300;
  c.height = 120;
  p.components = {c};
  const QImage img = LabelRenderer(96).renderLabel(p, nullptr, {}).image;
  const QRect ink = inkBox(img);
  ASSERT_FALSE(ink.isNull());
  EXPECT_TRUE(QRect(50, 40, 300, 120).contains(ink));
  EXPECT_NEAR(ink.center().x(), 200, 6);
  EXPECT_NEAR(ink.center().y(), 100, 6);
}

TEST(MakeQrImage, SquareOfTheWidthAndDecodes) {
  for (int width : {60, 150, 333}) {
    const QImage img = makeQrImage("HELLO 标签", width);
    ASSERT_EQ(img.size(), QSize(width, width));
    EXPECT_EQ(test::decodeOne(img), "HELLO 标签") << width;
  }
}

class PrepareComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    runDir = std::filesystem::temp_directory_path() /
             ("lp_render_prepare_" + std::to_string(::getpid()));
    std::filesystem::remove_all(runDir);
    std::filesystem::create_directories(runDir);
  }
  void TearDown() override { std::filesystem::remove_all(runDir); }
  std::filesystem::path runDir;
  ProjectFile file;
};

TEST_F(PrepareComponent, QrCodesBecomeSquare) {
  LabelComponent c;
  c.kind = 4;
  c.kindName = kindNameOf(4);
  c.width = 200;
  c.height = 150;
  c.content = "编号 12345";
  prepareComponent(c, file);
  EXPECT_EQ(c.height, 200);
  LabelProject p;
  p.labelWidth = p.labelLength = 220;
  p.components = {c};
  const QImage img = LabelRenderer().renderLabel(p, nullptr, {}).image;
  EXPECT_EQ(test::decodeOne(img, QRect(0, 0, 200, 200)), "编号 12345");
}

// A picture that cannot be shown leaves `picture` empty (the renderer draws the placeholder);
// only regular files are read, so a FIFO neither blocks nor counts as a picture.
TEST_F(PrepareComponent, PicturesFromEntriesAndFilesOrNone) {
  QImage red(8, 4, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  const std::string png = encodePng(red);
  file.add("$&$pic1", png, "pic1.png");
  file.add("$&$pic2", png, "");
  file.add("$&$pic3", "not a picture", "bad.png");
  // Keys are GBK in the file; a component names them in UTF-8.
  file.add(utf8ToGbk("$&$标志"), png, "logo.png");
  const std::string picFile = (runDir / "red.png").string();
  ASSERT_TRUE(writeFile(picFile, png));
  const std::string fifo = (runDir / "fifo.png").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string source;
    bool shown;
  } cases[] = {{"$&$pic1", true},
               {"$&$pic2", false},
               {"$&$pic3", false},
               {"$&$标志", true},
               {picFile, true},
               {(runDir / "missing.png").string(), false},
               {fifo, false},
               {runDir.string(), false},
               {"", false}};
  std::vector<LabelComponent> components;
  for (const Case& cs : cases) {
    LabelComponent c;
    c.kind = 2;
    c.kindName = kindNameOf(2);
    c.width = 120;
    c.height = 60;
    c.pictureAsLoaded = SharedBytes("stale");
    c.pictureSource = cs.source;
    components.push_back(c);
  }
  // Twice, in other sizes, to share the decoded pictures.
  for (size_t i = 0; i < std::size(cases); ++i) {
    components.push_back(components[i]);
    components.back().width = 30;
  }
  prepareComponents(components, file);
  for (size_t i = 0; i < components.size(); ++i) {
    const Case& cs = cases[i % std::size(cases)];
    SCOPED_TRACE(cs.source + " #" + std::to_string(i));
    const LabelComponent& c = components[i];
    if (!cs.shown) {
      EXPECT_TRUE(c.pictureAsLoaded.empty());
      continue;
    }
    // The bytes as loaded are held once for all components that show them.
    EXPECT_EQ(c.pictureAsLoaded.str(), png);
    EXPECT_EQ(&c.pictureAsLoaded.str(), &components[i % std::size(cases)].pictureAsLoaded.str());
  }
  // Embedded pictures are decoded from memory: nothing is written beside the two files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(runDir), {}), 2);
}

// Components of every size the loader accepts: no component shows a stored placeholder (it is
// drawn when needed), so a few large Picture components without a picture cost nothing.
TEST_F(PrepareComponent, LargePictureComponentsWithoutAPictureStayEmpty) {
  std::vector<LabelComponent> components(4);
  for (auto& c : components) {
    c.kind = 2;
    c.width = 10000;
    c.height = 10000;
  }
  auto prepare = [&] {
    prepareComponents(components, file);
    for (const auto& c : components)
      if (!c.pictureAsLoaded.empty()) return 1;
    return 0;
  };
  if (test::underAddressSanitizer())
    EXPECT_EQ(prepare(), 0);
  else
    EXPECT_EQ(test::inChildWithAddressSpace(1LL << 30, prepare), 0);
}

}  // namespace
}  // namespace lp
