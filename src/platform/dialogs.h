// Modal user dialogs: message boxes, the password box and the file-open dialog. Every handler
// asks through this interface so tests can script the answers and record the questions.
// All texts are UTF-8.
#pragma once

#include <optional>
#include <string>

namespace lp {

enum class MsgIcon { None, Question, Warning, Error, Information };
enum class MsgButtons { Ok, OkCancel };
enum class MsgResult { Ok, Cancel };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MsgResult message(const std::string& text, const std::string& caption,
                            MsgButtons buttons, MsgIcon icon) = 0;
  // Password input box; nullopt when cancelled.
  virtual std::optional<std::string> password(const std::string& prompt,
                                              const std::string& caption) = 0;
  // File-open dialog with a Qt-style filter ("TXT数据源 (*.txt);;所有文件 (*)"); nullopt when
  // cancelled. The result is a local path (UTF-8).
  virtual std::optional<std::string> openFile(const std::string& caption,
                                              const std::string& filter) = 0;
  // File-save dialog (same filter form); nullopt when cancelled. Dialogs that cannot ask
  // answer as cancelled.
  virtual std::optional<std::string> saveFile(const std::string& caption,
                                              const std::string& filter) {
    (void)caption;
    (void)filter;
    return std::nullopt;
  }
  // The file or folder the following messages concern (local path, UTF-8; "" for none). A
  // message box shows its text as it is; the command line names the path in each line.
  virtual void setSubject(const std::string& path) { (void)path; }
};

}  // namespace lp
