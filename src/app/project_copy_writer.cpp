#include "app/project_copy_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "common/gbk.h"
#include "project/component_record.h"
#include "project/project_keys.h"

namespace lp::app {
namespace fs = std::filesystem;
namespace {

// The project keys Save As writes from memory: the batch flag and the data source.
constexpr const char* kChangedKeys[] = {"pl", "sourcefile", "sourcetype", "sourcepass",
                                        "sourcetablename"};

constexpr RecordField kBindingFields[] = {RecordField::BoundSource, RecordField::BoundSourceType,
                                          RecordField::BoundTable, RecordField::BoundField,
                                          RecordField::BoundOption};

bool syncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string errnoText() { return std::strerror(errno); }

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

Status writeProjectCopy(const ProjectFile& loaded, const LabelProject& project,
                        const std::string& path) {
  // The values this program changes; every other entry is written as it was read, and so is a
  // value that reads as it was loaded (its stored bytes, whatever they hold, stay).
  std::vector<const ProjectKey*> unwritten;
  for (const char* key : kChangedKeys) unwritten.push_back(findProjectKey(key));
  auto storedValue = [&project](const ProjectKey& key) -> Result<std::string> {
    auto value = storedText(projectFieldText(project, key));
    if (!value) return Reason{"项目文件无法保存：" + value.reason().message};
    return value;
  };
  std::unordered_map<std::string, const LabelComponent*> components;
  for (const LabelComponent& c : project.components) components[componentKey(c.number)] = &c;

  std::vector<ProjectEntry> entries = loaded.entryList();
  for (ProjectEntry& e : entries) {
    const auto key = std::find_if(unwritten.begin(), unwritten.end(),
                                  [&e](const ProjectKey* k) { return e.key == k->key; });
    if (key != unwritten.end()) {
      const ProjectKey& k = **key;
      unwritten.erase(key);  // a later entry of the same key is written as it was read
      LabelProject was;
      setProjectField(was, k, gbkToUtf8(decodeValue(e.value)));
      if (projectFieldText(was, k) == projectFieldText(project, k)) continue;
      auto value = storedValue(k);
      if (!value) return value.reason();
      e.value = std::move(*value);
      continue;
    }
    auto it = components.find(e.key);
    if (it == components.end()) continue;
    const LabelComponent& current = *it->second;
    components.erase(it);  // a later entry of the same key is written as it was read
    // The stored record keeps every field as read; only the binding comes from memory, and only
    // a binding that changed is written.
    const std::string storedRecord = decodeValue(e.value);
    auto stored = parseComponent(storedRecord, current.number);
    if (!stored || std::all_of(std::begin(kBindingFields), std::end(kBindingFields),
                               [&](RecordField f) {
                                 return recordFieldText(*stored, f) == recordFieldText(current, f);
                               }))
      continue;
    for (RecordField f : kBindingFields)
      if (auto text = storedText(recordFieldText(current, f)); !text)
        return Reason{"项目文件无法保存：部件" + std::to_string(current.number) + "的绑定" +
                      text.reason().message};
    const std::string record = withRecordFields(storedRecord, current, kBindingFields);
    if (record.empty())
      return Reason{"部件" + std::to_string(stored->number) + "的绑定含有不能保存的字符“|”"};
    e.value = encodeValue(record);
  }
  for (const ProjectKey* k : unwritten) {
    auto value = storedValue(*k);
    if (!value) return value.reason();
    entries.push_back({k->key, std::move(*value), ""});
  }

  // The temporary file lies in the target's folder so that the rename stays on one file system.
  const fs::path target = fs::absolute(path);
  std::string tmp =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return Reason{"项目文件写入失败：" + target.string() + "（" + errnoText() + "）"};
  // mkstemp makes the file private; a project file is readable like any document.
  ::fchmod(fd, 0644);
  ::close(fd);

  ProjectFile out;
  bool written = out.create(tmp).ok();
  for (const ProjectEntry& e : entries) out.add(e.key, e.value, e.text);  // first of a key wins
  written = written && out.save(true, kProjectPassword) && syncPath(tmp, O_RDONLY);
  if (!written || ::rename(tmp.c_str(), target.c_str()) != 0) {
    const std::string why = errnoText();
    ::unlink(tmp.c_str());
    return Reason{"项目文件写入失败：" + target.string() + "（" + why + "）"};
  }
  // The rename itself is on disk once the folder is.
  syncPath(target.parent_path().string(), O_RDONLY | O_DIRECTORY);
  return ok();
}

}  // namespace lp::app
