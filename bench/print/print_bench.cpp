// Print benchmarks: the 40 x 30 mm label of a data-bound batch (a text line, a QR code and a
// Code 128, each bound to a column of a TXT data source) printed to PDF at 300 and 600 dpi, on
// A4 sheets and on a thermal roll three across, at 1,000, 10,000 and 100,000 labels. Every case
// runs once and reports wall time, labels per second, time per label and the peak resident
// memory of the case (VmHWM, reset before each case). Beside them: rendering alone, the layouts
// without output, Qt's PDF engine writing the same pages, the print command's run on its own
// thread with the longest pause of the calling thread's event processing, and - when
// glabels-3-batch is on PATH - that program printing the identical label and data (wall time and
// the child's peak memory). A summary at the end sets every figure beside the peer's.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "datasource/record_binding.h"
#include "datasource/record_source.h"
#include "platform/print_job.h"
#include "platform/scripted_dialogs.h"
#include "print/pdf_print_job.h"
#include "print/print_command.h"
#include "print/print_layouts.h"

namespace {

using namespace lp;
using Clock = std::chrono::steady_clock;

constexpr int kMaxRecords = 100000;

// The data of record i (1-based): a 12-character name, 30 characters for the QR code and 14 for
// the Code 128 (12 digits, 2 letters).
std::string record(int i) {
  char line[96];
  std::snprintf(line, sizeof line, "ITEM-%07d,SN:%08d;LOT:A%05d;D:24010,%012dAB", i, i,
                i % 100000, i);
  return line;
}

LabelComponent boundTo(ComponentKind kind, int number, int column, int left, int top, int width,
                       int height) {
  LabelComponent c;
  c.number = number;
  c.kind = static_cast<int>(kind);
  c.kindName = kindNameOf(c.kind);
  c.boundField = column;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  return c;
}

// The data file (a header line and kMaxRecords records, ASCII and so GBK) and the project bound
// to it, made once. The geometry is the peer template's: the text line at the top, a 37 x 10 mm
// Code 128 with its text below it, a 13 mm QR code at the bottom left.
struct Fixture {
  QTemporaryDir dir;
  LabelProject project;

