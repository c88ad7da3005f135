// The symbology codes of the file format, and the one entry point: its reasons, as a label's
// problem list shows them, and the bound on the data (in UTF-8 bytes).
#include "barcode/linear_symbol.h"

#include <gtest/gtest.h>

#include <string>

#include "common/limits.h"

namespace lp {
namespace {

TEST(BarcodeSymbology, FromTheFileCode) {
  EXPECT_EQ(barcodeSymbology(0), BarcodeSymbology::Ean13);
  EXPECT_EQ(barcodeSymbology(1), BarcodeSymbology::Code39);
  EXPECT_EQ(barcodeSymbology(2), BarcodeSymbology::Code128);
  for (int32_t unknown : {-1, 3, 9, INT32_MIN, INT32_MAX})
    EXPECT_FALSE(barcodeSymbology(unknown).has_value()) << unknown;
}

TEST(LinearSymbol, ReasonsNameTheDataInUtf8) {
  using S = BarcodeSymbology;
  const std::string tooLong(limits::kMaxBarcodeData + 1, '7');
  struct Case {
    S symbology;
    std::string data;
    std::string reason;
  } cases[] = {
      {S::Ean13, "6901234567890", "EAN-13 条码数据无效：6901234567890"},
      {S::Ean13, "测", "EAN-13 条码数据无效：测"},
      {S::Code39, " lower ", "Code 39 条码无法编码此数据： lower "},
      {S::Code128, "tab\there", "Code 128 条码无法编码此数据：tab\there"},
      {S::Ean13, tooLong, "条码数据过长（257 字节，最多 256 字节）"},
      {S::Code39, tooLong, "条码数据过长（257 字节，最多 256 字节）"},
      {S::Code128, tooLong, "条码数据过长（257 字节，最多 256 字节）"},
  };
  for (const Case& c : cases) {
    const Result<LinearSymbol> symbol = encodeLinearSymbol(c.symbology, c.data);
    ASSERT_FALSE(symbol) << c.reason;
    EXPECT_EQ(symbol.reason().message, c.reason);
  }
  // The longest data is encoded, by the symbology asked for.
  for (S s : {S::Code39, S::Code128}) {
    const Result<LinearSymbol> symbol =
        encodeLinearSymbol(s, std::string(limits::kMaxBarcodeData, '7'));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->symbology, s);
  }
  EXPECT_EQ(encodeLinearSymbol(S::Ean13, "4006381333931")->symbology, S::Ean13);
}

}  // namespace
}  // namespace lp
