#include "project/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace lp {
namespace {

// "<pid>-<six characters>": the names this class gives; nothing else in temp/ is touched.
bool isInstanceName(const std::string& name) {
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string::npos || name.size() - dash - 1 != 6) return false;
  for (size_t i = 0; i < dash; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  for (size_t i = dash + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes the folders of instances that have ended: their lock is free. A running instance
// holds its lock from before its folder gets its name, so it is never taken for a stale one.
void removeStaleFolders(const std::string& parent) {
  DIR* dir = ::opendir(parent.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!isInstanceName(name)) continue;
    const std::string path = parent + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

Reason unwritable(const std::string& runDir, int error) {
  return Reason{"运行目录无法写入：" + runDir + "（" + std::strerror(error) + "）"};
}

}  // namespace

std::string tempParentFolder(const std::string& runDir) { return runDir + "/temp"; }

TempFolder::TempFolder(TempFolder&& other) noexcept
    : parent_(std::move(other.parent_)),
      path_(std::exchange(other.path_, std::string())),
      lockFd_(std::exchange(other.lockFd_, -1)) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  if (this != &other) {
    remove();
    parent_ = std::move(other.parent_);
    path_ = std::exchange(other.path_, std::string());
    lockFd_ = std::exchange(other.lockFd_, -1);
  }
  return *this;
}

TempFolder::~TempFolder() { remove(); }

Result<TempFolder> TempFolder::create(const std::string& runDir) {
  const std::string parent = tempParentFolder(runDir);
  // temp/ must be a folder of the run directory itself: a link (or a file) in its place is
  // removed, never followed.
  struct stat st{};
  if (::lstat(parent.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(parent.c_str()) != 0)
    return unwritable(runDir, errno);
  if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return unwritable(runDir, errno);
  removeStaleFolders(parent);

  std::string fresh = parent + "/.new-XXXXXX";
  if (!::mkdtemp(fresh.data())) return unwritable(runDir, errno);
  TempFolder folder;
  folder.parent_ = parent;
  folder.path_ = fresh;
  folder.lockFd_ = ::open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.lockFd_ < 0 || ::flock(folder.lockFd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    folder.remove();
    return unwritable(runDir, error);
  }
  const std::string named =
      parent + "/" + std::to_string(::getpid()) + "-" + fresh.substr(fresh.size() - 6);
  if (::rename(fresh.c_str(), named.c_str()) != 0) {
    const int error = errno;
    folder.remove();
    return unwritable(runDir, error);
  }
  folder.path_ = named;
  return folder;
}

void TempFolder::remove() {
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    path_.clear();
    ::rmdir(parent_.c_str());  // only succeeds when no other instance has a folder there
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

}  // namespace lp