  Fixture() {
    const std::string txt = dir.filePath("labels.txt").toStdString();
    std::ofstream out(txt, std::ios::binary);
    out << "name,qr,code128\n";
    for (int i = 1; i <= kMaxRecords; ++i) out << record(i) << '\n';
    out.close();
    project.labelWidth = 400;
    project.labelLength = 300;
    project.dataSource.sourceFile = txt;
    project.dataSource.sourceType = 7;
    LabelComponent text = boundTo(ComponentKind::Text, 1, 1, 15, 10, 370, 40);
    text.font.size = 8;
    LabelComponent code = boundTo(ComponentKind::Barcode, 2, 3, 15, 55, 370, 100);
    code.barcodeType = 2;  // Code 128
    code.barcodeFlag = true;
    LabelComponent qr = boundTo(ComponentKind::QrCode, 3, 2, 15, 165, 130, 130);
    project.components = {text, code, qr};
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }
double cpuSeconds(const rusage& u) { return seconds(u.ru_utime) + seconds(u.ru_stime); }

// Processor time of this process (every thread) since it was made: on a machine shared with
// other work the wall time depends on the load, this does much less.
double cpuNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return cpuSeconds(u);
}

// With LP_PRINT_BENCH_OUT set to a folder, the PDFs of the cases are kept there to be looked at.
void keepOrRemove(const std::string& path, const std::string& name) {
  if (const char* out = std::getenv("LP_PRINT_BENCH_OUT")) {
    std::error_code error;
    std::filesystem::rename(path, std::filesystem::path(out) / (name + ".pdf"), error);
    if (!error) return;
    std::filesystem::copy_file(path, std::filesystem::path(out) / (name + ".pdf"),
                               std::filesystem::copy_options::overwrite_existing, error);
  }
  std::filesystem::remove(path);
}

std::string fileName(std::string name, int labels) {
  std::replace(name.begin(), name.end(), ' ', '-');
  std::replace(name.begin(), name.end(), ',', '-');
  return name + "-" + std::to_string(labels);
}

// What each case measured, for the summary at the end.
struct Figures {
  int labels = 0;
  double seconds = 0;
  double cpu = 0;
  double peakMb = 0;
  std::string note;
};
std::map<std::string, Figures>& results() {
  static std::map<std::string, Figures> r;
  return r;
}

std::string key(const std::string& name, int labels) {
  return name + "/" + std::to_string(labels);
}

// A case's figures: wall time, processor time (user and system, every thread), peak memory.
void report(benchmark::State& state, const std::string& name, int labels, double seconds,
            double cpu, double peakMb) {
  state.SetIterationTime(seconds);
  state.counters["labels/s"] = labels / seconds;
  state.counters["ms/label"] = 1000.0 * seconds / labels;
  state.counters["cpu_s"] = cpu;
  state.counters["peak_MB"] = peakMb;
  results()[key(name, labels)] = {labels, seconds, cpu, peakMb, {}};
}

enum class Layout { A4, Roll3 };

PrintJobOptions optionsFor(Layout layout, int labels) {
  PrintJobOptions o;
  o.rangeMode = RangeMode::SelectedRange;
  o.rangeFrom = 1;
  o.rangeTo = labels;
  if (layout == Layout::A4) {
    o.printMode = PrintMode::PlainPaper;
    o.paperType = 1;
  } else {
    o.labelsPerRow = 3;
  }
  return o;
}

void print(PrintJob& job, Layout layout, int labels) {
  const LabelRenderer renderer;
  const RunReport report = printLabels(fixture().project, optionsFor(layout, labels), renderer, job);
  if (report.labels != labels || !report.problems.empty())
    std::fprintf(stderr, "printed %lld of %d labels, %zu problems\n",
                 static_cast<long long>(report.labels), labels, report.problems.size());
}

void toPdf(benchmark::State& state, const std::string& name, Layout layout, int dpi) {
  const int labels = static_cast<int>(state.range(0));
  fixture();
  const std::string path = fixture().dir.filePath("out.pdf").toStdString();
  resetPeak();
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpu = cpuNow();
    PdfPrintJob job(path, dpi);
    print(job, layout, labels);
    if (!job.finish()) state.SkipWithError("the PDF could not be written");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["pages"] = job.pageCount();
    state.counters["pdf_MB"] = std::filesystem::file_size(path) / 1048576.0;
    report(state, name, labels, seconds, cpuNow() - cpu, peakKb() / 1024.0);
  }
  keepOrRemove(path, fileName(name, labels));
}

// The same run without PDF output: pages are composed and dropped.
class DiscardingJob : public PagedPrintJob {
 public:
  explicit DiscardingJob(int dpi) : dpi_(dpi) {}

 protected:
  int dpi() const override { return dpi_; }
  bool openJob(const PrintPaper& paper, int orientation) override {
    layout_ = layoutFor(paper, orientation, {});
    return true;
  }
  QRectF printableMm() const override { return layout_.paintRect(QPageLayout::Millimeter); }
  void beginPage() override {}
  void paint(const QImage& picture, int, int) override {
    benchmark::DoNotOptimize(picture.constBits());
  }
  void endPage() override {}
  void closeJob() override {}

 private:
  int dpi_;
  QPageLayout layout_;
};

void BM_PdfA4_300dpi(benchmark::State& s) { toPdf(s, "A4 300 dpi", Layout::A4, 300); }
void BM_PdfRoll3_300dpi(benchmark::State& s) { toPdf(s, "roll 300 dpi", Layout::Roll3, 300); }
void BM_PdfA4_600dpi(benchmark::State& s) { toPdf(s, "A4 600 dpi", Layout::A4, 600); }

void BM_LayoutOnlyA4_300dpi(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  fixture();
  resetPeak();
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpu = cpuNow();
    DiscardingJob job(300);
    print(job, Layout::A4, labels);
    report(state, "A4 300 dpi, no output", labels,
           std::chrono::duration<double>(Clock::now() - start).count(), cpuNow() - cpu,
           peakKb() / 1024.0);
  }
}

