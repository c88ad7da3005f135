// Structure of the encoder's output checked against independent values: field and
// Reed-Solomon arithmetic, data stream lengths, block order, function patterns, format and
// version information, capacities and the bitmap.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "qr/qr_encoder.h"

namespace lp {
namespace {

// GF(256) from polynomial 285 with generator 2. Every one of the 65536 products must match the
// table-free multiply. Each quotient with a non-zero divisor must multiply back to its dividend,
// so divide and multiply agree on every pair.
TEST(GaloisFieldTest, TablesAgreeWithPlainArithmetic) {
  GaloisField field;
  ASSERT_TRUE(field.initialise(256, 285, 2));
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(field.multiply(a, b), field.multiplyWithoutTables(a, b)) << a << " * " << b;
      if (b != 0) {
        ASSERT_EQ(field.multiply(field.divide(a, b), b), a) << a << " / " << b;
      }
    }
  }
  // The multiplicative group has 255 elements, so the generator's 255th power wraps back to 1.
  EXPECT_EQ(field.exp(255), 1);
  EXPECT_EQ(field.exp(8), 29);  // x^8 = x^4 + x^3 + x^2 + 1
  EXPECT_EQ(field.multiply(field.inverse(83), 83), 1);
}

// Each refusal returns false, and the same object is used for all of them. After three refusals it
// still accepts a 16-element field from polynomial 19, so a failed initialise leaves it reusable.
TEST(GaloisFieldTest, RefusesInvalidParameters) {
  GaloisField field;
  EXPECT_FALSE(field.initialise(1, 1, 1));
  EXPECT_FALSE(field.initialise(32768, 0x1100B, 2));
  EXPECT_FALSE(field.initialise(256, 0, 2));    // no polynomial
  EXPECT_FALSE(field.initialise(256, 285, 1));  // 1 generates nothing
  EXPECT_TRUE(field.initialise(16, 19, 2));
  EXPECT_EQ(field.multiply(8, 2), 3);  // x^4 = x + 1
}

