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

// Returns the first push button under the window whose text equals the UTF-8 label, or nullptr
// when none matches.
QPushButton* button(QWidget* window, const char* text) {
  for (QPushButton* b : window->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8(text)) return b;
  }
  return nullptr;
}

// Finds the visible BindingWindow among the top-level widgets. The tests call it from a queued
// timer because the set-up click opens the window modally and only returns once it closes.
BindingWindow* openBindingWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* bw = qobject_cast<BindingWindow*>(w); bw && bw->isVisible()) return bw;
  }
  return nullptr;
}

TEST(BindingWindowTest, BindingAFieldMakesTheProjectBatch) {
  QTemporaryDir dir;
  const std::string txt = dir.path().toStdString() + "/标签数据.txt";
  // The file is GBK with CRLF line ends: a header of two fields, then two records.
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
  // The date component starts as a copy of the text component, so only its number and kind differ.
  LabelComponent date = text;
  date.number = 2;
  date.kind = static_cast<int32_t>(ComponentKind::Date);
  date.kindName = kindNameOf(date.kind);
  project.components = {text, date};
  main->setProject(project);
  main->showSummary();
  window.show();
  // Before any binding, the summary reports the project as not a batch.
  ASSERT_TRUE(window.summaryLabel()->text().contains(QString::fromUtf8("批量标签：否")));

  // An ASSERT that fails inside the lambda only returns from the lambda, so driven stays false and
  // the check after the click reports it.
  bool driven = false;
  // The zero-delay timer runs the lambda from the event loop that the modal binding window spins
  // after the set-up click.
  QTimer::singleShot(0, [&] {
    BindingWindow* bw = openBindingWindow();
    ASSERT_NE(bw, nullptr);
    EXPECT_EQ(bw->windowTitle(), QString::fromUtf8("设置标签数据源"));
    EXPECT_TRUE(bw->isModal());
    // Index 1 selects the type that matches the TXT file written above.
    bw->typeBox()->setCurrentIndex(1);
    bw->pathBox()->setText(QString::fromStdString(txt));
    button(bw, "载入数据源")->click();
    // Two fields come from the two-column header, and two components come from the project.
    ASSERT_EQ(bw->fieldList()->topLevelItemCount(), 2);
    ASSERT_EQ(bw->componentList()->topLevelItemCount(), 2);
    // Column 2 of a field row shows that field's value in the first record.
    EXPECT_EQ(bw->fieldList()->topLevelItem(1)->text(2), QString::fromUtf8("螺丝"));
    EXPECT_EQ(bw->componentList()->topLevelItem(0)->text(1), QString::fromUtf8("文本框"));
    EXPECT_EQ(bw->componentList()->topLevelItem(0)->text(3), QString::fromUtf8("未绑定"));
    EXPECT_EQ(bw->componentList()->topLevelItem(1)->text(2), QString::fromUtf8("日期"));

    // No selection yet: the field list's menu stays closed.
    emit bw->fieldList()->customContextMenuRequested({5, 5});
    // The menu stays closed because no component or field is selected yet.
    EXPECT_FALSE(bw->bindMenu()->isVisible());

    bw->componentList()->setCurrentItem(bw->componentList()->topLevelItem(0));
    bw->fieldList()->setCurrentItem(bw->fieldList()->topLevelItem(1));
    emit bw->fieldList()->customContextMenuRequested({5, 5});
    EXPECT_TRUE(bw->bindMenu()->isVisible());
    // The menu is hidden before its first action is triggered directly, so no popup is left open
    // while the lambda goes on.
    bw->bindMenu()->hide();
    bw->bindMenu()->actions().first()->trigger();
    EXPECT_EQ(bw->componentList()->topLevelItem(0)->text(3), QString::fromUtf8("已绑定：名称"));
    // The component row keeps the bound field's number under Qt::UserRole. Field numbers start at
    // 1, so the second field is 2.
    EXPECT_EQ(bw->componentList()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 2);

    // Selecting the component again selects its field.
    bw->componentList()->setCurrentItem(bw->componentList()->topLevelItem(1));
    // The second component is unbound, so selecting it clears the field selection.
    EXPECT_TRUE(bw->fieldList()->selectedItems().isEmpty());
    bw->componentList()->setCurrentItem(bw->componentList()->topLevelItem(0));
    ASSERT_EQ(bw->fieldList()->selectedItems().size(), 1);
    EXPECT_EQ(bw->fieldList()->selectedItems().first(), bw->fieldList()->topLevelItem(1));

    button(bw, "确定")->click();
    driven = true;
  });
  // This click only returns after the binding window has closed, which is why driven can be
  // checked on the next line.
  window.setUpButton()->click();
  ASSERT_TRUE(driven);

  const QString summary = window.summaryLabel()->text();
  EXPECT_TRUE(summary.contains(QString::fromUtf8("批量标签：是"))) << summary.toStdString();
  EXPECT_TRUE(summary.contains(QString::fromUtf8("数据源：") + QString::fromStdString(txt)));
  // Confirming a binding sets batch to 1, the source type to 7 (the TXT type) and the component's
  // bound field to 2.
  EXPECT_EQ(main->project().batch, 1);
  EXPECT_EQ(main->project().dataSource.sourceType, 7);
  EXPECT_EQ(main->project().components[0].boundField, 2);
  // The questions came through the main controller's dialogs.
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[1].text, "绑定完成！");
  EXPECT_TRUE(main->hasUnsavedChanges());
  // main is destroyed before window, so the controller is detached first to keep the window from
  // holding a pointer to a destroyed controller.
  window.setController(nullptr);
}

