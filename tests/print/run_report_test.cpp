// A whole run over a data source as the print command makes it: every label shows its own
// record, a run that cannot print says why and prints nothing, a record that cannot be read
// ends the run with its number, and the problems of the labels come back with their places.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>

#include "common/files.h"
#include "common/gbk.h"
#include "fake_labels.h"
#include "platform/print_job.h"
#include "platform/scripted_dialogs.h"
#include "print/print_command.h"
#include "render/label_renderer.h"

namespace lp {
namespace {

// The 40 x 30 mm label of the print tests (QR code of column 1 at 20,30 240 x 240, text of
// column 2) over a data file with the given lines after the header.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override { project_ = test::dataBoundProject(dir_.path().toStdString(), 1); }

  void data(const std::string& records) {
    ASSERT_TRUE(writeFile(project_.dataSource.sourceFile, "code,name\n" + records));
  }

  RunReport run(PrintJobOptions o, ProgressFn progress = {}, CancelFn cancelled = {}) {
    o.outcome = PrintOutcome::Finished;
    return printLabels(project_, o, renderer_, job_, std::move(progress), std::move(cancelled));
  }

  // The QR text of every label printed, one label per page (thermal, one per row).
  std::vector<std::string> printedCodes() const {
    std::vector<std::string> codes;
    for (const auto* page : job_.allPages())
      codes.push_back(test::labelAt(page->pictures.at(0).picture, QRect(20, 30, 240, 240)));
    return codes;
  }

  QTemporaryDir dir_;
  LabelProject project_;
  const LabelRenderer renderer_;
  RecordingPrintJob job_;
};

TEST_F(RunTest, EveryLabelShowsItsOwnRecordOrNothing) {
  // The QR code shows column 2 here: a short line, a blank line and an empty last field in
  // the middle of the batch.
  project_.components[0].boundField = 2;
  project_.components[1].boundField = 1;
  data("A,LP-1\nB\n\nD,\nE,LP-5\n");
  const RunReport report = run({});
  EXPECT_EQ(printedCodes(),
            (std::vector<std::string>{"LP-1", "<none>", "<none>", "<none>", "LP-5"}));
  EXPECT_TRUE(report.printed());
  EXPECT_EQ(report.labels, 5);
  // Exactly the bad records are reported, each with its component.
  std::vector<std::pair<int64_t, int64_t>> places;
  for (const LabelProblem& p : report.problems) places.push_back({p.record, p.component});
  EXPECT_EQ(places, (std::vector<std::pair<int64_t, int64_t>>{{2, 1}, {3, 1}, {3, 2}, {4, 1}}));
  const std::vector<std::string> lines = problemLines(report.problems);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "记录 2，部件 1（二维码）：第 2 列数据缺失");
  EXPECT_EQ(lines[3], "记录 4，部件 1（二维码）：第 2 列数据缺失");
}