// In initialise, the first argument is the largest data length the encoder will take and the
// second is the number of error-correction codewords. The generator degree equals the second
// argument.
TEST(ReedSolomonTest, GeneratorAndKnownBlock) {
  GaloisField field;
  field.initialise(256, 285, 2);
  ReedSolomonEncoder rs;
  // Both zero data codewords and 1000 data codewords are refused.
  EXPECT_FALSE(rs.initialise(0, 10, field));
  EXPECT_FALSE(rs.initialise(1000, 25, field));
  // The generator of degree 7: x^7 + a^87 x^6 + a^229 x^5 + a^146 x^4 + a^149 x^3 + a^238 x^2
  // + a^102 x + a^21.
  ASSERT_TRUE(rs.initialise(19, 7, field));
  // Expected logarithms from the x^0 coefficient upwards, the reverse of the order in the comment
  // above.
  const int logs[] = {21, 102, 238, 149, 146, 229, 87};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(field.log(rs.generatorCoefficient(i)), logs[i]) << i;
  // The generator is monic: its x^7 coefficient is 1, not a power to be checked by log.
  EXPECT_EQ(rs.generatorCoefficient(7), 1);

  // "01234567" at 1-M: 16 data codewords and their 10 error-correction codewords.
  const std::vector<uint8_t> data = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                     0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
  const std::vector<uint8_t> ec = {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
  QrEncoder encoder;
  // Room for exactly 16 codewords, the data capacity of 1-M.
  BitBuffer stream(16 * 8);
  // 45 bits = 4 mode + 10 count + 10 ("012") + 10 ("345") + 7 ("67") + 4 terminator. A returned
  // length includes the terminator.
  EXPECT_EQ(encoder.encodeData(&stream, "01234567", 1), 45);
  // Pads up to 16 bytes. The alternating 0xEC, 0x11 tail in the expected data comes from this
  // call.
  QrEncoder::padFill(stream, 16);
  EXPECT_EQ(std::vector<uint8_t>(stream.bytes(), stream.bytes() + 16), data);
  std::vector<uint8_t> codewords(26);
  // 1-M has a single block, so the output is all 16 data codewords followed by its 10
  // error-correction codewords, with no interleaving.
  encoder.interleaveBlocks(data.data(), 1, kLevelM, codewords.data());
  EXPECT_EQ(std::vector<uint8_t>(codewords.begin(), codewords.begin() + 16), data);
  EXPECT_EQ(std::vector<uint8_t>(codewords.begin() + 16, codewords.end()), ec);

  // The remainder is pre-filled with 0xFF to show that computeRemainder overwrites every entry.
  // All-zero data must give an all-zero remainder.
  std::vector<uint8_t> zeros(20, 0);
  std::vector<uint8_t> remainder(10, 0xFF);
  rs.initialise(20, 10, field);
  rs.computeRemainder(zeros.data(), 20, remainder.data());
  EXPECT_EQ(remainder, std::vector<uint8_t>(10, 0));
}

TEST(BlockInterleaving, ShortBlocksFirstAtFiveQ) {
  QrEncoder encoder;
  // 5-Q: 62 data codewords in blocks of 15, 15, 16, 16; 18 error-correction codewords each.
  ASSERT_EQ(encoder.dataCodewords(5, kLevelQ), 62);
  // Values 1..62 make each output codeword name its data position, so the interleaved order can be
  // read off directly.
  std::vector<uint8_t> data(62);
  for (int i = 0; i < 62; ++i) data[i] = static_cast<uint8_t>(i + 1);
  // 134 = 62 data + 4 blocks x 18 error-correction codewords.
  std::vector<uint8_t> out(QrEncoder::totalCodewords(5));
  ASSERT_EQ(out.size(), 134u);
  encoder.interleaveBlocks(data.data(), 5, kLevelQ, out.data());
  // First data value of each block: 1, 16 (after 15), 31 (after 30) and 47 (after 45).
  const int starts[] = {1, 16, 31, 47};
  // The first 15 rounds take one codeword from each block in block order and fill positions 0..59.
  for (int j = 0; j < 15; ++j) {
    for (int b = 0; b < 4; ++b) ASSERT_EQ(out[j * 4 + b], starts[b] + j) << j << " " << b;
  }
  // Only the two 16-codeword blocks have a 16th codeword: 31 + 15 = 46 and 47 + 15 = 62. Short
  // blocks end before long ones.
  EXPECT_EQ(out[60], 46);
  EXPECT_EQ(out[61], 62);

  // Each block's error-correction codewords are those of its own data alone.
  GaloisField field;
  field.initialise(256, 285, 2);
  ReedSolomonEncoder rs;
  // One encoder set up for length 16 also serves the 15-codeword blocks, because computeRemainder
  // is given each block's own length.
  rs.initialise(16, 18, field);
  const int lengths[] = {15, 15, 16, 16};
  uint8_t ec[18];
  for (int b = 0; b < 4; ++b) {
    rs.computeRemainder(data.data() + starts[b] - 1, lengths[b], ec);
    // Error-correction codewords follow all 62 data codewords and are interleaved the same way:
    // codeword j of block b sits at 62 + 4j + b.
    for (int j = 0; j < 18; ++j) ASSERT_EQ(out[62 + j * 4 + b], ec[j]) << b << " " << j;
  }
}

// The expected length is the bit count of the whole data stream, terminator included.
struct LengthCase {
  std::string data;
  int version;
  int length;
};

TEST(DataEncoding, SegmentationLengths) {
  // Worked cases: "HELLO WORLD" at v1 is 4 + 9 + 5x11 + 6 + 4 = 78. The count grows to 11 bits at
  // v10 and 13 at v27. "abc123456789" is a byte segment (4 + 8 + 24) plus a numeric one (4 + 10 +
  // 30) plus 4 = 84. Runs past the count maximum (255 bytes, 1023 digits, 511 alphanumerics at v1)
  // cost a second header.
  const LengthCase cases[] = {
      {"", 1, 4},
      {"HELLO WORLD", 1, 78},
      {"HELLO WORLD", 10, 80},
      {"HELLO WORLD", 27, 82},
      {"abc123456789", 1, 84},
      {"0123456789", 1, 52},
      {"A", 1, 23},
      {"a", 1, 24},
      {"\x80", 1, 24},
      {"\xE5\xA0", 1, 29},  // one pair with a lead byte in E0..EA: Kanji, 25 bits
      {std::string(256, 'x'), 1, 2 * 12 + 256 * 8 + 4},
      {std::string(1024, '5'), 1, 14 + 341 * 10 + 14 + 4 + 4},
      {std::string(512, 'Z'), 1, 13 + 255 * 11 + 6 + 13 + 6 + 4},
  };
  QrEncoder encoder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 20) + " v" + std::to_string(c.version));
    // With a null stream only the length is computed. With a stream the same number of bits must
    // actually be written.
    EXPECT_EQ(encoder.encodeData(nullptr, c.data, c.version), c.length);
    BitBuffer stream(32768);
    EXPECT_EQ(encoder.encodeData(&stream, c.data, c.version), c.length);
    EXPECT_EQ(stream.size(), static_cast<size_t>(c.length));
  }
  encoder.setKanjiEnabled(false);
  // With Kanji off, the pair costs 4 + 8 + 16 + 4 = 32 in byte mode instead of 29.
  EXPECT_EQ(encoder.encodeData(nullptr, "\xE5\xA0", 1), 32);
}

