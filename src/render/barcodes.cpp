/*
 * Encodes EAN-13 and Code 39 symbols and draws them. For EAN-13, checkDigit gives the modulo-10
 * digit, isValidEan13 uses it, and eanModules builds the module string from the L, G and R tables,
 * with the first digit picking the left-half parity. drawEan13 only clears the surface, so it
 * draws on whatever surface createEanSurface set up. Every Code 39 path goes through code39Text
 * (trim and frame with "*") and code39Pattern. code39Picture sizes its canvas with
 * code39CanvasWidth, then cuts it to the width that drawCode39 returns.
 */
#include "render/barcodes.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// Linear search over the 40 entries; nullptr for any character outside the table, such as
// lowercase letters.
const char* code39Pattern(char ch) {
  for (const auto& e : kCode39)
    if (e.ch == ch) return e.pattern;
  return nullptr;
}

// A non-digit yields 0, so eanModules encodes it as a zero rather than failing.
int digitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// "*" + content without leading and trailing spaces (ASCII and the double-byte A1 A1) + "*".
std::string code39Text(std::string_view content) {
  // The lambdas capture `content` by reference, so each call sees the view after earlier removals.
  auto spaceAtFront = [&] {
    if (content.empty()) return size_t{0};
    if (content[0] == ' ') return size_t{1};
    if (content.size() >= 2 && content.substr(0, 2) == "\xA1\xA1") return size_t{2};
    return size_t{0};
  };
  auto spaceAtBack = [&] {
    if (content.empty()) return size_t{0};
    if (content.back() == ' ') return size_t{1};
    if (content.size() >= 2 && content.substr(content.size() - 2) == "\xA1\xA1") return size_t{2};
    return size_t{0};
  };
  // Strips one space per pass until none is left, e.g. " AB " becomes "*AB*"; empty content gives
  // "**".
  for (size_t n; (n = spaceAtFront()) > 0;) content.remove_prefix(n);
  for (size_t n; (n = spaceAtBack()) > 0;) content.remove_suffix(n);
  return "*" + std::string(content) + "*";
}

}  // namespace

int checkDigit(std::string_view digits, int type, std::string* error) {
  auto fail = [&](const char* text) {
    if (error) *error = text;
    return -1;
  };
  // The digits are checked before the type, so a non-digit reports that error even when the type
  // is wrong.
  for (char c : digits)
    if (c < '0' || c > '9') return fail("条码数据符必须为全数字。");
  static constexpr std::array<size_t, 4> kLength = {12, 7, 11, 6};
  static constexpr std::array<const char*, 4> kMessage = {
      "EAN-13条码数据符必须为12位数字。", "EAN-13条码数据符必须为7位数字。",
      "EAN-13条码数据符必须为11位数字。", "EAN-13条码数据符必须为6位数字。"};
  // The range check must come before indexing kLength and kMessage.
  if (type < 0 || type > 3) return fail("条码类型参数错误。");
  if (digits.size() != kLength[static_cast<size_t>(type)])
    return fail(kMessage[static_cast<size_t>(type)]);
  int sum = 0, weight = 3;
  // Weights alternate 3, 1 from the rightmost digit (4 - 3 = 1, 4 - 1 = 3). For "000000000001" the
  // sum is 1 x 3 = 3, so the check digit is 7.
  for (size_t i = digits.size(); i-- > 0; weight = 4 - weight) sum += (digits[i] - '0') * weight;
  // A sum that is a multiple of 10 gives 10 here, which maps to 0.
  const int check = 10 - sum % 10;
  return check == 10 ? 0 : check;
}

std::string eanModules(std::string_view text) {
  // 11 quiet modules plus the start guard "101", so the first encoded digit begins at module 15.
  std::string m = "00000000000101";
  // The first digit is not drawn as bars; it only selects the parity row. Empty text uses row 0.
  const char* parity = kParity[static_cast<size_t>(text.empty() ? 0 : digitValue(text[0]))];
  for (size_t pos = 1; pos < 13; ++pos) {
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
    // The centre guard follows the sixth encoded digit, at modules 57..61; the end guard is at
    // 104..106, for 106 in all.
    if (pos == 6) m += "01010";
  }
  m += "101";
  return m;
}

void createEanSurface(DrawCanvas& surface) {
  surface.create(kEanSurfaceWidth, kEanSurfaceHeight, 0xFFFFFF);
  // Made at kEanSurfaceDpi, a size of 20 is a 20-pixel character height.
  FontSpec heiti;
  heiti.name = "黑体";
  heiti.size = 20;
  surface.font(heiti);
  surface.textBackground(0xFFFFFF, 1);
  surface.textColour(0);
}

bool isValidEan13(std::string_view content) {
  if (content.size() != 13) return false;
  for (char c : content)
    if (c < '0' || c > '9') return false;
  // A wrong 13th digit makes a symbol every scanner rejects.
  return checkDigit(content.substr(0, 12), 0) == content[12] - '0';
}

