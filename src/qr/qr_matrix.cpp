// The symbol matrix: function patterns, zigzag placement of the codewords, data masks, and the
// format and version information.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "qr/qr_encoder.h"

namespace lp {

namespace {

constexpr uint8_t kDark = 1;
constexpr uint8_t kLight = 2;

// Whether mask `pattern` inverts the module of row i and column j.
bool maskCondition(int pattern, int i, int j) {
  switch (pattern) {
    case 0:
      return (i + j) % 2 == 0;
    case 1:
      return i % 2 == 0;
    case 2:
      return j % 3 == 0;
    case 3:
      return (i + j) % 3 == 0;
    case 4:
      return (i / 2 + j / 3) % 2 == 0;
    case 5:
      return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
      return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
      return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  }
}

}  // namespace

bool QrEncoder::markFunctionPatterns(uint8_t* map, int version) const {
  if (version < 1 || version > 40) return false;
  const int s = symbolSize(version);
  const int stride = s + 3;
  auto set = [&](int r, int c, uint8_t value) {
    map[static_cast<size_t>(r) * static_cast<size_t>(stride) + static_cast<size_t>(c)] = value;
  };

  // Finder patterns with their separators.
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      const bool light = ((j == 1 || j == 5) && i >= 1 && i <= 5) ||
                         ((i == 1 || i == 5) && j >= 1 && j <= 5) || i == 7 || j == 7;
      const uint8_t value = light ? kLight : kDark;
      set(i, j, value);
      set(i, s - 1 - j, value);
      set(s - 1 - i, j, value);
    }
  }
  // Format areas and the dark module.
  for (int i = 0; i < 8; ++i) {
    set(i, 8, kLight);
    set(8, i, kLight);
    set(8, s - 1 - i, kLight);
    set(s - 1 - i, 8, kLight);
  }
  set(8, 8, kLight);
  set(s - 8, 8, kDark);
  // Version areas.
  if (version >= 7) {
    for (int i = s - 11; i <= s - 9; ++i) {
      for (int j = 0; j < 7; ++j) {
        set(i, j, kLight);
        set(j, i, kLight);
      }
    }
  }
  // Timing patterns.
  for (int i = 8; i <= s - 9; ++i) {
    const uint8_t value = i % 2 == 0 ? kDark : kLight;
    set(i, 6, value);
    set(6, i, value);
  }
  // Alignment patterns: coordinates s-7, s-7-d, ... down to 18, and 6 except at the finders.
  if (version >= 2) {
    const int d = alignmentSpacing(version);
    int coords[7];
    int count = 0;
    for (int x = s - 7; x >= 18; x -= d) coords[count++] = x;
    auto alignment = [&](int r, int c) {
      for (int di = -2; di <= 2; ++di) {
        for (int dj = -2; dj <= 2; ++dj) {
          const bool dark = std::abs(di) == 2 || std::abs(dj) == 2 || (di == 0 && dj == 0);
          set(r + di, c + dj, dark ? kDark : kLight);
        }
      }
    };
    for (int a = 0; a < count; ++a) {
      for (int b = 0; b < count; ++b) alignment(coords[a], coords[b]);
    }
    for (int a = 1; a < count; ++a) {
      alignment(6, coords[a]);
      alignment(coords[a], 6);
    }
  }
  return true;
}

int QrEncoder::applyMask(uint8_t* cells, int size, int stride, int pattern) {
  if (pattern < 0 || pattern > 7) pattern = 0;
  // Along a row every pattern repeats with a period dividing 6: build one row of the mask from
  // six conditions, then XOR it in.
  constexpr int kLine = 180;  // a multiple of 6, at least the width of version 40
  uint8_t line[kLine];
  for (int i = 0; i < size; ++i) {
    for (int j = 0; j < 6; ++j) line[j] = maskCondition(pattern, i, j) ? 1 : 0;
    for (int j = 6; j < kLine; j += 6) std::memcpy(line + j, line, 6);
    uint8_t* __restrict row = cells + static_cast<size_t>(i) * static_cast<size_t>(stride);
    for (int j0 = 0; j0 < size; j0 += kLine) {
      const int n = std::min(kLine, size - j0);
      for (int j = 0; j < n; ++j) row[j0 + j] ^= line[j];
    }
  }
  return pattern;
}

int QrEncoder::bchRemainder(int value, int generator, int topBit, int steps) {
  for (int i = 0; i < steps; ++i) {
    value <<= 1;
    if (value & topBit) value = (value ^ generator) & (topBit - 1);
  }
  return value;
}

