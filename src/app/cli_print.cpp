// labelprint print: prints the project's labels with the options of the print wizard given on
// the command line, to a CUPS printer (made the default printer for the run) or into one PDF
// file. Same layout choice and layouts as the wizard's print command.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <optional>

#include "app/cli.h"
#include "app/main_controller.h"
#include "common/files.h"
#include "platform/console_dialogs.h"
#include "platform/font_registry.h"
#include "platform/print_job.h"
#include "platform/printer_directory.h"
#include "platform/screen.h"
#include "print/label_source.h"
#include "print/print_command.h"
#include "print/print_wizard_controller.h"

namespace lp::cli {
namespace {

constexpr const char* kVerb = "print";

// The busy panel on a terminal: a progress bar on stderr.
class ConsoleProgress : public PrintUi {
 public:
  ConsoleProgress() : tty_(isatty(STDERR_FILENO) == 1) {}
  void runWizard(PrintJobOptions&, LabelProject&) override {}
  void showBusy(const std::string& caption) override {
    if (tty_) std::fprintf(stderr, "%s\n", caption.c_str());
  }
  void setProgress(int percent) override {
    if (!tty_ || percent == last_) return;
    last_ = percent;
    const int filled = percent * 40 / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(40 - filled, ' ').c_str(), percent);
    std::fflush(stderr);
  }
  void processEvents() override {}
  void hideBusy() override {
    if (tty_ && last_ >= 0) std::fprintf(stderr, "\n");
  }

