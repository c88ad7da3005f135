// iconv-based GBK <-> UTF-8 conversion with replacement of bad input.
#include "common/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace lp {
namespace {

// Converts with iconv; on an invalid or truncated sequence appends `replacement` and skips
// `skip` input bytes (one GBK character or one UTF-8 byte).
std::string convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, bool gbkInput, bool* replaced = nullptr) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[4096];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace the offending character and go on.
      out.append(replacement);
      if (replaced) *replaced = true;
      size_t skip = 1;
      if (gbkInput && srcLeft >= 2 && isLeadByte(static_cast<unsigned char>(*src)) &&
          static_cast<unsigned char>(*src) != 0x80 && static_cast<unsigned char>(*src) != 0xFF)
        skip = 2;
      else if (!gbkInput) {
        // Skip the whole malformed or unmappable UTF-8 sequence.
        unsigned char c = static_cast<unsigned char>(*src);
        skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        size_t i = 1;
        while (i < skip && i < srcLeft && (static_cast<unsigned char>(src[i]) & 0xC0) == 0x80) ++i;
        skip = i;
      }
      if (skip > srcLeft) skip = srcLeft;
      src += skip;
      srcLeft -= skip;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  return convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", true);
}

std::string utf8ToGbk(std::string_view utf8) { return convert("GBK", "UTF-8", utf8, "?", false); }

std::string utf8ToGbk(std::string_view utf8, bool& replaced) {
  replaced = false;
  return convert("GBK", "UTF-8", utf8, "?", false, &replaced);
}

}  // namespace lp
