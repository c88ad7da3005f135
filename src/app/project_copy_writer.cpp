#include "app/project_copy_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "project/component_record.h"
#include "project/project_loader.h"

namespace lp::app {
namespace fs = std::filesystem;
namespace {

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
  // The values this program changes, by key; every other entry is written as it was read.
  std::unordered_map<std::string, std::string> values{
      {"pl", std::to_string(project.batch)},
      {"sourcefile", project.dataSource.sourceFile},
      {"sourcetype", std::to_string(project.dataSource.sourceType)},
      {"sourcepass", project.dataSource.sourcePassword},
      {"sourcetablename", project.dataSource.sourceTable},
  };
  std::unordered_map<std::string, const LabelComponent*> components;
  for (const LabelComponent& c : project.components)
    components["com" + std::to_string(c.number)] = &c;

  std::vector<ProjectEntry> entries = loaded.entryList();
  for (ProjectEntry& e : entries) {
    if (auto it = values.find(e.key); it != values.end()) {
      e.value = encodeValue(it->second);
      values.erase(it);
      continue;
    }
    auto it = components.find(e.key);
    if (it == components.end()) continue;
    const LabelComponent& current = *it->second;
    components.erase(it);  // a later entry of the same key is written as it was read
    // The stored record keeps every field as read; only the binding comes from memory.
    auto stored = parseComponent(decodeValue(e.value), current.number);
    if (!stored) continue;
    for (RecordField f : kBindingFields) setRecordField(*stored, f, recordFieldText(current, f));
    const std::string record = formatComponent(*stored);
    if (record.empty())
      return Reason{"部件" + std::to_string(stored->number) + "的绑定含有不能保存的字符“|”"};
    e.value = encodeValue(record);
  }
  for (const auto& [key, text] : values) entries.push_back({key, encodeValue(text), ""});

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
