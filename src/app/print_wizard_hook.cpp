// Wires the print command to the main window's "打印标签" button: the wizard over the window,
// the busy panel (a caption frame over the window and its progress bar), the CUPS printer
// directory, a QPrinter job on the chosen queue and the label renderer.
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <memory>

#include "app/main_controller.h"
#include "app/main_window.h"
#include "app/print_wizard.h"
#include "app/wiring.h"
#include "platform/print_job.h"
#include "platform/printer_directory.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/screen.h"
#include "print/print_command.h"

namespace lp::app {

namespace {

// Implements PrintUi over the main window. The busy panel is built on the first showBusy and
// reused for later runs. cancelRequested_ is set by the panel's button or by the close filter, and
// the print command reads it by polling cancelRequested between its processEvents calls.
class WindowPrintUi : public PrintUi {
 public:
  WindowPrintUi(MainController& main, MainWindow* window, PrinterDirectory& printers)
      : main_(main), window_(window), printers_(printers) {}

  void runWizard(PrintJobOptions& options, LabelProject& project) override {
    PrintWizardController controller(options, project, printers_, main_.dialogs());
    // With no main window nothing is shown, so the wizard never runs.
    if (!window_) return;
    // The exit question belongs on top of the wizard.
    auto* qtDialogs = dynamic_cast<QtDialogs*>(&main_.dialogs());
    PrintWizard wizard(controller, window_);
    // While the wizard runs, the dialogs' parent is the wizard, so its questions open above it.
    // Afterwards the parent goes back to the main window.
    if (qtDialogs) qtDialogs->setParent(&wizard);
    wizard.exec();
    if (qtDialogs) qtDialogs->setParent(window_);
  }

  void showBusy(const std::string& caption) override {
    if (!window_) return;
    // Only the first call builds the panel and installs the close filter. Later calls reuse both,
    // so the filter is installed once.
    if (!busy_) {
      busy_ = new QFrame(window_);
      busy_->setFrameShape(QFrame::Box);
      busy_->setAutoFillBackground(true);
      caption_ = new QLabel(busy_);
      caption_->setAlignment(Qt::AlignCenter);
      cancel_ = new QPushButton(QStringLiteral("取消"), busy_);
      QObject::connect(cancel_, &QPushButton::clicked, [this] { cancelRequested_ = true; });
      auto* layout = new QVBoxLayout(busy_);
      layout->setContentsMargins(24, 16, 24, 16);
      layout->addWidget(caption_);
      layout->addWidget(cancel_, 0, Qt::AlignCenter);
      window_->installEventFilter(&closeFilter_);
    }
    // Cleared on every run, so a cancel left from the previous run cannot stop the new one.
    cancelRequested_ = false;
    cancel_->setEnabled(true);
    caption_->setText(QString::fromStdString(caption));
    busy_->adjustSize();
    // Centred in the window: a 200×100 panel in an 800×600 window is placed at (300, 250).
    busy_->move((window_->width() - busy_->width()) / 2, (window_->height() - busy_->height()) / 2);
    busy_->show();
    busy_->raise();
    // A range of 0..0 makes the bar an indeterminate busy indicator until setProgress gives it a
    // total.
    window_->progressBar()->setRange(0, 0);
    window_->progressBar()->setValue(0);
    window_->progressBar()->show();
    // The project must not change, and the program must not end, under a running print.
    for (QPushButton* b : {window_->setUpButton(), window_->printButton(), window_->exitButton()})
      b->setEnabled(false);
    window_->setBusy(true);
  }

  void setProgress(int64_t done, int64_t total) override {
    if (!window_) return;
    QProgressBar* bar = window_->progressBar();
    // QProgressBar takes int, so the total and done are clamped to INT_MAX. A total of
    // 3,000,000,000 sets a maximum of 2147483647, while the text still shows the real 64-bit
    // counts.
    const int max = static_cast<int>(std::min<int64_t>(total, std::numeric_limits<int>::max()));
    if (bar->maximum() != max) bar->setRange(0, max);
    bar->setValue(static_cast<int>(std::min<int64_t>(done, max)));
    bar->setFormat(QStringLiteral("第 %1 / %2 张").arg(done).arg(total));
  }

