#include "print/print_command.h"

namespace lp {

namespace {

// Marks a run in progress for as long as it lives.
class RunGuard {
 public:
  explicit RunGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunGuard() { flag_ = false; }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

LayoutChoice chooseLayout(const PrintJobOptions& options, bool batchProject) {
  const bool thermal = options.printMode == PrintMode::Thermal;
  LayoutChoice choice;
  switch (options.rangeMode) {
    case RangeMode::CurrentPage:
      choice.kind = thermal ? LayoutKind::ThermalSingle : LayoutKind::PaperSingle;
      choice.sameLabel = 1;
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

PrintCommand::PrintCommand(PrintUi& ui, Dialogs& dialogs, PrinterDirectory& printers, PrintJob& job,
                           LabelRenderFn render)
    : ui_(ui), dialogs_(dialogs), printers_(printers), job_(job), render_(std::move(render)) {}

bool PrintCommand::runPrint(LabelProject& project) {
  if (running_) return false;
  RunGuard guard(running_);
  ui_.runWizard(options, project);
  if (options.outcome == PrintOutcome::Cancelled) {
    dialogs_.message("打印任务已被取消！", "取消打印", MsgButtons::Ok, MsgIcon::Information);
    return true;
  }
  execute(options, project, true);
  return true;
}

bool PrintCommand::printRun(const PrintJobOptions& runOptions, LabelProject& project,
                            bool switchPrinter) {
  if (running_) return false;
  RunGuard guard(running_);
  execute(runOptions, project, switchPrinter);
  return true;
}

void PrintCommand::execute(const PrintJobOptions& o, LabelProject& project, bool switchPrinter) {
  if (switchPrinter) printers_.setDefaultPrinter(o.printerName);
  const PaperDims paper = paperSize(o.paperType);
  ui_.showBusy("请稍候，正在打印项目...");
  ui_.setProgress(0);
  ui_.processEvents();

  const LayoutChoice choice = chooseLayout(o, isBatchProject(project));
  // The layouts render from copies of this snapshot: the window's project may be replaced
  // while events are processed during the run.
  const LabelProject snapshot = project;
  PrintLayouts layouts(job_, snapshot, render_, [this](int percent) {
    ui_.setProgress(percent);
    ui_.processEvents();
  });
  const int paperMode = o.printMode == PrintMode::PlainPaper ? 1 : 0;
  const auto singlePicture = [&] {
    LabelProject copy = snapshot;
    return render_(copy, 0, 0, paperMode);
  };
  switch (choice.kind) {
    case LayoutKind::ThermalSingle:
      layouts.printThermalSingle(singlePicture(), o.labelsPerRow, o.copies, o.orientation,
                                 o.leftMargin, o.topMargin, o.labelGap, choice.sameLabel,
                                 o.leftOffset, o.rightOffset, o.topOffset, o.bottomOffset);
      break;
    case LayoutKind::ThermalBatch:
      layouts.printThermalBatch(o.labelsPerRow, o.copies, o.orientation, o.leftMargin, o.topMargin,
                                o.labelGap, o.leftOffset, o.rightOffset, o.topOffset,
                                o.bottomOffset, choice.rangeFrom, choice.rangeTo);
      break;
    case LayoutKind::PaperSingle:
      layouts.printPaperSingle(singlePicture(), o.paperType, paper.width, paper.height, o.copies,
                               choice.sameLabel);
      break;
    case LayoutKind::PaperBatch:
      layouts.printPaperBatch(o.paperType, paper.width, paper.height, o.copies, choice.rangeFrom,
                              choice.rangeTo);
      break;
  }

  if (switchPrinter) printers_.setDefaultPrinter(o.previousDefaultPrinter);
  ui_.processEvents();
  ui_.hideBusy();
  dialogs_.message("打印输出完成，您的打印机可能需要一点时间完成打印工作，请耐心等候！", "打印",
                   MsgButtons::Ok, MsgIcon::Information);
}

}  // namespace lp
