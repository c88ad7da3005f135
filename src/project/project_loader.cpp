// loadProject and the value encoding of the project file.
#include "project/project_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unordered_map>

#include "common/files.h"
#include "common/gbk.h"
#include "common/limits.h"
#include "common/rc4.h"
#include "common/text_utils.h"

namespace lp {
namespace {

int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -2;
}

// First value of every key, for lookups in O(1): a project file may hold many entries and
// "comcount" may name many components.
class ValueIndex {
 public:
  explicit ValueIndex(const ProjectFile& file) {
    for (const auto& e : file.entryList()) values_.try_emplace(e.key, &e.value);
  }
  std::string_view raw(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string_view() : std::string_view(*it->second);
  }
  std::string text(const std::string& key) const { return decodeValue(raw(key)); }
  int32_t integer(const std::string& key) const { return parseInt(text(key)); }

 private:
  std::unordered_map<std::string, const std::string*> values_;
};

}  // namespace

std::string decodeValue(std::string_view stored, std::string_view password) {
  if (stored.empty() || password.empty()) return std::string(stored);
  std::string digits;
  digits.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(stored[i]);
    if (c == ' ') continue;
    if (isLeadByte(c) && i + 1 < stored.size()) {
      // A double-byte character is taken whole: the ideographic space A1 A1 goes, any other
      // stays as two (non-hexadecimal) bytes.
      if (c != 0xA1 || static_cast<unsigned char>(stored[i + 1]) != 0xA1)
        digits.append(stored.substr(i, 2));
      ++i;
      continue;
    }
    digits.push_back(static_cast<char>(c));
  }
  std::string bytes;
  bytes.reserve(digits.size() / 2 + 1);
  for (size_t i = 0; i < digits.size(); i += 2) {
    int v = hexDigit(static_cast<unsigned char>(digits[i]));
    if (i + 1 < digits.size()) v = v * 16 + hexDigit(static_cast<unsigned char>(digits[i + 1]));
    bytes.push_back(static_cast<char>(v & 0xFF));
  }
  rc4Apply(bytes, password);
  return bytes;
}

std::string encodeValue(std::string_view text, std::string_view password) {
  std::string bytes(text);
  rc4Apply(bytes, password);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string tempPicturePath(const std::string& tempDir, std::string_view key) {
  // Only bytes that cannot take part in a path step survive; with ".dat" appended the name is
  // never "." or "..", so the file always lies directly in the temp folder.
  std::string name;
  for (unsigned char c : key)
    name.push_back(c < 0x20 || c == '/' || c == '\\' || c == 0x7F ? '_' : static_cast<char>(c));
  // Long keys keep a prefix and a hash: at most 3 UTF-8 bytes per GBK byte stays well below the
  // 255-byte limit of a file name.
  constexpr size_t kMaxName = 60;
  if (name.size() > kMaxName) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string_view>{}(key));
    name.resize(kMaxName);
    // Do not cut a double-byte character in two.
    size_t i = 0;
    while (i < name.size()) i += isLeadByte(static_cast<unsigned char>(name[i])) ? 2 : 1;
    if (i > name.size()) name.pop_back();
    name += '_';
    name += hash;
  }
  return tempDir + "/" + gbkToUtf8(name) + ".dat";
}

void unregisterFonts(FontRegistry& fonts, std::vector<std::string>& registeredFonts) {
  for (const auto& path : registeredFonts) fonts.removeFont(path);
  registeredFonts.clear();
}

std::string checkBounds(const LabelProject& p) {
  using namespace limits;
  auto side = [](int64_t v) { return v >= -kMaxLabelSide && v <= kMaxLabelSide; };
  auto area = [](int64_t w, int64_t h) { return std::abs(w * h) <= kMaxLabelPixels; };
  auto position = [](int64_t v) {
    return v >= -kMaxComponentPosition && v <= kMaxComponentPosition;
  };
  const std::string bounds = "（每边不超过 " + std::to_string(kMaxLabelSide / 10) +
                             " 毫米，面积不超过 " + std::to_string(kMaxLabelPixels) +
                             " 个0.1毫米见方的点）";
  if (!side(p.labelWidth) || !side(p.labelLength) || !area(p.labelWidth, p.labelLength))
    return "标签尺寸 " + std::to_string(p.labelLength) + " x " + std::to_string(p.labelWidth) +
           "（0.1毫米）超出上限" + bounds;
  int64_t picturePixels = 0;
  for (const auto& c : p.components) {
    if (c.kindCode() == ComponentKind::Picture)
      picturePixels += std::abs(int64_t{c.width} * c.height);
    if (!side(c.width) || !side(c.height) || !area(c.width, c.height))
      return "组件 com" + std::to_string(c.number) + " 的尺寸 " + std::to_string(c.width) + " x " +
             std::to_string(c.height) + " 超出上限" + bounds;
    if (!position(c.left) || !position(c.top))
      return "组件 com" + std::to_string(c.number) + " 的位置 " + std::to_string(c.left) + ", " +
             std::to_string(c.top) + " 超出上限（距标签原点不超过 " +
             std::to_string(kMaxComponentPosition / 10) + " 毫米）";
  }
  // Every Picture component keeps its fitted picture: their areas together are bounded too.
  if (picturePixels > kMaxPicturePixels)
    return "图片框的面积合计 " + std::to_string(picturePixels) + " 个点超出上限（" +
           std::to_string(kMaxPicturePixels) + "）";
  return {};
}

