// ProjectFile: reading and writing the container.
#include "project/project_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "common/files.h"
#include "common/gbk.h"
#include "common/limits.h"
#include "common/rc4.h"

namespace lp {
namespace {

// The three marks share their first nine bytes and differ only in the last, so header, field
// separator and record separator are ten bytes each; the ten-byte header is why load finds the two
// flag bytes at offsets 10 and 11.
std::string mark(unsigned char last) {
  return std::string("OP268\x0F\x74\xD3\x84", 9) + static_cast<char>(last);
}

// Reads four bytes, low byte first; the caller must make sure four bytes exist, as inflateBlock
// does by requiring at least eight before both of its reads.
uint32_t readLe32(std::string_view b) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[3])) << 24;
}

// Writes the low byte first, the order readLe32 reads back.
void appendLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Pieces of `text` between occurrences of `sep`; one empty piece after the last separator is
// dropped, so "" gives no pieces.
std::vector<std::string_view> splitAt(std::string_view text, std::string_view sep) {
  // Example with separator "|": "a||b" gives "a", "", "b" and "a|b|" gives "a", "b", because the
  // loop stops once start reaches the end and so never pushes the empty tail.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t p = text.find(sep, start);
    if (p == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, p - start));
    start = p + sep.size();
  }
  return pieces;
}

// Compressed block: magic, raw length, zlib stream at the default level. Empty on failure.
std::string compressBlock(std::string_view raw) {
  std::string block;
  // A larger raw content would not load again.
  if (raw.size() > static_cast<uint64_t>(limits::kMaxProjectRawBytes)) return block;
  appendLe32(block, ProjectFile::kCompressedMagic);
  appendLe32(block, static_cast<uint32_t>(raw.size()));
  // An empty content is stored as the eight bytes of magic and length with no stream; inflateBlock
  // answers Ok at raw length 0 without looking further.
  if (raw.empty()) return block;
  // compressBound is the worst-case size; compress2 overwrites `bound` with the size it really
  // produced, which is what is appended below.
  uLongf bound = compressBound(static_cast<uLong>(raw.size()));
  std::string z(bound, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &bound,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  block.append(z.data(), bound);
  return block;
}

// Inflates a compressed block into `out`. The output may be at most twice the stored raw length
// (and never more than the raw-length bound); a stored length the stream does not reach, a bad
// magic or a stream error is a damaged block. Memory grows with what the stream really yields:
// deflate expands at most ~1032:1, so no more than that is reserved up front.
enum class Inflated { Ok, Damaged, TooLarge };
Inflated inflateBlock(std::string_view block, std::string& out) {
  out.clear();
  if (block.size() < 8 || readLe32(block) != ProjectFile::kCompressedMagic)
    return Inflated::Damaged;
  const uint64_t rawLength = readLe32(block.substr(4));
  if (rawLength == 0) return Inflated::Ok;
  if (rawLength > static_cast<uint64_t>(limits::kMaxProjectRawBytes)) return Inflated::TooLarge;
  const std::string_view zin = block.substr(8);
  // Output may exceed the stored length, up to twice it: with a stored length of 1000, up to 2000
  // bytes are accepted, and never more than the raw-length bound.
  const uint64_t limit = std::min<uint64_t>(rawLength * 2, limits::kMaxProjectRawBytes);
  // Example: a stream of 10 bytes claiming 1 MB reserves only 10320 bytes up front; the rest grows
  // as output arrives.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(rawLength, uint64_t{zin.size()} * 1032)));

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Inflated::Damaged;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zin.data()));
  // avail_in is 32-bit, so the input handed to zlib is capped at what it can hold.
  zs.avail_in = static_cast<uInt>(std::min<size_t>(zin.size(), UINT32_MAX));
  char chunk[65536];
  int rc = Z_OK;
  Inflated result = Inflated::Ok;
  // Each pass inflates into the 64 KiB chunk and checks the limit before appending, so memory
  // never passes the limit.
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      result = Inflated::Damaged;
      break;
    }
    const size_t produced = sizeof chunk - zs.avail_out;
    // Output past the limit is reported as damaged, not as too large.
    if (out.size() + produced > limit) {
      result = Inflated::Damaged;
      break;
    }
    out.append(chunk, produced);
    // Without this check, a stream that runs out of input before its end would keep the loop going
    // with no progress.
    if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
      result = Inflated::Damaged;  // truncated stream: no input left and no progress
      break;
    }
  }
  inflateEnd(&zs);
  // A stream that ends early gives fewer bytes than stored; that is damage, while extra bytes up
  // to the limit are kept.
  if (result == Inflated::Ok && out.size() < rawLength) result = Inflated::Damaged;
  // Swapping with an empty string releases the reserved memory as well as the content.
  if (result != Inflated::Ok) std::string().swap(out);
  return result;
}

}  // namespace

const std::string& ProjectFile::header() {
  // Built once, on the first call, and shared by every later call.
  static const std::string h = mark(0x76);
  return h;
}
const std::string& ProjectFile::fieldSeparator() {
  static const std::string s = mark(0x80);
  return s;
}
const std::string& ProjectFile::recordSeparator() {
  static const std::string s = mark(0x8A);
  return s;
}

