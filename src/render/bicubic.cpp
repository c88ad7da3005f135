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

// The taps of every output position along one axis: source start and `taps` weights that add
// up to exactly kOne.
struct Axis {
  std::vector<int> start;
  std::vector<int32_t> weights;  // `taps` per output position
  int taps = 0;
};

Axis makeAxis(int srcLen, int dstLen) {
  Axis axis;
  const double scale = static_cast<double>(dstLen) / srcLen;
  const double stretch = scale < 1 ? 1 / scale : 1;  // kernel widening when shrinking
  const double support = 2 * stretch;
  // Every position uses the same number of taps (zero weights where the kernel ends), so the
  // inner loops have a fixed length.
  // At most ceil(2 x support) source positions lie strictly inside the kernel's support.
  axis.taps = std::min(static_cast<int>(std::ceil(2 * support)), srcLen);
  axis.start.resize(dstLen);
  axis.weights.assign(static_cast<size_t>(dstLen) * axis.taps, 0);
  std::vector<double> w(axis.taps);
  for (int i = 0; i < dstLen; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    int lo = std::max(static_cast<int>(std::floor(centre - support)) + 1, 0);
    int hi = std::min(static_cast<int>(std::floor(centre + support)), srcLen - 1);
    if (hi < lo) hi = lo = std::clamp(static_cast<int>(std::lround(centre)), 0, srcLen - 1);
    const int start = std::clamp(lo, 0, srcLen - axis.taps);
    double sum = 0;
    for (int k = 0; k < axis.taps; ++k) {
      const int src = start + k;
      w[k] = src >= lo && src <= hi ? cubic((src - centre) / stretch) : 0;
      sum += w[k];
    }
    if (sum == 0) {
      std::fill(w.begin(), w.end(), 0);
      w[lo - start] = 1;
      sum = 1;
    }
    int32_t* out = &axis.weights[static_cast<size_t>(i) * axis.taps];
    int32_t total = 0;
    int biggest = 0;
    for (int k = 0; k < axis.taps; ++k) {
      out[k] = static_cast<int32_t>(std::lround(w[k] / sum * kOne));
      total += out[k];
      if (out[k] > out[biggest]) biggest = k;
    }
    out[biggest] += kOne - total;  // rounding rest goes to the strongest tap
    axis.start[i] = start;
  }
  return axis;
}

