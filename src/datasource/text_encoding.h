// The encoding of a text data file (TXT or CSV), decided once per file version: a file that
// starts with the UTF-8 byte-order mark, or that is valid UTF-8 throughout and holds at least
// one multi-byte sequence, is UTF-8; anything else is GBK. Pure ASCII counts as GBK, which reads
// the same. Every reader of data files decides with Utf8Detector, so the field list, a single
// record and a print run never disagree about a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lp {

enum class TextEncoding { Gbk, Utf8 };

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Fed with a file's bytes in order, in pieces of any size (a sequence may be split between
// pieces); result() says how the file is to be read. Validation is strict: overlong forms,
// surrogates and code points above U+10FFFF are not UTF-8, so GBK text is never taken for it.
class Utf8Detector {
 public:
  void feed(std::string_view bytes);
  TextEncoding result() const;
  bool hasBom() const { return bom_; }

 private:
  int64_t seen_ = 0;
  bool bom_ = false;
  bool valid_ = true;
  bool multiByte_ = false;
  int pending_ = 0;           // continuation bytes still expected
  unsigned char lowest_ = 0;  // bounds of the next continuation byte (second byte rules)
  unsigned char highest_ = 0;
  unsigned char bomPrefix_[3] = {};
};

// The encoding of a whole file's bytes.
TextEncoding detectTextEncoding(std::string_view bytes);

// The bytes as UTF-8: converted from GBK, or copied with invalid bytes as U+FFFD.
std::string toUtf8(std::string_view bytes, TextEncoding encoding);

// The text without a leading byte-order mark.
std::string_view withoutBom(std::string_view text);

}  // namespace lp
