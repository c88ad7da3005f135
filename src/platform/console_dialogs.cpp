#include "platform/console_dialogs.h"

#include <cstdio>
#include <string>

namespace lp {

MsgResult ConsoleDialogs::message(const std::string& text, const std::string&, MsgButtons,
                                  MsgIcon) {
  // CR LF line ends become LF on the terminal.
  std::string t;
  t.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) t += text[i];
  std::fprintf(stderr, "%s\n", t.c_str());
  return MsgResult::Ok;
}

std::optional<std::string> ConsoleDialogs::password(const std::string&, const std::string&) {
  return std::nullopt;
}

std::optional<std::string> ConsoleDialogs::openFile(const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace lp
