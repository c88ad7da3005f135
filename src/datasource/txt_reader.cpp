#include "datasource/txt_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace lp {

namespace {

constexpr int64_t kChunk = 64 * 1024;
constexpr auto kLockPatience = std::chrono::milliseconds(250);

int64_t nanos(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

}  // namespace

// The file opened for one operation, locked exclusively; closing the descriptor releases the
// lock. O_NONBLOCK keeps a FIFO or device from blocking the open; only regular files pass.
//
// A lock held by someone else is waited for a short while before the file counts as locked:
// brief holders (a backup or sync tool reading the file, a child process of ours between fork
// and exec still sharing a descriptor) must not end a print run of thousands of labels, while a
// program that keeps the file open still gets its "locked" answer well within a second.
class TxtReader::OpenFile {
 public:
  OpenFile(const std::string& path, std::string& error) {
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
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Why the last readAt failed: an errno value, or 0 when the file was shorter.
  int readErrno() const { return readErrno_; }
  const struct stat& stat() const { return st_; }

  // Reads exactly `count` bytes at `offset`; false on an error or when the file is shorter.
  bool readAt(int64_t offset, char* out, int64_t count) const {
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

 private:
  void fail(std::string& error, const char* step) {
    error = std::string(step) + ": " + std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  struct stat st_ {};
  mutable int readErrno_ = 0;
};

TxtReader::Index& TxtReader::indexFor(const OpenFile& file, const std::string& path) {
  const struct stat& st = file.stat();
  bool same = index_ && index_->path == path && index_->dev == st.st_dev &&
              index_->ino == st.st_ino && index_->size == st.st_size &&
              index_->mtimeNs == nanos(st.st_mtim) && index_->ctimeNs == nanos(st.st_ctim);
  if (!same) {
    index_ = Index{};
    index_->path = path;
    index_->dev = st.st_dev;
    index_->ino = st.st_ino;
    index_->size = st.st_size;
    index_->mtimeNs = nanos(st.st_mtim);
    index_->ctimeNs = nanos(st.st_ctim);
  }
  return *index_;
}

bool TxtReader::scanTo(const OpenFile& file, Index& index, int64_t k) {
  std::string buffer;
  while (static_cast<int64_t>(index.starts.size()) <= k && index.scanned < index.size) {
    int64_t count = std::min(kChunk, index.size - index.scanned);
    buffer.resize(static_cast<size_t>(count));
    if (!file.readAt(index.scanned, buffer.data(), count)) return false;
    const char* begin = buffer.data();
    const char* end = begin + count;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));
         ++p) {
      int64_t next = index.scanned + (p - begin) + 1;
      // A final LF ends the last line; it does not start another.
      if (next < index.size) index.starts.push_back(next);
    }
    index.scanned += count;
  }
  return true;
}

std::optional<std::string> TxtReader::lineAt(const OpenFile& file, Index& index, int64_t k) {
  if (!scanTo(file, index, k + 1)) return std::nullopt;
  int64_t begin = index.starts[static_cast<size_t>(k)];
  int64_t end = index.size;
  bool terminated = false;
  if (k + 1 < static_cast<int64_t>(index.starts.size())) {
    end = index.starts[static_cast<size_t>(k + 1)] - 1;
    terminated = true;
  } else if (end > begin) {
    char last = 0;
    if (!file.readAt(end - 1, &last, 1)) return std::nullopt;
    if (last == '\n') {
      --end;
      terminated = true;
    }
  }
  std::string line(static_cast<size_t>(end - begin), '\0');
  if (!file.readAt(begin, line.data(), end - begin)) return std::nullopt;
  if (terminated && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A read that falls short of the size the file had when it was opened means the file was
// rewritten by someone who ignores the lock: the operation is tried once more on a fresh index
// before it fails.
constexpr int kAttempts = 2;

std::optional<TxtReader::Head> TxtReader::readHead(const std::string& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    OpenFile file(path, error_);
    if (!file.ok()) return std::nullopt;
    Index& index = indexFor(file, path);
    auto header = lineAt(file, index, 0);
    std::optional<std::string> first = std::string();
    if (header && index.starts.size() > 1) first = lineAt(file, index, 1);
    if (header && first) return Head{std::move(*header), std::move(*first)};
    readFailed(file);
  }
  return std::nullopt;
}

TxtReader::Outcome TxtReader::readRecord(const std::string& path, int64_t n, std::string& line) {
  if (n < 1) return Outcome::NoRecord;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    OpenFile file(path, error_);
    if (!file.ok()) return Outcome::OpenFailed;
    Index& index = indexFor(file, path);
    if (!scanTo(file, index, n)) {
      readFailed(file);
      continue;
    }
    int64_t lines = static_cast<int64_t>(index.starts.size());
    if (n < lines) {
      auto found = lineAt(file, index, n);
      if (!found) {
        readFailed(file);
        continue;
      }
      line = std::move(*found);
      return Outcome::Found;
    }
    // A file that holds only its header (or nothing) has no records.
    return Outcome::NoRecord;
  }
  return Outcome::OpenFailed;
}

void TxtReader::readFailed(const OpenFile& file) {
  const int err = file.readErrno();
  error_ = std::string("read: ") + (err ? std::strerror(err) : "file shorter than its size");
  index_.reset();
}

}  // namespace lp
