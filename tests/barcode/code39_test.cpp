// Code 39: the module row (start and stop, a gap between characters, spaces at the ends
// dropped), data it refuses, and symbols read back with zxing-cpp.
#include "barcode/code39.h"

#include <gtest/gtest.h>

#include "decode.h"
#include "symbol_image.h"

namespace lp {
namespace {

TEST(Code39, ModulesAndText) {
  const std::string star = "100101101101";  // "*": 12 modules
  struct Case {
    std::string content;
    std::string text;
  } cases[] = {
      {"AB-12", "AB-12"},
      {"  CODE39 ", "CODE39"},
      {"\u3000$%-\u3000 ", "$%-"},
      {"", ""},
      {std::string(120, '7'), std::string(120, '7')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const Result<LinearSymbol> symbol = encodeCode39(c.content);
    ASSERT_TRUE(symbol);
    const std::string& text = c.text;
    EXPECT_EQ(symbol->text, text);
    const std::string& m = symbol->modules;
    // 13 modules a character with the gap, none after the stop character.
    ASSERT_EQ(m.size(), 13 * (text.size() + 2) - 1);
    EXPECT_EQ(m.substr(0, 13), star + "0");
    EXPECT_EQ(m.substr(m.size() - 12), star);
    if (!text.empty()) {
      EXPECT_EQ(test::decodeOne(test::symbolImage(m)), text);
    }
  }
}

TEST(Code39, RefusedData) {
  for (const char* content : {"ab", "A B", "A\u3000B", "A*B", "*", "**", "测", "A\tB", "+"})
    EXPECT_FALSE(encodeCode39(content)) << content;
}

}  // namespace
}  // namespace lp
