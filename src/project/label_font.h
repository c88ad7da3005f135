// A font description as components carry it: escapement, style flags, size in points and the
// face name (UTF-8).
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
  std::string name = "宋体";
  bool operator==(const FontSpec&) const = default;
};

}  // namespace lp
