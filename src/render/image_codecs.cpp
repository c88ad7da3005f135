/*
 * Decodes BMP, PNG, JPEG, GIF and TIFF bytes into QImage, and encodes a QImage as BMP or PNG.
 * decodeImage picks a reader from the leading signature bytes. Each reader takes the picture size
 * from its header and checks it with sizeAcceptable before any pixel buffer is allocated,
 * returning a null image on any failure. The GIF and TIFF readers take their bytes from memory
 * through MemoryReader callbacks. encodeBmp first flattens the picture with opaqueRgb32, then
 * writes an uncompressed 32-bit bottom-up file, the layout that readBmp copies back without
 * conversion.
 */
#include "render/image_codecs.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <QPainter>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace lp {
namespace {

// Pictures larger than this many pixels are refused rather than allocated.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Keeping both sides at most 65535 leaves w * h well inside 64 bits. The product is bounded by
// 2^26 pixels, which is 256 MiB at four bytes each.
bool sizeAcceptable(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= 65535 && h <= 65535 && w * h <= kMaxPixels;
}

// Little-endian field readers and writers for BMP headers.
uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(std::string& out, uint32_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Scales a masked channel value to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // shift counts the zero bits below the mask, and max is the mask moved down to bit 0: 0x7C00
  // gives shift 10 and max 31. A zero mask leaves the channel reading 0.
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  int value(uint32_t px) const {
    if (!mask) return 0;
    // Scales linearly and truncates: a 5-bit value of 16 gives 16 * 255 / 31 = 131, and 31 gives
    // 255.
    return static_cast<int>(((px & mask) >> shift) * 255 / max);
  }
};

// ---------------------------------------------------------------- BMP

QImage readBmp(std::string_view bytes) {
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // 26 bytes cover the file header and the fields of the 12-byte core header; longer headers are
  // checked against the size below.
  if (n < 26 || d[0] != 'B' || d[1] != 'M') return {};
  const uint32_t dataOffset = le32(d + 10);
  const uint32_t headerSize = le32(d + 14);
  // The header must lie inside the data. Together with the 40-byte minimum below, this keeps every
  // field read up to offset 54 in bounds.
  if (headerSize < 12 || 14 + size_t{headerSize} > n) return {};
  int64_t width, height;
  uint32_t bpp, compression = 0, coloursUsed = 0;
  const bool core = headerSize == 12;
  if (core) {
    width = le16(d + 18);
    // The core header's height is read as a signed 16-bit value, so a negative height can mark
    // top-down rows here too.
    height = static_cast<int16_t>(le16(d + 20));
    bpp = le16(d + 24);
  } else {
    if (headerSize < 40) return {};
    width = static_cast<int32_t>(le32(d + 18));
    height = static_cast<int32_t>(le32(d + 22));
    bpp = le16(d + 28);
    compression = le32(d + 30);
    coloursUsed = le32(d + 46);
  }
  // A negative height marks rows stored top to bottom; otherwise the first stored row is the
  // bottom one.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (!sizeAcceptable(width, height)) return {};
  if (compression != 0 && compression != 3) return {};  // RLE and embedded JPEG/PNG: no

  // Colour masks for 16 and 32 bits per pixel.
  uint32_t rMask = 0, gMask = 0, bMask = 0;
  if (bpp == 16) {
    rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
  } else if (bpp == 32) {
    rMask = 0xFF0000, gMask = 0x00FF00, bMask = 0x0000FF;
  }
  // Only 16 and 32 bits per pixel take masks; the three mask words are read from offsets 54, 58
  // and 62.
  if (compression == 3) {
    if (bpp != 16 && bpp != 32) return {};
    // The masks follow a 40-byte header, or sit inside a larger one.
    if (14 + size_t{40} + 12 > n) return {};
    rMask = le32(d + 54), gMask = le32(d + 58), bMask = le32(d + 62);
  }

  // Palette.
  std::vector<QRgb> palette;
  if (bpp <= 8) {
    if (bpp != 1 && bpp != 4 && bpp != 8) return {};
    // A zero colour count means the full 2^bpp entries. The table is padded with black to 256
    // entries, so any index an 8-bit pixel holds stays in range even when fewer colours are
    // stored.
    uint32_t count = coloursUsed ? coloursUsed : (1u << bpp);
    if (count > 256) return {};
    // Core palettes store blue, green and red; later headers add a fourth, unused byte.
    const size_t entry = core ? 3 : 4;
    size_t at = 14 + size_t{headerSize};
    if (at + count * entry > n) return {};
    palette.resize(256, qRgb(0, 0, 0));
    for (uint32_t i = 0; i < count; ++i, at += entry)
      palette[i] = qRgb(d[at + 2], d[at + 1], d[at]);
  } else if (bpp != 16 && bpp != 24 && bpp != 32) {
    return {};
  }

  // Rows are padded to whole 32-bit words: 3 pixels at 24 bits take 72 bits, rounded up to 96,
  // which is 12 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  // The pixel data must fit after dataOffset. The check subtracts from n rather than adding to the
  // offset, so it cannot overflow.
  if (dataOffset > n || stride * static_cast<size_t>(height) > n - dataOffset) return {};

  QImage img(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (img.isNull()) return {};
  const Channel r(rMask), g(gMask), b(bMask);
  // 32-bit data with the default masks already has the byte order of Format_RGB32, so it is copied
  // row by row with only the alpha byte set opaque.
  const bool plain32 = bpp == 32 && rMask == 0xFF0000 && gMask == 0x00FF00 && bMask == 0x0000FF;
  for (int64_t row = 0; row < height; ++row) {
    const unsigned char* src = d + dataOffset + stride * static_cast<size_t>(row);
    auto* dst =
        reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(topDown ? row : height - 1 - row)));
    if (plain32) {  // the canvas's own layout: blue, green, red, reserved
      std::memcpy(dst, src, static_cast<size_t>(width) * 4);
      for (int64_t x = 0; x < width; ++x) dst[x] |= 0xFF000000u;
      continue;
    }
    switch (bpp) {
      case 1:
        // One bit per pixel, most significant bit first.
        for (int64_t x = 0; x < width; ++x) dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        for (int64_t x = 0; x < width; ++x)
          dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
        break;
      case 8:
        for (int64_t x = 0; x < width; ++x) dst[x] = palette[src[x]];
        break;
      case 24:
        for (int64_t x = 0; x < width; ++x)
          dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        break;
      case 16:
        for (int64_t x = 0; x < width; ++x) {
          const uint32_t px = le16(src + 2 * x);
          dst[x] = qRgb(r.value(px), g.value(px), b.value(px));
        }
        break;
      // Here bpp is 32 with masks other than the default ones.
      default:
        for (int64_t x = 0; x < width; ++x) {
          const uint32_t px = le32(src + 4 * x);
          dst[x] = qRgb(r.value(px), g.value(px), b.value(px));
        }
    }
  }
  return img;
}

