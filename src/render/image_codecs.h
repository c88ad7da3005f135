// Picture bytes <-> QImage: our own BMP reader and writer, and PNG, JPEG, GIF and TIFF through
// libpng, libjpeg, giflib and libtiff. Decoders sniff the format from the first bytes.
#pragma once

#include <QImage>
#include <string>
#include <string_view>

namespace lp {

// The decoded picture (Format_RGB32, or Format_ARGB32 for pictures with transparency); a null
// QImage when the bytes are not a picture we can decode.
QImage decodeImage(std::string_view bytes);

// Our BMP reader alone: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or bit fields,
// bottom-up and top-down rows.
QImage decodeBmp(std::string_view bytes);

// A BMP file of the picture: 14-byte file header, 40-byte info header, 32 bits per pixel
// (blue, green, red, reserved 0), bottom-up rows. Transparent pixels are laid on white first.
// Empty for a picture whose byte size the format's 32-bit fields cannot hold.
std::string encodeBmp(const QImage& image);

// The picture in Format_RGB32: a picture with an alpha channel is drawn over white first.
QImage opaqueRgb32(const QImage& image);

// A PNG file of the picture (libpng); empty when encoding fails.
std::string encodePng(const QImage& image);

}  // namespace lp
