/*
 * Holds one QR symbol built from stored content and serves it as a bitmap, as file bytes or as a
 * scaled image. setContent checks and stores the parameters, converts the text to GBK when bit 0
 * of raw is set, has a Kanji-free QrEncoder draw it with margins, and keeps both the image and a
 * 24-bit BMP encoding of it. getPicture scales that BMP by decoding it, resampling with scaleImage
 * and re-encoding it, then converts it to another format through the Qt image writers when asked.
 * image returns the same symbol as a QImage; both return nothing while no symbol is held.
 */
#include "qrpicture/qr_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <cstdint>
#include <vector>

#include "common/gbk.h"

namespace lp {

namespace {

// Writes v little-endian into two bytes at `at`; putLe32 splits v into two such halves, low half
// first.
void putLe16(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void putLe32(std::string& out, size_t at, uint32_t v) {
  putLe16(out, at, v & 0xFFFF);
  putLe16(out, at + 2, v >> 16);
}

// For every destination index along an axis of `from` -> `to` pixels, the range of source
// indices that lands on it: one repeated pixel when enlarging, every dropped one when shrinking.
struct Span {
  int first;
  int last;  // inclusive
};

std::vector<Span> spans(int from, int to) {
  std::vector<Span> out(static_cast<size_t>(to));
  for (int d = 0; d < to; ++d) {
    const int first = static_cast<int>(int64_t{d} * from / to);
    const int end = static_cast<int>(int64_t{d + 1} * from / to);
    // When enlarging, end - 1 can fall below first; the max keeps at least one source pixel in
    // every span.
    out[static_cast<size_t>(d)] = {first, std::max(first, end - 1)};
  }
  return out;
}

}  // namespace

QrPicture::QrPicture() {
  // Content is UTF-8 or GBK, never Shift JIS: a Kanji segment would scan as other characters.
  encoder_.setKanjiEnabled(false);
}

bool QrPicture::setContent(std::string_view content, int raw, int version, std::optional<int> level,
                           std::optional<int> mask, std::optional<uint32_t> darkColour,
                           std::optional<uint32_t> lightColour, std::optional<int> marginLeft,
                           std::optional<int> marginBottom, std::optional<int> marginTop,
                           std::optional<int> marginRight) {
  // Cleared first so that a failed call leaves no earlier symbol behind.
  bitmap_ = QImage();
  symbolBmp_.clear();

  // Allowed ranges: version 0..40 (0 picks the smallest fit), level 0..4 (0 falls back to M in the
  // encoder), mask -1..7 (-1 means pattern 0).
  const auto v = static_cast<int16_t>(version);
  const auto l = static_cast<int16_t>(level.value_or(kLevelM));
  const auto m = static_cast<int16_t>(mask.value_or(-1));
  if (v < 0 || v > 40 || l < 0 || l > 4 || m < -1 || m > 7) return false;

  content_.assign(content);
  raw_ = raw;
  version_ = v;
  level_ = l;
  mask_ = m;
  darkColour_ = darkColour.value_or(0);
  lightColour_ = lightColour.value_or(0xFFFFFF);
  // Each margin defaults to one pixel.
  marginLeft_ = marginLeft.value_or(1);
  marginBottom_ = marginBottom.value_or(1);
  marginTop_ = marginTop.value_or(1);
  marginRight_ = marginRight.value_or(1);

  const std::string data = (raw & 1) ? utf8ToGbk(content_) : content_;
  // The margins arrive here as left, bottom, top, right and are passed on in the encoder's left,
  // top, right, bottom order.
  QImage symbol = encoder_.encode(data, version_, level_, mask_, darkColour_, lightColour_,
                                  marginLeft_, marginTop_, marginRight_, marginBottom_);
  if (symbol.isNull()) return false;
  std::string bmp = bitmapToBmp(symbol);
  if (bmp.empty()) return false;
  bitmap_ = std::move(symbol);
  symbolBmp_ = std::move(bmp);
  return true;
}

std::string QrPicture::getPicture(std::optional<int> size, int format) const {
  const auto f = static_cast<int16_t>(format);
  if (f < 0 || f > 4 || !hasSymbol()) return {};
  // A positive size scales to a square of that many pixels; otherwise the stored BMP is used as it
  // is.
  std::string picture = size && *size > 0 ? scalePicture(symbolBmp_, *size, *size) : symbolBmp_;
  if (f == 0 || picture.empty()) return picture;
  // Format 0 returns the BMP bytes directly; 1..4 select the Qt writer by name.
  static constexpr const char* kFormats[] = {"BMP", "JPEG", "GIF", "TIFF", "PNG"};
  const QImage image = QImage::fromData(
      QByteArray::fromRawData(picture.data(), static_cast<qsizetype>(picture.size())), "BMP");
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  // A format whose writer fails or is unavailable yields an empty string.
  if (!image.save(&buffer, kFormats[f])) return {};
  return encoded.toStdString();
}

std::string QrPicture::scalePicture(std::string_view bmp, int w, int h) {
  if (w < 1 || h < 1) return {};
  // Decodes the BMP, resamples it and writes it back as a BMP; an undecodable input ends as an
  // empty string.
  return bitmapToBmp(scaleImage(
      QImage::fromData(QByteArray::fromRawData(bmp.data(), static_cast<qsizetype>(bmp.size())),
                       "BMP"),
      w, h));
}

QImage QrPicture::image(int size) const {
  if (!hasSymbol()) return {};
  // A size of 0 or below returns the symbol unscaled, at one pixel per module plus the margins.
  return size > 0 ? scaleImage(bitmap_, size, size) : bitmap_.convertToFormat(QImage::Format_RGB32);
}

// Each destination pixel is the bitwise AND of every source pixel in its block, so a black module
// anywhere in the block makes it black: 0xFF000000 AND 0xFFFFFFFF is 0xFF000000.
QImage QrPicture::scaleImage(const QImage& picture, int w, int h) {
  if (w < 1 || h < 1 || picture.isNull()) return {};
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  QImage target(w, h, QImage::Format_RGB32);
  if (target.isNull()) return {};
  const auto columns = spans(source.width(), w);
  const auto rows = spans(source.height(), h);
  std::vector<QRgb> line(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    const Span rowSpan = rows[static_cast<size_t>(y)];
    // All ones, the identity for AND.
    std::fill(line.begin(), line.end(), ~QRgb{0});
    for (int sy = rowSpan.first; sy <= rowSpan.last; ++sy) {
      const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
      for (int x = 0; x < w; ++x) {
        const Span columnSpan = columns[static_cast<size_t>(x)];
        QRgb value = in[columnSpan.first];
        for (int sx = columnSpan.first + 1; sx <= columnSpan.last; ++sx) value &= in[sx];
        line[static_cast<size_t>(x)] &= value;
      }
    }
    std::copy(line.begin(), line.end(), reinterpret_cast<QRgb*>(target.scanLine(y)));
  }
  return target;
}

std::string QrPicture::bitmapToBmp(const QImage& image) {
  if (image.isNull()) return {};
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const uint32_t width = static_cast<uint32_t>(rgb.width());
  const uint32_t height = static_cast<uint32_t>(rgb.height());
  // Rows hold 3 bytes per pixel padded to a multiple of 4: width 23 gives 69 bytes, rounded to 72.
  const uint64_t rowBytes = (uint64_t{width} * 3 + 3) & ~uint64_t{3};
  constexpr uint32_t kOffset = 14 + 40;
  // The file size field has 32 bits.
  if (rowBytes * height > UINT32_MAX - kOffset) return {};
  const auto pixelBytes = static_cast<uint32_t>(rowBytes * height);
  std::string out(kOffset + pixelBytes, '\0');
  out[0] = 'B';
  out[1] = 'M';
  putLe32(out, 2, kOffset + pixelBytes);
  putLe32(out, 10, kOffset);
  putLe32(out, 14, 40);
  putLe32(out, 18, width);
  putLe32(out, 22, height);  // positive: rows bottom-up
  putLe16(out, 26, 1);
  putLe16(out, 28, 24);
  putLe32(out, 30, 0);  // uncompressed
  putLe32(out, 34, pixelBytes);
  putLe32(out, 38, 3780);  // 96 dpi in pixels per metre
  putLe32(out, 42, 3780);
  for (uint32_t y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(y)));
    // Source row y goes to file row height - 1 - y because a positive height means bottom-up rows;
    // pixels are written blue, green, red.
    char* row = out.data() + kOffset + (height - 1 - y) * rowBytes;
    for (uint32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<char>(qBlue(in[x]));
      row[3 * x + 1] = static_cast<char>(qGreen(in[x]));
      row[3 * x + 2] = static_cast<char>(qRed(in[x]));
    }
  }
  return out;
}

}  // namespace lp