// ---------------------------------------------------------------- PNG

QImage readPng(std::string_view bytes) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  // Only the header is read here, so the size is known before the pixel buffer is made.
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return {};
  if (!sizeAcceptable(png.width, png.height)) {
    png_image_free(&png);
    return {};
  }
  png.format = PNG_FORMAT_BGRA;  // the byte order of QImage::Format_ARGB32 on little endian
  QImage img(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
  // The decoder writes straight into the image's rows, using the image's own row stride.
  if (img.isNull() ||
      !png_image_finish_read(&png, nullptr, img.bits(), static_cast<png_int_32>(img.bytesPerLine()),
                             nullptr)) {
    png_image_free(&png);
    return {};
  }
  return img;
}

// ---------------------------------------------------------------- JPEG

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg expects error_exit not to return. The jump goes back to the setjmp in readJpeg, which
// destroys the decompressor and returns a null image. emit_message does nothing, so warnings are
// discarded.
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegSilent(j_common_ptr, int) {}

QImage readJpeg(std::string_view bytes) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegFail;
  err.mgr.emit_message = jpegSilent;
  // Only plain data lives across the jump: the picture is built after a successful read.
  std::vector<unsigned char> pixels;
  // Any later libjpeg error, whether in header reading, decompression or scan lines, resumes here
  // with a non-zero value.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!sizeAcceptable(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  // JCS_EXT_BGRX is a libjpeg-turbo colour space with four bytes per pixel; the copy below sets
  // the fourth byte to opaque.
  info.out_color_space = JCS_EXT_BGRX;  // Format_RGB32 byte order
  jpeg_start_decompress(&info);
  const size_t stride = size_t{info.output_width} * 4;
  pixels.resize(stride * info.output_height);
  // One scan line per call, written at the row libjpeg reports as next.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  QImage img(w, h, QImage::Format_RGB32);
  if (img.isNull()) return {};
  for (int y = 0; y < h; ++y) {
    auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
    // stride is output_width * 4, the same as the pixel bytes of one Format_RGB32 row.
    std::memcpy(dst, pixels.data() + stride * static_cast<size_t>(y), stride);
    for (int x = 0; x < w; ++x) dst[x] |= 0xFF000000u;
  }
  return img;
}