TEST(DataEncoding, LongByteRunSplitsAtTheCountMaximum) {
  QrEncoder encoder;
  BitBuffer stream(32768);
  encoder.encodeData(&stream, std::string(256, 'x'), 1);
  // Reads bits most significant first, starting at the given offset.
  auto field = [&](size_t at, int bits) {
    uint32_t v = 0;
    for (int i = 0; i < bits; ++i) v = v << 1 | static_cast<uint32_t>(stream.bit(at + i));
    return v;
  };
  EXPECT_EQ(field(0, 4), 0x4u);
  EXPECT_EQ(field(4, 8), 255u);
  // The second segment starts after the 12 header bits and the 255 data bytes of the first.
  EXPECT_EQ(field(12 + 255 * 8, 4), 0x4u);
  EXPECT_EQ(field(16 + 255 * 8, 8), 1u);
}

// The segmentation search written out plainly: the full n x 4 table, every candidate in order
// 0..3, strictly smaller wins; then back-tracking and the modes per byte.
std::vector<int> referenceModes(const std::string& data, int version, bool kanji) {
  // The count width depends on the version range: 1-9, 10-26, or 27-40.
  const int range = version < 10 ? 0 : version < 27 ? 1 : 2;
  // Mode indices: 0 byte, 1 numeric, 2 alphanumeric, 3 Kanji. Each row gives the count widths per
  // version range.
  const int widths[4][3] = {{8, 16, 16}, {10, 12, 14}, {9, 11, 13}, {8, 10, 12}};
  // Bits for the first character of a new segment: a byte is 8, a lone digit 4, a lone
  // alphanumeric 6, a Kanji pair 13.
  const int first[4] = {8, 4, 6, 13};
  const size_t n = data.size();
  // Best cost of ending at this byte in this mode. A cost of 2^40 stands for unreachable. run
  // counts characters in the current segment, and prev is the mode at the entry this one came
  // from.
  struct E {
    long cost = 1L << 40;
    int run = 0;
    int prev = -1;
  };
  std::vector<std::array<E, 4>> t(n);
  for (size_t p = 0; p < n; ++p) {
    const auto b = static_cast<uint8_t>(data[p]);
    const int cls = QrEncoder::characterClass(b);
    for (int m = 0; m < 4; ++m) {
      const int w = widths[m][range];
      // Byte mode accepts anything, numeric only class 1 (digits), and alphanumeric classes 1 and
      // 2. Kanji needs the option on and this byte closing a pair with the one before.
      const bool ok = m == 0 || (m == 1 && cls == 1) || (m == 2 && cls != 0) ||
                      (m == 3 && kanji && p >= 1 &&
                       QrEncoder::isKanjiPair(static_cast<uint8_t>(data[p - 1]), b));
      if (!ok) continue;
      // A Kanji entry spans two bytes, so it extends the table entry two positions back.
      const size_t back = m == 3 ? 2 : 1;
      // The first character(s) of the data open a segment: 4 indicator bits + count + first
      // character.
      if (p < back) {
        t[p][m] = {4 + w + first[m], 1, -1};
        continue;
      }
      for (int k = 0; k < 4; ++k) {
        const E& from = t[p - back][k];
        long c = from.cost;
        int run = 1;
        // A segment continues only below its count maximum, e.g. 255 bytes with an 8-bit count. At
        // the maximum, the else branch opens a new segment of the same mode.
        if (k == m && from.run < (1 << w) - 1) {
          run = from.run + 1;
          // Marginal cost of one more character. Digits come in groups of 10 bits, so a digit
          // costs 4 when it opens a group (run % 3 == 0) and 3 otherwise (4 + 3 + 3 = 10).
          // Alphanumerics cost 6, then 5 for a pair (11).
          c += m == 1   ? (from.run % 3 == 0 ? 4 : 3)
               : m == 2 ? (from.run % 2 == 0 ? 6 : 5)
                        : first[m];
        } else {
          c += 4 + w + first[m];
        }
        // The comparison is strict and k runs 0..3, so on a tie the lowest-numbered predecessor
        // mode wins.
        if (c < t[p][m].cost) t[p][m] = {c, run, k};
      }
    }
  }
  std::vector<int> modes(n);
  if (n == 0) return modes;
  int mode = 0;
  // The final mode also breaks ties towards the lower index.
  for (int m = 1; m < 4; ++m) {
    if (t[n - 1][m].cost < t[n - 1][mode].cost) mode = m;
  }
  for (long p = static_cast<long>(n) - 1; p >= 0;) {
    const int prev = t[p][mode].prev;
    modes[p] = mode;
    // A Kanji entry stands for the byte before it too, so both bytes get mode 3 and the walk steps
    // back two.
    if (mode == 3) modes[p - 1] = 3;
    p -= mode == 3 ? 2 : 1;
    mode = prev;
  }
  return modes;
}

