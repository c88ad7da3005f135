// Dialogs shown with Qt widgets (QMessageBox, QInputDialog, QFileDialog).
#pragma once

#include "platform/dialogs.h"

class QWidget;

namespace lp {

class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  MsgResult message(const std::string& text, const std::string& caption, MsgButtons buttons,
                    MsgIcon icon) override;
  std::optional<std::string> password(const std::string& prompt,
                                      const std::string& caption) override;
  std::optional<std::string> openFile(const std::string& caption,
                                      const std::string& filter) override;
  // Asks before replacing an existing file; the name gets ".vlb" when it has no suffix.
  std::optional<std::string> saveFile(const std::string& caption,
                                      const std::string& filter) override;

 private:
  QWidget* parent_;
};

}  // namespace lp
