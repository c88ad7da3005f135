// GBK (code page 936) <-> UTF-8 conversion. The model keeps text as GBK bytes; this is the one
// place where it becomes Unicode for drawing, widgets, file names and the terminal.
#pragma once

#include <string>
#include <string_view>

namespace lp {

// Bytes that are not valid GBK become U+FFFD; conversion never fails.
std::string gbkToUtf8(std::string_view gbk);
// Characters GBK cannot hold become "?"; conversion never fails.
std::string utf8ToGbk(std::string_view utf8);
// The same; `replaced` tells whether any character became "?".
std::string utf8ToGbk(std::string_view utf8, bool& replaced);

// True when byte b starts a double-byte GBK character.
inline bool isLeadByte(unsigned char b) { return b >= 0x80; }

}  // namespace lp
