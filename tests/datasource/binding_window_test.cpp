// The binding window on screen (offscreen platform): opened from the main window's "设置标签",
// a TXT source loaded, a field bound through the pop-up menu, confirmed.
#include "app/binding_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "app/main_controller.h"
#include "app/main_window.h"
#include "common/files.h"
#include "common/gbk.h"
#include "platform/font_registry.h"
#include "platform/scripted_dialogs.h"

namespace lp::app {
namespace {

QPushButton* button(QWidget* window, const char* text) {
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8(text)) return b;
  }
  return nullptr;
}

BindingWindow* openBindingWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* bw = qobject_cast<BindingWindow*>(w); bw && bw->isVisible()) return bw;
  }
  return nullptr;
}

TEST(BindingWindowTest, BindingAFieldMakesTheProjectBatch) {
  QTemporaryDir dir;
  const std::string txt = dir.path().toStdString() + "/标签数据.txt";
  ASSERT_TRUE(writeFile(txt, utf8ToGbk("编号,名称\r\nA001,螺丝\r\nA002,螺母\r\n")));

  MainWindow window;
  ScriptedDialogs dialogs;
  QtFontRegistry fonts;
  auto main = makeMainController(dir.path().toStdString(), dialogs, fonts, &window, &window);
  window.setController(main.get());
  LabelProject project;
  project.name = "demo";
  LabelComponent text;
  text.number = 1;
  text.kind = static_cast<int32_t>(ComponentKind::Text);
  text.kindName = kindNameOf(text.kind);
  LabelComponent date = text;
  date.number = 2;
  date.kind = static_cast<int32_t>(ComponentKind::Date);
  date.kindName = kindNameOf(date.kind);
  project.components = {text, date};
  main->setProject(project);
  main->showSummary();
  window.show();
  ASSERT_TRUE(window.summaryLabel()->text().contains(QString::fromUtf8("批量标签：否")));

  bool driven = false;
  QTimer::singleShot(0, [&] {
    BindingWindow* bw = openBindingWindow();
    ASSERT_NE(bw, nullptr);
    EXPECT_EQ(bw->windowTitle(), QString::fromUtf8("设置标签数据源"));
    EXPECT_TRUE(bw->isModal());
    bw->typeBox()->setCurrentIndex(1);
    bw->pathBox()->setText(QString::fromStdString(txt));
    button(bw, "载入数据源")->click();
    ASSERT_EQ(bw->fieldList()->topLevelItemCount(), 2);
    ASSERT_EQ(bw->componentList()->topLevelItemCount(), 2);
    EXPECT_EQ(bw->fieldList()->topLevelItem(1)->text(2), QString::fromUtf8("螺丝"));
    EXPECT_EQ(bw->componentList()->topLevelItem(0)->text(1), QString::fromUtf8("文本框"));
    EXPECT_EQ(bw->componentList()->topLevelItem(0)->text(2), QString::fromUtf8("未绑定"));

    // No selection yet: the field list's menu stays closed.
    emit bw->fieldList()->customContextMenuRequested({5, 5});
    EXPECT_FALSE(bw->bindMenu()->isVisible());

    bw->componentList()->setCurrentItem(bw->componentList()->topLevelItem(0));
    bw->fieldList()->setCurrentItem(bw->fieldList()->topLevelItem(1));
    emit bw->fieldList()->customContextMenuRequested({5, 5});
    EXPECT_TRUE(bw->bindMenu()->isVisible());
    bw->bindMenu()->hide();
    bw->bindMenu()->actions().first()->trigger();
    EXPECT_EQ(bw->componentList()->topLevelItem(0)->text(2), QString::fromUtf8("已绑定"));
    EXPECT_EQ(bw->componentList()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 2);

    // Selecting the component again selects its field.
    bw->componentList()->setCurrentItem(bw->componentList()->topLevelItem(1));
    EXPECT_TRUE(bw->fieldList()->selectedItems().isEmpty());
    bw->componentList()->setCurrentItem(bw->componentList()->topLevelItem(0));
    ASSERT_EQ(bw->fieldList()->selectedItems().size(), 1);
    EXPECT_EQ(bw->fieldList()->selectedItems().first(), bw->fieldList()->topLevelItem(1));

    button(bw, "确定")->click();
    driven = true;
  });
  window.setUpButton()->click();
  ASSERT_TRUE(driven);

  const QString summary = window.summaryLabel()->text();
  EXPECT_TRUE(summary.contains(QString::fromUtf8("批量标签：是"))) << summary.toStdString();
  EXPECT_TRUE(summary.contains(QString::fromUtf8("数据源：") + QString::fromStdString(txt)));
  EXPECT_EQ(main->project().batch, 1);
  EXPECT_EQ(main->project().dataSource.sourceType, 7);
  EXPECT_EQ(main->project().components[0].boundField, 2);
  // The questions came through the main controller's dialogs.
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1].text, "绑定完成！");
  window.setController(nullptr);
}

TEST(BindingWindowTest, CancelChangesNothing) {
  QTemporaryDir dir;
  MainWindow window;
  ScriptedDialogs dialogs;
  QtFontRegistry fonts;
  auto main = makeMainController(dir.path().toStdString(), dialogs, fonts, &window, &window);
  window.setController(main.get());
  LabelProject project;
  project.dataSource = {"old.txt", 7, "", ""};
  main->setProject(project);
  QTimer::singleShot(0, [&] {
    BindingWindow* bw = openBindingWindow();
    ASSERT_NE(bw, nullptr);
    bw->typeBox()->setCurrentIndex(1);
    button(bw, "取消")->click();
  });
  window.setUpButton()->click();
  EXPECT_EQ(main->project().batch, 0);
  EXPECT_EQ(main->project().dataSource.sourceFile, "old.txt");
  window.setController(nullptr);
}

}  // namespace
}  // namespace lp::app