// One thread drawing every label at the label's own resolution (the preview's path).
void BM_RenderOnly(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  fixture();
  resetPeak();
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpu = cpuNow();
    const LabelRenderer renderer;
    const LabelProject& design = fixture().project;
    auto source = openRecordSource(design.dataSource);
    for (int i = 1; i <= labels; ++i) {
      const LabelValues values = bindRecord(design, (*source)->read(i).record);
      RenderOptions options;
      options.index = options.record = i;
      options.frame = true;
      benchmark::DoNotOptimize(renderer.renderLabel(design, &values, options));
    }
    report(state, "render only, one thread", labels,
           std::chrono::duration<double>(Clock::now() - start).count(), cpuNow() - cpu,
           peakKb() / 1024.0);
  }
}

// Qt's own PDF engine (QPdfWriter, lossless images) writing the same pages.
class QtPdfJob : public PagedPrintJob {
 public:
  QtPdfJob(const std::string& path, int dpi) : path_(path), dpi_(dpi) {}
  ~QtPdfJob() override {
    endPrint();
    if (painter_.isActive()) painter_.end();
  }

 protected:
  int dpi() const override { return dpi_; }
  bool openJob(const PrintPaper& paper, int orientation) override {
    layout_ = layoutFor(paper, orientation, {});
    return true;
  }
  QRectF printableMm() const override { return layout_.paintRect(QPageLayout::Millimeter); }
  void beginPage() override {
    if (!writer_) {
      writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(path_));
      writer_->setResolution(dpi_);
      writer_->setPageLayout(layout_);
      painter_.begin(writer_.get());
      painter_.setRenderHint(QPainter::LosslessImageRendering, true);
    } else {
      writer_->setPageLayout(layout_);
      writer_->newPage();
    }
  }
  void paint(const QImage& picture, int x, int y) override {
    painter_.drawImage(QPoint(x, y), picture);
  }
  void endPage() override {}
  void closeJob() override {}

 private:
  std::string path_;
  int dpi_;
  QPageLayout layout_;
  std::unique_ptr<QPdfWriter> writer_;
  QPainter painter_;
};

void BM_QtPdfA4_300dpi(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  fixture();
  resetPeak();
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpu = cpuNow();
    {
      QtPdfJob job(fixture().dir.filePath("qt.pdf").toStdString(), 300);
      print(job, Layout::A4, labels);
    }
    report(state, "A4 300 dpi, Qt PDF engine", labels,
           std::chrono::duration<double>(Clock::now() - start).count(), cpuNow() - cpu,
           peakKb() / 1024.0);
  }
  keepOrRemove(fixture().dir.filePath("qt.pdf").toStdString(), fileName("qt-A4-300-dpi", labels));
}

// The window's side of a print run: every processEvents() call notes the time since the last
// one. The run goes on on the print command's own thread, so the longest pause is how long the
// event loop would have been kept from repainting.
class TimingUi : public PrintUi {
 public:
  double longestGapMs = 0;
  int calls = 0;

  void runWizard(PrintJobOptions&, LabelProject&) override {}
  void showBusy(const std::string&) override {}
  void setProgress(int64_t, int64_t) override {}
  void processEvents() override {
    const auto now = Clock::now();
    if (calls++ > 0)
      longestGapMs =
          std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }
  void hideBusy() override {}
  void showProblems(const std::vector<LabelProblem>&) override {}

 private:
  Clock::time_point last_;
};

void BM_GuiPrintRunRoll3_300dpi(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  fixture();
  const std::string path = fixture().dir.filePath("gui.pdf").toStdString();
  resetPeak();
  for (auto _ : state) {
    TimingUi ui;
    ScriptedDialogs dialogs;
    PdfPrintJob job(path, 300);
    const LabelRenderer renderer;
    PrintCommand command(ui, dialogs, job, renderer);
    LabelProject project = fixture().project;
    const auto start = Clock::now();
    const double cpu = cpuNow();
    const std::optional<RunReport> run = command.printRun(optionsFor(Layout::Roll3, labels), project);
    job.finish();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!run || run->labels != labels) state.SkipWithError("the run did not print every label");
    state.counters["max_gap_ms"] = ui.longestGapMs;
    state.counters["event_calls"] = ui.calls;
    report(state, "roll 300 dpi, print command", labels, seconds, cpuNow() - cpu,
           peakKb() / 1024.0);
    results()[key("roll 300 dpi, print command", labels)].note =
        "longest pause between processEvents() calls " + std::to_string(ui.longestGapMs) + " ms";
  }
  std::filesystem::remove(path);
}

