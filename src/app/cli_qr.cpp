// labelprint qr: the QR code picture of a text, made as for a label's QR code component, written
// as BMP (the bytes as the picture object returns them) or PNG (the same pixels).
#include <QByteArray>
#include <QImage>
#include <charconv>
#include <cstdio>

#include "app/cli.h"
#include "common/files.h"
#include "common/gbk.h"
#include "qrpicture/qr_picture.h"

namespace lp::cli {
namespace {

constexpr const char* kVerb = "qr";

bool parseNumber(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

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
  const bool png = endsWith(*out, ".png");
  if (!png && !endsWith(*out, ".bmp")) return usageError(kVerb, "OUT must end in .bmp or .png");

  int version = 0;
  int level = 3;
  int mask = -1;
  int margin = 1;
  std::optional<int> size;
  if (versionText && !parseNumber(*versionText, version)) {
    return usageError(kVerb, "--version needs a number");
  }
  if (levelText) {
    static const std::string kLevels = "LMQH";
    const auto at = levelText->size() == 1 ? kLevels.find((*levelText)[0]) : std::string::npos;
    if (at == std::string::npos) return usageError(kVerb, "--level is one of L, M, Q, H");
    level = static_cast<int>(at) + 1;
  }
  if (maskText && !parseNumber(*maskText, mask)) return usageError(kVerb, "--mask needs a number");
  if (marginText && (!parseNumber(*marginText, margin) || margin < 0)) {
    return usageError(kVerb, "--margin needs a number of 0 or more");
  }
  if (sizeText) {
    int px = 0;
    if (!parseNumber(*sizeText, px) || px < 1)
      return usageError(kVerb, "--size needs a positive number");
    size = px;
  }

  QrPicture picture;
  if (!picture.setContent(utf8ToGbk(rest.front()), raw ? 1 : 0, version, level, mask, {}, {},
                          margin, margin, margin, margin)) {
    std::fprintf(stderr, "labelprint: cannot encode the text as a QR code with these options\n");
    return 1;
  }
  std::string bytes = picture.getPicture(size, 0);
  if (png) {
    const QImage image = QImage::fromData(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), "BMP");
    if (image.isNull() || !image.save(QString::fromStdString(*out), "PNG")) {
      std::fprintf(stderr, "labelprint: cannot write %s\n", out->c_str());
      return 1;
    }
    return 0;
  }
  if (bytes.empty() || !writeFile(*out, bytes)) {
    std::fprintf(stderr, "labelprint: cannot write %s\n", out->c_str());
    return 1;
  }
  return 0;
}

VerbRegistrar reg(kVerb, &qrVerb,
                  "qr [--version V] [--level L|M|Q|H] [--mask M] [--margin N] [--raw] [--size PX] "
                  "-o OUT.bmp|OUT.png TEXT");

}  // namespace
}  // namespace lp::cli
