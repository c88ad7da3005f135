// EAN-13: check digits and their messages, validation, the module row with its guards, and
// symbols read back with zxing-cpp.
#include "barcode/ean13.h"

#include <gtest/gtest.h>

#include "decode.h"
#include "symbol_image.h"

namespace lp {
namespace {

// checkDigit with no length argument takes 12 digits. For "400638133393", weights 1 and 3
// alternate from the left: 4+0+0+18+3+24+1+9+3+9+9+9 = 89, and 10 − 9 gives 1.
TEST(CheckDigit, ValuesAndMessages) {
  using L = CheckDigitLength;
  EXPECT_EQ(checkDigit("400638133393").value(), 1);
  // Weights start with 3 at the rightmost digit, so every length works the same way. "12345678901"
  // sums to 98 and gives 2; "123456" sums to 45 and gives 5.
  EXPECT_EQ(checkDigit("12345678901", L::Digits11).value(), 2);
  EXPECT_EQ(checkDigit("1234567", L::Digits7).value(), 0);
  EXPECT_EQ(checkDigit("123456", L::Digits6).value(), 5);
  // A sum of 0 gives 0, not 10.
  EXPECT_EQ(checkDigit("000000000000").value(), 0);
  struct Case {
    const char* digits;
    L length;
    const char* message;
  } failures[] = {
      {"12345678901a", L::Digits12, "条码数据符必须为全数字。"},
      {"1234567890123", L::Digits12, "EAN-13条码数据符必须为12位数字。"},
      {"123456", L::Digits7, "EAN-13条码数据符必须为7位数字。"},
      {"123", L::Digits11, "EAN-13条码数据符必须为11位数字。"},
      {"1234567", L::Digits6, "EAN-13条码数据符必须为6位数字。"},
      {"123456789012", static_cast<L>(4), "条码类型参数错误。"},
  };
  // Each failure is a Result holding a reason, not a digit. The first row has the right length but
  // a letter in it. The last row casts to a length code that the enum does not name.
  for (const Case& c : failures) {
    const Result<int> digit = checkDigit(c.digits, c.length);
    ASSERT_FALSE(digit) << c.digits;
    EXPECT_EQ(digit.reason().message, c.message);
  }
}

// A valid code ends in its own check digit. The invalid ones fail by length (0, 12 or 14), by a
// letter, by a wrong last digit (2 where 1 is due) or by a sign in front.
TEST(Ean13, Validity) {
  for (const char* valid : {"4006381333931", "5901234123457", "9780201379624", "0000000000000"})
    EXPECT_TRUE(isValidEan13(valid)) << valid;
  for (const char* invalid :
       {"", "400638133393", "40063813339312", "400638133393X", "4006381333932", "+006381333931"})
    EXPECT_FALSE(isValidEan13(invalid)) << invalid;
}

TEST(Ean13, ModulesAndGuards) {
  // 11 quiet modules, a 3-module start guard and 42 left modules make 56. The 5-module middle
  // guard brings it to 61, then 42 right modules and the 3-module end guard give 106, with no
  // quiet zone on the right.
  const std::string m = eanModules("4006381333931");
  ASSERT_EQ(m.size(), kEan13Modules);
  EXPECT_EQ(m.substr(0, 14), "00000000000101");
  EXPECT_EQ(m.substr(56, 5), "01010");
  EXPECT_EQ(m.substr(103), "101");
  // First digit 0: the left half is all L codes (UPC-A written as EAN-13).
  const std::string upc = eanModules("0123456789012");
  // L codes for the digits 1 to 6, which fill the left half of "0123456789012".
  const char* l[] = {"0011001", "0010011", "0111101", "0100011", "0110001", "0101111"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(upc.substr(14 + 7 * i, 7), l[i]);
  // Two bars of each guard reach below the data bars, and no other bar does.
  for (const std::string& modules : {m, upc, eanModules("9999999999994")}) {
    // Only bars are counted, so guard spaces may be marked as guard modules or not. Three guards
    // with two bars each give 6.
    int guardBars = 0;
    for (size_t i = 0; i < kEan13Modules; ++i)
      guardBars += modules[i] == '1' && isEan13GuardModule(i);
    EXPECT_EQ(guardBars, 6) << modules;
  }
  // Module 11 is the start guard's first bar, 59 the middle guard's second bar, and 105 the end
  // guard's last bar. Module 14 is the first data module, 55 the last left data module, 60 the
  // middle guard's trailing space, and 102 the last right data module.
  EXPECT_TRUE(isEan13GuardModule(11) && isEan13GuardModule(59) && isEan13GuardModule(105));
  EXPECT_FALSE(isEan13GuardModule(14) || isEan13GuardModule(55) || isEan13GuardModule(60) ||
               isEan13GuardModule(102));
}

TEST(Ean13, SymbolsDecode) {
  for (const char* content : {"4006381333931", "5901234123457", "9780201379624"}) {
    // The symbol must carry the input as its text, and exactly the modules that eanModules gives
    // for it.
    const Result<LinearSymbol> symbol = encodeEan13(content);
    ASSERT_TRUE(symbol) << content;
    EXPECT_EQ(symbol->text, content);
    EXPECT_EQ(symbol->modules, eanModules(content));
    EXPECT_EQ(test::decodeOne(test::symbolImage(symbol->modules)), content);
  }
}

}  // namespace
}  // namespace lp
