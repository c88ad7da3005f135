// Bounds on what a project file, its pictures and its data may make the program allocate. Each
// is far beyond any real label, and each is checked before the work it guards starts, so a file
// of a few bytes cannot ask for gigabytes.
#pragma once

#include <cstdint>

namespace lp::limits {

// Label and component sides in tenths of a millimetre (one label pixel each): 2 m.
inline constexpr int32_t kMaxLabelSide = 20000;
// Label and component areas in label pixels: 2^27 (512 MiB as a 32-bit picture; an A0 sheet
// is 1.0 x 10^8).
inline constexpr int64_t kMaxLabelPixels = int64_t{1} << 27;
// The areas of all Picture components of a label together (each keeps its fitted picture).
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;
// Component positions may lie off the label, but not further than this from its origin.
inline constexpr int32_t kMaxComponentPosition = 2 * kMaxLabelSide;

// Characters of the data of a Code 128, Code 39 or EAN-13 barcode (EAN-13 needs 13).
inline constexpr int64_t kMaxBarcodeData = 256;
// Bytes of the content of a QR code (the largest symbol holds 7089 digits).
inline constexpr int64_t kMaxQrContent = 7089;
// Pixels of a side of a code picture drawn on its own (the qr verb's --size).
inline constexpr int32_t kMaxCodePictureSide = 10000;

// Bytes of a picture file or a picture entry of a project (decoded pictures are bounded by the
// decoders to 2^26 pixels).
inline constexpr int64_t kMaxPictureFileBytes = int64_t{64} << 20;
// Bytes of a font file embedded in a project.
inline constexpr int64_t kMaxFontFileBytes = int64_t{64} << 20;
// Bytes of a project file, and of the raw content its compressed block may inflate to.
inline constexpr int64_t kMaxProjectFileBytes = int64_t{256} << 20;
inline constexpr int64_t kMaxProjectRawBytes = int64_t{256} << 20;
// Bytes of a JSON project description.
inline constexpr int64_t kMaxDescriptionBytes = int64_t{16} << 20;

// Bytes of one line (header or record) of a TXT data file.
inline constexpr int64_t kMaxTxtRecordBytes = int64_t{1} << 20;

}  // namespace lp::limits
