// A data file opened for one read operation and locked exclusively (flock) for its length;
// closing the descriptor releases the lock. The TXT and CSV readers share it, so both follow
// the same rules: a lock held by someone else is waited for a short while before the file
// counts as locked, and only regular files are read (O_NONBLOCK keeps a FIFO or device from
// blocking the open).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "datasource/text_encoding.h"

namespace lp {

class LockedFile {
 public:
  // On failure ok() is false and `error` says which step failed ("lock: Resource temporarily
  // unavailable", ...).
  LockedFile(const std::string& path, std::string& error);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Why the last readAt failed: an errno value, or 0 when the file was shorter.
  int readErrno() const { return readErrno_; }
  const struct stat& stat() const { return st_; }

  // Reads exactly `count` bytes at `offset`; false on an error or when the file is shorter.
  bool readAt(int64_t offset, char* out, int64_t count) const;

  // The encoding of the first `size` bytes (the whole file as opened); false on a read error.
  bool detectEncoding(int64_t size, TextEncoding& encoding, bool& bom) const;

 private:
  void fail(std::string& error, const char* step);

  int fd_ = -1;
  struct stat st_ {};
  mutable int readErrno_ = 0;
};

// The file's version as the indexes compare it: identity, size, modification and change times.
struct FileVersion {
  dev_t dev = 0;
  ino_t ino = 0;
  int64_t size = 0;
  int64_t mtimeNs = 0;
  int64_t ctimeNs = 0;

  static FileVersion of(const struct stat& st);
  bool operator==(const FileVersion&) const = default;
};

}  // namespace lp
