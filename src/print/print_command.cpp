/*
 * Turns a finished print wizard into one print run and its report. chooseLayout maps the range and
 * print modes to one of four layouts. printLabels checks copies, data source and paper size,
 * estimates the label total, feeds a LabelPipeline into PrintLayouts, and folds the layout result
 * into a RunReport with at most one failure reason. PrintCommand runs printLabels on a worker
 * thread while the calling thread pumps window events, shows progress and passes on a cancel, then
 * shows one closing message. running_, held by RunGuard, refuses a second run started from those
 * events.
 */
#include "print/print_command.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "datasource/record_source.h"
#include "print/label_pipeline.h"

namespace lp {

namespace {

// Marks a run in progress for as long as it lives.
class RunGuard {
 public:
  // Setting the flag here and clearing it in the destructor ends the run on every return path of
  // runPrint and printRun, early ones included.
  explicit RunGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunGuard() { flag_ = false; }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// Only AllLabels looks at batchProject: without a data source it prints single labels numbered
// 1..copies. SelectedRange alone carries the wizard's range; the other choices keep 1..-1, the
// first record to the last.
LayoutChoice chooseLayout(const PrintJobOptions& options, bool batchProject) {
  const bool thermal = options.printMode == PrintMode::Thermal;
  LayoutChoice choice;
  switch (options.rangeMode) {
    case RangeMode::CurrentPage:
      choice.kind = thermal ? LayoutKind::ThermalSingle : LayoutKind::PaperSingle;
      choice.sameLabel = true;
      break;
    case RangeMode::AllLabels:
      if (batchProject) {
        choice.kind = thermal ? LayoutKind::ThermalBatch : LayoutKind::PaperBatch;
      } else {
        choice.kind = thermal ? LayoutKind::ThermalSingle : LayoutKind::PaperSingle;
      }
      break;
    case RangeMode::SelectedRange:
      choice.kind = thermal ? LayoutKind::ThermalBatch : LayoutKind::PaperBatch;
      choice.rangeFrom = options.rangeFrom;
      choice.rangeTo = options.rangeTo;
      break;
  }
  return choice;
}

bool isBatchLayout(LayoutKind kind) {
  return kind == LayoutKind::ThermalBatch || kind == LayoutKind::PaperBatch;
}

std::vector<std::string> problemLines(const std::vector<LabelProblem>& problems) {
  std::vector<std::string> lines;
  std::set<std::string> seen;
  for (const LabelProblem& p : problems) {
    std::string line = formatProblem(p);
    // Keeps the first occurrence of each formatted line, in input order.
    if (seen.insert(line).second) lines.push_back(std::move(line));
  }
  return lines;
}

RunReport printLabels(const LabelProject& design, const PrintJobOptions& o,
                      const LabelRenderer& renderer, PrintJob& job, ProgressFn progress,
                      CancelFn cancelled) {
  RunReport report;
  const bool batchProject =
      !design.dataSource.sourceFile.empty() || design.dataSource.sourceType != 0;
  const LayoutChoice choice = chooseLayout(o, batchProject);
  const bool paper = o.printMode == PrintMode::PlainPaper;
  if (o.copies < 1) {
    report.failure = Reason{"打印份数至少为 1，没有打印任何标签"};
    return report;
  }

  // Batch runs read their records from the design's data source; one that cannot be opened, or
  // a range without a record, prints nothing.
  std::unique_ptr<RecordSource> records;
  if (isBatchLayout(choice.kind)) {
    auto opened = openRecordSource(design.dataSource);
    if (!opened) {
      report.failure = opened.reason();
      return report;
    }
    records = std::move(*opened);
    // Reading the range's first record up front turns an unreadable source or an empty range into
    // a reason before any page is laid out.
    const RecordRead first = records->read(choice.rangeFrom);
    if (first.status == RecordRead::Status::Failed) {
      report.failure = first.reason;
      return report;
    }
    if (first.status == RecordRead::Status::NoRecord) {
      report.failure =
          Reason{choice.rangeFrom <= 1 ? std::string("数据源中没有记录")
                                       : "所选范围内没有记录（数据源没有第 " +
                                             std::to_string(choice.rangeFrom) + " 条记录）"};
      return report;
    }
  }
  // The labels the run will send, for its progress.
  int64_t total = static_cast<int64_t>(o.copies);
  if (records) {
    const Result<int64_t> count = records->count();
    // An unreadable count gives total 0, shown as unknown. Example: 10 records, range 3..-1, 2
    // copies: to = 10, total = (10 - 3 + 1) * 2 = 16; range 12..15 gives max(0, -1) = 0.
    const int64_t last = count ? *count : 0;
    const int64_t to = choice.rangeTo == -1 ? last : std::min<int64_t>(choice.rangeTo, last);
    total = count ? std::max<int64_t>(0, to - choice.rangeFrom + 1) * o.copies : 0;
  }
  const PaperDims sheet = paperSize(o.paperType);
  if (paper && (design.labelWidth > sheet.width || design.labelLength > sheet.height)) {
    report.failure = Reason{"标签尺寸大于纸张，没有可打印的标签"};
    return report;
  }

  // The pipeline's last index: the range end in batch layouts, -1 when one label repeats,
  // otherwise copies, because single labels are numbered 1..copies.
  const int64_t last = isBatchLayout(choice.kind) ? choice.rangeTo
                       : choice.sameLabel         ? -1
                                                  : o.copies;
  LabelPipeline pipeline(design, renderer, records.get(), paper, last);
  LabelProducer labels = [&pipeline](int64_t index, int dpi) { return pipeline.label(index, dpi); };

  LayoutOptions lo;
  lo.labelWidth = design.labelWidth;
  lo.labelHeight = design.labelLength;
  lo.copies = o.copies;
  lo.labelsPerRow = o.labelsPerRow;
  lo.orientation = o.orientation;
  lo.leftMargin = o.leftMargin;
  lo.topMargin = o.topMargin;
  lo.labelGap = o.labelGap;
  lo.leftOffset = o.leftOffset;
  lo.topOffset = o.topOffset;
  lo.paperType = o.paperType;
  lo.paperWidth = sheet.width;
  lo.paperHeight = sheet.height;
  lo.rangeFrom = choice.rangeFrom;
  lo.rangeTo = choice.rangeTo;
  lo.sameLabel = choice.sameLabel;
  lo.total = total;

  PrintLayouts layouts(job, labels, std::move(progress), std::move(cancelled));
  LayoutResult result;
  switch (choice.kind) {
    case LayoutKind::ThermalSingle:
      result = layouts.printThermalSingle(lo);
      break;
    case LayoutKind::ThermalBatch:
      result = layouts.printThermalBatch(lo);
      break;
    case LayoutKind::PaperSingle:
      result = layouts.printPaperSingle(lo);
      break;
    case LayoutKind::PaperBatch:
      result = layouts.printPaperBatch(lo);
      break;
  }
  report.labels = result.labels;
  report.pages = result.pages;
  report.problems = pipeline.problems();
  // Reasons take precedence in this order: cancel, a label that could not be made (the pipeline's
  // read failure when it has one), a label too large for the printable area, nothing sent. A run
  // that ends normally with labels keeps no failure, which is what printed() tests.
  if (result.cancelled) {
    report.cancelled = true;
    report.failure = Reason{"打印已取消"};
  } else if (result.failed)
    report.failure =
        pipeline.readFailure() ? *pipeline.readFailure() : Reason{"标签无法生成，打印已中止"};
  else if (result.nothingFits)
    report.failure = Reason{"标签尺寸大于纸张的可打印区域，没有可打印的标签"};
  else if (report.labels == 0)
    report.failure = Reason{"没有可打印的标签"};
  return report;
}

PrintCommand::PrintCommand(PrintUi& ui, Dialogs& dialogs, PrintJob& job,
                           const LabelRenderer& renderer)
    : ui_(ui), dialogs_(dialogs), job_(job), renderer_(renderer) {}

bool PrintCommand::runPrint(LabelProject& project) {
  // processEvents during a run can deliver another print click; running_ makes that call return
  // false instead of nesting a run.
  if (running_) return false;
  RunGuard guard(running_);
  ui_.runWizard(options, project);
  if (options.outcome == PrintOutcome::Cancelled) {
    dialogs_.message("打印任务已被取消！", "取消打印", MsgButtons::Ok, MsgIcon::Information);
    return true;
  }
  execute(options, project);
  return true;
}

std::optional<RunReport> PrintCommand::printRun(const PrintJobOptions& runOptions,
                                                LabelProject& project) {
  if (running_) return std::nullopt;
  RunGuard guard(running_);
  return execute(runOptions, project);
}

RunReport PrintCommand::execute(const PrintJobOptions& o, LabelProject& project) {
  isBatchProject(project);  // keeps the project's batch flag up to date
  ui_.showBusy("请稍候，正在打印项目...");
  ui_.setProgress(0, 0);
  ui_.processEvents();
  // The run draws from this snapshot: the window's project may be replaced while events are
  // processed during the run.
  const LabelProject snapshot = project;
  job_.selectPrinter(o.printerName);

  // The run goes on on its own thread; this one keeps the window alive, shows the progress
  // and passes a cancel on.
  std::atomic<int64_t> done{0}, total{0};
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable finished;
  bool over = false;
  RunReport report;
  // Captures by reference; run.join() below keeps every captured local alive until the worker
  // returns.
  std::thread run([&] {
    RunReport r = printLabels(
        snapshot, o, renderer_, job_,
        [&](int64_t d, int64_t t) {
          done = d;
          total = t;
        },
        [&] { return cancel.load(); });
    // report is written under the mutex before over is set, so once the wait sees over, the report
    // is complete.
    std::lock_guard<std::mutex> lock(mutex);
    report = std::move(r);
    over = true;
    finished.notify_all();
  });
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Each 20 ms timeout refreshes the progress, lets the window repaint and forwards a cancel,
      // which takes effect after the next printed page.
      if (finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return over; })) break;
    }
    ui_.setProgress(done, total);
    ui_.processEvents();
    if (ui_.cancelRequested()) cancel = true;
  }
  run.join();
  ui_.setProgress(report.labels, total);
  ui_.processEvents();
  ui_.hideBusy();
  if (!report.problems.empty()) ui_.showProblems(report.problems);
  // The last two branches read failure unchecked: printLabels gives a reason on every path that
  // sends no label or ends early, so it is set whenever printed() is false.
  if (report.printed()) {
    dialogs_.message("打印输出完成，您的打印机可能需要一点时间完成打印工作，请耐心等候！", "打印",
                     MsgButtons::Ok, MsgIcon::Information);
  } else if (report.cancelled) {
    dialogs_.message("打印已取消，已发送 " + std::to_string(report.labels) + " 张标签。",
                     "取消打印", MsgButtons::Ok, MsgIcon::Information);
  } else if (report.labels > 0) {
    dialogs_.message("打印已中止：" + report.failure->message + "\r\n已发送 " +
                         std::to_string(report.labels) + " 张标签。",
                     "打印", MsgButtons::Ok, MsgIcon::Error);
  } else {
    dialogs_.message("没有打印任何标签：" + report.failure->message, "打印", MsgButtons::Ok,
                     MsgIcon::Warning);
  }
  return report;
}

}  // namespace lp
