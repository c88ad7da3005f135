// Code 128 with code sets B (printable ASCII) and C (digit pairs): segmentation into runs,
// symbol values with the modulo-103 check character, and the bar/space widths of each value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "barcode/linear_symbol.h"
#include "common/reason.h"

namespace lp {

class Code128Encoder {
 public:
  static constexpr int kCodeA = 101;
  static constexpr int kCodeB = 100;
  static constexpr int kCodeC = 99;
  static constexpr int kStartA = 103;
  static constexpr int kStartB = 104;
  static constexpr int kStartC = 105;
  static constexpr int kStop = 106;

  // The bar/space widths of symbol value 0..106 ("212222" ... "2331112").
  static const std::string& pattern(int value);

  // Runs of the data, each led by its marker: "c" + digits for code set C, "d" + characters
  // for code set B. Every run of two or more digits goes to code set C; an odd run gives one
  // digit to code set B (its last digit when a character follows, its first when the run ends
  // the data after other characters, its last when the data is only digits). Neighbouring code
  // set B runs are one run.
  std::vector<std::string> segment(std::string_view data) const;

  // True when the data holds a byte that code set B cannot carry (outside space..'~'); such
  // data gets no barcode.
  bool hasWideCharacters(std::string_view data) const;

  // Start, data and switch symbols, check and stop; empty when hasWideCharacters or when the
  // data is longer than limits::kMaxBarcodeData.
  std::vector<int> symbols(std::string_view data) const;
};

// The symbol of `data` (UTF-8): the modules of its symbol values, no quiet zones; its text
// the data. Fails for a byte code set B cannot carry and for data longer than
// limits::kMaxBarcodeData.
Result<LinearSymbol> encodeCode128(std::string_view data);

}  // namespace lp
