/*
 * Byte-level parsing and splitting of stored text, with no exceptions.
 */
#include "common/text_utils.h"

#include <limits>

#include "common/gbk.h"

namespace lp {

int32_t parseInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Clamping at 2^31 lets "-2147483648" come out exact, while "3000000000" clamps to 2^31 here
    // and then to INT32_MAX below.
    if (v > limit) v = limit;  // keep going to consume digits, but never overflow
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

std::vector<std::string> splitDoubleByteAware(std::string_view text, char sep) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (isLeadByte(static_cast<unsigned char>(text[i]))) {
      // A lead byte that is the last byte moves i past the end, and this only ends the loop.
      ++i;  // the trail byte is never a separator
      continue;
    }
    if (text[i] == sep) {
      fields.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // With ',' as the separator, "a,,b," gives "a", "" and "b"; the trailing separator leaves start
  // at the end, so no last field is added.
  if (start < text.size()) fields.emplace_back(text.substr(start));
  return fields;
}

}  // namespace lp
