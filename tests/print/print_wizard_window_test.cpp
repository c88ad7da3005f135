// The wizard's widgets over its controller: buttons follow the controller, Finish reads what was
// typed, the tab bar does not switch pages by itself, Exit asks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "app/print_wizard.h"
#include "app/range_dialog.h"
#include "fake_labels.h"
#include "platform/scripted_dialogs.h"

namespace lp {
namespace {

class TwoPrinters : public PrinterDirectory {
 public:
  std::vector<std::string> listPrinters() override { return {"A", "B"}; }
  std::string getDefaultPrinter() override { return "A"; }
  bool setDefaultPrinter(const std::string&) override { return true; }
};

// Returns the first radio button under the widget whose text equals the UTF-8 text exactly, or
// nullptr when none matches, so a renamed button makes the calling line dereference null.
QRadioButton* radio(QWidget& w, const char* text) {
  for (auto* r : w.findChildren<QRadioButton*>())
    if (r->text() == QString::fromUtf8(text)) return r;
  return nullptr;
}

TEST(PrintWizardWindow, PlainPaperRunThroughTheButtons) {
  PrintJobOptions options;
  LabelProject project = test::fakeProject(400, 300, false);
  TwoPrinters printers;
  ScriptedDialogs dialogs;
  PrintWizardController controller(options, project, printers, dialogs);
  app::PrintWizard wizard(controller);
  auto* tabs = wizard.findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(wizard.windowTitle(), QString::fromUtf8("打印标签项目"));
  EXPECT_EQ(tabs->count(), 7);
  // The project was built with its batch flag false, so the selected-range choice starts disabled;
  // the second test builds a batch project and expects it enabled.
  EXPECT_FALSE(radio(wizard, "选定的打印范围（仅批量标签有效）:")->isEnabled());

  // Ctrl+Tab inside the pages does not switch them either: only the wizard buttons do.
  QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
  // The event goes to a radio on the first page, and the index staying 0 shows the tab widget did
  // not act on it.
  QApplication::sendEvent(radio(wizard, "当前显示的页面"), &ctrlTab);
  EXPECT_EQ(tabs->currentIndex(), 0);

  radio(wizard, "当前显示的页面")->setChecked(true);
  // Each Next click moves one page along the controller's route: from page 0 to 1, where the
  // copies field lives, then to 2, where the print mode is chosen.
  wizard.nextButton()->click();
  wizard.findChild<QLineEdit*>("copies")->setText("4");
  wizard.nextButton()->click();
  radio(wizard, "使用普通打印机打印（普通纸张）")->setChecked(true);
  // With plain paper chosen, Next from page 2 lands on 4 and skips page 3; the following Next goes
  // from 4 straight to the last page, 6.
  wizard.nextButton()->click();
  EXPECT_EQ(tabs->currentIndex(), 4);
  wizard.findChild<QComboBox*>("paperType")->setCurrentIndex(2);  // A5
  wizard.nextButton()->click();
  EXPECT_EQ(tabs->currentIndex(), 6);
  EXPECT_TRUE(wizard.finishButton()->isEnabled());
  EXPECT_FALSE(wizard.nextButton()->isEnabled());
  auto* list = wizard.findChild<QListWidget*>();
  // Row 0 is preselected because the default printer "A" is first in the list; choosing row 1 is
  // what makes printerName come back as "B".
  EXPECT_EQ(list->currentRow(), 0);
  list->setCurrentRow(1);
  wizard.finishButton()->click();

  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  EXPECT_EQ(options.outcome, PrintOutcome::Finished);
  EXPECT_EQ(options.rangeMode, RangeMode::CurrentPage);
  EXPECT_EQ(options.copies, 4);
  EXPECT_EQ(options.printMode, PrintMode::PlainPaper);
  EXPECT_EQ(options.paperType, 2);
  EXPECT_EQ(options.printerName, "B");
  // A run that finishes through the buttons raises no message box at all.
  EXPECT_TRUE(dialogs.asked.empty());
}

TEST(PrintWizardWindow, ExitAsksAndRangeDialogReturnsItsTexts) {
  PrintJobOptions options;
  LabelProject project = test::fakeProject(400, 300, true);
  TwoPrinters printers;
  ScriptedDialogs dialogs;
  PrintWizardController controller(options, project, printers, dialogs);
  app::PrintWizard wizard(controller);
  EXPECT_TRUE(radio(wizard, "选定的打印范围（仅批量标签有效）:")->isEnabled());
  // The answers are used in order: the first Exit is answered Cancel and leaves the wizard open,
  // the second is answered Ok and closes it, so both clicks are recorded as questions.
  dialogs.messageAnswers = {MsgResult::Cancel, MsgResult::Ok};
  wizard.exitButton()->click();
  EXPECT_FALSE(controller.closed());
  wizard.exitButton()->click();
  EXPECT_TRUE(controller.closed());
  EXPECT_EQ(wizard.result(), QDialog::Rejected);
  EXPECT_EQ(dialogs.asked.size(), 2u);

  // Both numbers are shown as typed text, and -1 is kept as "-1" rather than blanked.
  app::RangeDialog range(3, -1);
  EXPECT_EQ(range.windowTitle(), QString::fromUtf8("选择打印范围"));
  EXPECT_EQ(range.fromText(), "3");
  EXPECT_EQ(range.toText(), "-1");
}

}  // namespace
}  // namespace lp