inline uint8_t clampByte(int32_t v) {
  v = (v + (1 << (kShift - 1))) >> kShift;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Resamples `rows` rows of C-byte pixels along x.
template <int C>
void horizontalPass(const uint8_t* src, size_t srcStride, int rows, const Axis& ax, int dstWidth,
                    uint8_t* dst, size_t dstStride) {
  // Locals, not members: the byte stores below may alias anything, which would make the
  // compiler reload every member after each store.
  const int taps = ax.taps;
  const int32_t* weights = ax.weights.data();
  const int* starts = ax.start.data();
  for (int y = 0; y < rows; ++y) {
    const uint8_t* row = src + srcStride * static_cast<size_t>(y);
    uint8_t* out = dst + dstStride * static_cast<size_t>(y);
    for (int x = 0; x < dstWidth; ++x) {
      const int32_t* w = weights + static_cast<size_t>(x) * taps;
      const uint8_t* p = row + static_cast<size_t>(starts[x]) * C;
      int32_t acc[C] = {};
      for (int k = 0; k < taps; ++k, p += C)
        for (int ch = 0; ch < C; ++ch) acc[ch] += w[k] * p[ch];
      for (int ch = 0; ch < C; ++ch) out[C * x + ch] = clampByte(acc[ch]);
    }
  }
}

// Resamples rows of `width` C-byte pixels along y.
template <int C>
void verticalPass(const uint8_t* src, size_t srcStride, const Axis& ay, int width, int dstRows,
                  uint8_t* dst, size_t dstStride) {
  const size_t rowLen = static_cast<size_t>(width) * C;
  const int taps = ay.taps;
  std::vector<int32_t> buffer(rowLen);
  int32_t* acc = buffer.data();
  for (int y = 0; y < dstRows; ++y) {
    std::fill(acc, acc + rowLen, 0);
    const int32_t* w = ay.weights.data() + static_cast<size_t>(y) * taps;
    const uint8_t* first = src + srcStride * static_cast<size_t>(ay.start[static_cast<size_t>(y)]);
    for (int k = 0; k < taps; ++k) {
      const uint8_t* p = first + srcStride * static_cast<size_t>(k);
      const int32_t wk = w[k];
      for (size_t i = 0; i < rowLen; ++i) acc[i] += wk * p[i];
    }
    uint8_t* out = dst + dstStride * static_cast<size_t>(y);
    for (size_t i = 0; i < rowLen; ++i) out[i] = clampByte(acc[i]);
  }
}

// Both passes over a plane of C-byte pixels, in the cheaper order.
template <int C>
void resamplePlane(const uint8_t* src, size_t srcStride, int sw, int sh, uint8_t* dst,
                   size_t dstStride, int width, int height) {
  if (sh == height) {
    horizontalPass<C>(src, srcStride, sh, makeAxis(sw, width), width, dst, dstStride);
    return;
  }
  if (sw == width) {
    verticalPass<C>(src, srcStride, makeAxis(sh, height), sw, height, dst, dstStride);
    return;
  }
  const Axis ax = makeAxis(sw, width);
  const Axis ay = makeAxis(sh, height);
  const double xFirst = double(sh) * width * ax.taps + double(height) * width * ay.taps;
  const double yFirst = double(height) * sw * ay.taps + double(height) * width * ax.taps;
  if (xFirst <= yFirst) {
    const size_t midStride = static_cast<size_t>(width) * C;
    std::vector<uint8_t> mid(midStride * static_cast<size_t>(sh));
    horizontalPass<C>(src, srcStride, sh, ax, width, mid.data(), midStride);
    verticalPass<C>(mid.data(), midStride, ay, width, height, dst, dstStride);
  } else {
    const size_t midStride = static_cast<size_t>(sw) * C;
    std::vector<uint8_t> mid(midStride * static_cast<size_t>(height));
    verticalPass<C>(src, srcStride, ay, sw, height, mid.data(), midStride);
    horizontalPass<C>(mid.data(), midStride, height, ax, width, dst, dstStride);
  }
}

// True when every pixel of the opaque picture is grey (barcodes, QR codes, line art).
bool isGrey(const QImage& img) {
  const int w = img.width(), h = img.height();
  for (int y = 0; y < h; ++y) {
    const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb p = px[x];
      if (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) return false;
    }
  }
  return true;
}

}  // namespace

QImage resampleBicubic(const QImage& source, int width, int height) {
  if (source.isNull() || width < 1 || height < 1) return {};
  const bool alpha = source.hasAlphaChannel();
  const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  QImage src = source.format() == format ? source : source.convertToFormat(format);
  const int sw = src.width(), sh = src.height();
  if (sw == width && sh == height) return src;

  QImage dst(width, height, format);
  if (dst.isNull()) return {};
  if (!alpha && isGrey(src)) {
    // One channel instead of four: the blue byte carries the grey level.
    QImage grey(sw, sh, QImage::Format_Grayscale8), out(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < sh; ++y) {
      const auto* px = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      uint8_t* g = grey.scanLine(y);
      for (int x = 0; x < sw; ++x) g[x] = static_cast<uint8_t>(px[x] & 0xFF);
    }
    resamplePlane<1>(grey.constBits(), static_cast<size_t>(grey.bytesPerLine()), sw, sh, out.bits(),
                     static_cast<size_t>(out.bytesPerLine()), width, height);
    for (int y = 0; y < height; ++y) {
      const uint8_t* g = out.constScanLine(y);
      auto* px = reinterpret_cast<QRgb*>(dst.scanLine(y));
      for (int x = 0; x < width; ++x) px[x] = 0xFF000000u | (0x010101u * g[x]);
    }
    return dst;
  }
  resamplePlane<4>(src.constBits(), static_cast<size_t>(src.bytesPerLine()), sw, sh, dst.bits(),
                   static_cast<size_t>(dst.bytesPerLine()), width, height);
  for (int y = 0; y < height; ++y) {
    auto* px = reinterpret_cast<QRgb*>(dst.scanLine(y));
    if (alpha) {
      // Premultiplied colour may not exceed its alpha after ringing.
      for (int x = 0; x < width; ++x) {
        const int a = qAlpha(px[x]);
        px[x] = qRgba(std::min(qRed(px[x]), a), std::min(qGreen(px[x]), a),
                      std::min(qBlue(px[x]), a), a);
      }
    } else {
      for (int x = 0; x < width; ++x) px[x] |= 0xFF000000u;
    }
  }
  return dst;
}

}  // namespace lp
