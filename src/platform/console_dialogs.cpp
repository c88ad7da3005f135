#include "platform/console_dialogs.h"

#include <cstdio>

namespace lp {

MsgResult ConsoleDialogs::message(const std::string& text, const std::string&, MsgButtons,
                                  MsgIcon) {
  std::string t = text;
  for (size_t p; (p = t.find("\r\n")) != std::string::npos;) t.replace(p, 2, "\n");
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