// The mode indicators of a written stream, one per segment, with their byte counts.
std::vector<std::pair<int, int>> segmentsOf(const BitBuffer& stream, int version) {
  const int range = version < 10 ? 0 : version < 27 ? 1 : 2;
  const int widths[4][3] = {{8, 16, 16}, {10, 12, 14}, {9, 11, 13}, {8, 10, 12}};
  std::vector<std::pair<int, int>> out;
  size_t at = 0;
  auto read = [&](int bits) {
    int v = 0;
    for (int i = 0; i < bits; ++i) v = v << 1 | stream.bit(at++);
    return v;
  };
  // Stops at a 0000 terminator or when fewer than 4 bits remain.
  while (at + 4 <= stream.size()) {
    const int indicator = read(4);
    if (indicator == 0) break;
    // Indicator 4 is byte, 1 numeric, 2 alphanumeric; any other non-zero indicator is read as
    // Kanji.
    const int mode = indicator == 4 ? 0 : indicator == 1 ? 1 : indicator == 2 ? 2 : 3;
    const int count = read(widths[mode][range]);
    // Data bits for a count. For example, 8 digits are 2 groups of 10 plus 7 for the last two,
    // giving 27.
    const int bits = mode == 0   ? 8 * count
                     : mode == 1 ? 10 * (count / 3) + (count % 3 == 2 ? 7
                                                       : count % 3    ? 4
                                                                      : 0)
                     : mode == 2 ? 11 * (count / 2) + 6 * (count % 2)
                                 : 13 * count;
    at += static_cast<size_t>(bits);
    // A Kanji count is in characters, so it is doubled to bytes to compare with the per-byte
    // reference.
    out.emplace_back(mode, mode == 3 ? 2 * count : count);
  }
  return out;
}

