// The data bit stream: the exact shortest segmentation over Byte, Numeric, Alphanumeric and
// Kanji modes, segment emission, terminator and pad codewords.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "qr/qr_encoder.h"

namespace lp {

namespace {

// Character count widths per mode for versions 1-9, 10-26 and 27-40.
constexpr int kCountBits[4][3] = {{8, 16, 16}, {10, 12, 14}, {9, 11, 13}, {8, 10, 12}};
constexpr uint32_t kIndicator[4] = {0x4, 0x1, 0x2, 0x8};
// Bits of the first character of a new segment.
constexpr int32_t kFirstCharBits[4] = {8, 4, 6, 13};
// Cost of a mode that cannot take the byte; far above any real stream (at most ~60,000 bits
// for the longest input the encoder accepts), so candidates built on it never win.
constexpr int32_t kUnavailable = 1 << 29;

// characterClass of every byte.
constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> table{};
  for (int b = '0'; b <= '9'; ++b) table[b] = 1;
  for (int b = 'A'; b <= 'Z'; ++b) table[b] = 2;
  for (char b : {' ', '$', '%', '*', '+', '-', '.', '/', ':'}) table[static_cast<uint8_t>(b)] = 2;
  return table;
}();

int widthRange(int version) { return version < 10 ? 0 : version < 27 ? 1 : 2; }

struct Entry {
  int32_t cost;
  int32_t run;
};

constexpr Entry kNone{kUnavailable, 0};

struct Widths {
  int32_t header[4];  // indicator + count field
  int32_t maxRun[4];  // largest character count of one segment
};

Widths widthsFor(int version) {
  Widths w;
  const int range = widthRange(version);
  for (int m = 0; m < 4; ++m) {
    w.header[m] = 4 + kCountBits[m][range];
    w.maxRun[m] = (1 << kCountBits[m][range]) - 1;
  }
  return w;
}

// The entries of one position, with the lowest-cost mode (lowest index on a tie) and the
// lowest-cost mode among the others.
struct Row {
  Entry e[4];
  int8_t k0;
  int8_t k1;

  void rank() {
    k0 = 0;
    for (int8_t k = 1; k < 4; ++k) {
      if (e[k].cost < e[k0].cost) k0 = k;
    }
    k1 = k0 == 0 ? 1 : 0;
    for (int8_t k = static_cast<int8_t>(k1 + 1); k < 4; ++k) {
      if (k != k0 && e[k].cost < e[k1].cost) k1 = k;
    }
  }
};

// The cheapest way to end in mode m from the entries of the position it continues from: over
// the previous modes k = 0..3 a strictly smaller candidate wins (the lowest k on a tie); the
// segment continues when k is m and its run is below the count maximum, every other k opens a
// new segment. Every k but m costs the same header, so the best of them is the row's best
// mode other than m.
template <int m>
inline Entry choose(const Row& from, const Widths& w, int8_t& bestK) {
  const Entry own = from.e[m];
  const bool continues = own.run < w.maxRun[m];
  int8_t k = from.k0;
  if (continues && k == m) k = from.k1;
  Entry best{from.e[k].cost + w.header[m] + kFirstCharBits[m], 1};
  bestK = k;
  if (continues) {
    int32_t step = kFirstCharBits[m];
    if constexpr (m == kModeNumeric) step = own.run % 3 == 0 ? 4 : 3;
    if constexpr (m == kModeAlphanumeric) step = own.run % 2 == 0 ? 6 : 5;
    const int32_t candidate = own.cost + step;
    if (candidate < best.cost || (candidate == best.cost && m < k)) {
      best = {candidate, own.run + 1};
      bestK = m;
    }
  }
  return best;
}

// The cost search over all positions. Returns the lowest final cost (without the terminator)
// and its mode; with kRecord, the previous mode of every entry goes to previous[4p + m].
// The search stops as soon as every stream must exceed `limit` bits and then returns a cost
// above the limit.
template <bool kRecord>
int32_t searchCosts(const uint8_t* bytes, size_t n, const Widths& w, bool kanji, int32_t limit,
                    int8_t* previous, int& finalMode) {
  // No stream is shorter than one header plus 10 bits per 3 bytes (Numeric, the densest mode).
  const int32_t floor = 12 + static_cast<int32_t>((10 * n + 2) / 3);
  if (floor > limit) return floor;
  Row rows[3];
  for (auto& row : rows) {
    std::fill(std::begin(row.e), std::end(row.e), kNone);
    row.rank();
  }
  Row* back2 = &rows[0];
  Row* back1 = &rows[1];
  Row* current = &rows[2];
  for (size_t p = 0; p < n; ++p) {
    const int cls = kClass[bytes[p]];
    const bool pair = kanji && p >= 1 && QrEncoder::isKanjiPair(bytes[p - 1], bytes[p]);
    int8_t prior[4] = {-1, -1, -1, -1};
    Entry* e = current->e;
    if (p == 0) {
      e[kModeByte] = {w.header[kModeByte] + 8, 1};
      e[kModeNumeric] = cls == 1 ? Entry{w.header[kModeNumeric] + 4, 1} : kNone;
      e[kModeAlphanumeric] = cls != 0 ? Entry{w.header[kModeAlphanumeric] + 6, 1} : kNone;
      e[kModeKanji] = kNone;
    } else {
      e[kModeByte] = choose<kModeByte>(*back1, w, prior[kModeByte]);
      e[kModeNumeric] = cls == 1 ? choose<kModeNumeric>(*back1, w, prior[kModeNumeric]) : kNone;
      e[kModeAlphanumeric] =
          cls != 0 ? choose<kModeAlphanumeric>(*back1, w, prior[kModeAlphanumeric]) : kNone;
      if (!pair) {
        e[kModeKanji] = kNone;
      } else if (p == 1) {
        e[kModeKanji] = {w.header[kModeKanji] + 13, 1};
      } else {
        e[kModeKanji] = choose<kModeKanji>(*back2, w, prior[kModeKanji]);
      }
    }
    current->rank();
    if constexpr (kRecord) std::memcpy(previous + p * 4, prior, 4);
    // Every stream passes through an entry of position p or p - 1 (a Kanji character spans two
    // bytes), and costs only grow along a stream.
    const int32_t bound = std::min(e[current->k0].cost, back1->e[back1->k0].cost);
    if (bound > limit) return bound;
    Row* const reused = back2;
    back2 = back1;
    back1 = current;
    current = reused;
  }
  finalMode = back1->k0;
  return back1->e[finalMode].cost;
}

}  // namespace

