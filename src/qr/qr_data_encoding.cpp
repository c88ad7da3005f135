// The data bit stream: the exact shortest segmentation over Byte, Numeric, Alphanumeric and
// Kanji modes, segment emission, terminator and pad codewords.
#include "qr/qr_encoder.h"

#include <array>

namespace lp {

namespace {

// Character count widths per mode for versions 1-9, 10-26 and 27-40.
constexpr int kCountBits[4][3] = {{8, 16, 16}, {10, 12, 14}, {9, 11, 13}, {8, 10, 12}};
constexpr uint32_t kIndicator[4] = {0x4, 0x1, 0x2, 0x8};
// Bits of the first character of a new segment.
constexpr int kFirstCharBits[4] = {8, 4, 6, 13};
// Cost of a mode that cannot take the byte; far above any real stream (at most ~60,000 bits
// for the longest input the encoder accepts), so candidates built on it never win.
constexpr int32_t kUnavailable = 1 << 29;

int widthRange(int version) { return version < 10 ? 0 : version < 27 ? 1 : 2; }

struct Entry {
  int32_t cost;
  int32_t run;
};

}  // namespace

int QrEncoder::characterClass(uint8_t b) {
  if (b >= '0' && b <= '9') return 1;
  if (b >= 'A' && b <= 'Z') return 2;
  switch (b) {
    case ' ':
    case '$':
    case '%':
    case '*':
    case '+':
    case '-':
    case '.':
    case '/':
    case ':':
      return 2;
    default:
      return 0;
  }
}

int QrEncoder::alphanumericValue(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'A' && b <= 'Z') return b - 'A' + 10;
  switch (b) {
    case ' ':
      return 36;
    case '$':
      return 37;
    case '%':
      return 38;
    case '*':
      return 39;
    case '+':
      return 40;
    case '-':
      return 41;
    case '.':
      return 42;
    case '/':
      return 43;
    case ':':
      return 44;
    default:
      return 0;
  }
}

bool QrEncoder::isKanjiPair(uint8_t first, uint8_t second) {
  if (second < 0x40) return false;
  return (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEA) ||
         (first == 0xEB && second < 0xC0);
}

