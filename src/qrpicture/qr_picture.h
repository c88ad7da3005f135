// QrPicture: turns a text into a QR code picture. It owns a QrEncoder, keeps the content and the
// symbol options, holds the symbol drawn one pixel per module (as an image and as BMP file
// bytes) and hands it out as a BMP picture scaled to a square size.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qr/qr_encoder.h"

namespace lp {

class QrPicture {
 public:
  QrPicture();

  // Encodes `content` (UTF-8): raw bit 0 set encodes its GBK bytes, otherwise the UTF-8 bytes.
  // version 0..40 (0 = smallest that fits), level 0..4 (absent 2), mask -1..7
  // (absent -1); version, level and mask are read as 16-bit values. Colours are 0x00BBGGRR
  // (dark absent 0, light absent 0xFFFFFF), margins in pixels (absent 1). Drops any symbol held
  // before; false when an option is out of range or the content does not fit.
  bool setContent(std::string_view content, int raw, int version, std::optional<int> level = {},
                  std::optional<int> mask = {}, std::optional<uint32_t> darkColour = {},
                  std::optional<uint32_t> lightColour = {}, std::optional<int> marginLeft = {},
                  std::optional<int> marginBottom = {}, std::optional<int> marginTop = {},
                  std::optional<int> marginRight = {});

  // The symbol as a picture: format 0 BMP (1 JPEG, 2 GIF, 3 TIFF, 4 PNG where the imaging
  // library can write them), scaled to size x size pixels when a size above 0 is given. Empty
  // when no symbol is held or the format is outside 0..4.
  std::string getPicture(std::optional<int> size, int format = 0) const;

  bool hasSymbol() const { return !bitmap_.isNull(); }
  const QImage& bitmap() const { return bitmap_; }
  const std::string& symbolBmp() const { return symbolBmp_; }
  const std::string& content() const { return content_; }
  int raw() const { return raw_; }
  int version() const { return version_; }
  int level() const { return level_; }
  int mask() const { return mask_; }

  // Stretches a BMP picture to w x h pixels without smoothing: pixels repeat when enlarging;
  // when shrinking, the pixels that fall together are combined with a bitwise AND so that dark
  // modules survive. Empty when the bytes are no picture or a size is below 1.
  static std::string scalePicture(std::string_view bmp, int w, int h);
  // The same on an image; the result is Format_RGB32, null for no image or a size below 1.
  static QImage scaleImage(const QImage& picture, int w, int h);
  // The symbol scaled to size x size pixels as scalePicture does (a size below 1: one pixel per
  // module), as getPicture gives it; null when no symbol is held.
  QImage image(int size) const;
  // An uncompressed 24-bit bottom-up BMP file of the image; empty for a null image.
  static std::string bitmapToBmp(const QImage& image);

 private:
  QrEncoder encoder_;
  QImage bitmap_;
  std::string symbolBmp_;
  std::string content_;
  int raw_ = 0;
  int16_t version_ = 0;
  int16_t level_ = kLevelM;
  int16_t mask_ = -1;
  uint32_t darkColour_ = 0;
  uint32_t lightColour_ = 0xFFFFFF;
  int marginLeft_ = 0;
  int marginBottom_ = 0;
  int marginTop_ = 0;
  int marginRight_ = 0;
};

}  // namespace lp
