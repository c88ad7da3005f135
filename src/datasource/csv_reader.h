// Record access to a CSV data file (RFC 4180): fields are separated by commas, a field that
// starts with a double quote runs to the matching quote and may hold commas, line breaks and
// doubled quotes (one quote each); a record ends at a line feed outside quotes (a CR right
// before it is dropped); the last record needs no line end. Record 0 is the header, record k
// the k-th record after it, whatever its number of lines. An empty line is a record without
// fields. Characters after a closing quote up to the next comma are kept as they are, as most
// spreadsheet programs do.
//
// As with TXT files, the file is opened and locked for each operation only, and an index of
// record offsets, checked at every operation against the file's version, makes reading records
// 1, 2, 3, ... cost O(1) each. The bytes are returned in the file's own encoding (encoding()).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datasource/locked_file.h"
#include "datasource/text_encoding.h"

namespace lp {

class CsvReader {
 public:
  enum class Outcome { Found, NoRecord, Failed };

  // Record n (n >= 0; 0 is the header) of the file at `path` (UTF-8), split into fields. A
  // quote still open at the end of the file makes the record it opened in, and every later
  // one, Failed; error() then names the line the quote opened on.
  Outcome readRecord(const std::string& path, int64_t n, std::vector<std::string>& fields);

  // Why the last Failed operation failed, as a user reads it (Chinese), with the system's
  // reason where there is one.
  const std::string& error() const { return error_; }

  // The encoding of the file as the last operation read it, decided once per file version,
  // and whether a byte-order mark precedes the header (it is never part of a field).
  TextEncoding encoding() const { return index_ ? index_->encoding : TextEncoding::Gbk; }

  // Splits one record's bytes (without its line end) into fields.
  static std::vector<std::string> splitRecord(std::string_view record);

 private:
  enum class State : uint8_t { FieldStart, Unquoted, Quoted, QuoteInQuoted };

  struct Index {
    std::string path;
    FileVersion version;
    TextEncoding encoding = TextEncoding::Gbk;
    int64_t bodyStart = 0;        // after the byte-order mark, if any
    std::vector<int64_t> starts;  // starts[k] = offset of record k
    int64_t scanned = 0;          // bytes examined
    State state = State::FieldStart;
    int64_t line = 1;       // physical line of the byte at `scanned`
    int64_t quoteLine = 0;  // line where the open quoted field began
  };

  // The index for the open file, rebuilt (encoding included) when the file is not the one it
  // describes; nullptr on a read error.
  Index* indexFor(const LockedFile& file, const std::string& path);
  // Scans until the start of record k is known or the whole file has been scanned.
  static bool scanTo(const LockedFile& file, Index& index, int64_t k);
  void readFailed(const LockedFile& file, const std::string& path);

  std::optional<Index> index_;
  std::string error_;
};

}  // namespace lp
