// Code 128: segmentation into code set B and C runs, symbol values and the check symbol, the
// width table, refused bytes, the bound on the data, and symbols read back with zxing-cpp.
#include "barcode/code128.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/limits.h"
#include "decode.h"
#include "symbol_image.h"

namespace lp {
namespace {

std::vector<int> values(std::initializer_list<int> v) { return v; }

TEST(Code128, SegmentsAndSymbolsOfTheDocumentedExamples) {
  Code128Encoder enc;
  using V = std::vector<std::string>;
  EXPECT_EQ(enc.segment("12345"), (V{"c1234", "d5"}));
  EXPECT_EQ(enc.segment("A12345"), (V{"dA1", "c2345"}));
  EXPECT_EQ(enc.segment("123A"), (V{"c12", "d3A"}));
  EXPECT_EQ(enc.segment("A1B"), (V{"dA1B"}));  // one code set B run, no switch
  EXPECT_EQ(enc.segment(""), V{});
  const int S = Code128Encoder::kStop;
  EXPECT_EQ(enc.symbols("AB"), values({104, 33, 34, 102, S}));
  EXPECT_EQ(enc.symbols("12"), values({105, 12, 14, S}));
  EXPECT_EQ(enc.symbols("12345"),
            values({105, 12, 34, 100, 21, (105 + 12 + 68 + 300 + 84) % 103, S}));
  EXPECT_EQ(enc.symbols("A12345"),
            values({104, 33, 17, 99, 23, 45, (104 + 33 + 34 + 297 + 92 + 225) % 103, S}));
  EXPECT_EQ(enc.symbols("5"), values({104, 21, 22, S}));
  EXPECT_EQ(enc.symbols(""), values({105, 2, S}));
  EXPECT_EQ(enc.symbols("A B"), values({104, 33, 0, 34, (104 + 33 + 0 + 102) % 103, S}));
  for (int v = 0; v < 106; ++v) {
    int modules = 0;
    for (char c : Code128Encoder::pattern(v)) modules += c - '0';
    EXPECT_EQ(modules, 11) << v;
  }
  EXPECT_EQ(Code128Encoder::pattern(106), "2331112");
}

TEST(Code128, ModulesOfTheSymbolValues) {
  const Result<LinearSymbol> ab = encodeCode128("AB");
  ASSERT_TRUE(ab);
  EXPECT_EQ(ab->text, "AB");
  // Start B, "A", "B", check 102, stop: 4 x 11 + 13 modules, bar first, ending on the stop's bar.
  EXPECT_EQ(ab->modules,
            "11010010000"
            "10100011000"
            "10001011000"
            "11110101110"
            "1100011101011");
  EXPECT_EQ(encodeCode128("")->modules.size(), 35u);
}

// Every Code 128 the encoder builds reads back as exactly its data.
TEST(Code128, EveryRunLayoutDecodesToItsData) {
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
  const std::string alphabet = "01234567890123456789012345678901234567890123456789AZaz -/.~";
  for (int i = 0; i < 300; ++i) {
    std::string s(1 + random() % 24, ' ');
    for (char& ch : s) ch = alphabet[random() % alphabet.size()];
    data.push_back(s);
  }
  for (const std::string& s : data) {
    const Result<LinearSymbol> symbol = encodeCode128(s);
    ASSERT_TRUE(symbol) << s;
    EXPECT_EQ(test::decodeOne(test::symbolImage(symbol->modules)), s) << "segments of " << s;
  }
}

TEST(Code128, BytesCodeSetBCannotCarryGiveNoSymbol) {
  Code128Encoder enc;
  for (const std::string& s : {std::string("AB\tC"), std::string("\x7F"), std::string("\xB2\xE2"),
                               std::string("1\n2"), std::string(1, '\0')}) {
    EXPECT_TRUE(enc.hasWideCharacters(s));
    EXPECT_TRUE(enc.symbols(s).empty());
    EXPECT_FALSE(encodeCode128(s));
  }
  EXPECT_FALSE(enc.hasWideCharacters("AZ az 09 ~"));
}

// Data up to the length bound is encoded with the right check symbol (the weighted sum kept
// modulo 103 gives what an exact sum gives); longer data fails cleanly.
TEST(Code128, DataLengthIsBounded) {
  Code128Encoder enc;
  const std::string longest(limits::kMaxBarcodeData, 'A');
  const std::vector<int> symbols = enc.symbols(longest);
  ASSERT_EQ(symbols.size(), longest.size() + 3);
  int64_t sum = symbols[0];
  for (size_t i = 1; i + 2 < symbols.size(); ++i) sum += static_cast<int64_t>(i) * symbols[i];
  EXPECT_EQ(symbols[symbols.size() - 2], sum % 103);
  EXPECT_EQ(test::decodeOne(test::symbolImage(encodeCode128(longest)->modules)), longest);
  const std::string tooLong(limits::kMaxBarcodeData + 1, 'A');
  EXPECT_TRUE(enc.symbols(tooLong).empty());
  EXPECT_FALSE(encodeCode128(tooLong));
  EXPECT_FALSE(encodeCode128(std::string(12000, 'A')));
}

}  // namespace
}  // namespace lp
