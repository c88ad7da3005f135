// The print wizard's controller: opening state, Next/Back tables, Finish conversions, Exit,
// the range dialog; and the print command's layout choice, cancel and refusal paths.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "fake_labels.h"
#include "platform/scripted_dialogs.h"
#include "print/print_command.h"
#include "print/print_wizard_controller.h"
#include "render/component_drawing.h"

namespace lp {
namespace {

// Logs every setDefaultPrinter call and changes the default only for a name that is exactly in the
// list, returning false otherwise, so tests can show whether the print command touched the
// default.
class FakePrinters : public PrinterDirectory {
 public:
  // The order counts: the default "Label-1" sits at index 1, which is the printerIndex the
  // controller is expected to select.
  std::vector<std::string> printers = {"Office", "Label-1", "Label-2"};
  std::string defaultPrinter = "Label-1";
  std::vector<std::string> setCalls;

  std::vector<std::string> listPrinters() override { return printers; }
  std::string getDefaultPrinter() override { return defaultPrinter; }
  bool setDefaultPrinter(const std::string& name) override {
    setCalls.push_back(name);
    for (const auto& p : printers) {
      if (p == name) {
        defaultPrinter = name;
        return true;
      }
    }
    return false;
  }
};

// Holds the four objects the controller constructor takes, so each test builds one Wizard and then
// a controller over its members; the batch flag only decides how the project is built.
struct Wizard {
  explicit Wizard(bool batch) : project(test::fakeProject(400, 300, batch)) {}
  PrintJobOptions options;
  LabelProject project;
  FakePrinters printers;
  ScriptedDialogs dialogs;
};

// One row of the Next/Back tables: the page index and whether Back, Next and Finish are enabled;
// the defaulted == and the << below let EXPECT_EQ compare and print whole rows.
struct State {
  int page;
  bool back, next, finish;
  bool operator==(const State&) const = default;
};
std::ostream& operator<<(std::ostream& os, const State& s) {
  return os << "page " << s.page << " back " << s.back << " next " << s.next << " finish "
            << s.finish;
}
State stateOf(const PrintWizardController& c) {
  return {c.page(), c.backEnabled(), c.nextEnabled(), c.finishEnabled()};
}

// Constructing the controller is what resets the options: earlier outcome, range and printer name
// are all overwritten before any page is shown.
TEST(PrintWizard, OpeningResetsTheRunAndSelectsTheDefaultPrinter) {
  Wizard w(false);
  w.options.outcome = PrintOutcome::Finished;
  w.options.rangeFrom = 4;
  w.options.rangeTo = 9;
  w.options.printerName = "Office";
  PrintWizardController c(w.options, w.project, w.printers, w.dialogs);
  EXPECT_EQ(w.options.outcome, PrintOutcome::Cancelled);
  EXPECT_EQ(w.options.rangeFrom, 1);
  // -1 is the upper bound used when none is given; the range normalisation and the layout table
  // below produce the same value.
  EXPECT_EQ(w.options.rangeTo, -1);
  EXPECT_EQ(w.options.printerName, "");
  // The default printer at construction time is kept in the options, separate from the printer the
  // run will use.
  EXPECT_EQ(w.options.previousDefaultPrinter, "Label-1");
  EXPECT_EQ(c.fields.printers, w.printers.printers);
  EXPECT_EQ(c.fields.printerIndex, 1);
  EXPECT_EQ(stateOf(c), (State{0, false, true, false}));
  EXPECT_FALSE(c.selectedRangeEnabled());
  // The project's batch field reads 0 for this project and 1 for the batch project below.
  EXPECT_EQ(w.project.batch, 0);

  Wizard b(true);
  // Only the case differs from "Label-1", yet no entry is selected, so the comparison is exact.
  b.printers.defaultPrinter = "label-1";  // names match exactly or not at all
  PrintWizardController batch(b.options, b.project, b.printers, b.dialogs);
  EXPECT_TRUE(batch.selectedRangeEnabled());
  EXPECT_EQ(b.project.batch, 1);
  EXPECT_EQ(batch.fields.printerIndex, -1);
}

// Thermal mode walks 1, 2, 3, 5, 6 and plain paper walks 1, 2, 4, 6; Back retraces the same pages
// in reverse, and an extra Next on page 6 or Back on page 0 changes nothing.
TEST(PrintWizard, NextAndBackFollowThePrintMode) {
  struct Case {
    PrintMode mode;
    std::vector<State> forward;   // after each Next from page 0
    std::vector<State> backward;  // after each Back from the last page
  };
  const std::vector<Case> cases = {
      {PrintMode::Thermal,
       {{1, true, true, false},
        {2, true, true, false},
        {3, true, true, false},
        {5, true, true, false},
        {6, true, false, true},
        {6, true, false, true}},
       {{5, true, true, false},
        {3, true, true, false},
        {2, true, true, false},
        {1, true, true, false},
        {0, false, true, false},
        {0, false, true, false}}},
      {PrintMode::PlainPaper,
       {{1, true, true, false},
        {2, true, true, false},
        {4, true, true, false},
        {6, true, false, true},
        {6, true, false, true}},
       {{4, true, true, false},
        {2, true, true, false},
        {1, true, true, false},
        {0, false, true, false}}},
  };
  for (const Case& k : cases) {
    Wizard w(false);
    PrintWizardController c(w.options, w.project, w.printers, w.dialogs);
    // The route is taken from the print mode in the fields, which is set here before the first
    // Next.
    c.fields.printMode = k.mode;
    for (size_t i = 0; i < k.forward.size(); ++i) {
      c.next();
      EXPECT_EQ(stateOf(c), k.forward[i]) << "mode " << int(k.mode) << " next " << i + 1;
    }
    for (size_t i = 0; i < k.backward.size(); ++i) {
      c.back();
      EXPECT_EQ(stateOf(c), k.backward[i]) << "mode " << int(k.mode) << " back " << i + 1;
    }
  }
}

TEST(PrintWizard, FinishReadsEveryControl) {
  Wizard w(true);
  PrintWizardController c(w.options, w.project, w.printers, w.dialogs);
  c.fields.rangeMode = RangeMode::SelectedRange;
  c.fields.copies = "12";
  c.fields.printMode = PrintMode::PlainPaper;
  // An invalid labels-per-row text does not block Finish here, because sheets do not use it.
  c.fields.labelsPerRow = "x";  // not used on sheets
  c.fields.orientation = 1;
  c.fields.leftMargin = "2.3";
  c.fields.topMargin = "1.25";
  c.fields.labelGap = "0";
  c.fields.paperType = 3;
  c.fields.leftOffset = "-0.7";
  c.fields.rightOffset = "0.1";
  c.fields.topOffset = "10";
  c.fields.bottomOffset = "3.9";
  c.fields.printerIndex = 2;
  // A "to" below "from" is raised to "from", so 7..3 becomes 7..7.
  c.acceptRange("7", "3");
  c.finish();
  EXPECT_TRUE(c.closed());
  const PrintJobOptions& o = w.options;
  EXPECT_EQ(o.outcome, PrintOutcome::Finished);
  EXPECT_EQ(o.rangeMode, RangeMode::SelectedRange);
  EXPECT_EQ(o.copies, 12);
  EXPECT_EQ(o.printMode, PrintMode::PlainPaper);
  EXPECT_EQ(o.orientation, 1);
  EXPECT_EQ(o.leftMargin, 22);  // 2.3 is 2.29999995 as a float
  EXPECT_EQ(o.topMargin, 12);
  EXPECT_EQ(o.labelGap, 0);
  EXPECT_EQ(o.paperType, 3);
  EXPECT_EQ(o.leftOffset, -6);  // truncated toward zero
  EXPECT_EQ(o.rightOffset, 1);
  EXPECT_EQ(o.topOffset, 100);
  EXPECT_EQ(o.bottomOffset, 39);
  EXPECT_EQ(o.rangeFrom, 7);
  EXPECT_EQ(o.rangeTo, 7);
  EXPECT_EQ(o.printerName, "Label-2");

  // Fields left as the constructor set them give these defaults; printerIndex -1 gives an empty
  // printer name rather than a list entry.
  Wizard none(false);
  PrintWizardController d(none.options, none.project, none.printers, none.dialogs);
  d.fields.printerIndex = -1;
  d.finish();
  EXPECT_EQ(none.options.printerName, "");
  EXPECT_EQ(none.options.leftMargin, 20);
  EXPECT_EQ(none.options.labelGap, 20);
  EXPECT_EQ(none.options.copies, 1);
  EXPECT_EQ(none.options.rangeMode, RangeMode::AllLabels);
}

// Each case spoils one text field through a member pointer into PrintWizardFields; a refused
// Finish leaves the wizard open on the same page, keeps the outcome Cancelled and shows exactly
// one message naming the allowed range.
TEST(PrintWizard, FinishRefusesFieldsThatAreNotUsableNumbers) {
  struct Case {
    std::string PrintWizardFields::*field;
    const char* text;
    const char* message;
  } cases[] = {
      {&PrintWizardFields::copies, "abc", "打印份数必须是 1 到 100000 之间的整数！"},
      {&PrintWizardFields::copies, "0", "打印份数必须是 1 到 100000 之间的整数！"},
      {&PrintWizardFields::copies, "12abc", "打印份数必须是 1 到 100000 之间的整数！"},
      {&PrintWizardFields::labelsPerRow, "1000", "每行标签数必须是 1 到 100 之间的整数！"},
      {&PrintWizardFields::leftMargin, "1e9", "左边距必须是 0 到 500 之间的毫米数！"},
      {&PrintWizardFields::labelGap, "2mm", "标签间距必须是 0 到 500 之间的毫米数！"},
      {&PrintWizardFields::topMargin, "-1", "上边距必须是 0 到 500 之间的毫米数！"},
      {&PrintWizardFields::bottomOffset, "x", "下偏移必须是 -500 到 500 之间的毫米数！"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Wizard w(false);
    PrintWizardController c(w.options, w.project, w.printers, w.dialogs);
    // Six Nexts reach page 6 on either route, since Next on the last page stays put.
    for (int i = 0; i < 6; ++i) c.next();
    const int page = c.page();
    c.fields.*k.field = k.text;
    c.finish();
    EXPECT_FALSE(c.closed());
    EXPECT_EQ(c.page(), page);
    EXPECT_EQ(w.options.outcome, PrintOutcome::Cancelled);
    ASSERT_EQ(w.dialogs.asked.size(), 1u);
    EXPECT_EQ(w.dialogs.asked[0].text, k.message);
  }
  // No printer at all: Finish is disabled, and refused if pressed anyway.
  Wizard w(false);
  // The printer list is emptied before the controller is built, because the controller copies it
  // at construction.
  w.printers.printers.clear();
  PrintWizardController c(w.options, w.project, w.printers, w.dialogs);
  for (int i = 0; i < 6; ++i) c.next();
  EXPECT_FALSE(c.finishEnabled());
  c.finish();
  EXPECT_FALSE(c.closed());
  ASSERT_EQ(w.dialogs.asked.size(), 1u);
  EXPECT_EQ(w.dialogs.asked[0].text, kNoPrinterText);
}

// Cancel in the exit question keeps the page and everything typed; Ok closes with outcome
// Cancelled, and the typed "5" never reaches options.copies, which stays 1.
TEST(PrintWizard, ExitAsksAndCancelKeepsEverything) {
  Wizard w(false);
  PrintWizardController c(w.options, w.project, w.printers, w.dialogs);
  c.next();
  c.fields.copies = "5";
  w.dialogs.messageAnswers = {MsgResult::Cancel, MsgResult::Ok};
  EXPECT_FALSE(c.requestExit());
  EXPECT_FALSE(c.closed());
  EXPECT_EQ(c.page(), 1);
  EXPECT_EQ(c.fields.copies, "5");
  EXPECT_TRUE(c.requestExit());
  EXPECT_TRUE(c.closed());
  EXPECT_EQ(w.options.outcome, PrintOutcome::Cancelled);
  EXPECT_EQ(w.options.copies, 1);
  ASSERT_EQ(w.dialogs.asked.size(), 2u);
  EXPECT_EQ(w.dialogs.asked[0].text,
            "打印尚未完成，如果您现在退出，则打印将会取消，是否退出本向导？");
  EXPECT_EQ(w.dialogs.asked[0].caption, "退出");
  EXPECT_EQ(w.dialogs.asked[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(w.dialogs.asked[0].icon, MsgIcon::Question);
}

// A from that is not a positive number becomes 1; a to of 0, below -1 or empty becomes -1, while
// -1 stays; a to below from is raised to from, as 5..3 gives 5..5.
TEST(PrintWizard, RangeDialogNormalises) {
  struct Case {
    const char* from;
    const char* to;
    int wantFrom, wantTo;
  };
  for (const Case& k : std::vector<Case>{{"0", "0", 1, -1},
                                         {"5", "3", 5, 5},
                                         {"3", "-1", 3, -1},
                                         {"-4", "-9", 1, -1},
                                         {"2", "8", 2, 8},
                                         {"abc", "", 1, -1}}) {
    Wizard w(true);
    PrintWizardController c(w.options, w.project, w.printers, w.dialogs);
    c.acceptRange(k.from, k.to);
    EXPECT_EQ(c.rangeFrom(), k.wantFrom) << k.from << ".." << k.to;
    EXPECT_EQ(c.rangeTo(), k.wantTo) << k.from << ".." << k.to;
  }
}

// Current page always gives a single layout with sameLabel 1, even for a batch project; all labels
// gives a batch layout only for a batch project; the range 4..8 is kept only for the selected
// range, the others get 1..-1.
TEST(PrintCommand, LayoutChoiceTable) {
  struct Case {
    PrintMode mode;
    RangeMode range;
    bool batch;
    LayoutKind kind;
    int sameLabel, from, to;
  };
  const std::vector<Case> cases = {
      {PrintMode::Thermal, RangeMode::CurrentPage, true, LayoutKind::ThermalSingle, 1, 1, -1},
      {PrintMode::Thermal, RangeMode::AllLabels, false, LayoutKind::ThermalSingle, 0, 1, -1},
      {PrintMode::Thermal, RangeMode::AllLabels, true, LayoutKind::ThermalBatch, 0, 1, -1},
      {PrintMode::Thermal, RangeMode::SelectedRange, true, LayoutKind::ThermalBatch, 0, 4, 8},
      {PrintMode::PlainPaper, RangeMode::CurrentPage, false, LayoutKind::PaperSingle, 1, 1, -1},
      {PrintMode::PlainPaper, RangeMode::AllLabels, false, LayoutKind::PaperSingle, 0, 1, -1},
      {PrintMode::PlainPaper, RangeMode::AllLabels, true, LayoutKind::PaperBatch, 0, 1, -1},
      {PrintMode::PlainPaper, RangeMode::SelectedRange, true, LayoutKind::PaperBatch, 0, 4, 8},
  };
  for (const Case& k : cases) {
    PrintJobOptions o;
    o.printMode = k.mode;
    o.rangeMode = k.range;
    o.rangeFrom = 4;
    o.rangeTo = 8;
    const LayoutChoice c = chooseLayout(o, k.batch);
    EXPECT_EQ(c.kind, k.kind) << int(k.mode) << int(k.range) << k.batch;
    EXPECT_EQ(c.sameLabel, k.sameLabel);
    EXPECT_EQ(c.rangeFrom, k.from);
    EXPECT_EQ(c.rangeTo, k.to);
  }
}

// Indices 0 to 4 come from a fixed table; any other index, including -1, gives a zero size rather
// than an error.
TEST(PaperSizes, TableAndOutOfRange) {
  EXPECT_EQ(paperSize(0).width, 2970);
  EXPECT_EQ(paperSize(1).height, 2970);
  EXPECT_EQ(paperSize(4).width, 1820);
  EXPECT_EQ(paperSize(5).width, 0);
  EXPECT_EQ(paperSize(-1).height, 0);
  EXPECT_EQ(paperCode(2), 11);
  EXPECT_EQ(paperCode(3), 12);
}

// The main window as the print command sees it; the wizard is scripted.
class FakeUi : public PrintUi {
 public:
  // The wizard step is handed to a scripted lambda, the busy window and problem list are logged as
  // event strings, and processEvents calls onEvents, which lets a test press Print again in the
  // middle of a run.
  std::function<void(PrintJobOptions&, LabelProject&)> wizard;
  std::vector<std::string> events;
  std::vector<int64_t> progress;
  void runWizard(PrintJobOptions& o, LabelProject& p) override { wizard(o, p); }
  void showBusy(const std::string& caption) override { events.push_back("show " + caption); }
  void setProgress(int64_t done, int64_t) override { progress.push_back(done); }
  void processEvents() override {
    if (onEvents) onEvents();
  }
  void hideBusy() override { events.push_back("hide"); }
  void showProblems(const std::vector<LabelProblem>& problems) override {
    for (const std::string& line : problemLines(problems)) events.push_back("problem " + line);
  }
  std::function<void()> onEvents;
};

// A 40 x 30 mm label whose QR code shows column 1 of five records ("LP-0001" ...).
struct Command {
  // The command is declared and so built last, after the ui, dialogs, job and renderer it is
  // given; folder is built before project, so the data path exists when dataBoundProject runs.
  Command()
      : project(test::dataBoundProject(folder.path().toStdString(), 5)),
        command(ui, dialogs, job, renderer) {}
  QTemporaryDir folder;
  LabelProject project;
  const LabelRenderer renderer;
  FakeUi ui;
  ScriptedDialogs dialogs;
  FakePrinters printers;
  RecordingPrintJob job;
  PrintCommand command;
};

// The exit question comes first and the cancellation notice second; runPrint still returns true,
// but no job is opened and the default printer is left untouched.
TEST(PrintCommand, CancelledWizardPrintsNothing) {
  Command c;
  c.ui.wizard = [&](PrintJobOptions& o, LabelProject& p) {
    PrintWizardController w(o, p, c.printers, c.dialogs);
    w.requestExit();
  };
  EXPECT_TRUE(c.command.runPrint(c.project));
  EXPECT_TRUE(c.job.jobs.empty());
  EXPECT_TRUE(c.printers.setCalls.empty());
  ASSERT_EQ(c.dialogs.asked.size(), 2u);
  EXPECT_EQ(c.dialogs.asked[1].text, "打印任务已被取消！");
  EXPECT_EQ(c.dialogs.asked[1].caption, "取消打印");
  EXPECT_EQ(c.dialogs.asked[1].icon, MsgIcon::Information);
}

// A runPrint call made while a run is in progress returns false, which is counted as a refusal;
// the run itself sends 5 records times 3 copies, so progress goes from 0 to 15 over three jobs of
// five pages.
TEST(PrintCommand, RunGoesToTheChosenQueueShowsProgressAndRefusesASecondRun) {
  Command c;
  c.ui.wizard = [&](PrintJobOptions& o, LabelProject& p) {
    PrintWizardController w(o, p, c.printers, c.dialogs);
    w.fields.printerIndex = 2;
    w.fields.copies = "3";
    w.finish();
  };
  int refused = 0;
  std::vector<std::string> defaultsDuringRun;
  c.ui.onEvents = [&] {
    // The print button pressed again while the window repaints during the run.
    if (!c.command.runPrint(c.project)) ++refused;
    defaultsDuringRun.push_back(c.printers.defaultPrinter);
  };
  EXPECT_TRUE(c.command.runPrint(c.project));
  EXPECT_GT(refused, 0);
  // The queue is chosen by name; the default printer is never touched.
  EXPECT_EQ(c.job.selectedPrinter, "Label-2");
  EXPECT_EQ(defaultsDuringRun.front(), "Label-1");
  EXPECT_TRUE(c.printers.setCalls.empty());
  EXPECT_EQ(c.printers.defaultPrinter, "Label-1");
  EXPECT_EQ(c.ui.events, (std::vector<std::string>{"show 请稍候，正在打印项目...", "hide"}));
  EXPECT_EQ(c.ui.progress.front(), 0);
  EXPECT_EQ(c.ui.progress.back(), 15);  // labels sent: five records, three copies
  // All five records, three times, one job per copy.
  ASSERT_EQ(c.job.jobs.size(), 3u);
  ASSERT_EQ(c.job.jobs[2].pages.size(), 5u);
  // Each page holds one picture, and the last page of the last job shows the fifth record.
  const QImage last = c.job.jobs[2].pages[4].pictures.at(0).picture;
  EXPECT_EQ(test::labelAt(last, QRect(0, 0, 400, 300)), "LP-0005");
  ASSERT_EQ(c.dialogs.asked.size(), 1u);
  EXPECT_EQ(c.dialogs.asked[0].text,
            "打印输出完成，您的打印机可能需要一点时间完成打印工作，请耐心等候！");
  EXPECT_EQ(c.dialogs.asked[0].caption, "打印");
  EXPECT_FALSE(c.command.running());
}

// With the data source cleared, the current label's own content is printed: two copies on one
// plain sheet stack at y = 1 and y = 301, 300 apart for the 300-high label, and the third slot
// stays empty.
TEST(PrintCommand, SingleLayoutsGetTheCurrentLabelAndLeaveTheProjectAlone) {
  Command c;
  c.project.dataSource = {};
  c.project.components[0].content = "CUR";
  c.ui.wizard = [&](PrintJobOptions& o, LabelProject& p) {
    PrintWizardController w(o, p, c.printers, c.dialogs);
    w.fields.printMode = PrintMode::PlainPaper;
    w.fields.rangeMode = RangeMode::CurrentPage;
    w.fields.copies = "2";
    w.finish();
  };
  c.command.runPrint(c.project);
  ASSERT_EQ(c.job.jobs.size(), 1u);
  ASSERT_EQ(c.job.jobs[0].pages.size(), 1u);
  const QImage sheet = c.job.jobs[0].pages[0].pictures.at(0).picture;
  EXPECT_EQ(test::labelAt(sheet, QRect(1, 1, 400, 300)), "CUR");
  EXPECT_EQ(test::labelAt(sheet, QRect(1, 301, 400, 300)), "CUR");
  EXPECT_EQ(test::labelAt(sheet, QRect(1, 601, 400, 300)), "<none>");
}

}  // namespace
}  // namespace lp
