// A font description as components carry it: escapement, style flags, size in points and the
// GBK face name.
#pragma once

#include <string>

namespace lp {

struct FontSpec {
  int angle = 0;  // text escapement in tenths of a degree
  bool bold = false;
  bool italic = false;
  bool strikeout = false;
  bool underline = false;
  int size = 9;                           // points
  std::string name = "\xCB\xCE\xCC\xE5";  // "宋体" in GBK
  bool operator==(const FontSpec&) const = default;
};

}  // namespace lp
