// labelprint print: prints the project's labels with the options of the print wizard given on
// the command line, to a CUPS queue (by name; the default printer is left alone) or into one PDF
// file. Same layout choice and layouts as the wizard's print command.
// labelprint check: the same run over the same options without printing: the problems of every
// label and how many labels and pages the run would make.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>
#include <variant>

#include "app/cli.h"
#include "app/main_controller.h"
#include "common/files.h"
#include "platform/console_dialogs.h"
#include "platform/font_registry.h"
#include "platform/print_job.h"
#include "platform/printer_directory.h"
#include "platform/screen.h"
#include "print/pdf_print_job.h"
#include "print/print_command.h"
#include "print/print_wizard_controller.h"
#include "project/temp_folder.h"

namespace lp::cli {
namespace {

// The parenthesised group is a choice, not an option pair: parseRun refuses a run that gives both
// --pdf and --printer or neither.
constexpr const char* kPrintUsage =
    "print [--dir DIR] [--project FILE] (--pdf OUT.pdf | --printer NAME) [--thermal | --paper "
    "A3|A4|A5|B4|B5] "
    "[--range current|all|FROM-TO] [--copies N] [--per-row N] [--orientation portrait|landscape] "
    "[--left-margin MM] [--top-margin MM] [--gap MM] [--offset-left MM] [--offset-top MM] [--dpi "
    "N]";
// Leaves out --pdf, --printer and --dpi, which parseRun reads only when printing; check writes no
// output, so it has nothing to aim them at.
constexpr const char* kCheckUsage =
    "check [--dir DIR] [--project FILE] [--thermal | --paper A3|A4|A5|B4|B5] [--range "
    "current|all|FROM-TO] "
    "[--copies N] [--per-row N] [--orientation portrait|landscape] [--left-margin MM] "
    "[--top-margin MM] [--gap MM] [--offset-left MM] [--offset-top MM]";

// A thermal page beyond this is refused as a usage error (with the wizard's limits on copies,
// labels per row and lengths).
constexpr int kMaxRowTenths = 20000;  // 2 m

// The busy panel on a terminal: a progress bar on stderr.
class ConsoleProgress : public PrintUi {
 public:
  // Whether stderr is a terminal is decided once, here. When stderr goes to a file or pipe, no
  // caption or bar is written, but problem lines still are.
  ConsoleProgress() : tty_(isatty(STDERR_FILENO) == 1) {}
  void runWizard(PrintJobOptions&, LabelProject&) override {}
  void showBusy(const std::string& caption) override {
    if (tty_) std::fprintf(stderr, "%s\n", caption.c_str());
  }
  // Repeated calls with the same done count draw nothing. The bar is 40 cells wide and done is
  // capped at total, so filled stays between 0 and 40; for example, 25 of 100 gives 10 '#' and 30
  // spaces. A total of 0 draws an empty bar. The leading \r redraws the bar over the same line.
  void setProgress(int64_t done, int64_t total) override {
    if (!tty_ || done == last_) return;
    last_ = done;
    const int filled =
        total > 0 ? static_cast<int>(std::min<int64_t>(done, total) * 40 / total) : 0;
    std::fprintf(stderr, "\r[%s%s] %lld / %lld", std::string(filled, '#').c_str(),
                 std::string(40 - filled, ' ').c_str(), static_cast<long long>(done),
                 static_cast<long long>(total));
    std::fflush(stderr);
  }
  void processEvents() override {}
  // Reports the flag that the InterruptGuard handler sets, so a SIGINT or SIGTERM reaches the run
  // as a cancel request.
  bool cancelRequested() override { return interrupted != 0; }
  // Ends the bar's line only when a bar was drawn. last_ is still -1 when setProgress never drew
  // anything, so no blank line appears then.
  void hideBusy() override {
    if (tty_ && last_ >= 0) std::fprintf(stderr, "\n");
  }
  // Not gated on the terminal test: problems reach stderr even when it is redirected.
  void showProblems(const std::vector<LabelProblem>& problems) override {
    for (const std::string& line : problemLines(problems))
      std::fprintf(stderr, "labelprint: %s\n", line.c_str());
  }

 private:
  bool tty_;
  // -1 marks that no bar has been drawn yet, so the first setProgress call draws even when done is
  // 0.
  int64_t last_ = -1;