// What every symbol of a version shares: the function map and the data cells in placement
// order (offsets into the (s + 3)-stride grid, remainder cells last). Built once per process
// and version, on first use.
struct QrEncoder::VersionLayout {
  std::vector<uint8_t> functionMap;
  std::vector<uint16_t> dataCells;
};

const QrEncoder::VersionLayout& QrEncoder::layoutFor(int version) const {
  static VersionLayout layouts[40];
  static std::once_flag built[40];
  VersionLayout& layout = layouts[version - 1];
  std::call_once(built[version - 1], [&] {
    const int s = symbolSize(version);
    const size_t stride = static_cast<size_t>(s) + 3;
    layout.functionMap.assign(stride * stride, 0);
    markFunctionPatterns(layout.functionMap.data(), version);
    layout.dataCells.reserve(static_cast<size_t>(rawDataModules(version)));
    // Column pairs from the right, skipping the vertical timing column, alternately upwards
    // and downwards; in every row the right column of the pair first.
    bool upwards = true;
    for (int left = s - 2; left >= 0; left -= 2) {
      if (left == 5) left = 4;
      for (int step = 0; step < s; ++step) {
        const size_t r = static_cast<size_t>(upwards ? s - 1 - step : step);
        for (int c = left + 1; c >= left; --c) {
          const size_t at = r * stride + static_cast<size_t>(c);
          if (layout.functionMap[at] == 0) layout.dataCells.push_back(static_cast<uint16_t>(at));
        }
      }
      upwards = !upwards;
    }
  });
  return layout;
}

void QrEncoder::buildMatrix(const uint8_t* codewords, int level, int mask,
                            ModuleMatrix& matrix) const {
  const int version = matrix.version;
  const int s = symbolSize(version);
  const int stride = s + 3;
  const auto cell = [stride](int r, int c) {
    return static_cast<size_t>(r) * static_cast<size_t>(stride) + static_cast<size_t>(c);
  };
  const VersionLayout& layout = layoutFor(version);
  matrix.size = s;
  matrix.stride = stride;
  matrix.cells = layout.functionMap;
  uint8_t* map = matrix.cells.data();

  // Placement of the codeword bits; the remainder cells stay 0. The data matrix shares the
  // grid's stride so that mask and merge run row by row.
  std::vector<uint8_t> data(static_cast<size_t>(s) * static_cast<size_t>(stride), 0);
  const uint16_t* order = layout.dataCells.data();
  const int codewordCount = totalCodewords(version);
  for (int i = 0; i < codewordCount; ++i, order += 8) {
    const unsigned byte = codewords[i];
    for (int b = 0; b < 8; ++b) data[order[b]] = static_cast<uint8_t>((byte >> (7 - b)) & 1);
  }
  matrix.mask = applyMask(data.data(), s, stride, mask);

  // Merge: function modules keep their colour, every other cell takes the masked data bit.
  for (int r = 0; r < s; ++r) {
    uint8_t* __restrict row = map + cell(r, 0);
    const uint8_t* __restrict bits = data.data() + cell(r, 0);
    for (int c = 0; c < s; ++c) {
      const uint8_t f = row[c];
      row[c] = static_cast<uint8_t>((f & 1) | (static_cast<uint8_t>(f == 0) & bits[c] & 1));
    }
  }
  if (version >= 7) {
    const int bitsOfVersion = version * 4096 | bchRemainder(version, 7973, 4096, 12);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 3; ++j) {
        const uint8_t bit = (bitsOfVersion & bitWeight_[3 * i + j]) != 0;
        map[cell(i, s - 11 + j)] = bit;
        map[cell(s - 11 + j, i)] = bit;
      }
    }
  }

  const int formatData = ((level - 1) ^ 1) << 3 | matrix.mask;
  const int format = (formatData << 10 | bchRemainder(formatData, 1335, 1024, 10)) ^ 0x5412;
  const auto formatBit = [&](int i) -> uint8_t { return (format & bitWeight_[i]) != 0; };
  for (int i = 0; i <= 5; ++i) map[cell(i, 8)] = formatBit(i);
  map[cell(7, 8)] = formatBit(6);
  map[cell(8, 8)] = formatBit(7);
  map[cell(8, 7)] = formatBit(8);
  for (int i = 9; i <= 14; ++i) map[cell(8, 14 - i)] = formatBit(i);
  for (int i = 0; i <= 7; ++i) map[cell(8, s - 1 - i)] = formatBit(i);
  for (int i = 8; i <= 14; ++i) map[cell(s - 15 + i, 8)] = formatBit(i);
  map[cell(s - 8, 8)] = 1;
}

}  // namespace lp
