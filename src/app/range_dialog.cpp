/*
 * Builds the modal print-range dialog and returns what the user typed in its two boxes as UTF-8
 * text, unchecked; parsing and normalising are left to the caller after exec() returns.
 */
#include "app/range_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lp::app {

// The edits start with from and to as decimal text. The layouts get no parent here and are owned
// through root, which is set on the dialog.
RangeDialog::RangeDialog(int from, int to, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("选择打印范围"));
  setModal(true);
  from_ = new QLineEdit(QString::number(from), this);
  to_ = new QLineEdit(QString::number(to), this);
  from_->setObjectName("rangeFrom");
  to_->setObjectName("rangeTo");
  auto* form = new QFormLayout;
  form->addRow(QString::fromUtf8("范围起始："), from_);
  form->addRow(QString::fromUtf8("范围截止："), to_);
  auto* hint = new QLabel(QString::fromUtf8("-1表示到数据源结尾。"), this);
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* root = new QVBoxLayout(this);
  root->addLayout(form);
  root->addWidget(hint);
  root->addLayout(buttons);
}

// Raw box text: an empty box gives "", and -1 or non-numbers come back unchanged.
std::string RangeDialog::fromText() const { return from_->text().toStdString(); }
std::string RangeDialog::toText() const { return to_->text().toStdString(); }

}  // namespace lp::app
