// Line access to a TXT data file: exclusive opening for the length of one operation, the line
// rules of the format, and a line-offset index that makes reading the records of a print run in
// order cost O(1) per record instead of rereading the file from its start each time.
//
// Line rules: LF ends a line and a CR right before it is dropped; the last line needs no LF (a
// final LF does not start another line); every line counts, an empty one included. Line 0 is
// the header, line k is record k. NUL and 0x1A bytes are ordinary bytes of the line they are in:
// they neither end a line nor the file, so every read ends and a run to the end of the data
// stops exactly after the last line.
//
// The index is kept between operations and checked at every operation against the file's
// identity, size and modification and change times (nanoseconds), so a changed file is read
// afresh at once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datasource/text_encoding.h"

namespace lp {

class TxtReader {
 public:
  // Header line and record 1 of the file (record 1 is "" when the file has no such line).
  struct Head {
    std::string header;
    std::string firstRecord;
  };

  enum class Outcome { Found, NoRecord, OpenFailed };

  // path: local file name (UTF-8). nullopt when the file cannot be opened, is locked by
  // another program or cannot be read.
  std::optional<Head> readHead(const std::string& path);

  // Record n (n >= 1) into `line`. A file that ends right after its header (or is empty) has
  // no records; a record beyond the last line is NoRecord.
  Outcome readRecord(const std::string& path, int64_t n, std::string& line);

  // Why the last failed operation failed ("lock: Resource temporarily unavailable", a line
  // longer than limits::kMaxTxtRecordBytes, ...), for diagnostics; the user sees the data
  // source's own message.
  const std::string& lastError() const { return error_; }

  // The encoding of the file as the last successful operation read it (see text_encoding.h),
  // decided once per version of the file, and whether it starts with a byte-order mark (which
  // is then part of the header line's bytes).
  TextEncoding encoding() const { return index_ ? index_->encoding : TextEncoding::Gbk; }
  bool hasBom() const { return index_ && index_->bom; }

 private:
  class OpenFile;

  // Line starts found so far, up to the offset scanned.
  struct Index {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    std::vector<int64_t> starts{0};  // starts[k] = offset of line k
    int64_t scanned = 0;             // bytes examined for LFs
    bool encodingKnown = false;
    TextEncoding encoding = TextEncoding::Gbk;
    bool bom = false;
  };

  // The index for the open file, reset when the file is not the one it describes.
  Index& indexFor(const OpenFile& file, const std::string& path);
  // Scans until line `k` is known or the whole file has been scanned; false on a read error.
  static bool scanTo(const OpenFile& file, Index& index, int64_t k);
  // Line k (k < starts.size()) without its line end, after scanning enough to find that end;
  // nothing with tooLong set for a line longer than limits::kMaxTxtRecordBytes.
  static std::optional<std::string> lineAt(const OpenFile& file, Index& index, int64_t k,
                                           bool& tooLong);
  // Records in error_ that line k is too long (a refusal, not a read error: nothing to retry).
  void lineTooLong(int64_t k);

  // Decides the file's encoding once per index; false on a read error.
  static bool knowEncoding(const OpenFile& file, Index& index);
  // Records the failed read in error_ and drops the index.
  void readFailed(const OpenFile& file);

  std::optional<Index> index_;
  std::string error_;
};

}  // namespace lp
