// Qt's own texts in Chinese: the standard buttons of a message box and the file dialog's
// buttons and labels come from Qt's zh_CN catalogue.
#include "platform/qt/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace lp {
namespace {

TEST(QtTranslations, MessageBoxAndFileDialogSpeakChinese) {
  ASSERT_TRUE(installQtTranslations(*QCoreApplication::instance()));

  QMessageBox box;
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));

  // Qt's own dialog (the one the program gets on a desktop without a platform dialog).
  QFileDialog dialog(nullptr, QString::fromUtf8("打开"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QStringList texts;
  for (QPushButton* b : dialog.findChildren<QDialogButtonBox*>().value(0)->findChildren<QPushButton*>())
    texts << b->text();
  for (QLabel* l : dialog.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("打开(&O)")) || texts.contains(QString::fromUtf8("打开")))
      << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("取消"))) << texts.join('|').toStdString();
  for (const char* english : {"Look in:", "&Open", "Cancel", "File &name:", "Files of type:"})
    EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
}

}  // namespace
}  // namespace lp
