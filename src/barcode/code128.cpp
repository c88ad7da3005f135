/*
 * Encodes text as Code 128 symbol values and then as module strings. segment splits the data into
 * code set B and C runs. symbols turns those runs into start, data, switch, check and stop values.
 * encodeCode128 expands each value through pattern into alternating bar and space widths. Only
 * bytes from space to '~' are accepted, so any byte of a multi-byte UTF-8 character gives no
 * symbol.
 */
#include "barcode/code128.h"

#include <array>
#include <cstdint>

#include "common/limits.h"

namespace lp {
namespace {

// One width string per symbol value 0..106, which indexes the table directly; encodeCode128 reads
// each digit as a module count, alternating bar and space and starting with a bar.
const std::array<std::string, 107>& patterns() {
  static const std::array<std::string, 107> table = {
      "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
      "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
      "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
      "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
      "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
      "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
      "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
      "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
      "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
      "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
      "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
      "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
  return table;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const std::string& Code128Encoder::pattern(int value) {
  return patterns().at(static_cast<size_t>(value));
}

bool Code128Encoder::hasWideCharacters(std::string_view data) const {
  for (char c : data) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b > 126) return true;
  }
  return false;
}

std::vector<std::string> Code128Encoder::segment(std::string_view data) const {
  std::vector<std::string> segments;
  // A code set B run right after another would need a switch symbol that code set B reads as
  // FNC4 (value 100), which changes the next character: join such runs instead.
  auto append = [&segments](char marker, std::string_view text) {
    if (marker == 'd' && !segments.empty() && segments.back()[0] == 'd') {
      segments.back() += text;
      return;
    }
    segments.push_back(marker + std::string(text));
  };
  std::string pending;
  // run counts the digits at the end of pending, and pending holds the text not yet appended.
  int run = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    const char ch = data[i];
    if (!isDigit(ch)) {
      // A digit run of two or more ends here. An even run goes whole to code set C; an odd one
      // keeps its last digit in pending so that digit joins the following characters, e.g. "A123B"
      // gives dA, c12, d3B.
      if (run > 1) {
        if (run % 2 == 1) {
          append('c', std::string_view(pending).substr(0, pending.size() - 1));
          pending.erase(0, pending.size() - 1);
        } else {
          append('c', pending);
          pending.clear();
        }
      }
      run = 0;
    } else {
      // The first digit after other characters closes the pending code set B run.
      if (run == 0 && !pending.empty()) {
        append('d', pending);
        pending.clear();
      }
      ++run;
    }
    pending += ch;
    if (i + 1 == data.size()) append(run < 2 ? 'd' : 'c', pending);
  }
  // A trailing odd run in code set C is split after the loop. Alone, it gives its last digit to a
  // new B run ("123" gives c12, d3). After other runs, its first digit joins the preceding B run
  // ("A123" gives dA1, c23).
  if (run > 1 && (segments.back().size() - 1) % 2 == 1) {
    std::string& last = segments.back();
    if (segments.size() == 1) {
      const char digit = last.back();
      last.pop_back();
      segments.push_back(std::string("d") + digit);
    } else {
      segments[segments.size() - 2] += last[1];
      last.erase(1, 1);
    }
  }
  return segments;
}

std::vector<int> Code128Encoder::symbols(std::string_view data) const {
  if (static_cast<int64_t>(data.size()) > limits::kMaxBarcodeData || hasWideCharacters(data))
    return {};
  const std::vector<std::string> segments = segment(data);
  // Empty data has no segments and gets start B, so it encodes as start B, check 1 and stop.
  const int start = segments.empty() || segments[0][0] == 'c' ? kStartC : kStartB;
  std::vector<int> out{start};
  // The weighted sum is kept modulo 103 as it grows, so no length of data can overflow it.
  int sum = start % 103, position = 0;
  auto add = [&](int value) {
    position = (position + 1) % 103;
    sum = (sum + position * value) % 103;
    out.push_back(value);
  };
  // Example for "1234": start C 105 gives sum 2, then 12 at position 1 and 34 at position 2 make 2
  // + 12 + 68 = 82, the check value.
  for (size_t k = 0; k < segments.size(); ++k) {
    const std::string& s = segments[k];
    const bool setC = s[0] == 'c';
    if (k > 0) add(setC ? kCodeC : kCodeB);
    if (setC) {
      for (size_t j = 1; j + 1 < s.size(); j += 2) add((s[j] - '0') * 10 + (s[j + 1] - '0'));
    } else {
      for (size_t j = 1; j < s.size(); ++j) add(static_cast<unsigned char>(s[j]) - 32);
    }
  }
  out.push_back(sum);
  out.push_back(kStop);
  return out;
}

Result<LinearSymbol> encodeCode128(std::string_view data) {
  // Length is tested here as well, so data that is too long gets its own reason rather than the
  // generic one below.
  if (static_cast<int64_t>(data.size()) > limits::kMaxBarcodeData)
    return Reason{barcodeDataTooLong(data.size())};
  const std::vector<int> values = Code128Encoder().symbols(data);
  // Data code set B cannot carry gets no barcode: a blank area rather than another text.
  if (values.empty()) return Reason{"Code 128 条码无法编码此数据：" + std::string(data)};
  std::string modules;
  for (int v : values) {
    bool bar = true;
    for (char w : Code128Encoder::pattern(v)) {
      modules.append(static_cast<size_t>(w - '0'), bar ? '1' : '0');
      bar = !bar;
    }
  }
  return LinearSymbol{BarcodeSymbology::Code128, std::move(modules), std::string(data)};
}

}  // namespace lp
