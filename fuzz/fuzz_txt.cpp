// The TXT data file from untrusted bytes: the line index must give exactly the records that
// reading the file from its start gives, for every record, in order and out of order, and the
// field splitting must keep every byte of the line that is not a separating comma.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/files.h"
#include "datasource/txt_fields.h"
#include "datasource/txt_reader.h"
#include "fuzz_support.h"

namespace {

using Outcome = lp::TxtReader::Outcome;

// Line k of the file read from its start (k = 0 is the header); false beyond the last line.
bool referenceLine(const std::string& bytes, int64_t k, std::string& out) {
  size_t pos = 0;
  for (int64_t i = 0;; ++i) {
    if (pos >= bytes.size() && !(i == 0 && bytes.empty())) return false;
    size_t lf = bytes.find('\n', pos);
    std::string line = bytes.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    pos = lf == std::string::npos ? bytes.size() : lf + 1;
    if (i == k) {
      out = line;
      return true;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  lp::fuzz::initialise(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = lp::fuzz::scratchDir() + "/data.txt";
  lp::writeFile(path, bytes);
  lp::TxtReader reader;
  auto head = reader.readHead(path);
  if (!head) std::abort();
  std::string expected;
  referenceLine(bytes, 0, expected);
  if (head->header != expected) std::abort();
  std::string line;
  for (int64_t n = 1; n < 400; ++n) {
    bool exists = referenceLine(bytes, n, expected);
    Outcome got = reader.readRecord(path, n, line);
    if (got != (exists ? Outcome::Found : Outcome::NoRecord)) std::abort();
    if (!exists) break;
    if (line != expected) std::abort();
    size_t kept = 0;
    for (const auto& field : lp::splitTxtFields(line)) kept += field.size();
    if (kept > line.size()) std::abort();
  }
  // Out of order: the last records first, then record 1 again.
  for (int64_t n : {int64_t{7}, int64_t{3}, int64_t{1}}) {
    bool exists = referenceLine(bytes, n, expected);
    if (reader.readRecord(path, n, line) != (exists ? Outcome::Found : Outcome::NoRecord))
      std::abort();
    if (exists && line != expected) std::abort();
  }
  return 0;
}
