// renderLabel: label size and frame, auto-numbers, record values and missing fields, every
// component kind at its place (symbols decoded from their boxes with zxing-cpp), shapes'
// pixel facts and the stacking order, the problems reported, and the design left unchanged.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>

#include "common/gbk.h"
#include "decode.h"
#include "render/component_drawing.h"
#include "render/image_codecs.h"
#include "render/label_renderer.h"

namespace lp {
namespace {

LabelProject project(int width, int length) {
  LabelProject p;
  p.labelWidth = width;
  p.labelLength = length;
  return p;
}

LabelComponent component(int kind, int left, int top, int width, int height) {
  LabelComponent c;
  c.kind = kind;
  c.kindName = kindNameOf(kind);
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  return c;
}

LabelComponent shape(int shapeType, QRect r, int penType, int brushType, int brushColour) {
  LabelComponent c = component(7, r.x(), r.y(), r.width(), r.height());
  c.shapeType = shapeType;
  c.penType = penType;
  c.brushType = brushType;
  c.brushColour = brushColour;
  return c;
}

RenderedLabel draw(const LabelRenderer& r, const LabelProject& p, int index = 0, bool frame = false,
                   const LabelValues* values = nullptr) {
  RenderOptions options;
  options.index = index;
  options.frame = frame;
  return r.renderLabel(p, values, options);
}

QImage render(const LabelRenderer& r, const LabelProject& p, int index = 0, bool frame = false) {
  return draw(r, p, index, frame).image;
}

bool allWhite(const QImage& img, QRect area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) return false;
  return true;
}

TEST(RenderLabel, SizeFrameAndEmptyLabel) {
  LabelRenderer r(96);
  LabelProject p = project(600, 400);
  const QImage plain = render(r, p);
  ASSERT_EQ(plain.size(), QSize(600, 400));
  EXPECT_TRUE(allWhite(plain, plain.rect()));
  const QImage framed = render(r, p, 0, true);
  ASSERT_EQ(framed.size(), QSize(600, 400));
  for (int x = 0; x < 600; ++x) {
    ASSERT_EQ(framed.pixel(x, 0), qRgb(0, 0, 0));
    ASSERT_EQ(framed.pixel(x, 399), qRgb(0, 0, 0));
  }
  for (int y = 0; y < 400; ++y) {
    ASSERT_EQ(framed.pixel(0, y), qRgb(0, 0, 0));
    ASSERT_EQ(framed.pixel(599, y), qRgb(0, 0, 0));
  }
  EXPECT_TRUE(allWhite(framed, QRect(1, 1, 598, 398)));
  // The surface follows a change of label size.
  LabelProject small = project(30, 20);
  EXPECT_EQ(render(r, small).size(), QSize(30, 20));
}

TEST(RenderLabel, AutoNumbers) {
  EXPECT_EQ(padNumber("0001", 7), "0007");
  EXPECT_EQ(padNumber("5", 12), "12");
  EXPECT_EQ(padNumber("000", -5), "0-5");
  EXPECT_EQ(padNumber("编号1", 7), "00007");  // a Chinese character counts two, as in GBK
  struct Case {
    const char* start;
    int step, descending, limit, index;
    const char* expected;
  } cases[] = {
      {"0001", 1, 0, 100, 0, "0001"},
      {"0001", 1, 0, 100, 1, "0001"},
      {"0001", 1, 0, 100, 2, "0002"},
      {"0001", 1, 0, 100, 101, ">>>> N/A <<<<"},
      {"0100", 1, 1, 100, 1, "0100"},
      {"0100", 1, 1, 100, 2, "0099"},
      // Steps other than 1: label i shows start + step x (i - 1).
      {"10", 2, 1, 100, 1, "10"},
      {"10", 2, 1, 100, 2, "08"},
      {"1", 2, 0, 100, 1, "1"},
      {"1", 2, 0, 100, 2, "3"},
      {"0100", 5, 0, 100, 1, "0100"},
      {"0100", 5, 0, 100, 2, "0105"},
      {"0100", 5, 0, 100, 3, "0110"},
      {"abc", 1, 0, 5, 3, "002"},
      {"7", 1, 0, 0, 0, "7"},
  };
  for (const Case& c : cases) {
    LabelComponent n = component(6, 5, 5, 190, 90);
    n.numberStart = c.start;
    n.numberStep = c.step;
    n.numberDescending = c.descending;
    n.numberLimit = c.limit;
    EXPECT_EQ(autoNumberText(n, c.index), c.expected) << c.start << " index " << c.index;
  }
}

TEST(RenderLabel, RecordValuesMissingFieldsAndAnUnchangedDesign) {
  const LabelRenderer r(96);
  LabelProject p = project(400, 200);
  LabelComponent qr = component(4, 10, 10, 150, 150);
  qr.content = "DESIGN";
  p.components.push_back(qr);
  LabelComponent text = component(1, 200, 10, 190, 40);
  text.content = "design text";
  p.components.push_back(text);
  const LabelProject before = p;

  // Values from a record replace the design's content; a Missing one leaves the box blank.
  const LabelValues values = {{ComponentValue::Source::Record, "REC-7"},
                              {ComponentValue::Source::Missing, ""}};
  const RenderedLabel filled = draw(r, p, 7, false, &values);
  EXPECT_EQ(test::decodeOne(filled.image, QRect(10, 10, 150, 150)), "REC-7");
  EXPECT_TRUE(allWhite(filled.image, QRect(200, 10, 190, 40)));
  // The next label without values shows the design again: nothing of the record stayed behind.
  const QImage plain = render(r, p, 8);
  EXPECT_EQ(test::decodeOne(plain, QRect(10, 10, 150, 150)), "DESIGN");
  EXPECT_FALSE(allWhite(plain, QRect(200, 10, 190, 40)));
  EXPECT_EQ(p.components[0].content, before.components[0].content);
  EXPECT_EQ(p.components[0].height, before.components[0].height);
  EXPECT_EQ(p.components[1].content, before.components[1].content);
}

TEST(RenderLabel, EverySymbolDecodesInItsBox) {
  LabelRenderer r(96);
  LabelProject p = project(1400, 900);
  ProjectFile noFile;
  const std::string longText(300, 'Z');
  const struct {
    int left, top, width;
    const char* text;
  } qrs[] = {{20, 20, 120, "QR-1"},
             {160, 20, 220, "https://example.org/标签?id=42"},
             {400, 20, 400, longText.c_str()}};
  std::vector<std::string> qrTexts;
  for (const auto& q : qrs) {
    LabelComponent c = component(4, q.left, q.top, q.width, q.width / 2);
    c.content = q.text;
    qrTexts.push_back(q.text);
    prepareComponent(c, noFile);
    p.components.push_back(c);
  }
  LabelComponent enc = component(5, 850, 20, 200, 200);
  enc.content = encryptContent("SECRET", "key");
  prepareComponent(enc, noFile);
  p.components.push_back(enc);

  struct Bar {
    int type;
    QRect box;
    const char* content;
    bool digits;
    const char* decoded;
  } bars[] = {
      {0, QRect(20, 450, 300, 150), "4006381333931", true, "4006381333931"},
      {0, QRect(350, 450, 240, 110), "9780201379624", false, "9780201379624"},
      {1, QRect(620, 450, 400, 100), "LP-2026", false, "LP-2026"},
      {2, QRect(20, 650, 500, 120), "Batch 42/A-17 x", false, "Batch 42/A-17 x"},
      {2, QRect(560, 650, 400, 80), "1234567890", false, "1234567890"},
      {2, QRect(1000, 650, 350, 100), "A1B", false, "A1B"},
  };
  for (const Bar& b : bars) {
    LabelComponent c = component(8, b.box.x(), b.box.y(), b.box.width(), b.box.height());
    c.barcodeType = b.type;
    c.content = b.content;
    c.barcodeFlag = b.digits;
    p.components.push_back(c);
  }
  const QImage img = render(r, p, 0, true);
  for (size_t i = 0; i < 3; ++i) {
    const LabelComponent& c = p.components[i];
    EXPECT_EQ(test::decodeOne(img, QRect(c.left, c.top, c.width, c.height)), qrTexts[i]);
  }
  EXPECT_EQ(test::decodeOne(img, QRect(850, 20, 200, 200)), encryptContent("SECRET", "key"));
  for (const Bar& b : bars) EXPECT_EQ(test::decodeOne(img, b.box), b.decoded) << b.content;
}

TEST(RenderLabel, UnencodableContentsDrawNothingAndAreReported) {
  LabelRenderer r(96);
  LabelProject p = project(800, 400);
  struct Bar {
    int type;
    QRect box;
    std::string content;
  } bars[] = {
      {0, QRect(10, 10, 240, 110), "400638133393"},    // 12 digits
      {0, QRect(260, 130, 240, 60), "6901234567890"},  // 13 digits, wrong check digit
      {1, QRect(300, 10, 300, 100), "lower case"},     // outside the Code 39 table
      {2, QRect(10, 200, 300, 100), "\xB2\xE2"},       // bytes code set B cannot carry
      {2, QRect(350, 200, 300, 100), "tab\there"},
      {2, QRect(10, 310, 300, 80), std::string(300, 'A')},  // longer than any label's code
      {9, QRect(700, 200, 90, 90), "12345"},                // unknown barcode type
  };
  // Black underneath: nothing is drawn over it.
  for (const Bar& b : bars) {
    LabelComponent under = shape(1, b.box, 1, 1, 2);
    p.components.push_back(under);
    LabelComponent c = component(8, b.box.x(), b.box.y(), b.box.width(), b.box.height());
    c.barcodeType = b.type;
    c.content = b.content;
    c.number = static_cast<int64_t>(p.components.size()) + 1;
    p.components.push_back(c);
  }
  const RenderedLabel label = draw(r, p);
  for (const Bar& b : bars) {
    SCOPED_TRACE(b.content);
    EXPECT_EQ(test::decodeOne(label.image, b.box), "<none>");
    EXPECT_EQ(label.image.pixel(b.box.center()), qRgb(0, 0, 0));
  }
  // One problem for each barcode its data cannot make, naming the component; none for the
  // unknown type.
  ASSERT_EQ(label.problems.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(label.problems[i].component, p.components[2 * i + 1].number);
    EXPECT_EQ(label.problems[i].kind, 8);
  }
  EXPECT_NE(label.problems[1].reason.find("6901234567890"), std::string::npos);
  EXPECT_EQ(label.problems[5].reason, "条码数据过长（300 字节，最多 256 字节）");
}

TEST(RenderLabel, ShapesFillsOutlinesAndStacking) {
  LabelRenderer r(96);
  LabelProject p = project(400, 200);
  // The brush colour table, and "other" repeating the previous shape's fill.
  p.components.push_back(shape(1, QRect(10, 10, 30, 30), 1, 1, 0));
  p.components.push_back(shape(1, QRect(50, 10, 30, 30), 1, 1, 1));
  p.components.push_back(shape(1, QRect(90, 10, 30, 30), 1, 1, 7));  // previous: dark grey
  p.components.push_back(shape(1, QRect(130, 10, 30, 30), 1, 1, 2));
  p.components.push_back(shape(1, QRect(170, 10, 30, 30), 1, 1, 3));
  // Pen type 0 outlines in white over a black block.
  p.components.push_back(shape(1, QRect(210, 10, 40, 40), 1, 1, 2));
  p.components.push_back(shape(1, QRect(215, 15, 30, 30), 0, 0, 0));
  // A vertical line ignores its width; a horizontal one ignores its height.
  LabelComponent v = shape(0, QRect(300, 10, 80, 50), 1, 0, 0);
  v.lineVertical = 1;
  v.penWidth = 3;
  p.components.push_back(v);
  LabelComponent hLine = shape(0, QRect(300, 100, 60, 40), 1, 0, 0);
  p.components.push_back(hLine);
  // Stacking: the later rectangle is on top.
  p.components.push_back(shape(1, QRect(10, 100, 60, 60), 1, 1, 2));
  p.components.push_back(shape(1, QRect(40, 130, 60, 60), 1, 1, 0));
  // Unknown shape type, unknown kind and empty kind name draw nothing.
  p.components.push_back(shape(5, QRect(120, 100, 50, 50), 1, 1, 2));
  LabelComponent odd = shape(1, QRect(120, 100, 50, 50), 1, 1, 2);
  odd.kindName.clear();
  p.components.push_back(odd);
  LabelComponent unknown = component(12, 120, 100, 50, 50);
  p.components.push_back(unknown);

  const QImage img = render(r, p);
  EXPECT_EQ(img.pixel(25, 25), qRgb(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(img.pixel(65, 25), qRgb(0x60, 0x60, 0x60));
  EXPECT_EQ(img.pixel(105, 25), qRgb(0x60, 0x60, 0x60));
  EXPECT_EQ(img.pixel(145, 25), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(185, 25), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 0));  // black outline of pen type 1
  // White outline ring at x = 215 and 244, hollow inside (the black shows through).
  EXPECT_EQ(img.pixel(215, 30), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(244, 30), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(214, 30), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(230, 30), qRgb(0, 0, 0));
  // Vertical line: 3 pixels wide centred on x = 300, rows 10 .. 59.
  for (int x = 297; x <= 303; ++x)
    EXPECT_EQ(img.pixel(x, 30), (x >= 299 && x <= 301) ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x;
  EXPECT_EQ(img.pixel(300, 59), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(300, 60), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(340, 30), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(359, 100), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(360, 100), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(330, 101), qRgb(255, 255, 255));
  // Overlap: the later (light grey) rectangle covers the black one.
  EXPECT_EQ(img.pixel(55, 145), qRgb(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(img.pixel(25, 115), qRgb(0, 0, 0));
  EXPECT_TRUE(allWhite(img, QRect(121, 101, 48, 48)));
}

TEST(RenderLabel, TextPicturesAndSymbols) {
  LabelRenderer r(96);
  LabelProject p = project(600, 300);
  LabelComponent text = component(1, 10, 10, 60, 200);
  text.content = "标签打印测试文本";
  p.components.push_back(text);
  LabelComponent pic = component(2, 300, 10, 50, 40);
  QImage red(5, 4, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  pic.pictureAsLoaded = SharedBytes(encodeBmp(red));
  p.components.push_back(pic);
  LabelComponent broken = component(2, 400, 10, 50, 40);
  broken.pictureAsLoaded = SharedBytes("not a picture");
  p.components.push_back(broken);
  LabelComponent sym = component(9, 300, 100, 96, 96);
  sym.symbolText = "A";
  sym.font.name = "DejaVu Sans";
  p.components.push_back(sym);

  const QImage img = render(r, p);
  // Text wraps inside its 60-pixel box, line after line below each other.
  QRect ink;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 290; ++x)
      if (qGray(img.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isNull());
  EXPECT_GE(ink.left(), 10);
  EXPECT_LE(ink.right(), 10 + 60);
  EXPECT_GT(ink.height(), 20);  // two lines of 12-pixel glyphs
  EXPECT_EQ(img.pixel(300, 10), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(349, 49), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(350, 49), qRgb(255, 255, 255));
  // Bytes that are no picture: the placeholder, as for a missing picture.
  EXPECT_FALSE(allWhite(img, QRect(400, 10, 50, 40)));
  // A 96-pixel symbol is set in 72-point type (96 pixels at 96 dpi): an "A" of about 70 pixels.
  QRect glyph;
  for (int y = 100; y < 300; ++y)
    for (int x = 300; x < 600; ++x)
      if (qGray(img.pixel(x, y)) < 128) glyph |= QRect(x, y, 1, 1);
  EXPECT_GT(glyph.height(), 55);
  EXPECT_LT(glyph.height(), 96);
}

TEST(RenderLabel, EmptyContentsOfEveryKind) {
  LabelRenderer r(96);
  LabelProject p = project(300, 200);
  ProjectFile noFile;
  for (int kind = 1; kind <= 9; ++kind) {
    LabelComponent c = component(kind, 10 * kind, 10, 60, 40);
    prepareComponent(c, noFile);
    p.components.push_back(c);
  }
  for (int type : {0, 1, 2}) {
    LabelComponent c = component(8, 100, 100, 60, 40);
    c.barcodeType = type;
    p.components.push_back(c);
  }
  LabelComponent tiny = component(1, 0, 0, 0, 0);  // a zero box still shows its first line
  tiny.content = "x";
  p.components.push_back(tiny);
  const RenderedLabel label = draw(r, p, 1, true);
  EXPECT_EQ(label.image.size(), QSize(300, 200));
  // The two empty EAN-13 contents are reported; an empty Code 39 or 128 is an empty symbol.
  int ean = 0;
  for (const LabelProblem& problem : label.problems) ean += problem.reason.find("EAN-13") == 0;
  EXPECT_EQ(ean, 2);
}

TEST(RenderLabel, DamagedCoordinatesNearTheIntegerLimitsDrawNothing) {
  // A shape whose far corner lies past the integer limit must not wrap round and cover the
  // label; text lines below the limit simply stop.
  constexpr int kMax = std::numeric_limits<int>::max();
  LabelRenderer r(96);
  LabelProject p = project(200, 100);
  for (int type : {0, 1, 2}) p.components.push_back(shape(type, QRect(0, 0, 1, 1), 1, 0, 2));
  for (auto& c : p.components) c.left = c.top = kMax - 5, c.width = c.height = 100;
  p.components[0].lineVertical = 1;
  LabelComponent text = component(1, 10, kMax - 10, 100, 1000);
  text.content = std::string(60, 'x');
  p.components.push_back(text);
  EXPECT_TRUE(allWhite(render(r, p), QRect(0, 0, 200, 100)));
}

}  // namespace
}  // namespace lp

namespace lp {
namespace {

// The same design drawn from two threads at once gives exactly the labels one thread draws.
TEST(RenderLabel, TwoThreadsAtOnceDrawWhatOneThreadDraws) {
  LabelProject p = project(400, 300);
  LabelComponent number = component(6, 10, 10, 380, 40);
  number.numberStart = "0001";
  number.numberStep = 1;
  number.numberLimit = 100000;
  p.components.push_back(number);
  LabelComponent qr = component(4, 10, 60, 150, 150);
  qr.content = "design";
  p.components.push_back(qr);
  LabelComponent bar = component(8, 170, 200, 220, 90);
  bar.barcodeType = 2;
  p.components.push_back(bar);
  p.components.push_back(shape(1, QRect(200, 60, 150, 100), 1, 2, 0));

  const LabelRenderer r(96);
  constexpr int kLabels = 1000;
  // Each label from its own values: the QR code and the barcode carry the label's number.
  const auto label = [&](int i) {
    const std::string text = "LP-" + std::to_string(i);
    const LabelValues values = {{ComponentValue::Source::Design, ""},
                                {ComponentValue::Source::Record, text},
                                {ComponentValue::Source::Record, text},
                                {ComponentValue::Source::Design, ""}};
    RenderOptions options;
    options.index = options.record = i;
    options.dpi = 300;
    const QImage image = r.renderLabel(p, &values, options).image;
    return qHashBits(image.constBits(), static_cast<size_t>(image.sizeInBytes()));
  };
  std::vector<size_t> alone(kLabels + 1), first(kLabels + 1), second(kLabels + 1);
  for (int i = 1; i <= kLabels; ++i) alone[i] = label(i);
  std::thread a([&] {
    for (int i = 1; i <= kLabels; ++i) first[i] = label(i);
  });
  std::thread b([&] {
    for (int i = kLabels; i >= 1; --i) second[i] = label(i);
  });
  a.join();
  b.join();
  EXPECT_EQ(first, alone);
  EXPECT_EQ(second, alone);
}

}  // namespace
}  // namespace lp
