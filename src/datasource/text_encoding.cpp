#include "datasource/text_encoding.h"

#include "common/gbk.h"

namespace lp {

void Utf8Detector::feed(std::string_view bytes) {
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (seen_ < 3) bomPrefix_[seen_] = b;
    if (++seen_ == 3)
      bom_ = std::string_view(reinterpret_cast<const char*>(bomPrefix_), 3) == kUtf8Bom;
    if (!valid_) continue;
    if (pending_ > 0) {
      if (b < lowest_ || b > highest_) {
        valid_ = false;
        continue;
      }
      lowest_ = 0x80;
      highest_ = 0xBF;
      --pending_;
      continue;
    }
    if (b < 0x80) continue;
    multiByte_ = true;
    lowest_ = 0x80;
    highest_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      pending_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      pending_ = 2;
      if (b == 0xE0) lowest_ = 0xA0;   // no overlong three-byte forms
      if (b == 0xED) highest_ = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      pending_ = 3;
      if (b == 0xF0) lowest_ = 0x90;   // no overlong four-byte forms
      if (b == 0xF4) highest_ = 0x8F;  // nothing above U+10FFFF
    } else {
      valid_ = false;  // 0x80..0xC1 cannot start a sequence, 0xF5..0xFF never appear
    }
  }
}

TextEncoding Utf8Detector::result() const {
  if (bom_) return TextEncoding::Utf8;
  return valid_ && pending_ == 0 && multiByte_ ? TextEncoding::Utf8 : TextEncoding::Gbk;
}

TextEncoding detectTextEncoding(std::string_view bytes) {
  Utf8Detector detector;
  detector.feed(bytes);
  return detector.result();
}

std::string toUtf8(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::Gbk) return gbkToUtf8(bytes);
  // A file marked UTF-8 by its byte-order mark may still hold stray bytes: each byte that is
  // not part of a valid sequence becomes U+FFFD, so nothing after this reads invalid UTF-8.
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    Utf8Detector one;
    one.feed(bytes.substr(i, length));
    if (i + length <= bytes.size() && one.result() == TextEncoding::Utf8) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string_view withoutBom(std::string_view text) {
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  return text;
}

}  // namespace lp
