// labelprint barcode --type ean13|code39|code128 [--digits] [--height H] -o OUT DATA: the
// barcode picture as the renderer makes it before fitting it to a box (EAN-13: the 240 x 110
// surface; Code 39: narrow 2, bars H high, cut to the symbol; Code 128: 3 pixels per module,
// 150 high), written as BMP or PNG. Exit 1 with a message when the data cannot be encoded.
#include <cstdio>

#include "app/cli.h"
#include "barcode/code128.h"
#include "barcode/code39.h"
#include "barcode/ean13.h"
#include "common/limits.h"
#include "platform/screen.h"
#include "render/barcode_pictures.h"
#include "render/image_codecs.h"

namespace lp::cli {
namespace {

constexpr const char* kVerb = "barcode";

int barcodeVerb(const std::vector<std::string>& argv, const std::string&) {
  ArgParser args(argv);
  const auto type = args.option("--type");
  const bool digits = args.flag("--digits");
  const auto heightText = args.option("--height");
  const auto out = args.option("-o");
  const std::vector<std::string> rest = args.positional();
  if (args.error()) return usageError(kVerb, args.errorText());
  if (!type || (*type != "ean13" && *type != "code39" && *type != "code128"))
    return usageError(kVerb, "--type is one of ean13, code39, code128");
  if (!out) return usageError(kVerb, "-o OUT is required");
  if (rest.size() != 1) return usageError(kVerb, "exactly one DATA is required");
  if (!isPictureOutput(*out)) return usageError(kVerb, "OUT must end in .bmp or .png");
  // Each type has its own drawing: an option another type takes would be ignored silently.
  if (digits && *type != "ean13")
    return usageError(
        kVerb, "--digits applies to --type ean13 only (" + *type + " is drawn without digits)");
  if (heightText && *type != "code39")
    return usageError(kVerb,
                      "--height applies to --type code39 only (ean13 pictures are 110 and "
                      "code128 pictures 150 pixels high)");
  const std::optional<int> height = heightText ? wholeNumber(*heightText) : 100;
  if (!height || *height < 1 || *height > limits::kMaxCodePictureSide)
    return usageError(
        kVerb, "--height needs a number from 1 to " + std::to_string(limits::kMaxCodePictureSide));
  const std::string& data = rest.front();
  if (static_cast<int64_t>(data.size()) > limits::kMaxBarcodeData) {
    std::fprintf(stderr, "labelprint: barcode data longer than %lld characters\n",
                 static_cast<long long>(limits::kMaxBarcodeData));
    return 1;
  }

  std::string picture;
  if (*type == "ean13") {
    // Thirteen digits whose last is their check digit: anything else makes a symbol scanners
    // reject.
    const Result<LinearSymbol> symbol = encodeEan13(data);
    if (!symbol) {
      std::fprintf(stderr, "labelprint: 请先输入有效的13位国际条码！\n");
      return 1;
    }
    DrawCanvas surface(kEanSurfaceDpi);
    createEanSurface(surface);
    picture = encodeBmp(drawEan13(surface, *symbol, digits));
  } else if (*type == "code39") {
    const Result<LinearSymbol> symbol = encodeCode39(data);
    if (!symbol) {
      std::fprintf(stderr, "labelprint: Code 39 cannot encode this data (0-9, A-Z, - %% $ only)\n");
      return 1;
    }
    picture = encodeBmp(code39Picture(*symbol, *height, logicalDpi()));
  } else {
    const Result<LinearSymbol> symbol = encodeCode128(data);
    if (!symbol) {
      std::fprintf(stderr, "labelprint: Code 128 carries printable ASCII only (space to ~)\n");
      return 1;
    }
    picture = encodeBmp(code128Picture(*symbol));
  }
  return writePictureOutput(*out, picture) ? 0 : 1;
}

}  // namespace

Verb barcodeVerbInfo() {
  return Verb{&barcodeVerb,
              "barcode --type ean13|code39|code128 [--digits] [--height H] -o OUT DATA",
              "--type T\tthe symbology: ean13 (13 digits), code39 or code128\n"
              "--digits\tean13 only: print the human-readable digits under the bars\n"
              "--height H\tcode39 only: bar height in pixels (default 100)\n"
              "-o OUT\tthe picture to write, .bmp or .png\n"
              "DATA\tthe text to encode\n"};
}

}  // namespace lp::cli
