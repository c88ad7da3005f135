/*
 * Reads single CSV records by keeping, per file version, an index of record start offsets that
 * grows only as far as each request needs. readRecord opens and locks the file for that one
 * operation, indexFor reuses or rebuilds the index (detecting the encoding over the whole file on
 * a rebuild), and scanTo extends the offsets with a quote-aware state machine. The record's bytes
 * are then read directly and split by splitRecord. A failed read drops the index and the operation
 * is retried once on a fresh open.
 */
#include "datasource/csv_reader.h"

#include <algorithm>
#include <cstring>

namespace lp {

namespace {

constexpr int64_t kChunk = 64 * 1024;

// A read that falls short of the size the file had when it was opened means the file was
// rewritten by someone who ignores the lock: the operation is tried once more on a fresh index.
constexpr int kAttempts = 2;

}  // namespace

std::vector<std::string> CsvReader::splitRecord(std::string_view record) {
  std::vector<std::string> fields;
  // An empty record yields no fields; anything else starts with one field, so "," gives two empty
  // fields.
  if (record.empty()) return fields;
  fields.emplace_back();
  State state = State::FieldStart;
  for (char c : record) {
    std::string& field = fields.back();
    switch (state) {
      case State::FieldStart:
        if (c == '"') {
          state = State::Quoted;
          break;
        }
        state = State::Unquoted;
        // The first character of an unquoted field goes through the Unquoted rules, so a comma
        // right at field start closes an empty field.
        [[fallthrough]];
      case State::Unquoted:
        if (c == ',') {
          fields.emplace_back();
          state = State::FieldStart;
        } else {
          field += c;
        }
        break;
      case State::Quoted:
        if (c == '"')
          state = State::QuoteInQuoted;
        else
          field += c;
        break;
      case State::QuoteInQuoted:
        if (c == '"') {
          field += '"';
          state = State::Quoted;
        } else if (c == ',') {
          fields.emplace_back();
          state = State::FieldStart;
        } else {
          field += c;
          state = State::Unquoted;
        }
        break;
    }
  }
  return fields;
}

CsvReader::Index* CsvReader::indexFor(const LockedFile& file, const std::string& path) {
  const FileVersion version = FileVersion::of(file.stat());
  // Reused only when path and the whole version (device, inode, size, both times) match; any
  // change rescans from the start.
  if (index_ && index_->path == path && index_->version == version) return &*index_;
  Index index;
  index.path = path;
  index.version = version;
  bool bom = false;
  if (!file.detectEncoding(version.size, index.encoding, bom)) return nullptr;
  // Record 0 starts after the byte-order mark, so the mark never reaches the header's first field.
  index.bodyStart = bom ? static_cast<int64_t>(kUtf8Bom.size()) : 0;
  index.starts.push_back(index.bodyStart);
  index.scanned = index.bodyStart;
  index_ = std::move(index);
  return &*index_;
}

bool CsvReader::scanTo(const LockedFile& file, Index& index, int64_t k) {
  const int64_t size = index.version.size;
  std::string buffer;
  // Stops as soon as starts[k] exists; readRecord asks for k = n + 1 so that record n's end is
  // known too.
  while (static_cast<int64_t>(index.starts.size()) <= k && index.scanned < size) {
    const int64_t count = std::min(kChunk, size - index.scanned);
    buffer.resize(static_cast<size_t>(count));
    if (!file.readAt(index.scanned, buffer.data(), count)) return false;
    State state = index.state;
    for (int64_t i = 0; i < count; ++i) {
      const char c = buffer[static_cast<size_t>(i)];
      // Every line feed is counted, quoted ones included, so quoteLine is the physical line shown
      // in the error.
      if (c == '\n') ++index.line;
      switch (state) {
        case State::FieldStart:
        case State::Unquoted:
        case State::QuoteInQuoted:
          if (c == '\n') {
            state = State::FieldStart;
            const int64_t next = index.scanned + i + 1;
            // A final line end ends the last record; it does not start another.
            if (next < size) index.starts.push_back(next);
          } else if (c == ',') {
            state = State::FieldStart;
          } else if (c == '"') {
            if (state == State::FieldStart) {
              state = State::Quoted;
              index.quoteLine = index.line;
            } else if (state == State::QuoteInQuoted) {
              state = State::Quoted;  // a doubled quote inside the field
            }
          } else {
            state = State::Unquoted;
          }
          break;
        case State::Quoted:
          if (c == '"') state = State::QuoteInQuoted;
          break;
      }
    }
    // The state is kept in the index so a quoted field spanning chunk boundaries or separate calls
    // continues correctly.
    index.state = state;
    index.scanned += count;
  }
  return true;
}

CsvReader::Outcome CsvReader::readRecord(const std::string& path, int64_t n,
                                         std::vector<std::string>& fields) {
  if (n < 0) return Outcome::NoRecord;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string why;
    LockedFile file(path, why);
    if (!file.ok()) {
      error_ = "CSV文件打开失败：" + path + "（" + why + "）";
      return Outcome::Failed;
    }
    Index* index = indexFor(file, path);
    if (!index || !scanTo(file, *index, n + 1)) {
      readFailed(file, path);
      continue;
    }
    const int64_t size = index->version.size;
    const int64_t records = static_cast<int64_t>(index->starts.size());
    if (n >= records) return Outcome::NoRecord;
    // Fewer than n + 2 starts means the scan reached the file's end, so record n runs to size and
    // index->state is the state at the end of the file.
    const bool last = n + 1 == records;
    if (last && index->state == State::Quoted) {
      error_ = "CSV文件第 " + std::to_string(index->quoteLine) +
               " 行开始的引号直到文件末尾都没有闭合：" + path;
      return Outcome::Failed;
    }
    const int64_t begin = index->starts[static_cast<size_t>(n)];
    const int64_t end = last ? size : index->starts[static_cast<size_t>(n + 1)];
    std::string bytes(static_cast<size_t>(end - begin), '\0');
    if (!file.readAt(begin, bytes.data(), end - begin)) {
      readFailed(file, path);
      continue;
    }
    // Only the last record may lack a line end; otherwise the LF and a CR just before it are
    // dropped.
    if (!bytes.empty() && bytes.back() == '\n') {
      bytes.pop_back();
      if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    }
    fields = splitRecord(bytes);
    return Outcome::Found;
  }
  // Both attempts hit a read failure; error_ holds the second one's reason.
  return Outcome::Failed;
}

void CsvReader::readFailed(const LockedFile& file, const std::string& path) {
  const int err = file.readErrno();
  // errno 0 means the file ended before the bytes its opening size promised.
  const std::string why = err ? std::strerror(err) : "file shorter than its size";
  error_ = "CSV文件读取失败：" + path + "（read: " + why + "）";
  // Dropping the index makes the retry rebuild it from the new file's stat.
  index_.reset();
}

}  // namespace lp
