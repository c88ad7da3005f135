/*
 * Computes EAN/UPC check digits and builds EAN-13 module strings. encodeEan13 accepts only 13
 * digits whose last digit is the check digit of the first twelve. eanModules then lays out the
 * quiet zone, the guards and the twelve encoded digits, with the first digit choosing the L/G
 * parity of the left half. isEan13GuardModule tells which module indices belong to the guards.
 */
#include "barcode/ean13.h"

#include <array>
#include <cstdint>

#include "common/limits.h"

namespace lp {
namespace {

// EAN/UPC encodation by digit value 0..9.
constexpr std::array<const char*, 10> kCodeL = {"0001101", "0011001", "0010011", "0111101",
                                                "0100011", "0110001", "0101111", "0111011",
                                                "0110111", "0001011"};
constexpr std::array<const char*, 10> kCodeG = {"0100111", "0110011", "0011011", "0100001",
                                                "0011101", "0111001", "0000101", "0010001",
                                                "0001001", "0010111"};
constexpr std::array<const char*, 10> kCodeR = {"1110010", "1100110", "1101100", "1000010",
                                                "1011100", "1001110", "1010000", "1000100",
                                                "1001000", "1110100"};
// Parity of the left half (A = L code, B = G code) by first digit, then the right half.
constexpr std::array<const char*, 10> kParity = {
    "AAAAAACCCCCC", "AABABBCCCCCC", "AABBABCCCCCC", "AABBBACCCCCC", "ABAABBCCCCCC",
    "ABBAABCCCCCC", "ABBBAACCCCCC", "ABABABCCCCCC", "ABABBACCCCCC", "ABBABACCCCCC"};

// Non-digits read as 0, so eanModules never indexes outside the code tables.
int digitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

}  // namespace

Result<int> checkDigit(std::string_view digits, CheckDigitLength length) {
  for (char c : digits)
    if (c < '0' || c > '9') return Reason{"条码数据符必须为全数字。"};
  static constexpr std::array<size_t, 4> kLength = {12, 7, 11, 6};
  static constexpr std::array<const char*, 4> kMessage = {
      "EAN-13条码数据符必须为12位数字。", "EAN-13条码数据符必须为7位数字。",
      "EAN-13条码数据符必须为11位数字。", "EAN-13条码数据符必须为6位数字。"};
  const auto k = static_cast<size_t>(length);
  // A value cast from outside the enumerators.
  if (k >= kLength.size()) return Reason{"条码类型参数错误。"};
  if (digits.size() != kLength[k]) return Reason{kMessage[k]};
  int sum = 0, weight = 3;
  // Weights run 3, 1, 3, ... from the rightmost digit; e.g. 590123412345 sums to 83, so the check
  // is 10 - 3 = 7.
  for (size_t i = digits.size(); i-- > 0; weight = 4 - weight) sum += (digits[i] - '0') * weight;
  // A sum ending in 0 gives 10 here, which is mapped to 0 below.
  const int check = 10 - sum % 10;
  return check == 10 ? 0 : check;
}

bool isValidEan13(std::string_view content) {
  if (content.size() != 13) return false;
  for (char c : content)
    if (c < '0' || c > '9') return false;
  // A wrong 13th digit makes a symbol every scanner rejects.
  const Result<int> check = checkDigit(content.substr(0, 12));
  return check && *check == content[12] - '0';
}

std::string eanModules(std::string_view text) {
  // Eleven quiet-zone modules come first, then the start guard 101 at indices 11..13. Each digit
  // adds seven modules, so the centre guard starts at 56, the right half at 61 and the end guard
  // at 103, 106 modules in all.
  std::string m = "00000000000101";
  const char* parity = kParity[static_cast<size_t>(text.empty() ? 0 : digitValue(text[0]))];
  for (size_t pos = 1; pos < 13; ++pos) {
    // Text shorter than 13 characters is padded with 0 digits. The first digit is never drawn
    // itself, only through its parity pattern.
    const int v = pos < text.size() ? digitValue(text[pos]) : 0;
    switch (parity[pos - 1]) {
      case 'A':
        m += kCodeL[static_cast<size_t>(v)];
        break;
      case 'B':
        m += kCodeG[static_cast<size_t>(v)];
        break;
      default:
        m += kCodeR[static_cast<size_t>(v)];
    }
    if (pos == 6) m += "01010";
  }
  m += "101";
  return m;
}

bool isEan13GuardModule(size_t index) {
  // Start guard 11..13 (with the quiet zone before it), centre 56..59, end 103..105.
  return index <= 13 || (index >= 56 && index <= 59) || index >= 103;
}

Result<LinearSymbol> encodeEan13(std::string_view content) {
  if (static_cast<int64_t>(content.size()) > limits::kMaxBarcodeData)
    return Reason{barcodeDataTooLong(content.size())};
  if (!isValidEan13(content)) return Reason{"EAN-13 条码数据无效：" + std::string(content)};
  return LinearSymbol{BarcodeSymbology::Ean13, eanModules(content), std::string(content)};
}

}  // namespace lp