// ---------------------------------------------------------------- GIF

struct MemoryReader {
  std::string_view bytes;
  size_t at = 0;
};

// The giflib read callback copies up to len bytes from the current position and returns how many
// it copied, fewer at the end of the data. A negative len reads nothing, and at never passes the
// size.
int gifRead(GifFileType* gif, GifByteType* buf, int len) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  size_t take = std::min(static_cast<size_t>(std::max(len, 0)), r->bytes.size() - r->at);
  std::memcpy(buf, r->bytes.data() + r->at, take);
  r->at += take;
  return static_cast<int>(take);
}

// Only the first frame is decoded, row by row: the screen and the frame sizes are checked from
// their headers before any pixel is read, and later frames are never looked at.
QImage readGif(std::string_view bytes) {
  MemoryReader reader{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, gifRead, &error);
  if (!gif) return {};
  QImage img;
  GraphicsControlBlock gcb;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  // A logical screen outside the size bounds stops decoding before any record is read, leaving a
  // null result.
  bool done = !sizeAcceptable(gif->SWidth, gif->SHeight);
  while (!done && DGifGetRecordType(gif, &type) == GIF_OK) {
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) break;
      // A graphic control extension ahead of the frame supplies its transparent index. ext[0] is
      // the block's byte count, and at least 4 bytes are needed.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
        DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      // Drains the extension's remaining sub-blocks; a read error ends the whole decoding.
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) ext = nullptr, done = true;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    done = true;  // the first frame is the picture, decoded or not
    if (DGifGetImageDesc(gif) != GIF_OK) break;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !sizeAcceptable(desc.Width, desc.Height)) break;
    // The frame is placed on a canvas the size of the logical screen, transparent wherever the
    // frame does not reach; pixels beyond the screen are clipped.
    QImage frame(gif->SWidth, gif->SHeight, QImage::Format_ARGB32);
    if (frame.isNull()) break;
    frame.fill(Qt::transparent);
    std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
    // Interlaced frames store rows in four passes.
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(desc.Height));
    if (desc.Interlace) {
      // For a frame 10 rows high the pass order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
      constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) rows.push_back(y);
    } else {
      for (int y = 0; y < desc.Height; ++y) rows.push_back(y);
    }
    bool complete = true;
    for (int y : rows) {
      if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) {
        complete = false;
        break;
      }
      const int ty = desc.Top + y;
      if (ty < 0 || ty >= frame.height()) continue;
      auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(ty));
      for (int x = 0; x < desc.Width; ++x) {
        const int tx = desc.Left + x;
        if (tx < 0 || tx >= frame.width()) continue;
        const int index = line[static_cast<size_t>(x)];
        // The transparent index, and any index beyond the colour map, leaves the pixel
        // transparent.
        if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        dst[tx] = qRgb(c.Red, c.Green, c.Blue);
      }
    }
    // A frame cut short leaves the result null rather than partly drawn.
    if (complete) img = frame;
  }
  // Closing frees the decoder on every path once the open has succeeded.
  DGifCloseFile(gif, &error);
  return img;
}

