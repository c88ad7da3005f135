// The print command: the wizard, the printer switch around the run, the busy panel with its
// progress bar, the choice of layout and the closing message. One run at a time.
#pragma once

#include <string>

#include "platform/dialogs.h"
#include "platform/print_job.h"
#include "platform/printer_directory.h"
#include "print/print_layouts.h"
#include "print/print_options.h"

namespace lp {

// What the print command needs from the main window.
class PrintUi {
 public:
  virtual ~PrintUi() = default;
  // Opens the print wizard modally over `options` and returns when it has closed.
  virtual void runWizard(PrintJobOptions& options, LabelProject& project) = 0;
  // The busy panel with its caption and the progress bar at 0.
  virtual void showBusy(const std::string& caption) = 0;
  virtual void setProgress(int percent) = 0;
  // Lets the window repaint (pending window events).
  virtual void processEvents() = 0;
  virtual void hideBusy() = 0;
};

// The layouts' choice for a run: which layout, and whether labels repeat (CurrentPage).
enum class LayoutKind { ThermalSingle, ThermalBatch, PaperSingle, PaperBatch };
struct LayoutChoice {
  LayoutKind kind = LayoutKind::ThermalSingle;
  int sameLabel = 0;
  int rangeFrom = 1;
  int rangeTo = -1;
};
LayoutChoice chooseLayout(const PrintJobOptions& options, bool batchProject);

class PrintCommand {
 public:
  PrintCommand(PrintUi& ui, Dialogs& dialogs, PrinterDirectory& printers, PrintJob& job,
               LabelRenderFn render);

  // The options of the last run; kept for the life of the program.
  PrintJobOptions options;

  // The print button: wizard, then the run. False when refused because a run is in progress
  // (the busy panel shows it; window events are processed during a run, so the button can be
  // pressed again).
  bool runPrint(LabelProject& project);
  // Everything after a finished wizard: printer switch, busy panel, layout, restore, message.
  // With `switchPrinter` false the system default printer is left alone (output to a file).
  bool printRun(const PrintJobOptions& runOptions, LabelProject& project,
                bool switchPrinter = true);
  bool running() const { return running_; }

 private:
  void execute(const PrintJobOptions& o, LabelProject& project, bool switchPrinter);

  PrintUi& ui_;
  Dialogs& dialogs_;
  PrinterDirectory& printers_;
  PrintJob& job_;
  LabelRenderFn render_;
  bool running_ = false;
};

}  // namespace lp
