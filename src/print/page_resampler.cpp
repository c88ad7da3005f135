/*
 * Resamples in two separable passes. makeAxis precomputes each output position's taps and
 * fixed-point weights per axis. The horizontal pass filters every source row into a buffer of
 * width by source height, and the vertical pass filters its columns into the result. filter adds
 * weights in integers and returns runs of equal pixels directly.
 */
#include "print/page_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lp {

namespace {

// Weights carry 14 fractional bits, which clampByte rounds off.
constexpr int kShift = 14;  // fixed-point weights: 1.0 == 1 << kShift
constexpr int kOne = 1 << kShift;

// Cubic convolution kernel, Keys with a = -0.5.
double cubic(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  // With a = -0.5 the kernel is 1 at 0 and 0 at 1 and 2, so an exact scale of 1 reproduces the
  // source.
  if (x < 1) return ((a + 2) * x - (a + 3)) * x * x + 1;
  if (x < 2) return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
  return 0;
}

// The taps of every output position along one axis: first source index, count, and weights
// that add up to exactly kOne. The kernel widens when shrinking; taps beyond the edges are
// left out and the rest renormalised.
struct Axis {
  std::vector<int> start;
  std::vector<int> count;
  std::vector<int32_t> weights;  // `taps` per output position
  int taps = 0;
};

Axis makeAxis(int srcLen, int dstLen) {
  Axis axis;
  const double scale = static_cast<double>(dstLen) / srcLen;
  // When shrinking, the kernel is stretched by 1/scale so it covers every source pixel: halving
  // 200 to 100 gives stretch 2, support 4 and 2 * 4 + 1 = 9 taps.
  const double stretch = scale < 1 ? 1 / scale : 1;
  const double support = 2 * stretch;
  axis.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
  axis.start.resize(dstLen);
  axis.count.resize(dstLen);
  axis.weights.assign(static_cast<size_t>(dstLen) * axis.taps, 0);
  std::vector<double> w(axis.taps);
  for (int i = 0; i < dstLen; ++i) {
    // Maps output pixel centres to source coordinates; at scale 0.5, output 0 lands on 0.5 and
    // output 1 on 2.5.
    const double centre = (i + 0.5) / scale - 0.5;
    // Taps lie strictly within the support around the centre and are clipped to the image, so edge
    // positions get fewer taps; centre 0.5 with support 4 gives 0 to 4, five taps.
    int lo = std::max(static_cast<int>(std::floor(centre - support)) + 1, 0);
    int hi = std::min(static_cast<int>(std::floor(centre + support)), srcLen - 1);
    // If clipping leaves no tap, the nearest source pixel is used alone.
    if (hi < lo) hi = lo = std::clamp(static_cast<int>(std::lround(centre)), 0, srcLen - 1);
    const int n = std::min(hi - lo + 1, axis.taps);
    double sum = 0;
    for (int k = 0; k < n; ++k) {
      w[k] = cubic((lo + k - centre) / stretch);
      sum += w[k];
    }
    // A zero sum would divide by zero, so the first tap takes the whole weight.
    if (sum == 0) {
      w[0] = 1;
      sum = 1;
      for (int k = 1; k < n; ++k) w[k] = 0;
    }
    int32_t* out = &axis.weights[static_cast<size_t>(i) * axis.taps];
    int32_t total = 0;
    int biggest = 0;
    for (int k = 0; k < n; ++k) {
      out[k] = static_cast<int32_t>(std::lround(w[k] / sum * kOne));
      total += out[k];
      if (out[k] > out[biggest]) biggest = k;
    }
    // Rounding leftovers go to the largest weight so the weights add up to exactly kOne, which
    // keeps uniform areas unchanged.
    out[biggest] += kOne - total;
    axis.start[i] = lo;
    axis.count[i] = n;
  }
  return axis;
}

inline uint32_t clampByte(int32_t v) {
  // Half a unit is added before the shift to round to nearest; negative lobes can overshoot, hence
  // the clamp to 0..255.
  v = (v + (1 << (kShift - 1))) >> kShift;
  return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One output pixel from n source pixels `stride` apart.
inline uint32_t filter(const uint32_t* p, size_t stride, const int32_t* w, int n) {
  const uint32_t first = p[0];
  bool uniform = true;
  // Equal pixels give that pixel exactly, because the weights add up to kOne.
  for (int k = 1; k < n && uniform; ++k) uniform = p[k * stride] == first;
  if (uniform) return first | 0xFF000000u;
  int32_t b = 0, g = 0, r = 0;
  for (int k = 0; k < n; ++k) {
    const uint32_t v = p[k * stride];
    // Alpha is not read; every output pixel is made opaque.
    b += w[k] * static_cast<int32_t>(v & 0xFF);
    g += w[k] * static_cast<int32_t>((v >> 8) & 0xFF);
    r += w[k] * static_cast<int32_t>((v >> 16) & 0xFF);
  }
  return 0xFF000000u | (clampByte(r) << 16) | (clampByte(g) << 8) | clampByte(b);
}

}  // namespace

QImage resamplePage(const QImage& source, int width, int height) {
  if (source.isNull() || width < 1 || height < 1) return {};
  QImage src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  const int sw = src.width();
  const int sh = src.height();
  // At the same size the converted picture is returned unfiltered.
  if (sw == width && sh == height) return src;
  const Axis ax = makeAxis(sw, width);
  const Axis ay = makeAxis(sh, height);

  std::vector<uint32_t> mid(static_cast<size_t>(sh) * width);
  for (int y = 0; y < sh; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
    uint32_t* out = mid.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x)
      out[x] = filter(row + ax.start[x], 1, &ax.weights[static_cast<size_t>(x) * ax.taps], ax.count[x]);
  }

  QImage dest(width, height, QImage::Format_RGB32);
  // A null image here means the pixels could not be allocated.
  if (dest.isNull()) return {};
  for (int y = 0; y < height; ++y) {
    // Each output row starts at source row ay.start[y] in the buffer, and its taps step down one
    // buffer row of width pixels at a time.
    const uint32_t* column = mid.data() + static_cast<size_t>(ay.start[y]) * width;
    const int32_t* w = &ay.weights[static_cast<size_t>(y) * ay.taps];
    auto* out = reinterpret_cast<uint32_t*>(dest.scanLine(y));
    for (int x = 0; x < width; ++x) out[x] = filter(column + x, width, w, ay.count[y]);
  }
  return dest;
}

}  // namespace lp
