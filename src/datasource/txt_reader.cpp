/*
 * Reads single lines of a TXT data file under an exclusive lock held for one operation. Each
 * operation opens the file and takes the kept Index through indexFor, rebuilt when the file
 * changed. It then decides the encoding once, scans for LFs only as far as the wanted line, and
 * reads that line by its offsets. A failed read drops the index, and the operation is tried once
 * more on a fresh open; an over-long line is refused at once. Every failure leaves its reason in
 * error_.
 */
#include "datasource/txt_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "datasource/locked_file.h"

#include "common/limits.h"

namespace lp {

namespace {

constexpr int64_t kChunk = 64 * 1024;

// Seconds and nanoseconds in one number, so two writes within the same second still differ.
int64_t nanos(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

}  // namespace

// The file opened and locked for one operation (see LockedFile for the waiting rules).
class TxtReader::OpenFile : public LockedFile {
 public:
  using LockedFile::LockedFile;
};

TxtReader::Index& TxtReader::indexFor(const OpenFile& file, const std::string& path) {
  const struct stat& st = file.stat();
  // Any difference in path, device, inode, size or either time means another file or version, so
  // the line starts and encoding are thrown away.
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
  // Stops once line k's start is known or the file is exhausted; lines found past k in the same
  // chunk are kept for later calls.
  while (static_cast<int64_t>(index.starts.size()) <= k && index.scanned < index.size) {
    int64_t count = std::min(kChunk, index.size - index.scanned);
    buffer.resize(static_cast<size_t>(count));
    if (!file.readAt(index.scanned, buffer.data(), count)) return false;
    const char* begin = buffer.data();
    const char* end = begin + count;
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', end - p)));
         ++p) {
      // Example: "h\nr\n" (size 4) has LFs at 1 and 3; offset 2 is pushed, offset 4 is not, so
      // starts is {0, 2}: the header and record 1.
      int64_t next = index.scanned + (p - begin) + 1;
      // A final LF ends the last line; it does not start another.
      if (next < index.size) index.starts.push_back(next);
    }
    index.scanned += count;
  }
  return true;
}

std::optional<std::string> TxtReader::lineAt(const OpenFile& file, Index& index, int64_t k,
                                             bool& tooLong) {
  tooLong = false;
  // Line k+1's start, when there is one, marks where line k ends.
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
  // A line longer than any record is refused before it is allocated.
  if (end - begin > limits::kMaxTxtRecordBytes + 1) {
    tooLong = true;
    return std::nullopt;
  }
  std::string line(static_cast<size_t>(end - begin), '\0');
  if (!file.readAt(begin, line.data(), end - begin)) return std::nullopt;
  // A CR is dropped only before an LF, so an unterminated last line keeps it.
  if (terminated && !line.empty() && line.back() == '\r') line.pop_back();
  if (static_cast<int64_t>(line.size()) > limits::kMaxTxtRecordBytes) {
    tooLong = true;
    return std::nullopt;
  }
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
    if (!knowEncoding(file, index)) {
      readFailed(file);
      continue;
    }
    bool tooLong = false;
    auto header = lineAt(file, index, 0, tooLong);
    std::optional<std::string> first = std::string();
    if (header && index.starts.size() > 1) first = lineAt(file, index, 1, tooLong);
    if (header && first) return Head{std::move(*header), std::move(*first)};
    if (tooLong) {
      // With the header read, the refused line is record 1.
      lineTooLong(header ? 1 : 0);
      return std::nullopt;
    }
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
    if (!knowEncoding(file, index) || !scanTo(file, index, n)) {
      readFailed(file);
      continue;
    }
    // Example: "h\nr1\nr2" has starts {0, 2, 5}, so records 1 and 2 exist and n = 3 is NoRecord.
    int64_t lines = static_cast<int64_t>(index.starts.size());
    if (n < lines) {
      bool tooLong = false;
      auto found = lineAt(file, index, n, tooLong);
      if (tooLong) {
        lineTooLong(n);
        return Outcome::OpenFailed;
      }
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

bool TxtReader::knowEncoding(const OpenFile& file, Index& index) {
  if (index.encodingKnown) return true;
  if (!file.detectEncoding(index.size, index.encoding, index.bom)) return false;
  index.encodingKnown = true;
  return true;
}

void TxtReader::lineTooLong(int64_t k) {
  error_ = (k == 0 ? std::string("标题行") : "第 " + std::to_string(k) + " 条记录") + "超过 " +
           std::to_string(limits::kMaxTxtRecordBytes) + " 字节";
}

void TxtReader::readFailed(const OpenFile& file) {
  const int err = file.readErrno();
  // errno 0 means the read came back short rather than failing.
  error_ = std::string("read: ") + (err ? std::strerror(err) : "file shorter than its size");
  index_.reset();
}

}  // namespace lp