  bool cancelRequested() override {
    // Each poll after a cancel greys out the button and swaps the caption. The flag is returned on
    // every call.
    if (cancelRequested_ && cancel_) {
      cancel_->setEnabled(false);
      caption_->setText(QStringLiteral("正在取消，当前页打印完后停止..."));
    }
    return cancelRequested_;
  }

  // Lets the cancel button and the close box be handled while the print loop runs.
  void processEvents() override { QCoreApplication::processEvents(); }

  void showProblems(const std::vector<LabelProblem>& problems) override {
    const std::vector<std::string> lines = problemLines(problems);
    constexpr size_t kShown = 40;
    std::string text = "本次打印中有 " + std::to_string(lines.size()) + " 个问题：\r\n\r\n";
    for (size_t i = 0; i < lines.size() && i < kShown; ++i) text += lines[i] + "\r\n";
    if (lines.size() > kShown)
      text += "……另有 " + std::to_string(lines.size() - kShown) + " 个问题未列出";
    main_.dialogs().message(text, "打印问题", MsgButtons::Ok, MsgIcon::Warning);
  }

  void hideBusy() override {
    if (!window_) return;
    // The panel is hidden, not deleted, so the next showBusy reuses it.
    if (busy_) busy_->hide();
    window_->progressBar()->hide();
    for (QPushButton* b : {window_->setUpButton(), window_->printButton(), window_->exitButton()})
      b->setEnabled(true);
    window_->setBusy(false);
  }

 private:
  // The close box during a run asks whether to cancel it; the window closes only afterwards.
  class CloseFilter : public QObject {
   public:
    explicit CloseFilter(WindowPrintUi& ui) : ui_(ui) {}
    // Only Close events that arrive while the busy panel is visible are taken over. Every other
    // event goes on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::Close || !ui_.busy_ || !ui_.busy_->isVisible())
        return QObject::eventFilter(watched, event);
      // The close is always refused during a run. Ok only sets the cancel flag; the user must
      // close again once the run has ended.
      event->ignore();
      if (ui_.main_.dialogs().message("正在打印，要取消打印吗？", "打印", MsgButtons::OkCancel,
                                      MsgIcon::Question) == MsgResult::Ok)
        ui_.cancelRequested_ = true;
      return true;
    }

   private:
    WindowPrintUi& ui_;
  };

  MainController& main_;
  MainWindow* window_;
  PrinterDirectory& printers_;
  QFrame* busy_ = nullptr;
  QLabel* caption_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool cancelRequested_ = false;
  // Declared last and built with *this. eventFilter reaches busy_, main_ and cancelRequested_
  // through it.
  CloseFilter closeFilter_{*this};
};

// Everything a print run uses, kept for the life of the main controller.
struct PrintSession {
  // Members are built in declaration order: printers, job, ui, renderer, command. So ui gets an
  // already built printers, and command gets ui, job and renderer after they exist.
  PrintSession(MainController& main, MainWindow* window)
      : ui(main, window, printers),
        renderer(logicalDpi()),
        command(ui, main.dialogs(), job, renderer) {}

  CupsPrinterDirectory printers;
  QPrinterPrintJob job;
  WindowPrintUi ui;
  LabelRenderer renderer;
  PrintCommand command;
};

}  // namespace

void installPrint(MainController& main, MainWindow* window) {
  auto session = std::make_shared<PrintSession>(main, window);
  // The lambda holds the shared_ptr, so the session lives as long as main.onPrint keeps this
  // function.
  main.onPrint = [&main, session] { session->command.runPrint(main.project()); };
}

}  // namespace lp::app