 public:
  // Set by SIGINT and SIGTERM: the run stops after the page being printed.
  static inline volatile std::sig_atomic_t interrupted = 0;
};

// Interrupts stop the run cleanly instead of ending the program mid-page.
class InterruptGuard {
 public:
  // Clears a flag left set by an earlier run before the handlers go in. The handler is a
  // captureless lambda, so it converts to the plain function pointer sa_handler needs. It only
  // stores into the volatile sig_atomic_t, which is allowed inside a signal handler.
  InterruptGuard() {
    ConsoleProgress::interrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = [](int) { ConsoleProgress::interrupted = 1; };
    sigemptyset(&sa.sa_mask);
    // Keeps the handlers in place before this guard, so the destructor can put them back.
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
  }
  // Restores the earlier handlers when the guard goes out of scope, so after the run a signal acts
  // as it did before.
  ~InterruptGuard() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  // A copy would restore the saved handlers a second time, from its own destructor.
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// Millimetres as the wizard reads them (2.3 gives 22 tenths); nullopt unless a whole number text.
std::optional<int> millimetres(const std::string& text) {
  // The float parse serves only to check that the whole text is one number. "2.3" and "-5" pass;
  // "2.3mm" stops at 'm' and is refused. The conversion to tenths is left to
  // tenthsFromMillimetreText.
  float value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return tenthsFromMillimetreText(text);
}

// The result of a well-formed command line. pdf and printer are filled only for print. dpi keeps
// 300 unless print's --dpi is given, so check always counts at 300.
struct ParsedRun {
  PrintJobOptions options;
  std::string runDir;
  std::string project;
  std::optional<std::string> pdf;
  std::optional<std::string> printer;
  int dpi = 300;
};

// The wizard's options from the command line; an exit code when they are not usable.
std::variant<ParsedRun, int> parseRun(const std::vector<std::string>& argv,
                                      const std::string& defaultRunDir, const char* verb,
                                      bool printing) {
  ArgParser args(argv);
  ParsedRun run;
  // The run folder is taken first because takeProject receives it, for the default project path.
  run.runDir = args.takeDir(defaultRunDir);
  run.project = args.takeProject(run.runDir);
  if (printing) {
    run.pdf = args.option("--pdf");
    run.printer = args.option("--printer");
  }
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
  // --dpi is read only for print, where it must come with --pdf.
  const auto dpi = printing ? args.option("--dpi") : std::nullopt;
  const std::vector<std::string> rest = args.positional();
  if (args.error()) return usageError(verb, args.errorText());
  if (!rest.empty()) return usageError(verb, "unexpected argument " + rest.front());
  // The two has_value results are equal when both options are given or neither, and both cases are
  // refused.
  if (printing && run.pdf.has_value() == run.printer.has_value())
    return usageError(verb, "give exactly one of --pdf OUT.pdf and --printer NAME");
  if (thermal && paper) return usageError(verb, "--thermal and --paper exclude each other");
  if (dpi && !run.pdf) return usageError(verb, "--dpi applies to --pdf only");
  // Each thermal-only option is reported by name. The first one found in this table ends the
  // parse.
  if (paper) {
    // Rows, orientation, margins and gap belong to thermal rolls; sheets have their own grid.
    const std::pair<const std::optional<std::string>&, const char*> thermalOnly[] = {
        {perRow, "--per-row"},
        {orientation, "--orientation"},
        {leftMargin, "--left-margin"},
        {topMargin, "--top-margin"},
        {gap, "--gap"},
        {offsetLeft, "--offset-left"},
        {offsetTop, "--offset-top"}};
    for (const auto& [value, name] : thermalOnly)
      if (value)
        return usageError(verb, std::string(name) + " applies to --thermal only, not to --paper");
  }

  // The wizard's defaults, then the options given.
  PrintJobOptions& o = run.options;
  o.outcome = PrintOutcome::Finished;
  if (paper) {
    // A name's position here becomes paperType: A3 is 0 and B5 is 4. The text is upper-cased
    // first, so "b5" also gives 4.
    static const char* const kPapers[kPaperTypeCount] = {"A3", "A4", "A5", "B4", "B5"};
    std::string upper = *paper;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    int index = -1;
    for (int i = 0; i < kPaperTypeCount; ++i)
      if (upper == kPapers[i]) index = i;
    if (index < 0) return usageError(verb, "--paper is one of A3, A4, A5, B4, B5");
    // Only --paper changes the print mode. Otherwise it stays whatever PrintJobOptions starts
    // with.
    o.printMode = PrintMode::PlainPaper;
    o.paperType = index;
  }
  if (range) {
    if (*range == "current") {
      o.rangeMode = RangeMode::CurrentPage;
    } else if (*range == "all") {
      o.rangeMode = RangeMode::AllLabels;
    } else {
      // The search for the dash starts at index 1. "3-end" gives FROM 3 and TO -1. "12-40" gives
      // 12 and 40. "7" has no dash, so FROM is missing and the range is refused.
      const auto dash = range->find('-', 1);
      const auto from =
          dash == std::string::npos ? std::nullopt : wholeNumber(range->substr(0, dash));
      const std::string toText =
          dash == std::string::npos ? std::string() : range->substr(dash + 1);
      // "end" becomes -1, the open-ended value that the next check lets through.
      const auto to = toText == "end" ? std::optional<int>(-1) : wholeNumber(toText);
      if (!from || !to)
        return usageError(verb, "--range is current, all or FROM-TO (TO may be end)");
      const int first = from.value_or(0), last = to.value_or(0);
      // FROM must be at least 1, and TO must not come before FROM unless it is -1. So "5-3" is
      // refused and "5-end" is accepted.
      if (first < 1 || (last != -1 && last < first))
        return usageError(verb, "--range FROM-TO needs 1 <= FROM <= TO (TO may be end)");
      o.rangeMode = RangeMode::SelectedRange;
      // The wizard's own normalisation gives the stored pair, so a command-line range is stored as
      // the wizard would store it.
      std::tie(o.rangeFrom, o.rangeTo) = PrintWizardController::normaliseRange(first, last);
    }
  }
  // Each row binds a reference to its options field, so one loop can both check every given count
  // and assign it.
  const struct {
    const std::optional<std::string>& text;
    int& field;
    const char* name;
    int max;
  } integers[] = {{copies, o.copies, "--copies", kMaxCopies},
                  {perRow, o.labelsPerRow, "--per-row", kMaxLabelsPerRow}};
  for (const auto& i : integers) {
    if (!i.text) continue;
    const auto value = wholeNumber(*i.text);
    if (!value || *value < 1 || *value > i.max)
      return usageError(
          verb, std::string(i.name) + " needs a whole number from 1 to " + std::to_string(i.max));
    i.field = *value;
  }
  // Margins and the gap are at least 0; offsets move the labels either way.
  const struct {
    const std::optional<std::string>& text;
    int& field;
    const char* name;
    bool signedLength;
  } lengths[] = {{leftMargin, o.leftMargin, "--left-margin", false},
                 {topMargin, o.topMargin, "--top-margin", false},
                 {gap, o.labelGap, "--gap", false},
                 {offsetLeft, o.leftOffset, "--offset-left", true},
                 {offsetTop, o.topOffset, "--offset-top", true}};
  for (const auto& l : lengths) {
    if (!l.text) continue;
    const auto value = millimetres(*l.text);
    const int low = l.signedLength ? -kMaxLengthTenths : 0;
    // The bounds are in tenths, so the message divides them by 10 to name millimetres.
    if (!value || *value < low || *value > kMaxLengthTenths)
      return usageError(verb, std::string(l.name) + " needs millimetres from " +
                                  std::to_string(low / 10) + " to " +
                                  std::to_string(kMaxLengthTenths / 10));
    l.field = *value;
  }
  if (orientation) {
    if (*orientation != "portrait" && *orientation != "landscape")
      return usageError(verb, "--orientation is portrait or landscape");
    // Stored as 1 for landscape and 0 for portrait.
    o.orientation = *orientation == "landscape" ? 1 : 0;
  }
  if (dpi) {
    const auto value = wholeNumber(*dpi);
    if (!value || *value < 50 || *value > 2400)
      return usageError(verb, "--dpi needs a number from 50 to 2400");
    run.dpi = *value;
  }
  return run;
}

// Checks what needs the project: a range needs a data source, a thermal row must fit a page.
std::optional<int> checkAgainstProject(const PrintJobOptions& o, LabelProject& project,
                                       const char* verb) {
  // The arguments are well-formed, but this project cannot serve them, so it exits with 1 and not
  // with a usage error.
  if (o.rangeMode == RangeMode::SelectedRange && !isBatchProject(project)) {
    std::fprintf(stderr, "labelprint: --range FROM-TO needs a project with a data source\n");
    return 1;
  }
  if (o.printMode == PrintMode::Thermal) {
    // Uses at least one label per row for the geometry. It then measures page width and height
    // against 20000 tenths, which is 2 m.
    const ThermalGeometry g =
        thermalGeometry(project.labelWidth, project.labelLength, std::max(1, o.labelsPerRow),
                        o.leftMargin, o.topMargin, o.labelGap);
    if (g.pageWidth > kMaxRowTenths || g.pageHeight > kMaxRowTenths)
      return usageError(verb, "a row of " + std::to_string(o.labelsPerRow) +
                                  " labels with these margins is wider than " +
                                  std::to_string(kMaxRowTenths / 10) + " mm");
  }
  return std::nullopt;
}

// The PDF is written beside its final name and renamed over it only when the run printed.
std::string temporaryBeside(const std::string& path) {
  // The process id keeps concurrent runs apart. For example, target out.pdf in process 4242 gives
  // out.pdf.part-4242. It sits in the same folder, so the final rename stays within one
  // filesystem.
  return path + ".part-" + std::to_string(::getpid());
}

// Start-up as the window does it, without a preview; null after its message when it fails.
std::unique_ptr<app::MainController> openProject(const ParsedRun& run, Dialogs& dialogs,
                                                 FontRegistry& fonts) {
  auto controller = app::makeMainController(run.runDir, dialogs, fonts, nullptr, nullptr);
  controller->setProjectPath(run.project);
  // With no preview renderer set, startUp renders no preview; only the run itself draws labels.
  controller->previewRenderer = nullptr;
  if (!controller->startUp()) return nullptr;
  return controller;
}

// Parse, open the project, check it against the options, then print to either a PDF or a CUPS
// queue. Each failure exits with 1, except parse failures, which return parseRun's code.
int printVerb(const std::vector<std::string>& argv, const std::string& defaultRunDir) {
  auto parsed = parseRun(argv, defaultRunDir, "print", true);
  if (const int* rc = std::get_if<int>(&parsed)) return *rc;
  ParsedRun& run = std::get<ParsedRun>(parsed);
  PrintJobOptions& o = run.options;

  ConsoleDialogs dialogs;
  QtFontRegistry fonts;
  auto controller = openProject(run, dialogs, fonts);
  if (!controller) return 1;
  LabelProject& project = controller->project();
  if (auto rc = checkAgainstProject(o, project, "print")) return *rc;

  // Both objects live until the function returns. Signals stay caught for the whole print, and the
  // guard's destructor restores the earlier handlers on every return path.
  ConsoleProgress ui;
  const InterruptGuard interrupts;
  const LabelRenderer renderer(logicalDpi());
  if (run.pdf) {
    const std::string& target = *run.pdf;
    // The PDF must not land on what the run reads, nor in the temp folder removed at exit.
    const std::string& dataFile = project.dataSource.sourceFile;
    // The data-file test is skipped when the project has no data source file. The temp folder test
    // uses the same run folder the controller was opened with.
    if (sameFile(target, run.project) || (!dataFile.empty() && sameFile(target, dataFile)) ||
        isInsideFolder(target, tempParentFolder(run.runDir))) {
      std::fprintf(stderr, "labelprint: %s 是本次打印读取的文件或临时文件夹，不能写入 PDF\n",
                   target.c_str());
      return 1;
    }
    const std::string part = temporaryBeside(target);
    // Refuse an output file that cannot be written before anything is printed.
    std::FILE* probe = std::fopen(part.c_str(), "wb");
    if (!probe) {
      std::fprintf(stderr, "labelprint: cannot write %s\n", target.c_str());
      return 1;
    }
    std::fclose(probe);
    std::optional<RunReport> report;
    bool written = false;
    {
      PdfPrintJob job(part, run.dpi);
      PrintCommand command(ui, dialogs, job, renderer);
      report = command.printRun(o, project);
      written = job.finish();
    }
    // On any failure, the part file is deleted and any earlier file at the target is left as it
    // was. Only a write failure adds its own message here.
    if (!report || !report->printed() || !written) {
      std::remove(part.c_str());
      if (!written) std::fprintf(stderr, "labelprint: cannot write %s\n", target.c_str());
      controller->cleanUp();
      return 1;
    }
    // POSIX rename replaces an existing target in one step, so readers see either the old PDF or
    // the complete new one.
    if (std::rename(part.c_str(), target.c_str()) != 0) {
      std::remove(part.c_str());
      std::fprintf(stderr, "labelprint: cannot write %s\n", target.c_str());
      return 1;
    }
    return 0;
  }
  CupsPrinterDirectory printers;
  const auto names = printers.listPrinters();
  // The name must match a listed CUPS queue exactly; the default printer is never looked up.
  if (std::find(names.begin(), names.end(), *run.printer) == names.end()) {
    std::fprintf(stderr, "labelprint: no printer named %s\n", run.printer->c_str());
    return 1;
  }
  // The queue name is set only after it has been found, so the job gets a queue that exists.
  o.printerName = *run.printer;
  QPrinterPrintJob job;
  PrintCommand command(ui, dialogs, job, renderer);
  const std::optional<RunReport> report = command.printRun(o, project);
  // Exits with 0 only when a report came back and it says the run printed.
  return report && report->printed() ? 0 : 1;
}

// The same parse and project checks as print, with printing false. There is no interrupt guard and
// no progress UI: printLabels drives a counting job directly.
int checkVerb(const std::vector<std::string>& argv, const std::string& defaultRunDir) {
  auto parsed = parseRun(argv, defaultRunDir, "check", false);
  if (const int* rc = std::get_if<int>(&parsed)) return *rc;
  ParsedRun& run = std::get<ParsedRun>(parsed);

  ConsoleDialogs dialogs;
  QtFontRegistry fonts;
  auto controller = openProject(run, dialogs, fonts);
  if (!controller) return 1;
  LabelProject& project = controller->project();
  if (auto rc = checkAgainstProject(run.options, project, "check")) return *rc;

  const LabelRenderer renderer(logicalDpi());
  CountingPrintJob job(run.dpi);
  // CountingPrintJob gets run.dpi, which is always 300 for check.
  const RunReport report = printLabels(project, run.options, renderer, job);
  const std::vector<std::string> lines = problemLines(report.problems);
  for (const std::string& line : lines) std::fprintf(stderr, "labelprint: %s\n", line.c_str());
  // Clean-up comes before the outcome is reported, so every return below has already cleaned up.
  controller->cleanUp();
  // A failure before any label gets its own message; a failure after some labels prints the bare
  // message. Both exit with 1.
  if (report.failure && report.labels == 0) {
    std::fprintf(stderr, "labelprint: 没有打印任何标签：%s\n", report.failure->message.c_str());
    return 1;
  }
  if (report.failure) {
    std::fprintf(stderr, "labelprint: %s\n", report.failure->message.c_str());
    return 1;
  }
  // The counts go to stdout and the problems to stderr. The problem figure counts the lines
  // printed above, so the exit code is 4 exactly when at least one such line was shown.
  std::printf("%lld labels on %lld pages, %zu problems\n", static_cast<long long>(report.labels),
              static_cast<long long>(report.pages), lines.size());
  return lines.empty() ? 0 : 4;
}

// The options of a run, shared by print and check.
const std::string kRunOptions =
    "--thermal\tthermal label printer: rows of labels on made-to-measure pages (the default)\n"
    "--paper A3|A4|A5|B4|B5\tplain paper sheets, labels in a grid\n"
    "--range current|all|FROM-TO\tthe current label, all labels, or records FROM to TO (TO may "
    "be end)\n"
    "--copies N\tcopies of each label or of the whole range, 1 to 100000\n"
    "--per-row N\tlabels per row on the roll, 1 to 100\n"
    "--orientation portrait|landscape\tlandscape turns each row by 90 degrees on the page\n"
    "--left-margin MM\tmargin left and right of a row, 0 to 500 mm\n"
    "--top-margin MM\tmargin above and below a row, 0 to 500 mm\n"
    "--gap MM\tgap between the labels of a row, 0 to 500 mm\n"
    "--offset-left MM\tmoves the labels right (negative: left), -500 to 500 mm\n"
    "--offset-top MM\tmoves the labels down (negative: up), -500 to 500 mm\n";
const std::string kPrintOptions =
    std::string(kPlaceOptions) +
    "--pdf OUT.pdf\twrite the pages into a PDF file (written only when the run printed)\n"
    "--printer NAME\tprint on the CUPS queue NAME (the default printer is left alone)\n" +
    kRunOptions + "--dpi N\tresolution of the PDF, 50 to 2400 (default 300)\n";
const std::string kCheckOptions = std::string(kPlaceOptions) + kRunOptions;

}  // namespace

// c_str points into a namespace-scope string that lasts for the whole program, so the stored
// pointer stays valid.
Verb printVerbInfo() { return Verb{&printVerb, kPrintUsage, kPrintOptions.c_str()}; }
Verb checkVerbInfo() { return Verb{&checkVerb, kCheckUsage, kCheckOptions.c_str()}; }

}  // namespace lp::cli