TEST(DataEncoding, SegmentsMatchThePlainSearchAndItsTieBreaks) {
  // Random mixes of digits, capitals, lower case, Kanji pairs and high bytes, in runs so that
  // segment boundaries and ties occur often.
  const std::string alphabet = "0123456789ABCZ $:/xyz\x81\x9F\xE0\xEA\xEB\x40\x7F\xC0\xFF\xA1";
  // A fixed seed makes every round reproducible.
  std::mt19937 random(7);
  QrEncoder encoder;
  for (int round = 0; round < 400; ++round) {
    std::string data;
    const size_t length = random() % 300;
    while (data.size() < length) {
      const char ch = alphabet[random() % alphabet.size()];
      data.append(1 + random() % 6, ch);
    }
    const int version = 1 + static_cast<int>(random() % 40);
    // Every third round turns Kanji off, and the setting carries into the estimate, the written
    // stream and the reference.
    const bool kanji = round % 3 != 0;
    encoder.setKanjiEnabled(kanji);
    SCOPED_TRACE("round " + std::to_string(round));
    BitBuffer stream(32768);
    const int estimate = encoder.encodeData(nullptr, data, version);
    ASSERT_EQ(encoder.encodeData(&stream, data, version), estimate);
    ASSERT_EQ(stream.size(), static_cast<size_t>(estimate));

    const std::vector<int> modes = referenceModes(data, version, kanji);
    std::vector<std::pair<int, int>> expected;
    // Collapses the reference's per-byte modes into runs of (mode, byte count).
    for (size_t p = 0; p < modes.size(); ++p) {
      if (p == 0 || modes[p] != modes[p - 1]) {
        expected.emplace_back(modes[p], 1);
      } else {
        ++expected.back().second;
      }
    }
    // Merge the written segments of one mode that were split at the count maximum.
    std::vector<std::pair<int, int>> written;
    for (const auto& seg : segmentsOf(stream, version)) {
      if (!written.empty() && written.back().first == seg.first) {
        written.back().second += seg.second;
      } else {
        written.push_back(seg);
      }
    }
    // Both sides are merged runs, so any split at a count maximum is invisible and only mode
    // choices and boundaries are compared.
    ASSERT_EQ(written, expected);
  }
}

TEST(DataEncoding, PadCodewordsAfterTheTerminator) {
  QrEncoder encoder;
  BitBuffer stream(8 * 16);
  // The empty stream is just the 4-bit terminator.
  encoder.encodeData(&stream, "", 1);
  QrEncoder::padFill(stream, 16);
  // Byte 0 is the 0000 terminator plus 4 zero bits padding it to a byte boundary. Pad codewords
  // alternate after that, starting with 0xEC.
  EXPECT_EQ(stream.bytes()[0], 0x00);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(stream.bytes()[i], i % 2 ? 0xEC : 0x11) << i;
}

TEST(CharacterTests, ClassesValuesAndKanjiPairs) {
  const std::string alphanumerics = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  for (int b = 0; b < 256; ++b) {
    const auto pos = alphanumerics.find(static_cast<char>(b));
    // Class 1 is the ten digits, class 2 the other 35 alphanumerics, class 0 everything else. The
    // value is the index in the 45-character table.
    const int expected = pos == std::string::npos ? 0 : (pos < 10 ? 1 : 2);
    EXPECT_EQ(QrEncoder::characterClass(static_cast<uint8_t>(b)), expected) << b;
    EXPECT_EQ(QrEncoder::alphanumericValue(static_cast<uint8_t>(b)),
              pos == std::string::npos ? 0 : static_cast<int>(pos))
        << b;
  }
  // Edges as tested: lead bytes run from 0x81 and reach up to 0xEB, the trail byte starts at 0x40,
  // and after lead 0xEB the trail may reach 0xBF but not 0xC0.
  EXPECT_TRUE(QrEncoder::isKanjiPair(0x81, 0x40));
  EXPECT_TRUE(QrEncoder::isKanjiPair(0x9F, 0xFF));
  EXPECT_TRUE(QrEncoder::isKanjiPair(0xEA, 0x7F));
  EXPECT_TRUE(QrEncoder::isKanjiPair(0xEB, 0xBF));
  EXPECT_FALSE(QrEncoder::isKanjiPair(0xEB, 0xC0));
  EXPECT_FALSE(QrEncoder::isKanjiPair(0x81, 0x3F));
  EXPECT_FALSE(QrEncoder::isKanjiPair(0xA0, 0x80));
  EXPECT_FALSE(QrEncoder::isKanjiPair(0x80, 0x80));
}

