// Byte-level text helpers shared by the project loader, the data source and the renderer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lp {

// Decimal conversion of a stored value: optional leading white space and sign, then digits up
// to the first other character; "" or no digits give 0. Values beyond the 32-bit range clamp.
int32_t parseInt(std::string_view text);

// Splits GBK text at every `sep` byte that is not the second byte of a double-byte character.
// Empty fields between separators are kept, one empty field after the last separator is
// dropped, and an empty text gives no fields.
std::vector<std::string> splitDoubleByteAware(std::string_view text, char sep);

}  // namespace lp
