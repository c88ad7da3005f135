// Symbols of every version, level, mask and mode decode with an independent decoder.
#include <gtest/gtest.h>

#include <string>

#include "decode.h"
#include "qr/qr_encoder.h"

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

TEST(QrDecode, EveryMaskPattern) {
  QrEncoder encoder;
  for (int version : {1, 7, 22}) {
    for (int mask = 0; mask < 8; ++mask) {
      SCOPED_TRACE("version " + std::to_string(version) + " mask " + std::to_string(mask));
      const auto matrix = encoder.encodeMatrix("MASK 07", version, 1 + mask % 4, mask);
      ASSERT_TRUE(matrix);
      EXPECT_EQ(matrix->mask, mask);
      EXPECT_EQ(decodeBytes(*matrix), "MASK 07");
    }
  }
}

TEST(QrDecode, ModesAndTheirMixes) {
  QrEncoder encoder;
  const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA";  // Shift JIS text: three Kanji pairs
  const std::string cases[] = {
      "0123456789012345678901234567890",   // numeric, all group remainders
      "01234567890123456789012345678901",  // numeric ending in a pair
      "HELLO WORLD $%*+-./:",              // alphanumeric
      "lower case bytes \x01\x7F\xFF",     // byte
      "abc123456789",                      // byte then numeric
      "ABCDEFGHIJ0123456789012345abcdefghijKLMNOPQRST",
      sjis,  // all Kanji
      "ID " + sjis + " 20261212 " + sjis + sjis + " end",
      std::string(300, 'x') + "12345678901234567890",  // a Byte run longer than one segment
      std::string(600, 'A'),                           // alphanumeric past 511 characters
      std::string(1100, '7'),                          // numeric past 1023 digits
  };
  for (const auto& data : cases) {
    SCOPED_TRACE(data.substr(0, 40));
    const auto matrix = encoder.encodeMatrix(data, 0, kLevelL);
    ASSERT_TRUE(matrix);
    EXPECT_EQ(decodeBytes(*matrix), data);
  }
}

TEST(QrDecode, ChineseUtf8ScansAsWrittenOnlyWithoutKanjiMode) {
  // The six UTF-8 bytes of these two characters are three pairs that Kanji mode accepts (and
  // cheaper than Byte mode), so with it a decoder reads three Shift JIS characters instead.
  const std::string text = "\xE8\xAF\x95\xE5\x8D\xB0";  // 试印
  QrEncoder encoder;
  ASSERT_EQ(encoder.encodeData(nullptr, text, 1), 4 + 8 + 3 * 13 + 4);

  const auto withKanji = encoder.encodeMatrix(text);
  ASSERT_TRUE(withKanji);
  const auto found = test::decodeAll(
      QrEncoder::renderSymbolBitmap(*withKanji, 4, 4, 4, 4, 0, 0xFFFFFF).scaled(116, 116), {}, 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found.front().text, text);

  encoder.setKanjiEnabled(false);
  const std::string mixed =
      "\xE5\x95\x86\xE5\x93\x81\xE7\xBC\x96\xE5\x8F\xB7 "
      "SN-0042 \xE6\xB5\x8B\xE8\xAF\x95";               // 商品编号 SN-0042 测试
  const std::string test = "\xE6\xB5\x8B\xE8\xAF\x95";  // 测试
  for (const std::string& data : {text, test, mixed}) {
    const auto matrix = encoder.encodeMatrix(data);
    ASSERT_TRUE(matrix);
    const auto image = QrEncoder::renderSymbolBitmap(*matrix, 4, 4, 4, 4, 0, 0xFFFFFF);
    EXPECT_EQ(test::decodeOne(image.scaled(image.size() * 3), {}, 0), data);
  }
}

TEST(QrDecode, EmptyDataGivesAVersionOneSymbol) {
  QrEncoder encoder;
  const auto matrix = encoder.encodeMatrix("");
  ASSERT_TRUE(matrix);
  EXPECT_EQ(matrix->version, 1);
  EXPECT_EQ(decodeBytes(*matrix), "");
}

}  // namespace
}  // namespace lp