TEST(FunctionPatterns, FreeModulesAndAlignmentCentres) {
  QrEncoder encoder;
  for (int v = 1; v <= 40; ++v) {
    const int s = QrEncoder::symbolSize(v);
    // The map has a row stride of s + 3 and 3 spare rows. In it, 0 is a free module, 1 a dark
    // function module, and 2 a light one.
    std::vector<uint8_t> map(static_cast<size_t>((s + 3) * (s + 3)), 0);
    ASSERT_TRUE(encoder.markFunctionPatterns(map.data(), v));
    int free = 0;
    int centres = 0;
    for (int r = 0; r < s; ++r) {
      for (int c = 0; c < s; ++c) {
        const auto at = [&](int rr, int cc) { return map[rr * (s + 3) + cc]; };
        free += at(r, c) == 0;
        // An alignment pattern: a dark centre in a light ring in a dark ring.
        bool pattern = r >= 2 && c >= 2 && r < s - 2 && c < s - 2;
        for (int dr = -2; pattern && dr <= 2; ++dr) {
          for (int dc = -2; pattern && dc <= 2; ++dc) {
            const bool dark = std::abs(dr) == 2 || std::abs(dc) == 2 || (dr == 0 && dc == 0);
            pattern = at(r + dr, c + dc) == (dark ? 1 : 2);
          }
        }
        if (pattern) {
          ++centres;
        }
      }
    }
    // The spare rows beyond the symbol must stay untouched.
    for (int r = s; r < s + 3; ++r) {
      for (int c = 0; c < s + 3; ++c) ASSERT_EQ(map[r * (s + 3) + c], 0);
    }
    EXPECT_EQ(free, QrEncoder::rawDataModules(v)) << v;
    EXPECT_EQ(centres, QrEncoder::alignmentPatternCount(v)) << v;
    // (6,8) and (8,6) lie on the timing patterns. (s-8, 8) is the module dark in every version.
    EXPECT_EQ(map[6 * (s + 3) + 8], 1);
    EXPECT_EQ(map[8 * (s + 3) + 6], 1);
    EXPECT_EQ(map[(s - 8) * (s + 3) + 8], 1);
  }
  // Version 41 is refused, here with no map at all.
  EXPECT_FALSE(encoder.markFunctionPatterns(nullptr, 41));
  // 208 modules = 26 codewords x 8 with nothing left over at v1. v2 leaves 7 remainder bits.
  EXPECT_EQ(QrEncoder::rawDataModules(1), 208);
  EXPECT_EQ(QrEncoder::rawDataModules(2) - 8 * QrEncoder::totalCodewords(2), 7);
  EXPECT_EQ(QrEncoder::totalCodewords(40), 3706);

  // Each row is a version followed by its alignment centre coordinates. Every pair of coordinates
  // is a centre except those under finders.
  const std::vector<std::vector<int>> tables = {{2, 6, 18},
                                                {7, 6, 22, 38},
                                                {32, 6, 34, 60, 86, 112, 138},
                                                {40, 6, 30, 58, 86, 114, 142, 170}};
  for (const auto& t : tables) {
    const int v = t[0];
    const int s = QrEncoder::symbolSize(v);
    std::vector<uint8_t> map(static_cast<size_t>((s + 3) * (s + 3)), 0);
    encoder.markFunctionPatterns(map.data(), v);
    for (size_t i = 1; i < t.size(); ++i) {
      for (size_t j = 1; j < t.size(); ++j) {
        const int r = t[i];
        const int c = t[j];
        const bool underFinder =
            (r == 6 && c == 6) || (r == 6 && c == s - 7) || (c == 6 && r == s - 7);
        if (underFinder) continue;
        EXPECT_EQ(map[r * (s + 3) + c], 1) << v << ": " << r << "," << c;
        // One step diagonally from the centre is the light ring, and (r+2, c-2) is a corner of the
        // dark outer ring.
        EXPECT_EQ(map[(r - 1) * (s + 3) + c + 1], 2) << v << ": " << r << "," << c;
        EXPECT_EQ(map[(r + 2) * (s + 3) + c - 2], 1) << v << ": " << r << "," << c;
      }
    }
  }
}

