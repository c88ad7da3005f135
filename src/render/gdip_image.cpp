/*
 * Holds one decoded picture in a QImage, filled through decodeImage and turned in place with
 * QTransform.
 */
#include "render/gdip_image.h"

#include <QTransform>

#include "common/files.h"
#include "common/limits.h"
#include "render/image_codecs.h"

namespace lp {

bool GdipImage::loadFromBytes(std::string_view bytes) {
  dispose();
  if (bytes.empty()) return false;
  image_ = decodeImage(bytes);
  return !image_.isNull();
}

bool GdipImage::loadFromFile(const std::string& path) {
  dispose();
  if (path.empty()) return false;
  // A file that is unreadable or larger than limits::kMaxPictureFileBytes leaves the object empty.
  auto bytes = readRegularFile(path, limits::kMaxPictureFileBytes);
  if (!bytes) return false;
  return loadFromBytes(*bytes);
}

bool GdipImage::rotateFlip(int code) {
  if (code < 0 || code > 7 || image_.isNull()) return false;
  // The low two bits count clockwise quarter turns, and codes 4..7 then mirror left to right: code
  // 6 turns 180 degrees and then flips.
  const int quarterTurns = code % 4;
  if (quarterTurns != 0) image_ = image_.transformed(QTransform().rotate(90.0 * quarterTurns));
  if (code >= 4) image_ = image_.mirrored(true, false);
  return true;
}

}  // namespace lp
