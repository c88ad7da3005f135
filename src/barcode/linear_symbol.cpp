/*
 * Maps the project's barcodeType codes to symbologies and hands the data to the encoder of each
 * symbology, so callers need one entry point and get one kind of reason.
 */
#include "barcode/linear_symbol.h"

#include "barcode/code128.h"
#include "barcode/code39.h"
#include "barcode/ean13.h"
#include "common/limits.h"

namespace lp {

std::optional<BarcodeSymbology> barcodeSymbology(int32_t code) {
  switch (code) {
    case 0:
      return BarcodeSymbology::Ean13;
    case 1:
      return BarcodeSymbology::Code39;
    case 2:
      return BarcodeSymbology::Code128;
    default:
      return std::nullopt;
  }
}

std::string barcodeDataTooLong(size_t bytes) {
  return "条码数据过长（" + std::to_string(bytes) + " 字节，最多 " +
         std::to_string(limits::kMaxBarcodeData) + " 字节）";
}

Result<LinearSymbol> encodeLinearSymbol(BarcodeSymbology symbology, std::string_view data) {
  switch (symbology) {
    case BarcodeSymbology::Ean13:
      return encodeEan13(data);
    case BarcodeSymbology::Code39:
      return encodeCode39(data);
    case BarcodeSymbology::Code128:
      return encodeCode128(data);
  }
  // Reached only for a symbology value outside the three enumerators, such as one cast from an
  // unchecked integer.
  return Reason{"条码类型参数错误。"};
}

}  // namespace lp