// ---------------------------------------------------------------- TIFF

tsize_t tiffRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto* r = static_cast<MemoryReader*>(h);
  // The same reading rule as gifRead, in the form libtiff expects.
  size_t take = std::min(static_cast<size_t>(std::max<tsize_t>(size, 0)), r->bytes.size() - r->at);
  std::memcpy(buf, r->bytes.data() + r->at, take);
  r->at += take;
  return static_cast<tsize_t>(take);
}
// Writing is never needed, since the file is opened for reading only.
tsize_t tiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
// Seeks relative to the start, the current position or the end. A target outside [0, size] fails
// with -1 and leaves the position unchanged.
toff_t tiffSeek(thandle_t h, toff_t off, int whence) {
  auto* r = static_cast<MemoryReader*>(h);
  int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(r->at)
                 : whence == SEEK_END ? static_cast<int64_t>(r->bytes.size())
                                      : 0;
  int64_t to = base + static_cast<int64_t>(off);
  if (to < 0 || to > static_cast<int64_t>(r->bytes.size())) return static_cast<toff_t>(-1);
  r->at = static_cast<size_t>(to);
  return static_cast<toff_t>(to);
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t h) { return static_cast<MemoryReader*>(h)->bytes.size(); }
// No mapping is offered, so libtiff reads through tiffRead.
int tiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap(thandle_t, tdata_t, toff_t) {}

QImage readTiff(std::string_view bytes) {
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    // The libtiff handlers are global, so clearing them once silences error and warning output for
    // every later libtiff use in the process.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  MemoryReader reader{bytes};
  // Mode r reads; m turns off memory-mapped access.
  TIFF* tif = TIFFClientOpen("memory", "rm", &reader, tiffRead, tiffWrite, tiffSeek, tiffClose,
                             tiffSize, tiffMap, tiffUnmap);
  if (!tif) return {};
  uint32_t w = 0, h = 0;
  // A missing size tag leaves 0, which sizeAcceptable refuses.
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  QImage img;
  if (sizeAcceptable(w, h)) {
    std::vector<uint32_t> raster(size_t{w} * h);
    // libtiff converts any layout it supports into packed RGBA words with row 0 at the top; the
    // final 0 tells it not to stop at the first error.
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
      img = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
      for (uint32_t y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)));
        for (uint32_t x = 0; x < w; ++x) {
          uint32_t p = raster[size_t{y} * w + x];
          // Alpha is kept unpremultiplied, as Format_ARGB32 expects.
          dst[x] = qRgba(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p), TIFFGetA(p));
        }
      }
    }
  }
  // Closing also runs tiffClose, which has nothing to release.
  TIFFClose(tif);
  return img;
}

bool startsWith(std::string_view bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && bytes.substr(0, magic.size()) == magic;
}

}  // namespace

// Only BMP data is accepted here; other signatures yield a null image.
QImage decodeBmp(std::string_view bytes) { return readBmp(bytes); }

// The format is chosen from the leading bytes alone; unrecognised data yields a null image.
QImage decodeImage(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (startsWith(bytes, "BM")) return readBmp(bytes);
  if (startsWith(bytes, "\x89PNG"sv)) return readPng(bytes);
  if (startsWith(bytes, "\xFF\xD8"sv)) return readJpeg(bytes);
  if (startsWith(bytes, "GIF8")) return readGif(bytes);
  // The TIFF signatures contain a zero byte, so they are string_view literals: a plain string
  // literal converted to string_view would end at the zero.
  if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv)) return readTiff(bytes);
  return {};
}