// Reads 15 format bits, most significant first. The first copy runs along row 8 and up column 8,
// skipping the timing module at index 6. The second copy runs up column 8 from the bottom and then
// along row 8 to the right edge.
std::string formatBits(const ModuleMatrix& m, bool second) {
  const int s = m.size;
  std::string bits;  // bit 14 first
  if (!second) {
    for (int c = 0; c <= 5; ++c) bits += char('0' + m.at(8, c));
    bits += char('0' + m.at(8, 7));
    bits += char('0' + m.at(8, 8));
    bits += char('0' + m.at(7, 8));
    for (int r = 5; r >= 0; --r) bits += char('0' + m.at(r, 8));
  } else {
    for (int r = s - 1; r >= s - 7; --r) bits += char('0' + m.at(r, 8));
    for (int c = s - 8; c <= s - 1; ++c) bits += char('0' + m.at(8, c));
  }
  return bits;
}

TEST(SymbolInformation, FormatAndVersionBits) {
  QrEncoder encoder;
  auto m = encoder.encodeMatrix("A", 0, kLevelM, 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(formatBits(*m, false), "101010000010010");
  EXPECT_EQ(formatBits(*m, true), "101010000010010");
  // H with pattern 7 (data 10111), from the standard's table of format information.
  m = encoder.encodeMatrix("A", 0, kLevelH, 7);
  EXPECT_EQ(formatBits(*m, false), "000100000111011");
  // For -1, 8, 9 and -7, the symbol for "A" at M ends up with mask 0 and the same format bits.
  for (int mask : {-1, 8, 9, -7}) {
    m = encoder.encodeMatrix("A", 0, kLevelM, mask);
    EXPECT_EQ(m->mask, 0);
    EXPECT_EQ(formatBits(*m, false), "101010000010010");
  }

  const std::pair<int, std::string> versions[] = {{7, "000111110010010100"},
                                                  {40, "101000110001101001"}};
  for (const auto& [v, expected] : versions) {
    m = encoder.encodeMatrix("A", v, kLevelL);
    ASSERT_TRUE(m);
    const int s = m->size;
    std::string bottomLeft;
    std::string topRight;
    // Version bit i sits at row s-11 + i%3, column i/3 in the bottom-left block. The top-right
    // block holds the same bits transposed.
    for (int bit = 17; bit >= 0; --bit) {
      bottomLeft += char('0' + m->at(s - 11 + bit % 3, bit / 3));
      topRight += char('0' + m->at(bit / 3, s - 11 + bit % 3));
    }
    EXPECT_EQ(bottomLeft, expected) << v;
    EXPECT_EQ(topRight, expected) << v;
  }
  // 0xC94 equals the low 12 bits of the version 7 string above, whose high 6 bits 000111 are the
  // version itself.
  EXPECT_EQ(QrEncoder::bchRemainder(7, 7973, 4096, 12), 0xC94);
}

TEST(Capacity, LimitsVersionsAndFallbacks) {
  QrEncoder encoder;
  struct Case {
    std::string data;
    int version;
    int level;
    int expectedVersion;  // 0 = fails
  };
  // Version 0 picks the smallest version that fits. 7 'a' at 1-H fit exactly: 4 + 8 + 56 + 4 = 72.
  // 20 'a' need 176 bits, more than 1-Q holds, so version 2 results. Versions above 40 give
  // version 1 here, while -1 gives no symbol.
  const Case cases[] = {
      {std::string(2953, 'a'), 0, kLevelL, 40},
      {std::string(2954, 'a'), 0, kLevelL, 0},
      {std::string(7089, '1'), 0, kLevelL, 40},
      {std::string(7090, '1'), 0, kLevelL, 0},
      {std::string(4296, 'X'), 0, kLevelL, 40},
      {std::string(4297, 'X'), 0, kLevelL, 0},
      {std::string(2953, 'a'), 40, kLevelL, 40},
      {std::string(2954, 'a'), 40, kLevelL, 0},
      {std::string(1817 * 2, '\x81'), 0, kLevelL, 40},  // Kanji: 1817 characters
      {std::string(1818 * 2, '\x81'), 0, kLevelL, 0},
      {std::string(10, 'a'), 1, kLevelH, 0},  // 92 bits against 72
      {std::string(7, 'a'), 1, kLevelH, 1},
      {"A", -1, kLevelM, 0},
      {"A", 41, kLevelM, 1},
      {"A", 1000, kLevelM, 1},
      {std::string(20, 'a'), 0, kLevelQ, 2},
      {std::string(20000, '1'), 0, kLevelL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.data.size()) + " bytes, version " + std::to_string(c.version));
    const auto m = encoder.encodeMatrix(c.data, c.version, c.level);
    EXPECT_EQ(m ? m->version : 0, c.expectedVersion);
    // encode returns a null image exactly when encodeMatrix gives no matrix.
    EXPECT_EQ(encoder.encode(c.data, c.version, c.level).isNull(), c.expectedVersion == 0);
  }
  // Levels outside 1..4, and the default, come out as M.
  for (int level : {0, 5, -3}) {
    const auto m = encoder.encodeMatrix("A", 0, level);
    EXPECT_EQ(m->level, kLevelM);
  }
  EXPECT_EQ(encoder.encodeMatrix("A")->level, kLevelM);
}