bool loadProject(const std::string& path, ProjectFile& file, LabelProject& project,
                 LoadContext& context) {
  if (!fileExists(path)) return false;
  std::string password = kProjectPassword;
  const Status loaded = file.load(path, password, [&context] {
    return context.dialogs.password("请输入项目文件密码", "需要密码");
  });
  if (!loaded) {
    context.dialogs.message(loaded.reason().message, "载入错误", MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  const ValueIndex values(file);
  // A count larger than the number of entries only names missing entries; clamping keeps an
  // absurd "fontn" or "comcount" from writing or scanning billions of times.
  const int64_t entryCount = static_cast<int64_t>(file.count());

  // Embedded fonts. A reload finds the files of the last load in the folder: they go first.
  const int64_t fontCount = std::clamp<int64_t>(values.integer("fontn"), 0, entryCount);
  unregisterFonts(context.fonts, context.registeredFonts);
  const std::string& temp = context.tempDir;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec))
    std::filesystem::remove_all(entry.path(), ec);
  for (int64_t i = 1; i <= fontCount; ++i) {
    const std::string fontPath = temp + "/font" + std::to_string(i) + ".ttf";
    if (!writeFile(fontPath, values.raw("font" + std::to_string(i)))) {
      context.dialogs.message("无法写入文件：" + fontPath, "载入错误", MsgButtons::Ok,
                              MsgIcon::Error);
      for (const auto& written : context.registeredFonts) std::filesystem::remove(written, ec);
      context.registeredFonts.clear();
      return false;
    }
    context.registeredFonts.push_back(fontPath);
  }

  // Project fields.
  LabelProject p;
  p.projectId = values.integer("ID");
  p.name = values.text("projname");
  p.createdAt = values.text("createtime");
  p.labelLength = values.integer("long");
  p.labelWidth = values.integer("width");
  p.saveTo = values.text("saveto");
  p.batch = values.integer("pl");
  p.dataSource.sourceFile = values.text("sourcefile");
  p.dataSource.sourceType = values.integer("sourcetype");
  p.dataSource.sourcePassword = values.text("sourcepass");
  p.dataSource.sourceTable = values.text("sourcetablename");
  PrintSettings& s = p.printSettings;
  s.printWizard = values.integer("printwizard");
  s.copies = values.integer("printfs");
  s.rangeMode = values.integer("printfw");
  s.rangeFrom = values.integer("printfwq");
  s.rangeTo = values.integer("printfwz");
  s.leftMargin = values.integer("printzbbkdyjl");
  s.topMargin = values.integer("printdbbkdyjl");
  s.labelGap = values.integer("printbqjg");
  s.labelsPerRow = values.integer("printmhsl");
  s.paperType = values.integer("printdyzlx");
  s.orientation = values.integer("printdyfx");
  s.printMode = values.integer("printdyfs");
  p.printerName = values.text("printer");
  p.sourceWizard = values.integer("sourcewizard");

  // Components.
  const int64_t componentCount = std::clamp<int64_t>(values.integer("comcount"), 0, entryCount);
  for (int64_t i = 1; i <= componentCount; ++i) {
    auto component = parseComponent(values.text("com" + std::to_string(i)), i);
    if (component) p.components.push_back(std::move(*component));
  }
  // Sizes are checked before anything is drawn or allocated for them.
  if (const std::string wrong = checkBounds(p); !wrong.empty()) {
    context.registeredFonts.clear();  // written, not yet registered
    context.dialogs.message("标签项目不受支持：" + wrong, "载入错误", MsgButtons::Ok,
                            MsgIcon::Error);
    return false;
  }
  for (const auto& fontPath : context.registeredFonts) context.fonts.addFont(fontPath);
  if (context.prepare) context.prepare(p.components, file);
  project = std::move(p);
  return true;
}

}  // namespace lp
