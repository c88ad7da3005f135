#include "render/bicubic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lp {
namespace {

constexpr int kShift = 14;  // fixed-point weights: 1.0 = 1 << kShift
constexpr int kOne = 1 << kShift;

double cubic(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  if (x < 1) return ((a + 2) * x - (a + 3)) * x * x + 1;
  if (x < 2) return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
  return 0;
}

// The taps of every output position along one axis: source start, tap count and weights that
// add up to exactly kOne.
struct Axis {
  std::vector<int> start;
  std::vector<int> count;
  std::vector<int32_t> weights;  // `taps` per output position
  int taps = 0;
};

Axis makeAxis(int srcLen, int dstLen) {
  Axis axis;
  const double scale = static_cast<double>(dstLen) / srcLen;
  const double stretch = scale < 1 ? 1 / scale : 1;  // kernel widening when shrinking
  const double support = 2 * stretch;
  axis.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
  axis.start.resize(dstLen);
  axis.count.resize(dstLen);
  axis.weights.assign(static_cast<size_t>(dstLen) * axis.taps, 0);
  std::vector<double> w(axis.taps);
  for (int i = 0; i < dstLen; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    int lo = static_cast<int>(std::floor(centre - support)) + 1;
    int hi = static_cast<int>(std::floor(centre + support));
    lo = std::max(lo, 0);
    hi = std::min(hi, srcLen - 1);
    if (hi < lo) hi = lo = std::clamp(static_cast<int>(std::lround(centre)), 0, srcLen - 1);
    const int n = std::min(hi - lo + 1, axis.taps);
    double sum = 0;
    for (int k = 0; k < n; ++k) {
      w[k] = cubic((lo + k - centre) / stretch);
      sum += w[k];
    }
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
    out[biggest] += kOne - total;  // rounding rest goes to the strongest tap
    axis.start[i] = lo;
    axis.count[i] = n;
  }
  return axis;
}

inline uint8_t clampByte(int32_t v) {
  v = (v + (1 << (kShift - 1))) >> kShift;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

QImage resampleBicubic(const QImage& source, int width, int height) {
  if (source.isNull() || width < 1 || height < 1) return {};
  const bool alpha = source.hasAlphaChannel();
  const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  QImage src = source.format() == format ? source : source.convertToFormat(format);
  const int sw = src.width(), sh = src.height();
  if (sw == width && sh == height) return src;

  // Horizontal pass into a width x sh buffer of 4 bytes per pixel, then the vertical pass.
  const Axis ax = makeAxis(sw, width);
  const Axis ay = makeAxis(sh, height);
  std::vector<uint8_t> mid(static_cast<size_t>(width) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* row = src.constScanLine(y);
    uint8_t* out = &mid[static_cast<size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x) {
      const int32_t* w = &ax.weights[static_cast<size_t>(x) * ax.taps];
      const uint8_t* p = row + static_cast<size_t>(ax.start[x]) * 4;
      int32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
      for (int k = 0, n = ax.count[x]; k < n; ++k, p += 4) {
        c0 += w[k] * p[0];
        c1 += w[k] * p[1];
        c2 += w[k] * p[2];
        c3 += w[k] * p[3];
      }
      out[4 * x] = clampByte(c0);
      out[4 * x + 1] = clampByte(c1);
      out[4 * x + 2] = clampByte(c2);
      out[4 * x + 3] = clampByte(c3);
    }
  }

  QImage dst(width, height, format);
  if (dst.isNull()) return {};
  const size_t rowLen = static_cast<size_t>(width) * 4;
  std::vector<int32_t> acc(rowLen);
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0);
    const int32_t* w = &ay.weights[static_cast<size_t>(y) * ay.taps];
    for (int k = 0, n = ay.count[y]; k < n; ++k) {
      const uint8_t* p = &mid[static_cast<size_t>(ay.start[y] + k) * rowLen];
      const int32_t wk = w[k];
      for (size_t i = 0; i < rowLen; ++i) acc[i] += wk * p[i];
    }
    uint8_t* out = dst.scanLine(y);
    for (size_t i = 0; i < rowLen; ++i) out[i] = clampByte(acc[i]);
    if (alpha) {
      // Premultiplied colour may not exceed its alpha after ringing.
      auto* px = reinterpret_cast<QRgb*>(out);
      for (int x = 0; x < width; ++x) {
        const int a = qAlpha(px[x]);
        px[x] = qRgba(std::min(qRed(px[x]), a), std::min(qGreen(px[x]), a),
                      std::min(qBlue(px[x]), a), a);
      }
    } else {
      auto* px = reinterpret_cast<QRgb*>(out);
      for (int x = 0; x < width; ++x) px[x] |= 0xFF000000u;
    }
  }
  return dst;
}

}  // namespace lp
