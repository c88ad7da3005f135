#include "datasource/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace lp {

namespace {

// Brief holders (a backup or sync tool reading the file, a child process of ours between fork
// and exec still sharing a descriptor) must not end a print run of thousands of labels, while a
// program that keeps the file open still gets its "locked" answer well within a second.
constexpr auto kLockPatience = std::chrono::milliseconds(250);
constexpr int64_t kChunk = 64 * 1024;

int64_t nanos(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

}  // namespace

LockedFile::LockedFile(const std::string& path, std::string& error) {
  do fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    fail(error, "open");
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      fail(error, "lock");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (::fstat(fd_, &st_) != 0) {
    fail(error, "stat");
  } else if (!S_ISREG(st_.st_mode)) {
    errno = EINVAL;
    fail(error, "not a regular file");
  }
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LockedFile::readAt(int64_t offset, char* out, int64_t count) const {
  while (count > 0) {
    ssize_t got = ::pread(fd_, out, static_cast<size_t>(count), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      readErrno_ = got == 0 ? 0 : errno;  // 0: end of file before `count` bytes
      return false;
    }
    out += got;
    offset += got;
    count -= got;
  }
  return true;
}

bool LockedFile::detectEncoding(int64_t size, TextEncoding& encoding, bool& bom) const {
  Utf8Detector detector;
  std::string buffer;
  for (int64_t at = 0; at < size;) {
    const int64_t count = std::min(kChunk, size - at);
    buffer.resize(static_cast<size_t>(count));
    if (!readAt(at, buffer.data(), count)) return false;
    detector.feed(buffer);
    at += count;
  }
  encoding = detector.result();
  bom = detector.hasBom();
  return true;
}

void LockedFile::fail(std::string& error, const char* step) {
  error = std::string(step) + ": " + std::strerror(errno);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileVersion FileVersion::of(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
}

}  // namespace lp
