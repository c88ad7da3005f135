#include "print/page_resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lp {

namespace {

constexpr int kShift = 14;  // fixed-point weights: 1.0 == 1 << kShift
constexpr int kOne = 1 << kShift;

// Cubic convolution kernel with a = -0.5 (Keys).
double cubic(double t) {
  t = std::fabs(t);
  if (t < 1.0) return (1.5 * t - 2.5) * t * t + 1.0;
  if (t < 2.0) return ((-0.5 * t + 2.5) * t - 4.0) * t + 2.0;
  return 0.0;
}

// For every destination coordinate: the four source indices (clamped to the edge) and their
// fixed-point weights, which sum to exactly kOne.
struct Taps {
  std::vector<std::array<int, 4>> index;
  std::vector<std::array<int, 4>> weight;
};

Taps makeTaps(int sourceSize, int destSize) {
  Taps taps;
  taps.index.resize(destSize);
  taps.weight.resize(destSize);
  const double scale = static_cast<double>(sourceSize) / destSize;
  for (int d = 0; d < destSize; ++d) {
    const double centre = (d + 0.5) * scale - 0.5;
    const int base = static_cast<int>(std::floor(centre));
    const double frac = centre - base;
    int sum = 0;
    for (int k = 0; k < 4; ++k) {
      taps.index[d][k] = std::clamp(base - 1 + k, 0, sourceSize - 1);
      const int w = static_cast<int>(std::lround(cubic(frac - (k - 1)) * kOne));
      taps.weight[d][k] = w;
      sum += w;
    }
    taps.weight[d][1] += kOne - sum;  // rounding remainder on the nearest left tap
  }
  return taps;
}

inline uint32_t clampChannel(int64_t v) {
  v = (v + kOne / 2) >> kShift;
  return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
}

inline uint32_t filter4(const uint32_t (&p)[4], const std::array<int, 4>& w) {
  if (p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) return p[0];
  int64_t b = 0, g = 0, r = 0;
  for (int k = 0; k < 4; ++k) {
    b += static_cast<int64_t>(p[k] & 0xFF) * w[k];
    g += static_cast<int64_t>((p[k] >> 8) & 0xFF) * w[k];
    r += static_cast<int64_t>((p[k] >> 16) & 0xFF) * w[k];
  }
  return 0xFF000000u | (clampChannel(r) << 16) | (clampChannel(g) << 8) | clampChannel(b);
}

}  // namespace

QImage resampleBicubic(const QImage& source, int width, int height) {
  if (source.isNull() || width < 1 || height < 1) return {};
  const QImage src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  const int sw = src.width();
  const int sh = src.height();
  const Taps hTaps = makeTaps(sw, width);
  const Taps vTaps = makeTaps(sh, height);

  // Horizontal pass into sh rows of `width` pixels.
  std::vector<uint32_t> mid(static_cast<size_t>(sh) * width);
  for (int y = 0; y < sh; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
    uint32_t* out = mid.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const auto& i = hTaps.index[x];
      const uint32_t p[4] = {row[i[0]], row[i[1]], row[i[2]], row[i[3]]};
      out[x] = filter4(p, hTaps.weight[x]);
    }
  }

  // Vertical pass; equal source rows are copied whole.
  QImage dest(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const auto& i = vTaps.index[y];
    const auto& w = vTaps.weight[y];
    const uint32_t* r[4];
    for (int k = 0; k < 4; ++k) r[k] = mid.data() + static_cast<size_t>(i[k]) * width;
    auto* out = reinterpret_cast<uint32_t*>(dest.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const uint32_t p[4] = {r[0][x], r[1][x], r[2][x], r[3][x]};
      out[x] = filter4(p, w);
    }
  }
  return dest;
}

}  // namespace lp
