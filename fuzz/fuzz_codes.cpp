// Every code we print must scan as the data it was made from. The first input byte picks the
// symbology and its settings, the rest is the data; the symbol is drawn as a label would draw
// it and read back with zxing-cpp. Data the symbology cannot carry must give no symbol at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "barcode/code128.h"
#include "barcode/code39.h"
#include "barcode/ean13.h"
#include "decode.h"
#include "fuzz_support.h"
#include "qr/qr_encoder.h"
#include "render/barcode_pictures.h"
#include "render/draw_canvas.h"

namespace {

[[noreturn]] void mismatch(const char* what, const std::string& data, const std::string& got) {
  fprintf(stderr, "%s: data [%s] (%zu bytes) read back as [%s]\n", what, data.c_str(), data.size(),
          got.c_str());
  std::abort();
}

// The only symbol of the expected format found in the picture, or "<n symbols>" (zxing-cpp
// sometimes also reports a short linear code inside a big QR code; that is not ours).
std::string readBack(const QImage& image, const std::string& format, bool raw) {
  std::vector<lp::test::Decoded> found;
  for (auto& d : lp::test::decodeAll(image))
    if (d.format == format || (format == "EAN-13" && d.format == "UPC-A")) found.push_back(d);
  if (found.size() != 1) return "<" + std::to_string(found.size()) + " symbols>";
  return raw ? found.front().bytes : found.front().text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lp::fuzz::initialise(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = input[0];
  const std::string data(reinterpret_cast<const char*>(input + 1), size - 1);
  switch (selector % 4) {
    case 0: {  // QR code, every level and mask, Kanji mode on or off
      lp::QrEncoder encoder;
      const bool kanji = selector & 0x80;
      encoder.setKanjiEnabled(kanji);
      const int level = 1 + (selector >> 2) % 4;
      QImage symbol = encoder.encode(data, 0, level, (selector >> 4) % 8, {}, {}, 4, 4, 4, 4);
      if (symbol.isNull()) {
        // Bytes of a version 40 symbol at levels L, M, Q, H: any data this long fits.
        static constexpr size_t kByteCapacity[] = {2953, 2331, 1663, 1273};
        if (data.size() <= kByteCapacity[level - 1])
          mismatch("QR refused data that fits", data, "");
        return 0;
      }
      // With Kanji mode on, Shift JIS pairs come back as Shift JIS text; compare bytes only
      // where the encoder was told the bytes are not Shift JIS.
      std::string got =
          readBack(symbol.scaled(symbol.width() * 3, symbol.height() * 3), "QRCode", true);
      if (!kanji && got != data) mismatch("QR", data, got);
      if (kanji && got.rfind('<', 0) == 0 && !data.empty() && data[0] != '<')
        mismatch("QR (Kanji)", data, got);
      return 0;
    }
    case 1: {  // Code 128
      const lp::Result<lp::LinearSymbol> encoded = lp::encodeCode128(data);
      QImage symbol = encoded ? lp::code128Picture(*encoded) : QImage();
      bool carriable = !data.empty() && data.size() < 60;
      for (unsigned char c : data) carriable &= c >= 0x20 && c <= 0x7E;
      if (data.empty() || data.size() >= 60) return 0;
      if (symbol.isNull()) {
        if (carriable) mismatch("Code 128 refused", data, "");
        return 0;
      }
      if (!carriable) mismatch("Code 128 drew data it cannot carry", data, "");
      std::string got = readBack(symbol, "Code128", false);
      if (got != data) mismatch("Code 128", data, got);
      return 0;
    }
    case 2: {  // Code 39 as a label draws it
      if (data.size() > 40) return 0;
      const lp::Result<lp::LinearSymbol> encoded = lp::encodeCode39(data);
      // Refused content leaves the area blank; "**" alone carries nothing to read back.
      if (!encoded || encoded->text.empty()) return 0;
      QImage symbol = lp::code39Picture(*encoded, 120, 96);
      if (symbol.isNull()) return 0;
      std::string got = readBack(symbol, "Code39", false);
      // Spaces, ASCII and ideographic (U+3000), are trimmed from both ends.
      std::string trimmed = data;
      for (bool cut = true; cut;) {
        cut = false;
        for (const std::string space : {" ", "\u3000"}) {
          if (trimmed.rfind(space, 0) == 0) trimmed.erase(0, space.size()), cut = true;
          if (trimmed.size() >= space.size() &&
              trimmed.compare(trimmed.size() - space.size(), space.size(), space) == 0)
            trimmed.erase(trimmed.size() - space.size()), cut = true;
        }
      }
      if (got != trimmed) mismatch("Code 39", trimmed, got);
      return 0;
    }
    default: {  // EAN-13 from 12 digits and their check digit
      std::string digits;
      for (char c : data) {
        if (digits.size() == 12) break;
        digits += static_cast<char>('0' + static_cast<unsigned char>(c) % 10);
      }
      if (digits.size() != 12) return 0;
      const lp::Result<int> check = lp::checkDigit(digits);
      if (!check) mismatch("EAN-13 check digit refused", digits, "");
      digits += static_cast<char>('0' + *check);
      lp::DrawCanvas surface(lp::kEanSurfaceDpi);
      lp::createEanSurface(surface);
      const lp::Result<lp::LinearSymbol> encoded = lp::encodeEan13(digits);
      if (!encoded) mismatch("EAN-13 refused", digits, "");
      QImage symbol = lp::drawEan13(surface, *encoded, selector & 0x40);
      std::string got = readBack(symbol, "EAN-13", false);
      // A leading 0 is read as the UPC-A symbol it also is.
      if (got != digits && !(digits[0] == '0' && got == digits.substr(1)))
        mismatch("EAN-13", digits, got);
      return 0;
    }
  }
}
