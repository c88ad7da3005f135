// The table of project keys and the reading of stored values.
#include "project/project_keys.h"

#include <algorithm>
#include <iterator>

#include "common/gbk.h"
#include "common/rc4.h"
#include "common/text_utils.h"

namespace lp {
namespace {

using T = ProjectKeyType;

// Sets the text accessor and leaves the integer one null; callers tell the two types apart by
// testing which accessor is set.
constexpr ProjectKey text(const char* group, const char* name, const char* key,
                          std::string* (*field)(LabelProject&)) {
  return {group, name, key, T::Text, field, nullptr};
}
// The mirror of text(): only the integer accessor is set.
constexpr ProjectKey integer(const char* group, const char* name, const char* key,
                             int32_t* (*field)(LabelProject&)) {
  return {group, name, key, T::Integer, nullptr, field};
}

// clang-format off
constexpr ProjectKey kKeys[] = {
    integer("", "projectId", "ID", [](LabelProject& p) { return &p.projectId; }),
    text("", "name", "projname", [](LabelProject& p) { return &p.name; }),
    text("", "createdAt", "createtime", [](LabelProject& p) { return &p.createdAt; }),
    integer("", "labelLength", "long", [](LabelProject& p) { return &p.labelLength; }),
    integer("", "labelWidth", "width", [](LabelProject& p) { return &p.labelWidth; }),
    text("", "saveTo", "saveto", [](LabelProject& p) { return &p.saveTo; }),
    integer("", "batch", "pl", [](LabelProject& p) { return &p.batch; }),
    text("", "printerName", "printer", [](LabelProject& p) { return &p.printerName; }),
    integer("", "sourceWizard", "sourcewizard", [](LabelProject& p) { return &p.sourceWizard; }),
    text("", "fileVersion", "fversion", [](LabelProject& p) { return &p.fileVersion; }),
    text("", "softwareVersion", "sversion", [](LabelProject& p) { return &p.softwareVersion; }),
    text("dataSource", "sourceFile", "sourcefile",
         [](LabelProject& p) { return &p.dataSource.sourceFile; }),
    integer("dataSource", "sourceType", "sourcetype",
            [](LabelProject& p) { return &p.dataSource.sourceType; }),
    text("dataSource", "sourcePassword", "sourcepass",
         [](LabelProject& p) { return &p.dataSource.sourcePassword; }),
    text("dataSource", "sourceTable", "sourcetablename",
         [](LabelProject& p) { return &p.dataSource.sourceTable; }),
    integer("printSettings", "printWizard", "printwizard",
            [](LabelProject& p) { return &p.printSettings.printWizard; }),
    integer("printSettings", "copies", "printfs",
            [](LabelProject& p) { return &p.printSettings.copies; }),
    integer("printSettings", "rangeMode", "printfw",
            [](LabelProject& p) { return &p.printSettings.rangeMode; }),
    integer("printSettings", "rangeFrom", "printfwq",
            [](LabelProject& p) { return &p.printSettings.rangeFrom; }),
    integer("printSettings", "rangeTo", "printfwz",
            [](LabelProject& p) { return &p.printSettings.rangeTo; }),
    integer("printSettings", "leftMargin", "printzbbkdyjl",
            [](LabelProject& p) { return &p.printSettings.leftMargin; }),
    integer("printSettings", "topMargin", "printdbbkdyjl",
            [](LabelProject& p) { return &p.printSettings.topMargin; }),
    integer("printSettings", "labelGap", "printbqjg",
            [](LabelProject& p) { return &p.printSettings.labelGap; }),
    integer("printSettings", "labelsPerRow", "printmhsl",
            [](LabelProject& p) { return &p.printSettings.labelsPerRow; }),
    integer("printSettings", "paperType", "printdyzlx",
            [](LabelProject& p) { return &p.printSettings.paperType; }),
    integer("printSettings", "orientation", "printdyfx",
            [](LabelProject& p) { return &p.printSettings.orientation; }),
    integer("printSettings", "printMode", "printdyfs",
            [](LabelProject& p) { return &p.printSettings.printMode; }),
};
// clang-format on

int hexDigit(unsigned char c) {
  // Upper and lower case both give 10..15; any other byte gives -2, which decodeValue folds into
  // its byte as it stands.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -2;
}

}  // namespace

// A view over the whole static table, in its declared order.
std::span<const ProjectKey> projectKeys() { return kKeys; }

// A linear search with exact comparison; null when no entry has the key.
const ProjectKey* findProjectKey(std::string_view key) {
  auto it = std::find_if(std::begin(kKeys), std::end(kKeys),
                         [key](const ProjectKey& k) { return key == k.key; });
  return it == std::end(kKeys) ? nullptr : &*it;
}

std::string projectFieldText(const LabelProject& project, const ProjectKey& key) {
  // The accessors hand out pointers into the project; reading through them changes nothing.
  auto& p = const_cast<LabelProject&>(project);
  // Integers come out in decimal, the form setProjectField reads back.
  return key.text ? *key.text(p) : std::to_string(*key.integer(p));
}

// Integer fields go through parseInt, so the text is read as parseInt reads it.
void setProjectField(LabelProject& project, const ProjectKey& key, std::string_view text) {
  if (key.text)
    *key.text(project) = text;
  else
    *key.integer(project) = parseInt(text);
}

std::string decodeValue(std::string_view stored, std::string_view password) {
  // With no stored value or no password the input comes back unchanged, neither hex-decoded nor
  // deciphered.
  if (stored.empty() || password.empty()) return std::string(stored);
  std::string digits;
  digits.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(stored[i]);
    if (c == ' ') continue;
    // The i + 1 check means a lead byte in last place is kept as a single byte.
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
  // Digits are taken in pairs: "3F 0a" loses its space and gives 0x3F and 0x0A; "ABC" gives 0xAB
  // and then 0x0C from the lone last digit.
  for (size_t i = 0; i < digits.size(); i += 2) {
    int v = hexDigit(static_cast<unsigned char>(digits[i]));
    if (i + 1 < digits.size()) v = v * 16 + hexDigit(static_cast<unsigned char>(digits[i + 1]));
    // Masking keeps only the low eight bits of the combined value.
    bytes.push_back(static_cast<char>(v & 0xFF));
  }
  rc4Apply(bytes, password);
  return bytes;
}

// Each enciphered byte becomes two upper-case digits, so two bytes of text give four characters;
// decodeValue with the same non-empty password reverses it.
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

ProjectValues::ProjectValues(const ProjectFile& file)
    : entryCount_(static_cast<int64_t>(file.count())) {
  // try_emplace keeps the first entry of a repeated key; the map points into the file's entries,
  // so the file must outlive this object and keep its entries unchanged.
  for (const auto& e : file.entryList()) values_.try_emplace(e.key, &e.value);
}

// A missing key gives an empty view, which gbk, text and integer then treat as an empty stored
// value.
std::string_view ProjectValues::raw(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string_view() : std::string_view(*it->second);
}

// The value is deciphered first and only then converted from GBK to UTF-8.
std::string ProjectValues::text(const std::string& key) const { return gbkToUtf8(gbk(key)); }

int32_t ProjectValues::integer(const std::string& key) const { return parseInt(gbk(key)); }

int64_t ProjectValues::count(const std::string& key) const {
  // Example: a stored "-5" gives 0; a billion with 40 entries in the file gives 40.
  return std::clamp<int64_t>(integer(key), 0, entryCount_);
}

void ProjectValues::readFields(LabelProject& project) const {
  // Every key of the table is written, so a key missing from the file sets its field to what an
  // empty value decodes to, not to the field's earlier value.
  for (const ProjectKey& k : kKeys) {
    if (k.text)
      *k.text(project) = text(k.key);
    else
      *k.integer(project) = integer(k.key);
  }
}

// Any character that GBK had to replace fails the whole text, and the reason quotes the UTF-8
// text; otherwise the GBK bytes are enciphered with the default password.
Result<std::string> storedText(std::string_view utf8) {
  bool replaced = false;
  std::string gbk = utf8ToGbk(utf8, replaced);
  if (replaced) return Reason{"“" + std::string(utf8) + "”含有GBK不能保存的字符"};
  return encodeValue(gbk);
}

}  // namespace lp
