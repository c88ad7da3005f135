// Test double for Dialogs: records every question and answers from scripted queues
// (default answers when a queue is empty: Ok, cancelled password, cancelled file dialog).
#pragma once

#include <deque>
#include <vector>

#include "platform/dialogs.h"

namespace lp {

class ScriptedDialogs : public Dialogs {
 public:
  struct Asked {
    std::string kind;  // "message", "password", "openFile" or "saveFile"
    std::string text;  // message text, prompt, or filter
    std::string caption;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
  };

  std::vector<Asked> asked;
  std::deque<MsgResult> messageAnswers;
  std::deque<std::optional<std::string>> passwordAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  std::deque<std::optional<std::string>> saveAnswers;
  std::string subject;  // the last path given to setSubject

  MsgResult message(const std::string& text, const std::string& caption, MsgButtons buttons,
                    MsgIcon icon) override {
    asked.push_back({"message", text, caption, buttons, icon});
    return pop(messageAnswers, MsgResult::Ok);
  }
  std::optional<std::string> password(const std::string& prompt,
                                      const std::string& caption) override {
    asked.push_back({"password", prompt, caption, MsgButtons::OkCancel, MsgIcon::None});
    return pop(passwordAnswers, std::optional<std::string>{});
  }
  std::optional<std::string> openFile(const std::string& caption,
                                      const std::string& filter) override {
    asked.push_back({"openFile", filter, caption, MsgButtons::OkCancel, MsgIcon::None});
    return pop(fileAnswers, std::optional<std::string>{});
  }
  std::optional<std::string> saveFile(const std::string& caption,
                                      const std::string& filter) override {
    asked.push_back({"saveFile", filter, caption, MsgButtons::OkCancel, MsgIcon::None});
    return pop(saveAnswers, std::optional<std::string>{});
  }
  void setSubject(const std::string& path) override { subject = path; }

 private:
  template <class T>
  static T pop(std::deque<T>& q, T fallback) {
    if (q.empty()) return fallback;
    T v = std::move(q.front());
    q.pop_front();
    return v;
  }
};

}  // namespace lp
