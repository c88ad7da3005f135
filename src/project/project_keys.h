// The entries of a project file, in one place: the project-level keys (with their name in the
// JSON description and the LabelProject field that holds them), the keys of fonts, components
// and embedded pictures, and the reading of stored values. The loader, pack, unpack and Save As
// all work from this table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "project/label_project.h"
#include "project/project_file.h"

namespace lp {

enum class ProjectKeyType { Text, Integer };

struct ProjectKey {
  const char* group;  // "" (the project), "dataSource" or "printSettings"
  const char* name;   // name in the JSON description
  const char* key;    // key in the project file
  ProjectKeyType type;
  // The LabelProject field that holds the value: exactly one of the two is set.
  std::string* (*text)(LabelProject&);
  int32_t* (*integer)(LabelProject&);
};

// Every project-level key, in the order the JSON description lists them.
std::span<const ProjectKey> projectKeys();
const ProjectKey* findProjectKey(std::string_view key);

// A field as stored text (UTF-8; integers in decimal) and the reverse (integers as parseInt).
std::string projectFieldText(const LabelProject& project, const ProjectKey& key);
void setProjectField(LabelProject& project, const ProjectKey& key, std::string_view text);

inline constexpr const char* kFontCountKey = "fontn";
inline constexpr const char* kComponentCountKey = "comcount";
// Embedded pictures are entries whose key starts with this; a Picture component names one in
// its picture source.
inline constexpr std::string_view kPictureKeyPrefix = "$&$";
inline std::string fontKey(int64_t i) { return "font" + std::to_string(i); }
inline std::string componentKey(int64_t i) { return "com" + std::to_string(i); }
inline bool isPictureKey(std::string_view key) { return key.substr(0, 3) == kPictureKeyPrefix; }

// Value encoding of the project file: RC4 (project password) of the GBK text, written as
// upper-case hexadecimal. decodeValue is lenient: spaces (" " and the double-byte A1 A1) are
// skipped, lower case is accepted, a last single digit forms a byte of its own and a byte that
// is not a hexadecimal digit counts as -2.
std::string decodeValue(std::string_view stored, std::string_view password = kProjectPassword);
std::string encodeValue(std::string_view text, std::string_view password = kProjectPassword);

// The stored values of a loaded file by key (the first entry of a key counts), looked up in
// O(1): a project file may hold many entries and "comcount" may name many components.
class ProjectValues {
 public:
  explicit ProjectValues(const ProjectFile& file);
  // The entry's value as stored ("" for a missing key).
  std::string_view raw(const std::string& key) const;
  // Deciphered GBK text (component records are split before their texts are decoded).
  std::string gbk(const std::string& key) const { return decodeValue(raw(key)); }
  // Deciphered and decoded to UTF-8.
  std::string text(const std::string& key) const;
  int32_t integer(const std::string& key) const;
  // A count stored under `key`, clamped to 0 .. the number of entries: a larger count only
  // names missing entries, and clamping keeps an absurd count from scanning billions of times.
  int64_t count(const std::string& key) const;
  // Every project-level field of `project` from the file.
  void readFields(LabelProject& project) const;

 private:
  std::unordered_map<std::string, const std::string*> values_;
  int64_t entryCount_ = 0;
};

// The entry value of a text field as the file stores it: GBK, enciphered. Fails for a character
// GBK cannot hold.
Result<std::string> storedText(std::string_view utf8);

}  // namespace lp
