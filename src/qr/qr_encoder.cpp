/*
 * Turns a byte string into a QR module grid and then a bitmap. encodeMatrix settles the
 * error-correction level, lets fitVersion run the segment planner to pick a version whose data
 * capacity holds the stream, writes and pads that stream, then splits it into Reed-Solomon blocks
 * with interleaveBlocks and hands the interleaved codewords to buildMatrix. encode adds the margin
 * checks and draws the grid through renderSymbolBitmap. The constructor fills the field and
 * per-version tables that every later call reads, while interleaveBlocks re-initialises the shared
 * rs_ coder on each call, so concurrent calls on one encoder would share that coder.
 */
#include "qr/qr_encoder.h"

#include <algorithm>
#include <cstring>

namespace lp {

namespace {

// Error-correction blocks and codewords per block, [version - 1][level L, M, Q, H]
// (ISO/IEC 18004, error correction characteristics).
constexpr uint8_t kBlocks[40][4] = {
    {1, 1, 1, 1},     {1, 1, 1, 1},     {1, 1, 2, 2},     {1, 2, 2, 4},     {1, 2, 4, 4},
    {2, 4, 4, 4},     {2, 4, 6, 5},     {2, 4, 6, 6},     {2, 5, 8, 8},     {4, 5, 8, 8},
    {4, 5, 8, 11},    {4, 8, 10, 11},   {4, 9, 12, 16},   {4, 9, 16, 16},   {6, 10, 12, 18},
    {6, 10, 17, 16},  {6, 11, 16, 19},  {6, 13, 18, 21},  {7, 14, 21, 25},  {8, 16, 20, 25},
    {8, 17, 23, 25},  {9, 17, 23, 34},  {9, 18, 25, 30},  {10, 20, 27, 32}, {12, 21, 29, 35},
    {12, 23, 34, 37}, {12, 25, 34, 40}, {13, 26, 35, 42}, {14, 28, 38, 45}, {15, 29, 40, 48},
    {16, 31, 43, 51}, {17, 33, 45, 54}, {18, 35, 48, 57}, {19, 37, 51, 60}, {19, 38, 53, 63},
    {20, 40, 56, 66}, {21, 43, 59, 70}, {22, 45, 62, 74}, {24, 47, 65, 77}, {25, 49, 68, 81},
};
constexpr uint8_t kEcCodewords[40][4] = {
    {7, 10, 13, 17},  {10, 16, 22, 28}, {15, 26, 18, 22}, {20, 18, 26, 16}, {26, 24, 18, 22},
    {18, 16, 24, 28}, {20, 18, 18, 26}, {24, 22, 22, 26}, {30, 22, 20, 24}, {18, 26, 24, 28},
    {20, 30, 28, 24}, {24, 22, 26, 28}, {26, 22, 24, 22}, {30, 24, 20, 24}, {22, 24, 30, 24},
    {24, 28, 24, 30}, {28, 28, 28, 28}, {30, 26, 28, 28}, {28, 26, 26, 26}, {28, 26, 30, 28},
    {28, 26, 28, 30}, {28, 28, 30, 24}, {30, 28, 30, 30}, {30, 28, 30, 30}, {26, 28, 30, 30},
    {28, 28, 28, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30},
    {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30},
    {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30}, {30, 28, 30, 30},
};

// No input longer than this fits any symbol: 7089 digits is the largest capacity of all.
constexpr size_t kMaxInputBytes = 7089;

// Colours are 0x00BBGGRR, so the low byte is red: 0x0000FF gives pure red and 0xFF0000 pure blue.
QRgb toQRgb(uint32_t colour) {
  return qRgb(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
              static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace

QrEncoder::QrEncoder() {
  field_.initialise(256, 285, 2);
  for (int v = 1; v <= 40; ++v) {
    int spacing = 255;  // versions 1-6 have a single alignment coordinate besides 6
    if (v >= 35) {
      spacing = 2 * (v / 3) + 2;
    } else if (v >= 28) {
      spacing = 2 * (v / 3) + 6;
    } else if (v >= 21) {
      spacing = (v + 2) & ~1;
    } else if (v >= 14) {
      spacing = 2 * ((2 * v + 4) / 3);
    } else if (v >= 7) {
      // Version 7: spacing 16, so with s = 45 the alignment coordinates are 38 and 22, besides 6.
      spacing = 2 * v + 2;
    }
    alignmentSpacing_[v - 1] = static_cast<uint8_t>(spacing);
  }
  std::memcpy(ecBlockCount_, kBlocks, sizeof kBlocks);
  std::memcpy(ecCodewordsPerBlock_, kEcCodewords, sizeof kEcCodewords);
  // Powers of two, used by buildMatrix to test bit i of the 18-bit version word and the 15-bit
  // format word.
  for (int i = 0; i < 18; ++i) bitWeight_[i] = 1 << i;
}

// Worked values: version 1 gives 21*19 - 191 = 208 modules, so 26 codewords; version 7 gives 1744,
// minus 140 for a = 3, minus 36, so 1568 modules and 196 codewords.
int QrEncoder::rawDataModules(int v) {
  const int s = symbolSize(v);
  int r = s * (s - 2) - 191;
  if (v >= 2) {
    const int a = v / 7 + 2;
    r += 10 * a - 25 * a * a + 55;
    if (v >= 7) r -= 36;
  }
  return r;
}

// An a-by-a grid of positions minus three; version 7 has a = 3, giving 6 patterns, and version 1
// has none.
int QrEncoder::alignmentPatternCount(int v) {
  if (v < 2) return 0;
  const int a = alignmentsPerSide(v);
  return a * a - 3;
}

bool QrEncoder::fitVersion(std::string_view data, int requested, int level,
                           SegmentPlan& plan) const {
  // A version of 1..40 is checked alone; 0 or anything above 40 falls through to the search below.
  if (requested < 0 || data.size() > kMaxInputBytes) return false;
  if (requested >= 1 && requested <= 40) {
    // Checked before the stream is written, so the write never exceeds the capacity.
    const int capacity = 8 * dataCodewords(requested, level);
    // The 4-bit terminator is left out of the comparison, so a stream whose data alone fills the
    // capacity still fits.
    return planSegments(data, requested, capacity, plan) - 4 <= capacity;
  }
  // The count widths change at versions 10 and 27: one search per width range.
  static constexpr int kRanges[3][2] = {{1, 9}, {10, 26}, {27, 40}};
  for (const auto& range : kRanges) {
    // Every version in a range shares the count widths, so one plan serves the whole range; the
    // limit is the capacity of the range's largest version.
    const int length = planSegments(data, range[0], 8 * dataCodewords(range[1], level), plan);
    for (int v = range[0]; v <= range[1]; ++v) {
      // Smallest version of the range that holds the stream: at level M a 150-bit stream misses
      // version 1 (128 bits) and takes version 2 (224 bits).
      if (length - 4 <= 8 * dataCodewords(v, level)) {
        plan.version = v;
        return true;
      }
    }
  }
  return false;
}

void QrEncoder::interleaveBlocks(const uint8_t* data, int version, int level, uint8_t* out) {
  const int blocks = ecBlockCount(version, level);
  const int ecLength = ecCodewordsPerBlock(version, level);
  const int dataLength = dataCodewords(version, level);
  // Version 5 at Q: 62 data codewords in 4 blocks give longLength 16 and two short blocks of 15,
  // so the blocks hold 15, 15, 16 and 16 codewords.
  const int longLength = (dataLength + blocks - 1) / blocks;
  const int shortBlocks = dataLength % blocks == 0 ? 0 : blocks - dataLength % blocks;
  // k is the long block length, the most any block passes to computeRemainder.
  rs_.initialise(longLength, ecLength, field_);
  uint8_t ec[256];
  int next = 0;
  for (int i = 0; i < blocks; ++i) {
    const uint8_t* block = data + next;
    const int length = i < shortBlocks ? longLength - 1 : longLength;
    // The last codeword of a long block follows the last round of the short ones.
    for (int j = 0; j < longLength - 1; ++j) out[j * blocks + i] = block[j];
    // In the version 5 example the extra codewords of the two long blocks land at 60 and 61, after
    // 15 rounds of 4.
    if (i >= shortBlocks) out[(longLength - 1) * blocks + i - shortBlocks] = block[longLength - 1];
    next += length;
    rs_.computeRemainder(block, length, ec);
    // Error-correction codewords start after all data codewords and are interleaved the same way,
    // one round per codeword index.
    for (int j = 0; j < ecLength; ++j) out[dataLength + j * blocks + i] = ec[j];
  }
}

std::optional<ModuleMatrix> QrEncoder::encodeMatrix(std::string_view data, int version,
                                                    std::optional<int> level,
                                                    std::optional<int> mask) {
  // A missing level or one outside 1..4 falls back to M.
  const int lvl = level && *level >= 1 && *level <= 4 ? *level : kLevelM;
  SegmentPlan plan;
  if (!fitVersion(data, version, lvl, plan)) return std::nullopt;
  const int v = plan.version;
  const int dataLength = dataCodewords(v, lvl);
  BitBuffer stream(static_cast<size_t>(8 * dataLength));
  emitSegments(data, plan, stream);
  padFill(stream, dataLength);
  std::vector<uint8_t> codewords(static_cast<size_t>(totalCodewords(v)));
  interleaveBlocks(stream.bytes(), v, lvl, codewords.data());
  ModuleMatrix matrix;
  matrix.version = v;
  matrix.level = lvl;
  // A missing mask becomes -1, which applyMask treats as pattern 0; the pattern used is recorded
  // in the matrix.
  buildMatrix(codewords.data(), lvl, mask.value_or(-1), matrix);
  return matrix;
}

QImage QrEncoder::encode(std::string_view data, int version, std::optional<int> level,
                         std::optional<int> mask, std::optional<uint32_t> darkColour,
                         std::optional<uint32_t> lightColour, int marginLeft, int marginTop,
                         int marginRight, int marginBottom) {
  // Negative margins fail before any encoding work is done.
  if (marginLeft < 0 || marginTop < 0 || marginRight < 0 || marginBottom < 0) return {};
  const auto matrix = encodeMatrix(data, version, level, mask);
  if (!matrix) return {};
  return renderSymbolBitmap(*matrix, marginLeft, marginTop, marginRight, marginBottom,
                            darkColour.value_or(0), lightColour.value_or(0xFFFFFF));
}

QImage QrEncoder::renderSymbolBitmap(const ModuleMatrix& matrix, int marginLeft, int marginTop,
                                     int marginRight, int marginBottom, uint32_t darkColour,
                                     uint32_t lightColour) {
  const int s = matrix.size;
  // Computed in 64 bits so that large margins cannot overflow int before the size check.
  const qint64 width = qint64{s} + marginLeft + marginRight;
  const qint64 height = qint64{s} + marginTop + marginBottom;
  if (width > 32767 || height > 32767) return {};
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (image.isNull()) return {};
  const QRgb light = toQRgb(lightColour);
  const QRgb dark = toQRgb(darkColour);
  image.fill(light);
  uchar* bits = image.bits();
  const qsizetype bytesPerLine = image.bytesPerLine();
  // Cells hold only 0 or 1, so a cell value indexes this pair directly.
  const QRgb colours[2] = {light, dark};
  for (int r = 0; r < s; ++r) {
    // Rows are addressed through bytesPerLine and shifted by the top and left margins, which keep
    // the light fill.
    auto* line = reinterpret_cast<QRgb*>(bits + (marginTop + r) * bytesPerLine) + marginLeft;
    const uint8_t* cells = matrix.cells.data() + static_cast<size_t>(r) * matrix.stride;
    for (int c = 0; c < s; ++c) line[c] = colours[cells[c]];
  }
  return image;
}

}  // namespace lp