// The peer: glabels-3-batch printing the same label (a template written here like a glabels 3
// document, merged from a CSV with the column keys on its first line) to PDF.
const char* const kPeer = "glabels-3-batch";

bool peerInstalled() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs = path;
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string file = dirs.substr(start, end - start) + "/" + kPeer;
    if (end > start && access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string peerTemplate(Layout layout) {
  const std::string page = layout == Layout::Roll3
                               ? R"(size="Other" width="130mm" height="32mm")"
                               : R"(size="A4")";
  const std::string grid =
      layout == Layout::Roll3
          ? R"(<Layout nx="3" ny="1" x0="2mm" y0="1mm" dx="43mm" dy="32mm"/>)"
          : R"(<Layout nx="4" ny="9" x0="14mm" y0="4.5mm" dx="46mm" dy="32mm"/>)";
  return R"(<?xml version="1.0"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Bench" part="40x30" )" +
         page + R"( description="40 x 30 mm bench label">
    <Meta category="label"/>
    <Label-rectangle id="0" width="40mm" height="30mm" round="0mm" x_waste="0mm" y_waste="0mm">
      <Markup-margin size="1mm"/>
      )" + grid + R"(
    </Label-rectangle>
  </Template>
  <Objects id="0" rotate="False">
    <Object-text x="1.5mm" y="1mm" w="37mm" h="4mm" justify="Left" valign="Top" auto_shrink="False"
                 a0="1" a1="0" a2="0" a3="1" a4="0" a5="0">
      <Span font_family="DejaVu Sans" font_size="8" font_weight="Regular" font_italic="False"
            color="0x000000ff" line_spacing="1"><Field name="name"/></Span>
    </Object-text>
    <Object-barcode x="1.5mm" y="5.5mm" w="37mm" h="10mm" backend="gnu-barcode" style="Code128"
                    text="True" checksum="True" color="0x000000ff" field="code128"
                    a0="1" a1="0" a2="0" a3="1" a4="0" a5="0"/>
    <Object-barcode x="1.5mm" y="16.5mm" w="13mm" h="13mm" backend="libqrencode" style="IEC18004"
                    text="False" checksum="True" color="0x000000ff" field="qr"
                    a0="1" a1="0" a2="0" a3="1" a4="0" a5="0"/>
  </Objects>
  <Merge type="Text/Comma/Line1Keys" src="data.csv"/>
</Glabels-document>
)";
}

struct ChildRun {
  double seconds = 0;
  double cpu = 0;
  double peakMb = 0;
  bool timedOut = false;
  int status = 0;
};

// Runs argv to its end (or kills it after `limit`): wall time and the child's peak RSS.
ChildRun runChild(const std::vector<std::string>& args, std::chrono::seconds limit) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ChildRun run;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) {
    run.status = -1;
    return run;
  }
  rusage usage{};
  int status = 0;
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid || done < 0) break;
    if (Clock::now() - start > limit) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = cpuSeconds(usage);
  run.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes
  run.status = status;
  return run;
}

void peer(benchmark::State& state, const std::string& name, Layout layout) {
  const int labels = static_cast<int>(state.range(0));
  if (!peerInstalled()) {
    for (auto _ : state) state.SkipWithError("glabels-3-batch is not installed");
    return;
  }
  const QTemporaryDir& dir = fixture().dir;
  const std::string csv = dir.filePath("peer.csv").toStdString();
  const std::string glabels = dir.filePath("peer.glabels").toStdString();
  const std::string pdf = dir.filePath("peer.pdf").toStdString();
  {
    std::ofstream out(csv, std::ios::binary);
    out << "name,qr,code128\n";
    for (int i = 1; i <= labels; ++i) out << record(i) << '\n';
    std::ofstream(glabels, std::ios::binary) << peerTemplate(layout);
  }
  // Its merge slows down with the square of the records: a run is cut short after 3 minutes.
  const auto limit = std::chrono::seconds(180);
  for (auto _ : state) {
    const ChildRun run = runChild({kPeer, "-i", csv, "-o", pdf, glabels}, limit);
    if (run.timedOut) {
      state.SkipWithError("stopped after 180 s");
      results()[key(name, labels)] = {labels, run.seconds, run.cpu, run.peakMb,
                                      "stopped after 180 s"};
    } else if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
      state.SkipWithError("glabels-3-batch failed");
    } else {
      state.counters["pdf_MB"] = std::filesystem::file_size(pdf) / 1048576.0;
      report(state, name, labels, run.seconds, run.cpu, run.peakMb);
    }
  }
  keepOrRemove(pdf, fileName(name, labels));
}