 private:
  bool tty_;
  int last_ = -1;
};

// Millimetres as the wizard reads them (2.3 gives 22 tenths); nullopt unless a whole number text.
std::optional<int> millimetres(const std::string& text) {
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return tenthsFromMillimetreText(text);
}

int printVerb(const std::vector<std::string>& argv, const std::string& defaultRunDir) {
  ArgParser args(argv);
  const std::string runDir = args.takeDir(defaultRunDir);
  const auto pdf = args.option("--pdf");
  const auto printer = args.option("--printer");
  const bool thermal = args.flag("--thermal");
  const auto paper = args.option("--paper");
  const auto range = args.option("--range");
  const auto copies = args.option("--copies");
  const auto perRow = args.option("--per-row");
  const auto orientation = args.option("--orientation");
  const auto leftMargin = args.option("--left-margin");
  const auto topMargin = args.option("--top-margin");
  const auto gap = args.option("--gap");
  const auto offsetLeft = args.option("--offset-left");
  const auto offsetTop = args.option("--offset-top");
  const auto dpi = args.option("--dpi");
  const std::vector<std::string> rest = args.positional();
  if (args.error()) return usageError(kVerb, args.errorText());
  if (!rest.empty()) return usageError(kVerb, "unexpected argument " + rest.front());
  if (pdf.has_value() == printer.has_value())
    return usageError(kVerb, "give exactly one of --pdf OUT.pdf and --printer NAME");
  if (thermal && paper) return usageError(kVerb, "--thermal and --paper exclude each other");
  if (dpi && !pdf) return usageError(kVerb, "--dpi applies to --pdf only");

  // The wizard's defaults, then the options given.
  PrintJobOptions o;
  o.outcome = PrintOutcome::Finished;
  if (paper) {
    static const char* const kPapers[kPaperTypeCount] = {"A3", "A4", "A5", "B4", "B5"};
    int index = -1;
    for (int i = 0; i < kPaperTypeCount; ++i)
      if (*paper == kPapers[i]) index = i;
    if (index < 0) return usageError(kVerb, "--paper is one of A3, A4, A5, B4, B5");
    o.printMode = PrintMode::PlainPaper;
    o.paperType = index;
  }
  if (range) {
    if (*range == "current") {
      o.rangeMode = RangeMode::CurrentPage;
    } else if (*range == "all") {
      o.rangeMode = RangeMode::AllLabels;
    } else {
      const auto dash = range->find('-', 1);
      const auto from =
          dash == std::string::npos ? std::nullopt : wholeNumber(range->substr(0, dash));
      const std::string toText =
          dash == std::string::npos ? std::string() : range->substr(dash + 1);
      const auto to = toText == "end" ? std::optional<int>(-1) : wholeNumber(toText);
      if (!from || !to)
        return usageError(kVerb, "--range is current, all or FROM-TO (TO may be end)");
      o.rangeMode = RangeMode::SelectedRange;
      std::tie(o.rangeFrom, o.rangeTo) = PrintWizardController::normaliseRange(*from, *to);
    }
  }
  const struct {
    const std::optional<std::string>& text;
    int& field;
    const char* name;
  } integers[] = {{copies, o.copies, "--copies"}, {perRow, o.labelsPerRow, "--per-row"}};
  for (const auto& i : integers) {
    if (!i.text) continue;
    const auto value = wholeNumber(*i.text);
    if (!value) return usageError(kVerb, std::string(i.name) + " needs a whole number");
    i.field = *value;
  }
  const struct {
    const std::optional<std::string>& text;
    int& field;
    const char* name;
  } lengths[] = {{leftMargin, o.leftMargin, "--left-margin"},
                 {topMargin, o.topMargin, "--top-margin"},
                 {gap, o.labelGap, "--gap"},
                 {offsetLeft, o.leftOffset, "--offset-left"},
                 {offsetTop, o.topOffset, "--offset-top"}};
  for (const auto& l : lengths) {
    if (!l.text) continue;
    const auto value = millimetres(*l.text);
    if (!value) return usageError(kVerb, std::string(l.name) + " needs millimetres");
    l.field = *value;
  }
  if (orientation) {
    if (*orientation != "portrait" && *orientation != "landscape")
      return usageError(kVerb, "--orientation is portrait or landscape");
    o.orientation = *orientation == "landscape" ? 1 : 0;
  }
  int pdfDpi = 300;
  if (dpi) {
    const auto value = wholeNumber(*dpi);
    if (!value || *value < 50 || *value > 2400)
      return usageError(kVerb, "--dpi needs a number from 50 to 2400");
    pdfDpi = *value;
  }

  ConsoleDialogs dialogs;
  QtFontRegistry fonts;
  auto controller = app::makeMainController(runDir, dialogs, fonts, nullptr, nullptr);
  if (!controller->startUp()) return 1;
  LabelProject& project = controller->project();
  if (o.rangeMode == RangeMode::SelectedRange && !isBatchProject(project)) {
    std::fprintf(stderr, "labelprint: --range FROM-TO needs a project with a data source\n");
    return 1;
  }

  ConsoleProgress ui;
  CupsPrinterDirectory printers;
  LabelSource labels(logicalDpi(), &dialogs);
  if (pdf) {
    // Refuse an output file that cannot be written before anything is printed.
    const bool existed = fileExists(*pdf);
    std::FILE* probe = std::fopen(pdf->c_str(), "ab");
    if (!probe) {
      std::fprintf(stderr, "labelprint: cannot write %s\n", pdf->c_str());
      return 1;
    }
    std::fclose(probe);
    if (!existed) std::remove(pdf->c_str());
    PdfPrintJob job(*pdf, pdfDpi);
    PrintCommand command(ui, dialogs, printers, job, labels.fn());
    command.printRun(o, project, false);
    if (!job.finish()) {
      std::fprintf(stderr, "labelprint: cannot write %s\n", pdf->c_str());
      return 1;
    }
    if (job.pageCount() == 0)
      std::fprintf(stderr, "labelprint: no label to print, %s not written\n", pdf->c_str());
    return 0;
  }
  const auto names = printers.listPrinters();
  if (std::find(names.begin(), names.end(), *printer) == names.end()) {
    std::fprintf(stderr, "labelprint: no printer named %s\n", printer->c_str());
    return 1;
  }
  o.printerName = *printer;
  o.previousDefaultPrinter = printers.getDefaultPrinter();
  QPrinterPrintJob job;
  PrintCommand command(ui, dialogs, printers, job, labels.fn());
  command.printRun(o, project, true);
  return 0;
}

VerbRegistrar reg(
    kVerb, &printVerb,
    "print [--dir DIR] (--pdf OUT.pdf | --printer NAME) [--thermal | --paper A3|A4|A5|B4|B5] "
    "[--range current|all|FROM-TO] [--copies N] [--per-row N] [--orientation portrait|landscape] "
    "[--left-margin MM] [--top-margin MM] [--gap MM] [--offset-left MM] [--offset-top MM] [--dpi "
    "N]");

}  // namespace
}  // namespace lp::cli
