// Code 39: "*" + data + "*" with the spaces at either end of the data dropped (ASCII and the
// ideographic space U+3000), each character
// nine elements (five bars, four spaces, three of them wide) and a narrow space between
// characters.
#pragma once

#include <string_view>

#include "barcode/linear_symbol.h"
#include "common/reason.h"

namespace lp {

// The symbol of `content` (UTF-8): a narrow element one module, a wide one two, no quiet
// zones; its text the data without the dropped spaces. Fails for a character outside the
// table (0-9, A-Z, - % $), for "*" inside the data, which would end the symbol early, and for
// data longer than limits::kMaxBarcodeData.
Result<LinearSymbol> encodeCode39(std::string_view content);

// The data the symbol carries: the content without leading and trailing spaces (ASCII spaces
// and the ideographic space U+3000, the double-byte space of Chinese input).
std::string_view code39Data(std::string_view content);

}  // namespace lp
