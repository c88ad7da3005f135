// What the linear symbologies encode to: a row of modules and the text shown with it, the
// symbology codes of the project file as a typed enum, and one entry point for all three.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/reason.h"

namespace lp {

// The symbologies a Barcode component draws; the values are its barcodeType codes.
enum class BarcodeSymbology { Ean13 = 0, Code39 = 1, Code128 = 2 };

// The symbology of a barcodeType code; none for a code the program does not know (such a
// component is not drawn).
std::optional<BarcodeSymbology> barcodeSymbology(int32_t code);

// A linear symbol, left to right, one character per module: '1' a bar module, '0' a space.
struct LinearSymbol {
  BarcodeSymbology symbology = BarcodeSymbology::Ean13;
  std::string modules;
  // The human-readable text: the 13 digits of an EAN-13, the data of the other symbologies.
  std::string text;
};

// The reason given for data longer than limits::kMaxBarcodeData bytes.
std::string barcodeDataTooLong(size_t bytes);

// The symbol of `data` (UTF-8) in the symbology, or why there is none; the reasons name the
// data.
Result<LinearSymbol> encodeLinearSymbol(BarcodeSymbology symbology, std::string_view data);

}  // namespace lp
