// EAN-13: the EAN/UPC modulo-10 check digit, validation, and the 106-module symbol (11 quiet
// modules, the guards and the 12 encoded digits).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "barcode/linear_symbol.h"
#include "common/reason.h"

namespace lp {

// How many digits a check digit is computed over: 12 (EAN-13), 7, 11 or 6.
enum class CheckDigitLength { Digits12 = 0, Digits7 = 1, Digits11 = 2, Digits6 = 3 };

// The check digit 0..9 of `digits`, or why there is none (not all digits, the wrong count).
Result<int> checkDigit(std::string_view digits,
                       CheckDigitLength length = CheckDigitLength::Digits12);

// True for 13 digits whose last is the check digit of the first 12.
bool isValidEan13(std::string_view content);

// Modules of an EAN-13 symbol; the first 11 are its left quiet zone.
inline constexpr size_t kEan13Modules = 106;

// The modules of a 13-character text, digit by digit; a character that is not a digit counts
// as 0. encodeEan13 is the checked way in.
std::string eanModules(std::string_view text);

// True for the modules (counted from 0, quiet zone included) of the start, centre and end
// guards, which reach below the data bars.
bool isEan13GuardModule(size_t index);

// The symbol of a valid EAN-13 (isValidEan13), its text the 13 digits.
Result<LinearSymbol> encodeEan13(std::string_view content);

}  // namespace lp