// A project bound to a TXT file: the window opens with the source loaded and the binding
// shown; a double-click on a field binds the selected component; the selected component's box
// is marked on the label picture.
TEST(BindingWindowTest, OpensOnTheProjectsBindingsAndBindsOnDoubleClick) {
  QTemporaryDir dir;
  const std::string txt = dir.path().toStdString() + "/data.txt";
  ASSERT_TRUE(writeFile(txt, utf8ToGbk("编号,网址\r\nA001,https://e.com/1\r\n")));
  LabelProject project;
  project.labelWidth = 600;
  project.labelLength = 400;
  // Type 7 is the TXT source, with no password and no table.
  project.dataSource = {txt, 7, "", ""};
  project.batch = 1;
  LabelComponent text;
  text.number = 1;
  text.kind = static_cast<int32_t>(ComponentKind::Text);
  text.kindName = kindNameOf(text.kind);
  text.content = "产品编号";
  text.boundSource = txt;
  text.boundSourceType = 7;
  // The text component starts out bound to field 1 of the same file.
  text.boundField = 1;
  LabelComponent qr;
  qr.number = 2;
  qr.kind = static_cast<int32_t>(ComponentKind::QrCode);
  qr.kindName = kindNameOf(qr.kind);
  qr.content = "https://example.com/";
  qr.left = 300;
  qr.top = 100;
  qr.width = 200;
  // The QR box covers x 300 to 500 and y 100 to 300 of the 600 x 400 label.
  qr.height = 200;
  project.components = {text, qr};

  ScriptedDialogs dialogs;
  // The window is built directly from the project, with no main window or controller around it.
  BindingWindow bw(project, dialogs);
  QImage label(600, 400, QImage::Format_RGB32);
  label.fill(Qt::white);
  bw.setLabelImage(label);
  // start() loads the project's bound source without asking anything, so no dialog is recorded.
  bw.start();
  bw.show();
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(bw.typeBox()->currentText(), QString::fromUtf8("TXT文本数据源"));
  EXPECT_EQ(bw.pathBox()->text(), QString::fromStdString(txt));
  // A TXT source takes no password, so the password box is disabled.
  EXPECT_FALSE(bw.passwordBox()->isEnabled());
  ASSERT_EQ(bw.fieldList()->topLevelItemCount(), 2);
  ASSERT_EQ(bw.componentList()->topLevelItemCount(), 2);
  EXPECT_EQ(bw.componentList()->topLevelItem(0)->text(2), QString::fromUtf8("产品编号"));
  EXPECT_EQ(bw.componentList()->topLevelItem(0)->text(3), QString::fromUtf8("已绑定：编号"));
  EXPECT_EQ(bw.componentList()->topLevelItem(1)->text(3), QString::fromUtf8("未绑定"));
  EXPECT_TRUE(bw.highlightedBox().isEmpty());

  bw.componentList()->setCurrentItem(bw.componentList()->topLevelItem(1));
  // The QR code's box (x 300..500, y 100..300 of 600 x 400) on the scaled picture.
  const QRect box = bw.highlightedBox();
  // The box is in the preview's coordinates. With a scaled width W and height H, 300/600 gives
  // left W/2, 200/600 gives width W/3 and 100/400 gives top H/4, each within 2 pixels of rounding.
  const QSize shown = bw.labelPreview()->pixmap().size();
  ASSERT_FALSE(box.isEmpty());
  EXPECT_NEAR(box.left(), shown.width() / 2, 2);
  EXPECT_NEAR(box.width(), shown.width() / 3, 2);
  EXPECT_NEAR(box.top(), shown.height() / 4, 2);
  // The picture is filled white, so a red value of 230 at the box corner shows that the mark was
  // drawn there.
  EXPECT_EQ(bw.labelPreview()->pixmap().toImage().pixelColor(box.topLeft()).red(), 230);

  QTreeWidgetItem* field = bw.fieldList()->topLevelItem(1);
  // Double-clicking field 2 binds it to the QR code component selected above.
  emit bw.fieldList()->itemDoubleClicked(field, 0);
  ASSERT_EQ(dialogs.asked.size(), 2u);
  // In this case the confirmation shows the component's content cut to its first 12 characters
  // followed by "…".
  EXPECT_EQ(dialogs.asked[0].text,
            "绑定字段“网址”的数据到以下部件：\r\n\r\n部件ID：2\r\n部件类型：二维码\r\n"
            "内容：https://exam…");
  EXPECT_EQ(bw.componentList()->topLevelItem(1)->text(3), QString::fromUtf8("已绑定：网址"));
  button(&bw, "确定")->click();
  EXPECT_EQ(bw.controller().result(), BindingController::Result::Ok);
  // Binding the second component leaves the first one's binding on field 1 unchanged.
  EXPECT_EQ(bw.controller().resultCopy().components[1].boundField, 2);
  EXPECT_EQ(bw.controller().resultCopy().components[0].boundField, 1);
}

TEST(BindingWindowTest, CancelChangesNothing) {
  QTemporaryDir dir;
  MainWindow window;
  ScriptedDialogs dialogs;
  QtFontRegistry fonts;
  auto main = makeMainController(dir.path().toStdString(), dialogs, fonts, &window, &window);
  window.setController(main.get());
  LabelProject project;
  // The project starts with an old TXT source and is not a batch.
  project.dataSource = {"old.txt", 7, "", ""};
  main->setProject(project);
  QTimer::singleShot(0, [&] {
    BindingWindow* bw = openBindingWindow();
    ASSERT_NE(bw, nullptr);
    bw->typeBox()->setCurrentIndex(1);
    // The type change made before Cancel must not reach the project.
    button(bw, "取消")->click();
  });
  window.setUpButton()->click();
  EXPECT_EQ(main->project().batch, 0);
  EXPECT_EQ(main->project().dataSource.sourceFile, "old.txt");
  window.setController(nullptr);
}

}  // namespace
}  // namespace lp::app
