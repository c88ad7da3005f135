#include "platform/console_dialogs.h"

#include <cstdio>
#include <string>

namespace lp {

std::string ConsoleDialogs::format(const std::string& text, const std::string& subject) {
  // One output line per text line (CR LF or LF); empty lines are left out.
  std::string out;
  bool first = true;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      out += "labelprint: ";
      // A message that already names its path is not given it twice.
      if (first && !subject.empty() && text.find(subject) == std::string::npos)
        out += subject + ": ";
      out += line + "\n";
      first = false;
    }
    start = end + 1;
  }
  return out;
}

MsgResult ConsoleDialogs::message(const std::string& text, const std::string&, MsgButtons,
                                  MsgIcon) {
  std::fputs(format(text, subject_).c_str(), stderr);
  return MsgResult::Ok;
}

std::optional<std::string> ConsoleDialogs::password(const std::string&, const std::string&) {
  return std::nullopt;
}

std::optional<std::string> ConsoleDialogs::openFile(const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace lp
