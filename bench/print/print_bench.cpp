// Print benchmarks: data-bound 40 x 30 mm labels (a QR code and a text, both bound to a TXT data
// source) printed to PDF through the layouts. Every case runs once per size and reports labels
// per second and the peak resident memory of the case (VmHWM, reset before each case). Beside
// them: rendering alone, the layouts without output, and the same A4 run written by Qt's PDF
// engine as the peer of our PDF job.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "common/gbk.h"
#include "datasource/record_binding.h"
#include "datasource/record_source.h"
#include "platform/print_job.h"
#include "print/pdf_print_job.h"
#include "print/print_command.h"
#include "print/print_layouts.h"

namespace {

using namespace lp;

constexpr int kMaxRecords = 10000;

// The data file and the project bound to it, made once.
struct Fixture {
  QTemporaryDir dir;
  LabelProject project;

  Fixture() {
    const std::string txt = dir.filePath("labels.txt").toStdString();
    std::ofstream out(txt, std::ios::binary);
    out << utf8ToGbk("编号,名称") << "\r\n";
    for (int i = 1; i <= kMaxRecords; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "LP-%06d-%08X,", i, static_cast<unsigned>(i * 2654435761u));
      out << line << utf8ToGbk("标签 ") << i << "\r\n";
    }
    out.close();
    project.labelWidth = 400;
    project.labelLength = 300;
    project.dataSource.sourceFile = txt;
    project.dataSource.sourceType = 7;
    LabelComponent qr;
    qr.kind = static_cast<int>(ComponentKind::QrCode);
    qr.kindName = kindNameOf(qr.kind);
    qr.left = 20;
    qr.top = 30;
    qr.width = 240;
    qr.height = 240;
    qr.boundField = 1;
    LabelComponent text;
    text.kind = static_cast<int>(ComponentKind::Text);
    text.kindName = kindNameOf(text.kind);
    text.left = 275;
    text.top = 40;
    text.width = 120;
    text.height = 60;
    text.boundField = 2;
    project.components = {qr, text};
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

enum class Layout { A4, Thermal3 };

void print(PrintJob& job, Layout layout, int labels) {
  const LabelRenderer renderer;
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
  const RunReport report = printLabels(fixture().project, o, renderer, job);
  if (report.labels != labels)
    std::fprintf(stderr, "printed %lld of %d\n", static_cast<long long>(report.labels), labels);
}

void report(benchmark::State& state, int labels) {
  state.counters["labels/s"] =
      benchmark::Counter(labels, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MB"] = static_cast<double>(peakKb()) / 1024.0;
}

void toPdf(benchmark::State& state, Layout layout, int dpi) {
  const int labels = static_cast<int>(state.range(0));
  fixture();
  resetPeak();
  for (auto _ : state) {
    const std::string path = fixture().dir.filePath("out.pdf").toStdString();
    PdfPrintJob job(path, dpi);
    print(job, layout, labels);
    job.finish();
    state.counters["pages"] = job.pageCount();
  }
  report(state, labels);
}

// The same run without PDF output: pages are composed, resampled and dropped.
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

void BM_PdfA4_300dpi(benchmark::State& s) { toPdf(s, Layout::A4, 300); }
void BM_PdfThermal3_300dpi(benchmark::State& s) { toPdf(s, Layout::Thermal3, 300); }
void BM_PdfA4_600dpi(benchmark::State& s) { toPdf(s, Layout::A4, 600); }

void BM_LayoutOnlyA4_300dpi(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  fixture();
  resetPeak();
  for (auto _ : state) {
    DiscardingJob job(300);
    print(job, Layout::A4, labels);
  }
  report(state, labels);
}

void BM_RenderOnly(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  fixture();
  resetPeak();
  for (auto _ : state) {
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
  }
  report(state, labels);
}

// The peer output path: Qt's own PDF engine (QPdfWriter, lossless images), same pages.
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
    QtPdfJob job(fixture().dir.filePath("qt.pdf").toStdString(), 300);
    print(job, Layout::A4, labels);
  }
  report(state, labels);
}

BENCHMARK(BM_RenderOnly)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOnlyA4_300dpi)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfA4_300dpi)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfThermal3_300dpi)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfA4_600dpi)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtPdfA4_300dpi)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
