// Dialogs for the command line: messages go to stderr, questions are answered with OK. Every
// line written starts with "labelprint:"; the first line of a message names the path set by
// setSubject, so a user reading the terminal knows which file or folder is meant.
#pragma once

#include "platform/dialogs.h"

namespace lp {

class ConsoleDialogs : public Dialogs {
 public:
  MsgResult message(const std::string& text, const std::string& caption, MsgButtons buttons,
                    MsgIcon icon) override;
  std::optional<std::string> password(const std::string& prompt,
                                      const std::string& caption) override;
  std::optional<std::string> openFile(const std::string& caption,
                                      const std::string& filter) override;
  void setSubject(const std::string& path) override { subject_ = path; }

  // The lines message() writes for `text` (each ending in "\n").
  static std::string format(const std::string& text, const std::string& subject);

 private:
  std::string subject_;
};

}  // namespace lp