int QrEncoder::encodeData(BitBuffer* out, std::string_view data, int version) const {
  const int range = widthRange(version);
  int header[4];
  int32_t maxRun[4];
  for (int m = 0; m < 4; ++m) {
    header[m] = 4 + kCountBits[m][range];
    maxRun[m] = (1 << kCountBits[m][range]) - 1;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  const size_t n = data.size();
  if (n == 0) {
    if (out) out->append(0, 4);
    return 4;
  }

  // Cost search. Only the entries of the two previous positions are kept; the write pass also
  // records the previous mode of every entry for the back-tracking.
  std::vector<int8_t> previous(out ? n * 4 : 0);
  Entry back2[4] = {};
  Entry back1[4] = {};
  Entry current[4];
  for (size_t p = 0; p < n; ++p) {
    const uint8_t b = bytes[p];
    const int cls = characterClass(b);
    const bool available[4] = {true, cls == 1, cls != 0,
                               kanjiEnabled_ && p >= 1 && isKanjiPair(bytes[p - 1], b)};
    for (int m = 0; m < 4; ++m) {
      int8_t bestPrevious = -1;
      Entry best{kUnavailable, 0};
      if (available[m]) {
        // A Kanji character spans bytes p-1 and p and continues from position p-2.
        const size_t reach = m == kModeKanji ? 2 : 1;
        if (p < reach) {
          best = {header[m] + kFirstCharBits[m], 1};
        } else {
          const Entry* from = m == kModeKanji ? back2 : back1;
          for (int k = 0; k < 4; ++k) {
            int32_t candidate;
            int32_t run = 1;
            if (k == m && from[k].run < maxRun[m]) {
              candidate = from[k].cost;
              run = from[k].run + 1;
              if (m == kModeNumeric) {
                candidate += from[k].run % 3 == 0 ? 4 : 3;
              } else if (m == kModeAlphanumeric) {
                candidate += from[k].run % 2 == 0 ? 6 : 5;
              } else {
                candidate += kFirstCharBits[m];
              }
            } else {
              candidate = from[k].cost + header[m] + kFirstCharBits[m];
            }
            if (candidate < best.cost) {
              best = {candidate, run};
              bestPrevious = static_cast<int8_t>(k);
            }
          }
        }
      }
      current[m] = best;
      if (out) previous[p * 4 + static_cast<size_t>(m)] = bestPrevious;
    }
    for (int m = 0; m < 4; ++m) {
      back2[m] = back1[m];
      back1[m] = current[m];
    }
  }
  int finalMode = 0;
  for (int m = 1; m < 4; ++m) {
    if (back1[m].cost < back1[finalMode].cost) finalMode = m;
  }
  const int length = back1[finalMode].cost + 4;
  if (!out) return length;

  // Back-tracking: one mode per byte.
  std::vector<uint8_t> modes(n);
  for (std::ptrdiff_t p = static_cast<std::ptrdiff_t>(n) - 1, mode = finalMode; p >= 0;) {
    modes[static_cast<size_t>(p)] = static_cast<uint8_t>(mode);
    const int8_t prior = previous[static_cast<size_t>(p) * 4 + static_cast<size_t>(mode)];
    if (mode == kModeKanji) {
      modes[static_cast<size_t>(p - 1)] = static_cast<uint8_t>(mode);
      p -= 2;
    } else {
      p -= 1;
    }
    mode = prior;
  }

  // Emission: runs of one mode, cut at the largest count the count field can hold.
  for (size_t p = 0; p < n;) {
    const int mode = modes[p];
    const size_t limit = static_cast<size_t>(maxRun[mode]) * (mode == kModeKanji ? 2 : 1);
    size_t end = p + 1;
    while (end < n && modes[end] == mode && end - p < limit) ++end;
    const size_t count = end - p;
    out->append(kIndicator[mode], 4);
    out->append(static_cast<uint32_t>(mode == kModeKanji ? count / 2 : count),
                kCountBits[mode][range]);
    switch (mode) {
      case kModeByte:
        for (size_t i = p; i < end; ++i) out->append(bytes[i], 8);
        break;
      case kModeNumeric: {
        size_t i = p;
        for (; i + 3 <= end; i += 3) {
          out->append(100u * (bytes[i] & 15u) + 10u * (bytes[i + 1] & 15u) + (bytes[i + 2] & 15u),
                      10);
        }
        if (end - i == 2) out->append(10u * (bytes[i] & 15u) + (bytes[i + 1] & 15u), 7);
        if (end - i == 1) out->append(bytes[i] & 15u, 4);
        break;
      }
      case kModeAlphanumeric: {
        size_t i = p;
        for (; i + 2 <= end; i += 2) {
          out->append(static_cast<uint32_t>(45 * alphanumericValue(bytes[i]) +
                                            alphanumericValue(bytes[i + 1])),
                      11);
        }
        if (i < end) out->append(static_cast<uint32_t>(alphanumericValue(bytes[i])), 6);
        break;
      }
      default:
        for (size_t i = p; i < end; i += 2) {
          const uint32_t first = bytes[i];
          const uint32_t base = first <= 0x9F ? 0x81 : 0xC1;
          out->append((first - base) * 192 + (bytes[i + 1] - 0x40u), 13);
        }
        break;
    }
    p = end;
  }
  out->append(0, 4);
  return length;
}

void QrEncoder::padFill(BitBuffer& buffer, int dataCodewords) {
  const size_t capacity = static_cast<size_t>(dataCodewords) * 8;
  if (buffer.size() >= capacity) return;  // the terminator was cut or fills the last bits
  buffer.skip((8 - buffer.size() % 8) % 8);
  for (uint32_t pad = 0xEC; buffer.size() < capacity; pad ^= 0xEC ^ 0x11) buffer.append(pad, 8);
}

}  // namespace lp
