#include "render/component_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "common/files.h"
#include "common/gbk.h"
#include "common/limits.h"
#include "common/rc4.h"
#include "project/project_keys.h"
#include "qrpicture/qr_picture.h"
#include "render/bicubic.h"
#include "render/draw_canvas.h"
#include "render/image_codecs.h"

namespace lp {

QImage makeQrImage(std::string_view content, int width) {
  QrPicture qr;
  if (!qr.setContent(content, 0, 0, 3)) return {};
  return qr.image(width);
}

std::string encryptContent(std::string_view content, std::string_view key) {
  std::string out = "&&&";
  if (content.empty()) return out;
  if (key.empty()) return out.append(content);
  std::string bytes = utf8ToGbk(content);
  rc4Apply(bytes, utf8ToGbk(key));
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

std::string wrapText(std::string_view text, int boxWidth, int wideCharWidth, int narrowCharWidth,
                     int maxLines) {
  std::string out;
  double used = 0;
  int lines = 1;
  bool stopped = false;
  // A break only ever follows a character on the current line: breaking an empty line would
  // emit empty lines (and, at the line limit, drop the text) for a box narrower than a glyph.
  auto breakLine = [&] {
    used = 0;
    if (lines >= maxLines) {
      stopped = true;
      return;
    }
    out += "\r\n";
    ++lines;
  };
  for (size_t i = 0; i < text.size() && !stopped;) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const bool wide = lead >= 0x80;
    size_t len = 1;  // a UTF-8 sequence is taken whole: its lead byte and continuation bytes
    while (wide && i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
      ++len;
    const double w = wide ? wideCharWidth : narrowCharWidth;
    if (used > 0 && used >= boxWidth) breakLine();
    if (!stopped && used > 0 && used + w - boxWidth > 0.0000001) breakLine();
    if (stopped) break;
    out.append(text.substr(i, len));
    used = std::trunc(used + w);
    i += len;
  }
  return out;
}

std::string dateText(DateFormat format, const std::tm& t) {
  char date[64], time[16];
  std::snprintf(date, sizeof date, "%d年%02d月%02d日", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  switch (format) {
    case DateFormat::Date:
      return date;
    case DateFormat::Time:
      return time;
    case DateFormat::DateAndTime:
      return std::string(date) + " " + time;
    default:
      return {};
  }
}

std::string dateText(DateFormat format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return dateText(format, local);
}

namespace {

// A picture path as stored (possibly with "\\" separators) as a local path.
std::string localPath(std::string_view stored) {
  std::string path(stored);
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  return path;
}

// The entry of an embedded picture: the project file's key is GBK. A key with bytes that are
// not GBK is found by its decoded form, the form the component's picture source has.
const ProjectEntry* pictureEntry(const ProjectFile& file, const std::string& source) {
  const auto& entries = file.entryList();
  const std::string key = utf8ToGbk(source);
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const ProjectEntry& e) { return e.key == key; });
  // Only when no key matches exactly are the picture keys decoded.
  if (it == entries.end())
    it = std::find_if(entries.begin(), entries.end(), [&](const ProjectEntry& e) {
      return isPictureKey(e.key) && gbkToUtf8(e.key) == source;
    });
  return it == entries.end() ? nullptr : &*it;
}

// The encoded bytes a Picture component shows: a "$&$" entry or a file; nothing for a missing
// entry or file, or one beyond the picture size bound.
std::optional<std::string> pictureBytes(const LabelComponent& c, const ProjectFile& file) {
  if (isPictureKey(c.pictureSource)) {
    const ProjectEntry* entry = pictureEntry(file, c.pictureSource);
    if (!entry || entry->text.empty()) return std::nullopt;
    if (static_cast<int64_t>(entry->value.size()) > limits::kMaxPictureFileBytes)
      return std::nullopt;
    return entry->value;
  }
  if (c.pictureSource.empty()) return std::nullopt;
  auto bytes = readRegularFile(localPath(c.pictureSource), limits::kMaxPictureFileBytes);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

}  // namespace

void prepareComponents(std::vector<LabelComponent>& components, const ProjectFile& file) {
  // Picture components by source, so that each picture is read and checked once however many
  // components show it, and its bytes are held once; only one decoded picture is alive at a
  // time. The renderer fits them to the sizes it draws them at.
  std::map<std::string, std::vector<LabelComponent*>> bySource;
  for (auto& c : components) {
    switch (c.kindCode()) {
      case ComponentKind::QrCode:
      case ComponentKind::EncryptedQrCode:
        c.height = c.width;  // QR codes are square
        break;
      case ComponentKind::Picture:
        // Empty until a picture is found: the renderer draws the placeholder for it.
        c.pictureAsLoaded = SharedBytes();
        bySource[c.pictureSource].push_back(&c);
        break;
      default:
        break;
    }
  }
  for (auto& [source, shown] : bySource) {
    auto bytes = pictureBytes(*shown.front(), file);
    if (!bytes) continue;
    const QImage decoded = decodeImage(*bytes);
    if (decoded.isNull()) continue;
    const SharedBytes asLoaded(std::move(*bytes));
    for (LabelComponent* c : shown)
      if (c->width >= 1 && c->height >= 1) c->pictureAsLoaded = asLoaded;
  }
}

void prepareComponent(LabelComponent& c, const ProjectFile& file) {
  std::vector<LabelComponent> one{std::move(c)};
  prepareComponents(one, file);
  c = std::move(one.front());
}

}  // namespace lp
