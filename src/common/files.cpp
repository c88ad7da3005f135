/*
 * Whole-file input and output over POSIX descriptors and std::filesystem, with failures coming
 * back as reasons or false and never as exceptions. Reading checks the file kind and size with
 * fstat before any read. Replacing writes a temporary file beside the target, syncs it, renames it
 * over the path and then syncs the folder.
 */
#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace lp {
namespace {

// The error is a parameter so that the message shows the errno of the call that failed.
std::string failure(const char* what, const std::string& path, int error) {
  return std::string(what) + path + "（" + std::strerror(error) + "）";
}

// Closes the descriptor at the end of the scope.
struct Fd {
  int fd;
  ~Fd() {
    // replaceFile sets fd to -1 after it closes the descriptor itself, so the destructor does not
    // close it twice.
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<std::string> readRegularFile(const std::string& path, int64_t maxBytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused right below.
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (f.fd < 0) return Reason{failure("无法打开文件：", path, errno)};
  struct stat st{};
  if (::fstat(f.fd, &st) != 0) return Reason{failure("无法读取文件：", path, errno)};
  if (!S_ISREG(st.st_mode)) return Reason{"不是普通文件：" + path};
  const std::string tooLarge =
      "文件过大：" + path + "（超过 " + std::to_string(maxBytes) + " 字节）";
  // Checked before any read, so an oversized file costs only the fstat.
  if (st.st_size > maxBytes) return Reason{tooLarge};
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Reason{failure("读取文件出错：", path, errno)};
    }
    // The file may grow while it is read: the bound holds for what is read, too.
    if (static_cast<int64_t>(data.size()) + n > maxBytes) return Reason{tooLarge};
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

std::optional<std::string> readFile(const std::string& path) {
  // INT64_MAX lifts the size bound, and the reason of any failure is dropped.
  auto data = readRegularFile(path, INT64_MAX);
  if (!data) return std::nullopt;
  return std::move(data).value();
}

bool writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

Status replaceFile(const std::string& path, std::string_view bytes) {
  // mkstemp fills in the X characters, so the temporary file sits beside the target and the rename
  // stays on one file system.
  std::string temp = path + ".XXXXXX";
  Fd f{::mkstemp(temp.data())};
  if (f.fd < 0) return Reason{failure("无法写入文件：", path, errno)};
  auto fail = [&](int error) {
    ::unlink(temp.c_str());
    return Reason{failure("无法写入文件：", path, error)};
  };
  // mkstemp makes the file 0600; a project is as readable as any other file the user writes.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(f.fd, 0666 & ~mask);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  // Syncing before the rename keeps a crash from leaving the path on a file whose data never
  // reached the disk.
  if (::fsync(f.fd) != 0) return fail(errno);
  const int closed = ::close(f.fd);
  f.fd = -1;
  if (closed != 0) return fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
  // The rename itself reaches the disk with the folder.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  Fd dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // A folder that cannot be opened does not fail the call, because the rename has already
  // happened.
  if (dir.fd >= 0) ::fsync(dir.fd);
  return ok();
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool isInsideFolder(const std::string& path, const std::string& folder) {
  std::error_code ec;
  const auto base = std::filesystem::canonical(folder, ec);
  if (ec) return false;
  // weakly_canonical resolves the links of the part that exists.
  const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  if (ec) return false;
  auto b = base.begin(), q = p.begin();
  // Compares whole path components, so /a/bc is not inside /a/b, and the folder itself counts as
  // inside.
  for (; b != base.end(); ++b, ++q)
    if (q == p.end() || *q != *b) return false;
  return true;
}

bool createFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Checking the result rather than ec makes an already existing folder a success.
  return std::filesystem::is_directory(path, ec);
}

bool removeFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

}  // namespace lp
