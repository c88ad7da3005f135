// labelprint qr: the QR code picture of a text, made as for a label's QR code component, written
// as BMP (the bytes as the picture object returns them) or PNG (the same pixels).
#include <cstdio>

#include "app/cli.h"
#include "common/limits.h"
#include "qrpicture/qr_picture.h"

namespace lp::cli {
namespace {

constexpr const char* kVerb = "qr";

int qrVerb(const std::vector<std::string>& argv, const std::string&) {
  ArgParser args(argv);
  const bool raw = args.flag("--raw");
  const auto versionText = args.option("--version");
  const auto levelText = args.option("--level");
  const auto maskText = args.option("--mask");
  const auto marginText = args.option("--margin");
  const auto sizeText = args.option("--size");
  const auto out = args.option("-o");
  const std::vector<std::string> rest = args.positional();
  if (args.error()) return usageError(kVerb, args.errorText());
  if (!out) return usageError(kVerb, "-o OUT is required");
  if (rest.size() != 1) return usageError(kVerb, "exactly one TEXT is required");
  if (!isPictureOutput(*out)) return usageError(kVerb, "OUT must end in .bmp or .png");

  // Numbers, when given, must be whole numbers; their ranges are QrPicture's to judge.
  const auto number = [](const std::optional<std::string>& text, int fallback) {
    return text ? wholeNumber(*text) : std::optional<int>(fallback);
  };
  const auto version = number(versionText, 0);
  if (!version) return usageError(kVerb, "--version needs a number");
  int level = 3;
  if (levelText) {
    static const std::string kLevels = "LMQH";
    const auto at = levelText->size() == 1 ? kLevels.find((*levelText)[0]) : std::string::npos;
    if (at == std::string::npos) return usageError(kVerb, "--level is one of L, M, Q, H");
    level = static_cast<int>(at) + 1;
  }
  const auto mask = number(maskText, -1);
  if (!mask) return usageError(kVerb, "--mask needs a number");
  const auto margin = number(marginText, 1);
  // A picture of its own is bounded like the codes of a label: no option may ask for gigabytes.
  constexpr int kMaxMargin = 100;
  if (!margin || *margin < 0 || *margin > kMaxMargin)
    return usageError(kVerb, "--margin needs a number from 0 to " + std::to_string(kMaxMargin));
  std::optional<int> size;
  if (sizeText) {
    size = wholeNumber(*sizeText);
    if (!size || *size < 1 || *size > limits::kMaxCodePictureSide)
      return usageError(
          kVerb, "--size needs a number from 1 to " + std::to_string(limits::kMaxCodePictureSide));
  }

  QrPicture picture;
  if (!picture.setContent(rest.front(), raw ? 1 : 0, *version, level, *mask, {}, {},
                          *margin, *margin, *margin, *margin)) {
    std::fprintf(stderr, "labelprint: cannot encode the text as a QR code with these options\n");
    return 1;
  }
  // Below one pixel per module and margin pixel the picture loses modules and cannot be read.
  const int minimum = picture.bitmap().width();
  if (size && *size < minimum)
    return usageError(
        kVerb, "--size " + std::to_string(*size) + " is smaller than the symbol: " + "at least " +
                   std::to_string(minimum) + " pixels for this text and these options");
  return writePictureOutput(*out, picture.getPicture(size, 0)) ? 0 : 1;
}

}  // namespace

Verb qrVerbInfo() {
  return Verb{&qrVerb,
              "qr [--version V] [--level L|M|Q|H] [--mask M] [--margin N] [--raw] [--size PX] "
              "-o OUT.bmp|OUT.png TEXT",
              "--version V\tsymbol version 1..40; 0 (default) picks the smallest that fits\n"
              "--level L\terror correction level L, M, Q or H (default Q)\n"
              "--mask M\tmask pattern 0..7; -1 (default) picks the best\n"
              "--margin N\tquiet zone in pixels on each side (default 1)\n"
              "--raw\tencode the text's GBK bytes as they are instead of their UTF-8 form\n"
              "--size PX\tscale the picture to PX x PX pixels (at least the symbol's size)\n"
              "-o OUT\tthe picture to write, .bmp or .png\n"
              "TEXT\tthe text to encode\n"};
}

}  // namespace lp::cli
