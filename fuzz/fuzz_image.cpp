// Picture decoding from untrusted bytes (pictures embedded in project files or named by them):
// our BMP reader and the PNG, JPEG, GIF and TIFF wrappers, then the rotate/flip codes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "render/gdip_image.h"
#include "render/image_codecs.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lp::fuzz::initialise(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  QImage bmp = lp::decodeBmp(bytes);
  if (!bmp.isNull()) (void)lp::encodeBmp(bmp);
  lp::GdipImage image;
  if (image.loadFromBytes(bytes) && image.imageWidth() * int64_t{image.imageHeight()} < 4000000)
    image.rotateFlip(size % 8);
  return 0;
}
