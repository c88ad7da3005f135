// The print command: the wizard, the run, the busy panel with its progress bar, the choice of
// layout, the run report and the closing message. One run at a time. A run prints to the chosen
// queue by name; the system's default printer is never changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/reason.h"
#include "platform/dialogs.h"
#include "platform/print_job.h"
#include "print/print_layouts.h"
#include "print/print_options.h"
#include "project/label_values.h"
#include "render/label_renderer.h"

namespace lp {

// What a run did: the labels and pages sent, the problems found on its labels, and why it
// printed nothing or stopped (no reason when it ran to its end).
struct RunReport {
  int64_t labels = 0;
  int64_t pages = 0;
  std::vector<LabelProblem> problems;
  std::optional<Reason> failure;
  bool cancelled = false;

  bool printed() const { return labels > 0 && !failure; }
};

// What the print command needs from the main window.
class PrintUi {
 public:
  virtual ~PrintUi() = default;
  // Opens the print wizard modally over `options` and returns when it has closed.
  virtual void runWizard(PrintJobOptions& options, LabelProject& project) = 0;
  // The busy panel with its caption and the progress bar at 0.
  virtual void showBusy(const std::string& caption) = 0;
  // The labels sent so far out of the run's total ("第 n / N 张"; total 0 when not known).
  virtual void setProgress(int64_t done, int64_t total) = 0;
  // Lets the window repaint (pending window events); called every few milliseconds while the
  // run goes on on its own thread.
  virtual void processEvents() = 0;
  // True once the user has asked to stop the run (the busy panel's "取消", an interrupt).
  virtual bool cancelRequested() { return false; }
  virtual void hideBusy() = 0;
  // The problems of a run, once at its end (only called when there are some).
  virtual void showProblems(const std::vector<LabelProblem>& problems) = 0;
};

// The layouts' choice for a run: which layout, and whether labels repeat (CurrentPage).
enum class LayoutKind { ThermalSingle, ThermalBatch, PaperSingle, PaperBatch };
struct LayoutChoice {
  LayoutKind kind = LayoutKind::ThermalSingle;
  bool sameLabel = false;
  int rangeFrom = 1;
  int rangeTo = -1;
};
LayoutChoice chooseLayout(const PrintJobOptions& options, bool batchProject);
bool isBatchLayout(LayoutKind kind);

// Runs the layout of `options` over `design` into `job`: the labels drawn by `renderer`, the
// records read from the design's data source for the batch layouts. Nothing is printed when
// the data source cannot be opened or the range holds no record.
RunReport printLabels(const LabelProject& design, const PrintJobOptions& options,
                      const LabelRenderer& renderer, PrintJob& job, ProgressFn progress = {},
                      CancelFn cancelled = {});

// One line per problem ("记录 3，部件 7（条形码）：..."), identical problems once.
std::vector<std::string> problemLines(const std::vector<LabelProblem>& problems);

class PrintCommand {
 public:
  PrintCommand(PrintUi& ui, Dialogs& dialogs, PrintJob& job, const LabelRenderer& renderer);

  // The options of the last run; kept for the life of the program.
  PrintJobOptions options;

  // The print button: wizard, then the run. False when refused because a run is in progress.
  bool runPrint(LabelProject& project);
  // Everything after a finished wizard: busy panel, layout, report, message. The run itself goes
  // on on a thread of its own while the window keeps repainting. The report of the run (none
  // when refused because a run is in progress).
  std::optional<RunReport> printRun(const PrintJobOptions& runOptions, LabelProject& project);
  bool running() const { return running_; }

 private:
  RunReport execute(const PrintJobOptions& o, LabelProject& project);

  PrintUi& ui_;
  Dialogs& dialogs_;
  PrintJob& job_;
  const LabelRenderer& renderer_;
  bool running_ = false;
};

}  // namespace lp
