/*
 * Shows the Dialogs questions as modal Qt dialogs over the optional parent widget. UTF-8 texts are
 * turned into QString, and the user's choice comes back as a MsgResult or an optional path. Each
 * call builds and runs its own dialog, so the parent pointer is the only state shared between
 * calls.
 */
#include "platform/qt/qt_dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <cstdio>
#include <string>

namespace lp {
namespace {

// The size is passed along, so the conversion neither stops at an embedded nul byte nor needs
// strlen.
QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Message texts use CR LF line ends; Qt labels want LF.
QString messageText(const std::string& s) { return q(s).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

MsgResult QtDialogs::message(const std::string& text, const std::string& caption,
                             MsgButtons buttons, MsgIcon icon) {
  QMessageBox box(parent_);
  box.setWindowTitle(q(caption));
  box.setText(messageText(text));
  switch (icon) {
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
  }
  if (buttons == MsgButtons::OkCancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  // Any answer other than Ok is reported as Cancel.
  return box.exec() == QMessageBox::Ok ? MsgResult::Ok : MsgResult::Cancel;
}

std::optional<std::string> QtDialogs::password(const std::string& prompt,
                                               const std::string& caption) {
  bool ok = false;
  QString s = QInputDialog::getText(parent_, q(caption), q(prompt), QLineEdit::Password, {}, &ok);
  // A cancelled dialog gives nullopt, while an accepted empty entry gives an empty string.
  if (!ok) return std::nullopt;
  // toStdString returns UTF-8, matching the texts this class takes in.
  return s.toStdString();
}

std::optional<std::string> QtDialogs::openFile(const std::string& caption,
                                               const std::string& filter) {
  QString f = QFileDialog::getOpenFileName(parent_, q(caption), {}, q(filter));
  // Qt returns an empty name when the dialog is cancelled.
  if (f.isEmpty()) return std::nullopt;
  return f.toStdString();
}

std::optional<std::string> QtDialogs::saveFile(const std::string& caption,
                                               const std::string& filter) {
  QFileDialog dialog(parent_, q(caption), {}, q(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The suffix is added only to names typed without one; "labels" becomes "labels.vlb".
  dialog.setDefaultSuffix(QStringLiteral("vlb"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace lp