QImage opaqueRgb32(const QImage& image) {
  if (image.isNull()) return image;
  // Transparent areas are composed over white, so a PNG or GIF with transparency shows white
  // there.
  if (image.hasAlphaChannel()) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, image);
    p.end();
    return flat;
  }
  // An opaque picture is returned as it is when already in Format_RGB32; otherwise it is
  // converted.
  return image.format() == QImage::Format_RGB32 ? image
                                                : image.convertToFormat(QImage::Format_RGB32);
}

std::string encodeBmp(const QImage& image) {
  const QImage src = opaqueRgb32(image);
  // Sizes in 64 bits: the byte count of a picture of 2^30 pixels does not fit 32 bits, and the
  // header's 32-bit fields cannot describe it, so such a picture has no BMP.
  const uint64_t w = static_cast<uint64_t>(src.width()), h = static_cast<uint64_t>(src.height());
  const uint64_t imageSize = w * h * 4;
  // 54 is the 14-byte file header plus the 40-byte info header: 2 x 3 pixels make 24 pixel bytes
  // and a 78-byte file. A null picture gives only the header, describing 0 x 0.
  if (54 + imageSize > UINT32_MAX) return {};
  std::string out;
  out.reserve(54 + imageSize);
  out += "BM";
  put32(out, static_cast<uint32_t>(54 + imageSize));
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(w));
  // A positive height marks the rows as stored bottom-up, the order the loop below writes them in.
  put32(out, static_cast<uint32_t>(h));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);  // uncompressed
  put32(out, static_cast<uint32_t>(imageSize));
  // The resolution and colour-count fields are left at 0.
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  // Four bytes per pixel keep every row a multiple of four bytes, so no row padding is needed.
  const size_t rowBytes = w * 4;
  out.resize(54 + imageSize);
  char* dst = out.data() + 54;
  std::vector<uint32_t> line(w);
  // The last image row is written first.
  for (int y = static_cast<int>(h) - 1; y >= 0; --y, dst += rowBytes) {
    auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (size_t x = 0; x < w; ++x) line[x] = row[x] & 0x00FFFFFFu;  // B, G, R, reserved 0
    std::memcpy(dst, line.data(), rowBytes);
  }
  return out;
}

std::string encodePng(const QImage& image) {
  if (image.isNull()) return {};
  QImage src = image.convertToFormat(QImage::Format_ARGB32);
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(src.width());
  png.height = static_cast<png_uint_32>(src.height());
  // The output carries alpha only when the source picture has an alpha channel.
  png.format = image.hasAlphaChannel() ? PNG_FORMAT_BGRA : PNG_FORMAT_BGRA & ~PNG_FORMAT_FLAG_ALPHA;
  if (!image.hasAlphaChannel()) {
    // Pack BGRX rows into BGR rows for the alpha-free format.
    std::vector<unsigned char> rows(size_t{png.width} * 3 * png.height);
    for (int y = 0; y < src.height(); ++y) {
      auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      unsigned char* dst = rows.data() + size_t{png.width} * 3 * static_cast<size_t>(y);
      for (int x = 0; x < src.width(); ++x) {
        dst[3 * x] = static_cast<unsigned char>(qBlue(row[x]));
        dst[3 * x + 1] = static_cast<unsigned char>(qGreen(row[x]));
        dst[3 * x + 2] = static_cast<unsigned char>(qRed(row[x]));
      }
    }
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the encoded size; the second writes into a
    // buffer of that size, which is then trimmed to what was written. A stride of 0 tells libpng
    // the rows are tightly packed.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, rows.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
  }
  png_alloc_size_t size = 0;
  const auto stride = static_cast<png_int_32>(src.bytesPerLine());
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, src.constBits(), stride, nullptr))
    return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, src.constBits(), stride, nullptr))
    return {};
  out.resize(size);
  return out;
}

}  // namespace lp