TEST_F(RunTest, RunsThatCannotPrintSayWhyAndPrintNothing) {
  struct Case {
    const char* what;
    std::function<void(LabelProject&, PrintJobOptions&)> setUp;
    std::string reasonStart;
  };
  const std::string missing = dir_.path().toStdString() + "/gone.txt";
  const std::vector<Case> cases = {
      {"a data-source type the program does not read",
       [](LabelProject& p, PrintJobOptions&) { p.dataSource.sourceType = 3; },
       "不支持的数据源类型：类型 3"},
      {"a missing data file",
       [&](LabelProject& p, PrintJobOptions&) { p.dataSource.sourceFile = missing; },
       "数据源文件不存在：" + missing},
      {"a file holding only its header",
       [&](LabelProject& p, PrintJobOptions&) {
         writeFile(p.dataSource.sourceFile, "code,name\n");
       },
       "数据源中没有记录"},
      {"a range past the last record",
       [](LabelProject&, PrintJobOptions& o) {
         o.rangeMode = RangeMode::SelectedRange;
         o.rangeFrom = 9;
         o.rangeTo = 12;
       },
       "所选范围内没有记录"},
      {"no copies", [](LabelProject&, PrintJobOptions& o) { o.copies = 0; }, "打印份数"},
      {"a label larger than the sheet",
       [](LabelProject& p, PrintJobOptions& o) {
         p.labelWidth = 2200;
         o.printMode = PrintMode::PlainPaper;
       },
       "标签尺寸大于纸张"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    data("LP-1,A\nLP-2,B\n");
    job_ = RecordingPrintJob();
    PrintJobOptions o;
    c.setUp(project_, o);
    const RunReport report = run(o);
    EXPECT_FALSE(report.printed());
    EXPECT_EQ(report.labels, 0);
    ASSERT_TRUE(report.failure.has_value());
    EXPECT_EQ(report.failure->message.rfind(c.reasonStart, 0), 0u) << report.failure->message;
    EXPECT_TRUE(job_.allPages().empty());
  }
}

TEST_F(RunTest, ARecordThatCannotBeReadEndsTheRunWithItsNumber) {
  data("LP-1,A\nLP-2,B\nLP-3,C\n");
  PrintJobOptions o;
  o.copies = 2;
  // The data file disappears once the first pass has been printed.
  const RunReport report = run(o, [&](int64_t done, int64_t total) {
    EXPECT_EQ(total, 6);
    if (done == 3) std::remove(project_.dataSource.sourceFile.c_str());
  });
  EXPECT_EQ(report.labels, 3);  // the first pass, exactly
  ASSERT_TRUE(report.failure.has_value());
  EXPECT_EQ(report.failure->message.rfind("第 1 条记录无法读取：", 0), 0u)
      << report.failure->message;
  EXPECT_EQ(printedCodes(), (std::vector<std::string>{"LP-1", "LP-2", "LP-3"}));
}

TEST_F(RunTest, ACancelledRunStopsAfterAWholePageAndCountsWhatWasSent) {
  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += "LP-" + std::to_string(i) + ",x\n";
  data(lines);
  for (bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "A4" : "roll");
    job_ = RecordingPrintJob();
    PrintJobOptions o;
    o.labelsPerRow = 3;
    if (sheet) {
      o.printMode = PrintMode::PlainPaper;
      o.paperType = 2;  // A5: 3 x 7 labels of 40 x 30 mm
    }
    int64_t sent = 0;
    const RunReport report = run(
        o, [&](int64_t done, int64_t) { sent = done; }, [&] { return sent >= 4; });
    EXPECT_TRUE(report.cancelled);
    EXPECT_FALSE(report.printed());
    // Cancelled after the page that reached 4 labels: two rows of three, or one full sheet.
    EXPECT_EQ(report.labels, sheet ? 21 : 6);
    EXPECT_EQ(report.pages, sheet ? 1 : 2);
    int64_t placed = 0;
    for (const auto& j : job_.jobs) {
      EXPECT_TRUE(j.closed);
      for (const auto& page : j.pages) placed += static_cast<int64_t>(page.pictures.size());
    }
    EXPECT_EQ(placed, report.pages);  // one picture per page, no half page
  }
}

// What the user reads at the end of a run in the window.
class QuietUi : public PrintUi {
 public:
  void runWizard(PrintJobOptions&, LabelProject&) override {}
  void showBusy(const std::string&) override {}
  void setProgress(int64_t, int64_t) override {}
  void processEvents() override {}
  void hideBusy() override {}
  void showProblems(const std::vector<LabelProblem>& p) override { problems = p.size(); }
  size_t problems = 0;
};

TEST_F(RunTest, TheCompletionMessageOnlyWhenLabelsWereSent) {
  QuietUi ui;
  ScriptedDialogs dialogs;
  PrintCommand command(ui, dialogs, job_, renderer_);
  PrintJobOptions o;
  o.outcome = PrintOutcome::Finished;

  data("LP-1,A\n,B\n");
  ASSERT_TRUE(command.printRun(o, project_)->printed());
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text,
            "打印输出完成，您的打印机可能需要一点时间完成打印工作，请耐心等候！");
  EXPECT_EQ(ui.problems, 1u);  // one list at the end of the run, not a box per label

  dialogs.asked.clear();
  project_.dataSource.sourceType = 5;
  EXPECT_FALSE(command.printRun(o, project_)->printed());
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, "没有打印任何标签：不支持的数据源类型：类型 5");
  EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Warning);
}

}  // namespace
}  // namespace lp
