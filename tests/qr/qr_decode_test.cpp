// Symbols of every version, level, mask and mode decode with an independent decoder.
#include "decode.h"
#include "qr/qr_encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace lp {
namespace {

// Decoded raw bytes of the single symbol in a grid drawn 3 pixels per module.
std::string decodeBytes(const ModuleMatrix& matrix) {
  const QImage image = QrEncoder::renderSymbolBitmap(matrix, 4, 4, 4, 4, 0, 0xFFFFFF);
  const auto found = test::decodeAll(image.scaled(image.size() * 3), {}, 0);
  if (found.size() != 1) return "<" + std::to_string(found.size()) + " symbols>";
  return found.front().bytes;
}

// The longest prefix of `pattern` repeated that fills version/level.
std::string fillCapacity(QrEncoder& encoder, const std::string& pattern, int version, int level) {
  const int capacity = 8 * encoder.dataCodewords(version, level);
  std::string data;
  size_t lo = 0;
  size_t hi = 7089;
  std::string candidate;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    candidate.clear();
    while (candidate.size() < mid) candidate += pattern;
    candidate.resize(mid);
    if (encoder.encodeData(nullptr, candidate, version) - 4 <= capacity) {
      lo = mid;
      data = candidate;
    } else {
      hi = mid - 1;
    }
  }
  return data;
}

TEST(QrDecode, EveryVersionAndLevelAtFullCapacity) {
  QrEncoder encoder;
  const std::string pattern = "Lot 2026-12/A7 qty:0042 \xE6\xB5\x8B\xE8\xAF\x95 HELLO 31415926535 ";
  for (int version = 1; version <= 40; ++version) {
    for (int level = 1; level <= 4; ++level) {
      SCOPED_TRACE("version " + std::to_string(version) + " level " + std::to_string(level));
      const std::string data = fillCapacity(encoder, pattern, version, level);
      const auto matrix = encoder.encodeMatrix(data, version, level, (version + level) % 8);
      ASSERT_TRUE(matrix);
      EXPECT_EQ(matrix->version, version);
      EXPECT_EQ(decodeBytes(*matrix), data);
    }
  }
}

}  // namespace
}  // namespace lp