int QrEncoder::characterClass(uint8_t b) { return kClass[b]; }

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

int QrEncoder::estimateLength(std::string_view data, int version, int32_t limit) const {
  if (data.empty()) return 4;
  int finalMode = 0;
  return 4 + searchCosts<false>(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                widthsFor(version), kanjiEnabled_, limit, nullptr, finalMode);
}

int QrEncoder::planSegments(std::string_view data, int version, int32_t limit,
                            SegmentPlan& plan) const {
  plan.version = version;
  plan.length = 4;
  if (data.empty()) return plan.length;
  plan.previous.resize(data.size() * 4);
  plan.length = 4 + searchCosts<true>(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                      widthsFor(version), kanjiEnabled_, limit,
                                      plan.previous.data(), plan.finalMode);
  return plan.length;
}

int QrEncoder::encodeData(BitBuffer* out, std::string_view data, int version) const {
  if (!out) return estimateLength(data, version, kUnavailable);
  SegmentPlan plan;
  planSegments(data, version, kUnavailable, plan);
  emitSegments(data, plan, *out);
  return plan.length;
}

void QrEncoder::emitSegments(std::string_view data, const SegmentPlan& plan, BitBuffer& out) const {
  const int range = widthRange(plan.version);
  const Widths widths = widthsFor(plan.version);
  const int32_t* maxRun = widths.maxRun;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  const size_t n = data.size();
  const int8_t* previous = plan.previous.data();
  const int finalMode = plan.finalMode;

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
    out.append(kIndicator[mode], 4);
    out.append(static_cast<uint32_t>(mode == kModeKanji ? count / 2 : count),
               kCountBits[mode][range]);
    switch (mode) {
      case kModeByte:
        for (size_t i = p; i < end; ++i) out.append(bytes[i], 8);
        break;
      case kModeNumeric: {
        size_t i = p;
        for (; i + 3 <= end; i += 3) {
          out.append(100u * (bytes[i] & 15u) + 10u * (bytes[i + 1] & 15u) + (bytes[i + 2] & 15u),
                     10);
        }
        if (end - i == 2) out.append(10u * (bytes[i] & 15u) + (bytes[i + 1] & 15u), 7);
        if (end - i == 1) out.append(bytes[i] & 15u, 4);
        break;
      }
      case kModeAlphanumeric: {
        size_t i = p;
        for (; i + 2 <= end; i += 2) {
          out.append(static_cast<uint32_t>(45 * alphanumericValue(bytes[i]) +
                                           alphanumericValue(bytes[i + 1])),
                     11);
        }
        if (i < end) out.append(static_cast<uint32_t>(alphanumericValue(bytes[i])), 6);
        break;
      }
      default:
        for (size_t i = p; i < end; i += 2) {
          const uint32_t first = bytes[i];
          const uint32_t base = first <= 0x9F ? 0x81 : 0xC1;
          out.append((first - base) * 192 + (bytes[i + 1] - 0x40u), 13);
        }
        break;
    }
    p = end;
  }
  out.append(0, 4);
}

void QrEncoder::padFill(BitBuffer& buffer, int dataCodewords) {
  const size_t capacity = static_cast<size_t>(dataCodewords) * 8;
  if (buffer.size() >= capacity) return;  // the terminator was cut or fills the last bits
  buffer.skip((8 - buffer.size() % 8) % 8);
  for (uint32_t pad = 0xEC; buffer.size() < capacity; pad ^= 0xEC ^ 0x11) buffer.append(pad, 8);
}

}  // namespace lp