Status ProjectFile::create(const std::string& path) {
  path_ = path;
  entries_.clear();
  if (!writeFile(path, "")) return Reason{"项目文件写入失败：" + path};
  return ok();
}

// A linear scan per call, so keys stay unique; n calls cost in the order of n squared comparisons.
bool ProjectFile::add(std::string_view key, std::string_view value, std::string_view text) {
  for (const auto& e : entries_)
    if (e.key == key) return false;
  entries_.push_back({std::string(key), std::string(value), std::string(text)});
  return true;
}

// Only the first match counts, which matters for loaded files: parse keeps repeated keys.
std::string ProjectFile::getValue(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.key == key) return e.value;
  return {};
}

std::string ProjectFile::getText(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.key == key) return e.text;
  return {};
}

// Separators go only between records, and each record always has two field separators, so parse
// finds three parts even for empty values; no entries gives "".
std::string ProjectFile::serialise(const std::vector<ProjectEntry>& entries) {
  std::string raw;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) raw += recordSeparator();
    raw += entries[i].key;
    raw += fieldSeparator();
    raw += entries[i].value;
    raw += fieldSeparator();
    raw += entries[i].text;
  }
  return raw;
}

// A piece with fewer than three parts leaves the rest empty; parts past the third are ignored;
// repeated keys are kept in order.
std::vector<ProjectEntry> ProjectFile::parse(std::string_view content) {
  std::vector<ProjectEntry> out;
  for (std::string_view piece : splitAt(content, recordSeparator())) {
    auto parts = splitAt(piece, fieldSeparator());
    ProjectEntry e;
    if (parts.size() > 0) e.key = parts[0];
    if (parts.size() > 1) e.value = parts[1];
    if (parts.size() > 2) e.text = parts[2];
    out.push_back(std::move(e));
  }
  return out;
}

// Order: serialise, compress, encipher, then prepend the plain header and flag bytes; load undoes
// these steps in reverse.
std::string ProjectFile::fileBytes(bool compress, std::string_view password) const {
  std::string payload = serialise(entries_);
  if (compress) {
    payload = compressBlock(payload);
    if (payload.empty()) return {};
  }
  rc4Apply(payload, password);
  std::string bytes = header();
  bytes.push_back(compress ? 1 : 0);
  bytes.push_back(password.empty() ? 0 : 1);
  bytes += payload;
  return bytes;
}

// The path is taken even when writing fails.
Status ProjectFile::saveAs(const std::string& path, bool compress, std::string_view password) {
  path_ = path;
  const std::string bytes = fileBytes(compress, password);
  if (bytes.empty()) return Reason{"项目内容过大，无法写入：" + path};
  return replaceFile(path_, bytes);
}

// `out` receives the bytes even when the write then fails; empty bytes mean the content was too
// large and nothing is written.
bool ProjectFile::save(bool compress, std::string_view password, std::string* out) {
  std::string bytes = fileBytes(compress, password);
  if (out) *out = bytes;
  return !bytes.empty() && static_cast<bool>(replaceFile(path_, bytes));
}

Status ProjectFile::load(const std::string& path, std::string& password,
                         const PasswordPrompt& askPassword) {
  // The path is set before any check, so a failed load still changes path().
  path_ = path;
  const auto damaged = [](std::string text) -> Status { return Reason{std::move(text)}; };
  const char* kDamaged = "项目文件读取错误，文件可能已损坏！";
  auto read = readRegularFile(path, limits::kMaxProjectFileBytes);
  if (!read) return read.reason();
  std::string bytes = std::move(read).value();
  if (bytes.size() < header().size() || bytes.compare(0, header().size(), header()) != 0)
    return damaged(kDamaged);
  // A file of exactly ten bytes has neither flag and an empty payload, and loads as no entries.
  const bool compressed = bytes.size() > 10 && bytes[10] == 1;
  const bool isProtected = bytes.size() > 11 && bytes[11] == 1;
  // The prompt runs only for a protected file, with no password given and a prompt set; a cancel
  // gives an empty password, and the GBK answer is handed back through `password`.
  if (isProtected && password.empty() && askPassword)
    password = utf8ToGbk(askPassword().value_or(std::string()));
  // The payload is deciphered where it lies: a large file is not copied.
  bytes.erase(0, std::min<size_t>(bytes.size(), 12));
  // A wrong password shows only in a compressed file, through the magic or stream check; an
  // uncompressed payload is parsed as whatever it deciphers to.
  rc4Apply(bytes, password);
  if (compressed) {
    std::string raw;
    switch (inflateBlock(bytes, raw)) {
      case Inflated::Ok:
        break;
      case Inflated::Damaged:
        return damaged(kDamaged);
      case Inflated::TooLarge:
        // Shifting by 20 turns the byte bound into whole megabytes.
        return damaged("项目文件内容过大（超过 " +
                       std::to_string(limits::kMaxProjectRawBytes >> 20) + " MB），不受支持：" +
                       path);
    }
    bytes = std::move(raw);
  }
  // Entries are replaced only here, after every check passed; every earlier return leaves them as
  // they were.
  entries_ = parse(bytes);
  return ok();
}

}  // namespace lp
