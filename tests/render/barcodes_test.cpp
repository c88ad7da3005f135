// EAN-13, Code 39 and Code 128: check digits and their messages, module strings, the pictures'
// sizes, and every symbol read back with zxing-cpp.
#include "render/barcodes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/limits.h"
#include "decode.h"
#include "platform/scripted_dialogs.h"
#include "render/code128_encoder.h"
#include "render/image_codecs.h"

namespace lp {
namespace {

// The second argument picks the symbol kind, and the failure messages show which length each
// accepts: 0 takes 12 digits, 1 takes 7, 2 takes 11 and 3 takes 6. The result is the check digit,
// for example 1 for 400638133393, completing the EAN-13 4006381333931 that the picture tests read
// back.
TEST(CheckDigit, ValuesAndMessages) {
  std::string error;
  EXPECT_EQ(checkDigit("400638133393", 0, &error), 1);
  EXPECT_EQ(checkDigit("12345678901", 2, &error), 2);
  EXPECT_EQ(checkDigit("1234567", 1, &error), 0);
  EXPECT_EQ(checkDigit("123456", 3, &error), 5);
  struct Case {
    const char* digits;
    int type;
    const char* message;
  } failures[] = {
      {"12345678901a", 0, "条码数据符必须为全数字。"},
      {"1234567890123", 0, "EAN-13条码数据符必须为12位数字。"},
      {"123456", 1, "EAN-13条码数据符必须为7位数字。"},
      {"123", 2, "EAN-13条码数据符必须为11位数字。"},
      {"1234567", 3, "EAN-13条码数据符必须为6位数字。"},
      {"123456789012", 4, "条码类型参数错误。"},
  };
  // Each failure returns -1 and writes its message. The error string is cleared first so that a
  // message left by the previous case cannot make this one pass.
  for (const Case& c : failures) {
    error.clear();
    EXPECT_EQ(checkDigit(c.digits, c.type, &error), -1) << c.digits;
    EXPECT_EQ(error, c.message);
  }
}

// The module string is 11 quiet zeros, the 101 start guard, six 7-module digits, the 01010 centre
// guard at 56, six more digits and the 101 end guard at 103: 11 + 3 + 42 + 5 + 42 + 3 = 106, with
// no quiet zone after the end guard.
TEST(Ean13, ModuleString) {
  const std::string m = eanModules("4006381333931");
  ASSERT_EQ(m.size(), 106u);
  EXPECT_EQ(m.substr(0, 14), "00000000000101");
  EXPECT_EQ(m.substr(56, 5), "01010");
  EXPECT_EQ(m.substr(103), "101");
  // First digit 0: the left half is all L codes (UPC-A written as EAN-13).
  const std::string upc = eanModules("0123456789012");
  const char* l[] = {"0011001", "0010011", "0111101", "0100011", "0110001", "0101111"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(upc.substr(14 + 7 * i, 7), l[i]);
}

TEST(Ean13, PictureDecodesWithAndWithoutDigits) {
  DrawCanvas surface(kEanSurfaceDpi);
  createEanSurface(surface);
  for (bool digits : {false, true}) {
    for (const char* content : {"4006381333931", "5901234123457", "9780201379624"}) {
      const QImage img = decodeImage(drawEan13(surface, content, digits));
      ASSERT_EQ(img.size(), QSize(240, 110));
      EXPECT_EQ(test::decodeOne(img), content);
      // Guard bars reach y = 91, data bars stop at 81; the first module is at x = 2..3.
      EXPECT_EQ(img.pixel(28, 91), qRgb(0, 0, 0));  // start guard module 14
      EXPECT_EQ(img.pixel(28, 92), qRgb(255, 255, 255));
      EXPECT_EQ(img.pixel(28, 9), qRgb(255, 255, 255));
      int darkBelowBars = 0;
      for (int y = 84; y < 106; ++y)
        for (int x = 30; x < 110; ++x) darkBelowBars += qGray(img.pixel(x, y)) < 128;
      EXPECT_EQ(darkBelowBars > 0, digits) << content;
    }
  }
}

// Each bad input leaves the whole 240 × 110 surface white: an empty string, 12 digits, 14 digits,
// a letter, and 4006381333932, whose check digit should be 1.
TEST(Ean13, InvalidContentLeavesTheSurfaceBlank) {
  DrawCanvas surface(kEanSurfaceDpi);
  createEanSurface(surface);
  for (const char* content :
       {"", "400638133393", "40063813339312", "400638133393X", "4006381333932"}) {
    const QImage img = decodeImage(drawEan13(surface, content, true));
    ASSERT_EQ(img.size(), QSize(240, 110));
    QImage white(240, 110, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(img, white) << content;
  }
}

// For every accepted case the width is 26 × (characters + 2), because the start and stop
// characters are added. "AB-12" gives 7 × 26 = 182. Leading and trailing padding, including the
// two-byte pairs around $%-, is trimmed. Lowercase letters, an inner space and the * character are
// rejected.
TEST(Code39, WidthsAndDecoding) {
  struct Case {
    const char* content;
    bool ok;
    int width;
    const char* decoded;
  } cases[] = {
      {"AB-12", true, 182, "AB-12"},
      {"  CODE39 ", true, 26 * 8, "CODE39"},
      {"\xA1\xA1$%-\xA1\xA1", true, 26 * 5, "$%-"},
      {"", true, 52, nullptr},
      {"ab", false, 0, nullptr},
      {"A B", false, 0, nullptr},
      {"A*B", false, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    DrawCanvas canvas(96);
    ASSERT_TRUE(canvas.create(code39CanvasWidth(c.content, 2), 60, 0xFFFFFF));
    const Code39Result r = drawCode39(canvas, c.content, 2, 0, 0, 60);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.width, c.width);
    // A rejected content must draw nothing, so row 30 of the white canvas stays white across its
    // full width.
    if (!c.ok) {
      for (int x = 0; x < canvas.width(); ++x) ASSERT_EQ(canvas.getPixel(x, 30), 0xFFFFFFu);
      continue;
    }
    // 26 pixels per character: bars of 2 and 4, the last pixel column of the width is white.
    EXPECT_EQ(canvas.getPixel(0, 30), 0u);
    EXPECT_EQ(canvas.getPixel(r.width - 1, 30), 0xFFFFFFu);
    EXPECT_EQ(canvas.getPixel(0, 59), 0u);
    if (c.decoded) {
      const QImage img = decodeImage(code39Picture(c.content, 60, 96));
      EXPECT_EQ(img.width(), c.width);
      EXPECT_EQ(test::decodeOne(img), c.decoded);
    }
  }
}

// 120 sevens plus start and stop make 122 characters, so the picture is 26 × 122 pixels wide.
TEST(Code39, LongContentIsNotCut) {
  const std::string content(120, '7');
  const QImage img = decodeImage(code39Picture(content, 40, 96));
  EXPECT_EQ(img.width(), 26 * 122);
  EXPECT_EQ(test::decodeOne(img), content);
}

// Turns a braced list into std::vector<int>, so EXPECT_EQ compares it directly with what symbols()
// returns.
std::vector<int> values(std::initializer_list<int> v) { return v; }

TEST(Code128, SegmentsAndSymbolsOfTheDocumentedExamples) {
  Code128Encoder enc;
  using V = std::vector<std::string>;
  // A run starting with c holds digit pairs. An odd digit left at the end of a run goes into the
  // following d run, as in "12345". In "A12345" it is the first digit that joins the d run, so
  // that the c run "2345" stays even.
  EXPECT_EQ(enc.segment("12345"), (V{"c1234", "d5"}));
  EXPECT_EQ(enc.segment("A12345"), (V{"dA1", "c2345"}));
  EXPECT_EQ(enc.segment("123A"), (V{"c12", "d3A"}));
  EXPECT_EQ(enc.segment("A1B"), (V{"dA1B"}));  // one code set B run, no switch
  EXPECT_EQ(enc.segment(""), V{});
  const int S = Code128Encoder::kStop;
  // The check symbol is the start value plus each data value times its 1-based position, modulo
  // 103. For "AB": 104 + 33 × 1 + 34 × 2 = 205, and 205 mod 103 = 102. For "12": 105 + 12 = 117,
  // and 117 mod 103 = 14.
  EXPECT_EQ(enc.symbols("AB"), values({104, 33, 34, 102, S}));
  EXPECT_EQ(enc.symbols("12"), values({105, 12, 14, S}));
  EXPECT_EQ(enc.symbols("12345"),
            values({105, 12, 34, 100, 21, (105 + 12 + 68 + 300 + 84) % 103, S}));
  EXPECT_EQ(enc.symbols("A12345"),
            values({104, 33, 17, 99, 23, 45, (104 + 33 + 34 + 297 + 92 + 225) % 103, S}));
  // A lone digit uses the 104 start rather than 105, with '5' as value 21. Empty data still gets
  // start 105 and check 105 mod 103 = 2.
  EXPECT_EQ(enc.symbols("5"), values({104, 21, 22, S}));
  EXPECT_EQ(enc.symbols(""), values({105, 2, S}));
  EXPECT_EQ(enc.symbols("A B"), values({104, 33, 0, 34, (104 + 33 + 0 + 102) % 103, S}));

  const QImage ab = enc.drawCode128("AB");
  // At 3 pixels per module, 57 modules (start 11 + two characters 22 + check 11 + stop 13) take
  // 171 pixels, and two 10-pixel quiet zones bring the width to 191. Empty data has 35 modules.
  EXPECT_EQ(ab.size(), QSize(191, 150));  // 57 modules
  EXPECT_EQ(enc.drawCode128("").width(), 3 * 35 + 20);
  // Row 0 and the quiet zones stay white; the start bar begins at x = 10.
  EXPECT_EQ(ab.pixel(10, 0), qRgb(255, 255, 255));
  EXPECT_EQ(ab.pixel(10, 1), qRgb(0, 0, 0));
  EXPECT_EQ(ab.pixel(10, 149), qRgb(0, 0, 0));
  EXPECT_EQ(ab.pixel(9, 75), qRgb(255, 255, 255));
  // The last bar ends at 10 + 57 × 3 − 1 = 180.
  EXPECT_EQ(ab.pixel(180, 75), qRgb(0, 0, 0));  // last stop bar
  EXPECT_EQ(ab.pixel(181, 75), qRgb(255, 255, 255));
  // With room for text below, the bars take rows 1 .. 110.
  const QImage shortBars = enc.renderModules("2331112", false);
  EXPECT_EQ(shortBars.pixel(10, 110), qRgb(0, 0, 0));
  EXPECT_EQ(shortBars.pixel(10, 111), qRgb(255, 255, 255));
  // Every symbol pattern 0..105 spans 11 modules. Only the stop pattern, checked next, has seven
  // widths, summing to 13.
  for (int v = 0; v < 106; ++v) {
    int modules = 0;
    for (char c : Code128Encoder::pattern(v)) modules += c - '0';
    EXPECT_EQ(modules, 11) << v;
  }
  EXPECT_EQ(Code128Encoder::pattern(106), "2331112");
}

// Every Code 128 the encoder builds reads back as exactly its data.
TEST(Code128, EveryRunLayoutDecodesToItsData) {
  Code128Encoder enc;
  std::vector<std::string> data;
  const std::string digits = "0123456789";
  const char* around[] = {"", "A", "xY", "a-b"};
  for (int run = 1; run <= 9; ++run) {
    const std::string d = digits.substr(0, static_cast<size_t>(run));
    for (const char* before : around)
      for (const char* after : around) data.push_back(std::string(before) + d + after);
    // Two runs with one character between them, and a lone digit between letters.
    data.push_back(d + "Z" + d);
    data.push_back("A" + d + "B7C");
  }
  for (const char* s : {"1", "A1", "1A", "A1B2C3", "12A3B45C678", "00", "007", "0", "99x"})
    data.push_back(s);
  std::string printable;
  for (int c = 32; c <= 126; ++c) printable.push_back(static_cast<char>(c));
  data.push_back(printable);
  for (int c = 33; c <= 126; ++c) data.push_back(std::string(1, static_cast<char>(c)) + "12");
  // Digit-heavy random mixtures (fixed seed).
  std::mt19937 random(12345);
  // The digits are repeated five times so that digits dominate the picks. This makes digit runs of
  // every length and parity common next to letters, spaces and punctuation.
  const std::string alphabet = "01234567890123456789012345678901234567890123456789AZaz -/.~";
  for (int i = 0; i < 300; ++i) {
    // Strings are 1 to 24 characters long. The fixed seed makes every run build the same strings.
    std::string s(1 + random() % 24, ' ');
    for (char& ch : s) ch = alphabet[random() % alphabet.size()];
    data.push_back(s);
  }
  for (const std::string& s : data) {
    const QImage img = enc.drawCode128(s);
    ASSERT_FALSE(img.isNull()) << s;
    EXPECT_EQ(test::decodeOne(img), s) << "segments of " << s;
  }
}

// Tab, DEL, bytes above 127, a newline and NUL all fall outside 32..126. Each one marks the data
// as having wide characters and yields no symbols and a null image, not a partial barcode.
TEST(Code128, BytesCodeSetBCannotCarryGiveNoBarcode) {
  Code128Encoder enc;
  for (const std::string& s : {std::string("AB\tC"), std::string("\x7F"), std::string("\xB2\xE2"),
                               std::string("1\n2"), std::string(1, '\0')}) {
    EXPECT_TRUE(enc.hasWideCharacters(s));
    EXPECT_TRUE(enc.symbols(s).empty());
    EXPECT_TRUE(enc.drawCode128(s).isNull());
  }
  EXPECT_FALSE(enc.hasWideCharacters("AZ az 09 ~"));
}

// Data up to the length bound is encoded with the right check symbol (the weighted sum kept
// modulo 103 gives what an exact sum gives); longer data fails cleanly, nothing drawn.
TEST(Barcodes, DataLengthIsBounded) {
  Code128Encoder enc;
  const std::string longest(limits::kMaxBarcodeData, 'A');
  const std::vector<int> symbols = enc.symbols(longest);
  ASSERT_EQ(symbols.size(), longest.size() + 3);
  int64_t sum = symbols[0];
  // This recomputes the check symbol with a 64-bit exact sum: the start counts once, and data
  // symbol i is weighted by i. The last two entries, the check and the stop, are left out.
  for (size_t i = 1; i + 2 < symbols.size(); ++i) sum += static_cast<int64_t>(i) * symbols[i];
  EXPECT_EQ(symbols[symbols.size() - 2], sum % 103);
  EXPECT_EQ(test::decodeOne(enc.drawCode128(longest)), longest);
  const std::string tooLong(limits::kMaxBarcodeData + 1, 'A');
  EXPECT_TRUE(enc.symbols(tooLong).empty());
  EXPECT_TRUE(enc.drawCode128(tooLong).isNull());
  EXPECT_TRUE(enc.drawCode128(std::string(12000, 'A')).isNull());

  const std::string code39(limits::kMaxBarcodeData, '7');
  EXPECT_EQ(test::decodeOne(decodeImage(code39Picture(code39, 40, 96))), code39);
  // One character over the bound gives an empty result rather than a picture.
  EXPECT_EQ(code39Picture(code39 + "7", 40, 96), "");
  DrawCanvas canvas(96);
  ASSERT_TRUE(canvas.create(100, 40, 0xFFFFFF));
  EXPECT_FALSE(drawCode39(canvas, std::string(100000, '7'), 2, 0, 0, 40).ok);
  // The canvas width for a hundred-million-character string equals the width for the bound plus
  // two characters, so the size arithmetic stops growing at the bound.
  EXPECT_EQ(code39CanvasWidth(std::string(100000000, '7'), 2),
            code39CanvasWidth(std::string(limits::kMaxBarcodeData + 2, '7'), 2));
}

}  // namespace
}  // namespace lp
