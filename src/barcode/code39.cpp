/*
 * Encodes text as a Code 39 module string. code39Data trims spaces from both ends, then
 * encodeCode39 wraps the result in "*" start and stop characters. Each character is then looked up
 * in a 40-entry table of nine wide/narrow flags.
 */
#include "barcode/code39.h"

#include <array>
#include <cstdint>
#include <string>

#include "common/limits.h"

namespace lp {
namespace {

// Each pattern alternates bar and space from its first flag. code39Pattern gives nullptr for
// characters absent from the table, including lowercase letters and the space.
struct Code39Entry {
  char ch;
  const char* pattern;  // bar, space, ..., bar; "1" wide
};
constexpr std::array<Code39Entry, 40> kCode39 = {{
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"},
    {'4', "000110001"}, {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"},
    {'8', "100100100"}, {'9', "001100100"}, {'A', "100001001"}, {'B', "001001001"},
    {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"}, {'F', "001011000"},
    {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"},
    {'O', "100010010"}, {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"},
    {'S', "001000110"}, {'T', "000010110"}, {'U', "110000001"}, {'V', "011000001"},
    {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"}, {'Z', "011010000"},
    {'-', "010000101"}, {'%', "000101010"}, {'$', "010101000"}, {'*', "010010100"},
}};

const char* code39Pattern(char ch) {
  for (const auto& e : kCode39)
    if (e.ch == ch) return e.pattern;
  return nullptr;
}

}  // namespace

std::string_view code39Data(std::string_view content) {
  constexpr std::string_view kIdeographicSpace = "\u3000";
  // The loop repeats until neither end changed, so a mixed run such as an ASCII space followed by
  // U+3000 is removed whole; content made only of spaces becomes empty.
  for (bool cut = true; cut;) {
    cut = false;
    for (std::string_view space : {std::string_view(" "), kIdeographicSpace}) {
      if (content.starts_with(space)) content.remove_prefix(space.size()), cut = true;
      if (content.ends_with(space)) content.remove_suffix(space.size()), cut = true;
    }
  }
  return content;
}

Result<LinearSymbol> encodeCode39(std::string_view content) {
  // The length limit is checked on the untrimmed content, and failure messages quote the content
  // as given.
  if (static_cast<int64_t>(content.size()) > limits::kMaxBarcodeData)
    return Reason{barcodeDataTooLong(content.size())};
  const std::string_view data = code39Data(content);
  const std::string text = "*" + std::string(data) + "*";
  std::string modules;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* pattern = code39Pattern(text[i]);
    // "*" is start and stop only: inside the data it would end the symbol early.
    if (!pattern || (text[i] == '*' && i > 0 && i + 1 < text.size()))
      return Reason{"Code 39 条码无法编码此数据：" + std::string(content)};
    if (i > 0) modules += '0';  // the gap between characters
    // Even element indices are bars; a wide flag makes two modules and a narrow flag one. Empty
    // data still gives the two "*" characters.
    for (int e = 0; e < 9; ++e) modules.append(pattern[e] == '1' ? 2 : 1, e % 2 == 0 ? '1' : '0');
  }
  return LinearSymbol{BarcodeSymbology::Code39, std::move(modules), std::string(data)};
}

}  // namespace lp