TEST(SymbolBitmap, SizeMarginsAndColours) {
  QrEncoder encoder;
  // By default the image has one pixel per module and no margin: 21 x 21 at v1.
  QImage image = encoder.encode("A");
  EXPECT_EQ(image.size(), QSize(21, 21));

  image = encoder.encode("A", 1, {}, {}, {}, {}, 4, 4, 4, 4);
  ASSERT_EQ(image.size(), QSize(29, 29));
  for (int y = 0; y < 29; ++y) {
    for (int x = 0; x < 29; ++x) {
      // The margin pixels are white with the default colours.
      if (x < 4 || y < 4 || x >= 25 || y >= 25) {
        ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
      }
    }
  }

  // 0x00BBGGRR colours; left 2, top 2, right 1, bottom 3.
  image = encoder.encode("A", 0, {}, {}, 0x0000C0u, 0x00FFFF00u, 2, 2, 1, 3);
  // 21 + 2 + 1 = 24 wide and 21 + 2 + 3 = 26 high.
  ASSERT_EQ(image.size(), QSize(24, 26));
  // Dark 0x0000C0 has red 0xC0. Light 0x00FFFF00 has blue and green 0xFF and no red.
  EXPECT_EQ(image.pixel(2, 2), qRgb(0xC0, 0, 0));
  EXPECT_EQ(image.pixel(1, 2), qRgb(0, 0xFF, 0xFF));
  EXPECT_EQ(image.pixel(2, 1), qRgb(0, 0xFF, 0xFF));
  // Column 22 is 2 + 20, the top-right finder's outer column. Row 22 likewise ends the bottom-left
  // finder.
  EXPECT_EQ(image.pixel(22, 2), qRgb(0xC0, 0, 0));  // corners of the finder patterns
  EXPECT_EQ(image.pixel(2, 22), qRgb(0xC0, 0, 0));
  EXPECT_EQ(image.pixel(23, 2), qRgb(0, 0xFF, 0xFF));
  EXPECT_EQ(image.pixel(2, 23), qRgb(0, 0xFF, 0xFF));

  // With equal colours the whole image, margins included, is one colour.
  image = encoder.encode("A", 0, {}, {}, 0x123456u, 0x123456u, 1, 1, 1, 1);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(0x56, 0x34, 0x12));
  }
  // A negative margin gives a null image.
  EXPECT_TRUE(encoder.encode("A", 0, {}, {}, {}, {}, -1, 0, 0, 0).isNull());
}

}  // namespace
}  // namespace lp