std::string drawEan13(DrawCanvas& surface, std::string_view content, bool showDigits) {
  surface.clear();
  // Invalid content leaves the surface blank, but its bytes are still returned.
  if (!isValidEan13(content)) return surface.toBmp();
  const std::string m = eanModules(content);
  surface.penStyle(kPenSolid);
  surface.penWidth(0);
  surface.penColour(0);
  surface.brushStyle(kBrushSolid);
  surface.brushColour(0);
  int x = 0;
  // x advances before drawing, so module i covers pixels 2i..2i+2; module 14 spans 28..30.
  for (int i = 1; i <= 106; ++i) {
    x += 2;
    if (m[static_cast<size_t>(i - 1)] == '1') {
      // Guard bars reach row 92 while data bars stop at 82; the digits are written at row 82,
      // under the data bars.
      const bool guard = i <= 14 || (i >= 57 && i <= 60) || i >= 104;
      surface.rectangle(x, 10, x + 2, guard ? 92 : 82);
    }
    if (!showDigits) continue;
    // Module 14 ends the start guard, so digit 0 goes at x - 15 = 13. Modules 21..56 in steps of 7
    // carry digits 1..6. Modules 68..103 carry digits 7..12, e.g. (68 - 5) / 7 - 2 = 7.
    if (i == 14) {
      surface.textOut(x - 15, 82, content.substr(0, 1));
    } else if (i >= 15 && i <= 56 && i % 7 == 0) {
      surface.textOut(x - 11, 82, content.substr(static_cast<size_t>(i / 7 - 2), 1));
    } else if (i > 62 && (i - 5) % 7 == 0) {
      surface.textOut(x - 11, 82, content.substr(static_cast<size_t>((i - 5) / 7 - 2), 1));
    }
  }
  return surface.toBmp();
}

bool code39Encodable(std::string_view content) {
  const std::string text = code39Text(content);
  // The first "*" after position 0 must be the closing one. The text always has at least two
  // characters, so size() - 1 is valid.
  if (text.find('*', 1) != text.size() - 1) return false;
  for (char ch : text)
    if (!code39Pattern(ch)) return false;
  return true;
}

std::string code39Modules(std::string_view content) {
  if (!code39Encodable(content)) return {};
  std::string modules;
  for (char ch : code39Text(content)) {
    const char* pattern = code39Pattern(ch);
    // Even elements are bars and odd ones spaces. With 3 wide elements a character takes 12
    // modules, plus the gap; "*A*" gives 3 x 13 - 1 = 38 modules.
    for (int e = 0; e < 9; ++e) modules.append(pattern[e] == '1' ? 2 : 1, e % 2 == 0 ? '1' : '0');
    modules += '0';  // the gap between characters
  }
  // Drops the gap after the last character. The string is never empty here.
  modules.pop_back();
  return modules;
}

Code39Result drawCode39(DrawCanvas& canvas, std::string_view content, int narrow, int x0, int y0,
                        int barHeight) {
  canvas.clear();
  // The length limit is checked before code39Text copies the content.
  if (static_cast<int64_t>(content.size()) > limits::kMaxBarcodeData) return {};
  const std::string text = code39Text(content);
  // "*" is start and stop only: inside the data it would end the symbol early.
  if (text.find('*', 1) != text.size() - 1) return {};
  double x = x0, previous = 0;
  for (char ch : text) {
    const char* pattern = code39Pattern(ch);
    if (!pattern) {
      // Clears bars already drawn for earlier characters.
      canvas.clear();
      return {};
    }
    for (int e = 0; e < 9; ++e) {
      // x is the centre of each element: it moves half the previous width, then half the current
      // one. With narrow 2 from x0 = 0, the first bar is centred at 1 and covers 0..2; a following
      // wide element is centred at 4 and covers 2..6.
      x = std::trunc(x + previous / 2);
      const int w = pattern[e] == '1' ? 2 * narrow : narrow;
      previous = w;
      x = std::trunc(x + w / 2.0);
      canvas.penWidth(w);
      if (e % 2 == 0) {
        const int bx = static_cast<int>(x);
        canvas.line(bx, y0, bx, static_cast<int>(std::trunc(y0 + static_cast<double>(barHeight))));
      }
    }
    // Adds the one-narrow gap between characters.
    x = std::trunc(x + narrow);
  }
  return {true, static_cast<int>(std::trunc(x + 1))};
}

int code39CanvasWidth(std::string_view content, int narrow) {
  // Longer data is never drawn; counting it in 64 bits keeps the width from overflowing.
  const int64_t characters = static_cast<int64_t>(content.size()) > limits::kMaxBarcodeData
                                 ? limits::kMaxBarcodeData + 2
                                 : static_cast<int64_t>(code39Text(content).size());
  // Each character is at most 13 narrow widths, plus 2 narrow widths and 1 pixel. "A" at narrow 2
  // gives 3 x 13 x 2 + 4 + 1 = 83.
  return static_cast<int>(characters * 13 * narrow + 2 * narrow + 1);
}

std::string code39Picture(std::string_view content, int height, int dpi) {
  if (static_cast<int64_t>(content.size()) > limits::kMaxBarcodeData) return {};
  DrawCanvas canvas(dpi);
  if (!canvas.create(code39CanvasWidth(content, 2), height > 0 ? height : 1, 0xFFFFFF)) return {};
  const Code39Result r = drawCode39(canvas, content, 2, 0, 0, height);
  // On failure the canvas keeps its full computed width and stays white.
  if (r.ok) canvas.resize(r.width);
  return canvas.toBmp();
}

}  // namespace lp
