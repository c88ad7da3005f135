// One decoded picture: loaded from encoded bytes (BMP, PNG, JPEG, GIF first frame, TIFF) or
// from a file, measured, rotated or flipped in place. A failed load leaves the object empty.
#pragma once

#include <QImage>
#include <string>
#include <string_view>

namespace lp {

class GdipImage {
 public:
  // Empties the object first; true when the bytes decoded.
  bool loadFromBytes(std::string_view bytes);
  // The path is a local path (UTF-8); empties the object first.
  bool loadFromFile(const std::string& path);
  void dispose() { image_ = QImage(); }

  // The decoded picture, or null while the object is empty.
  const QImage* handle() const { return image_.isNull() ? nullptr : &image_; }
  int imageWidth() const { return image_.width(); }
  int imageHeight() const { return image_.height(); }

  // Rotate/flip code: 0 none, 1 rotate 90 degrees clockwise, 2 rotate 180, 3 rotate 270,
  // 4 flip horizontally, 5..7 rotate 90/180/270 and then flip horizontally. False for an
  // unknown code or an empty object.
  bool rotateFlip(int code);

 private:
  QImage image_;
};

}  // namespace lp