void BM_PeerRoll3(benchmark::State& s) { peer(s, "peer roll", Layout::Roll3); }
void BM_PeerA4(benchmark::State& s) { peer(s, "peer A4", Layout::A4); }

// Every figure beside the peer's, and the targets: 3 times the peer's speed at 1,000 labels,
// time per label at 10,000 and 100,000 within 10 % of the 1,000-label figure, peak memory under
// 150 MB at 300 dpi and 300 MB on A4 at 600 dpi, no pause of the event loop over 100 ms.
void printSummary() {
  const auto& r = results();
  const auto find = [&](const std::string& name, int labels) -> const Figures* {
    const auto it = r.find(key(name, labels));
    return it == r.end() ? nullptr : &it->second;
  };
  std::printf("\nSummary (wall time, time per label, processor time, peak resident memory)\n");
  for (const auto& [k, f] : r) {
    std::printf("  %-40s %8.2f s %8.3f ms/label  cpu %8.2f s %8.1f MB%s%s\n", k.c_str(),
                f.seconds, 1000.0 * f.seconds / f.labels, f.cpu, f.peakMb, f.note.empty() ? "" : "  ",
                f.note.c_str());
  }
  std::printf("\nAgainst the peer (peer time / our time; target at least 3)\n");
  const struct {
    const char* ours;
    const char* peer;
    int labels;
  } pairs[] = {{"roll 300 dpi", "peer roll", 1000},
               {"A4 300 dpi", "peer A4", 1000},
               {"A4 600 dpi", "peer A4", 1000},
               {"roll 300 dpi", "peer roll", 10000},
               {"A4 300 dpi", "peer A4", 10000},
               {"A4 600 dpi", "peer A4", 10000}};
  for (const auto& p : pairs) {
    const Figures* ours = find(p.ours, p.labels);
    const Figures* theirs = find(p.peer, p.labels);
    if (!ours) continue;
    if (!theirs) {
      std::printf("  %-14s %6d labels: ours %.2f s / %.1f MB; peer not measured\n", p.ours,
                  p.labels, ours->seconds, ours->peakMb);
      continue;
    }
    const char* over = theirs->note.empty() ? "" : "> ";
    std::printf(
        "  %-14s %6d labels: ours %.2f s (cpu %.2f s) / %.1f MB, peer %s%.2f s (cpu %.2f s) / "
        "%.1f MB: wall ratio %s%.2f, cpu ratio %s%.2f, memory ratio %.2f\n",
        p.ours, p.labels, ours->seconds, ours->cpu, ours->peakMb, over, theirs->seconds,
        theirs->cpu, theirs->peakMb, over, theirs->seconds / ours->seconds, over,
        theirs->cpu / ours->cpu, theirs->peakMb / ours->peakMb);
  }
  std::printf("\nTime per label against 1,000 labels (target within 10 %%)\n");
  for (const char* name : {"roll 300 dpi", "A4 300 dpi", "A4 600 dpi"}) {
    const Figures* base = find(name, 1000);
    if (!base) continue;
    for (int labels : {10000, 100000}) {
      const Figures* f = find(name, labels);
      if (!f) continue;
      const double per = f->seconds / f->labels, basePer = base->seconds / base->labels;
      std::printf("  %-14s %6d labels: %.3f ms/label, %+.1f %% (peak %.1f MB)\n", name, labels,
                  1000.0 * per, 100.0 * (per / basePer - 1.0), f->peakMb);
    }
  }
}

}  // namespace

BENCHMARK(BM_RenderOnly)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOnlyA4_300dpi)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfRoll3_300dpi)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfA4_300dpi)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfA4_600dpi)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtPdfA4_300dpi)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiPrintRunRoll3_300dpi)
    ->Arg(3000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRoll3)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerA4)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printSummary();
  benchmark::Shutdown();
  return 0;
}
