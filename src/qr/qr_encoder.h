// QrEncoder: encodes bytes as a QR Code symbol (ISO/IEC 18004 Model 2, versions 1-40, levels
// L/M/Q/H) drawn one pixel per module with margins and colours. The data stream uses the
// shortest mix of Byte, Numeric, Alphanumeric and Kanji segments; the mask is the caller's
// (pattern 0 by default) and no mask penalty is evaluated.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qr/bit_buffer.h"
#include "qr/galois_field.h"
#include "qr/reed_solomon.h"

namespace lp {

// Error-correction levels as the encoder numbers them.
enum EcLevel : int { kLevelL = 1, kLevelM = 2, kLevelQ = 3, kLevelH = 4 };

// Segment modes; the index order is also the tie-break order of the segmentation search.
enum QrMode : int { kModeByte = 0, kModeNumeric = 1, kModeAlphanumeric = 2, kModeKanji = 3 };

// The module grid of a symbol: (size + 3) rows of (size + 3) bytes, row 0 at the top, 1 = dark,
// 0 = light; the three extra rows and columns stay 0 so that every row is 4-byte aligned.
struct ModuleMatrix {
  int version = 0;
  int size = 0;
  int stride = 0;
  int level = 0;
  int mask = 0;
  std::vector<uint8_t> cells;

  uint8_t at(int row, int column) const {
    return cells[static_cast<size_t>(row) * static_cast<size_t>(stride) +
                 static_cast<size_t>(column)];
  }
};

class QrEncoder {
 public:
  QrEncoder();

  // Kanji mode reads byte pairs as Shift JIS; a decoder turns such a segment back into Shift JIS
  // characters. Callers whose bytes are not Shift JIS (UTF-8, GBK) switch it off, so that the
  // scanned text equals the input. On by default.
  void setKanjiEnabled(bool enabled) { kanjiEnabled_ = enabled; }
  bool kanjiEnabled() const { return kanjiEnabled_; }

  // Encodes `data` and draws the symbol one pixel per module, with the margins around it in the
  // light colour. version: 0 or above 40 = the smallest that fits, 1..40 = that version, below
  // 0 = failure. level 1..4 (otherwise M), mask 0..7 (otherwise pattern 0). Colours are
  // 0x00BBGGRR values (dark default black, light default white); negative margins fail.
  // Returns a Format_RGB32 image of (s + left + right) x (s + top + bottom) pixels, or a null
  // image when the data does not fit.
  QImage encode(std::string_view data, int version = 0, std::optional<int> level = {},
                std::optional<int> mask = {}, std::optional<uint32_t> darkColour = {},
                std::optional<uint32_t> lightColour = {}, int marginLeft = 0, int marginTop = 0,
                int marginRight = 0, int marginBottom = 0);

  // The module grid `encode` draws, with the version, level and mask actually used; nullopt
  // when the data does not fit (same rules as encode).
  std::optional<ModuleMatrix> encodeMatrix(std::string_view data, int version = 0,
                                           std::optional<int> level = {},
                                           std::optional<int> mask = {});

  // Draws a grid one pixel per module at (left, top) on a light background.
  static QImage renderSymbolBitmap(const ModuleMatrix& matrix, int marginLeft, int marginTop,
                                   int marginRight, int marginBottom, uint32_t darkColour,
                                   uint32_t lightColour);

  // Geometry of version v (1..40).
  static int symbolSize(int v) { return 4 * v + 17; }
  static int rawDataModules(int v);
  static int totalCodewords(int v) { return rawDataModules(v) / 8; }
  static int alignmentsPerSide(int v) { return v < 2 ? 1 : v / 7 + 2; }
  static int alignmentPatternCount(int v);
  int alignmentSpacing(int v) const { return alignmentSpacing_[v - 1]; }
  int ecBlockCount(int v, int level) const { return ecBlockCount_[v - 1][level - 1]; }
  int ecCodewordsPerBlock(int v, int level) const { return ecCodewordsPerBlock_[v - 1][level - 1]; }
  int dataCodewords(int v, int level) const {
    return totalCodewords(v) - ecBlockCount(v, level) * ecCodewordsPerBlock(v, level);
  }

  // Writes the segmented data stream with its 4-bit terminator into `out` (nullptr: only
  // measure) and returns its length in bits. The version (1..40) selects the count widths.
  int encodeData(BitBuffer* out, std::string_view data, int version) const;
  // Fills a written stream up to `dataCodewords` codewords: zero bits to the byte boundary,
  // then 0xEC and 0x11 alternately. A stream already at the capacity is left as it is.
  static void padFill(BitBuffer& buffer, int dataCodewords);
  // Splits the data codewords of version/level into blocks (short blocks first), adds the
  // Reed-Solomon codewords and interleaves everything into `out` (totalCodewords(v) bytes).
  void interleaveBlocks(const uint8_t* data, int version, int level, uint8_t* out);

  // 1 for digits, 2 for the other alphanumeric characters, 0 for every other byte.
  static int characterClass(uint8_t b);
  static int alphanumericValue(uint8_t b);
  static bool isKanjiPair(uint8_t first, uint8_t second);

  // Marks the function patterns of version v into a (s + 3)-stride map: 1 dark, 2 light, 0 free.
  // False for a version outside 1..40.
  bool markFunctionPatterns(uint8_t* map, int version) const;
  // XORs mask `pattern` into the size x size matrix (row stride `stride`); a pattern outside
  // 0..7 is taken as 0. Returns the pattern applied.
  static int applyMask(uint8_t* cells, int size, int stride, int pattern);
  static int bchRemainder(int value, int generator, int topBit, int steps);

 private:
  // The outcome of the segmentation search for one width range: the previous mode of every
  // entry, the cheapest final mode and the stream length with terminator.
  struct SegmentPlan {
    int version = 0;
    int finalMode = 0;
    int length = 0;
    std::vector<int8_t> previous;
  };
  // The stream length of encodeData, or some value above limit + 4 once it is certain that
  // the stream exceeds `limit` bits without its terminator.
  int estimateLength(std::string_view data, int version, int32_t limit) const;
  // The search of estimateLength, keeping what the write needs; returns plan.length.
  int planSegments(std::string_view data, int version, int32_t limit, SegmentPlan& plan) const;
  // Back-tracks the plan and writes the segments and the terminator.
  void emitSegments(std::string_view data, const SegmentPlan& plan, BitBuffer& out) const;
  // Chooses the version (requested, or the smallest that fits) and leaves its plan in `plan`.
  bool fitVersion(std::string_view data, int requested, int level, SegmentPlan& plan) const;
  struct VersionLayout;
  const VersionLayout& layoutFor(int version) const;
  void buildMatrix(const uint8_t* codewords, int level, int mask, ModuleMatrix& matrix) const;

  GaloisField field_;
  ReedSolomonEncoder rs_;
  uint8_t alignmentSpacing_[40];
  uint8_t ecBlockCount_[40][4];
  uint8_t ecCodewordsPerBlock_[40][4];
  int bitWeight_[18];
  bool kanjiEnabled_ = true;
};

}  // namespace lp
