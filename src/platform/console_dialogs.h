// Dialogs for the command line: messages go to stderr, questions are answered with OK.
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
};

}  // namespace lp
