// Print benchmarks: data-bound 40 x 30 mm labels (a QR code and a text, both bound to a TXT data
// source) printed to PDF through the layouts. Every case runs once per size and reports labels
// per second and the peak resident memory of the case (VmHWM, reset before each case).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "common/gbk.h"
#include "platform/print_job.h"
#include "print/label_source.h"
#include "print/page_resampler.h"
#include "print/print_layouts.h"
#include "render/bicubic.h"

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
  LabelSource source;
  PrintLayouts layouts(job, fixture().project, source.fn());
  if (layout == Layout::A4) {
    layouts.printPaperBatch(1, 2100, 2970, 1, 1, labels);
  } else {
    layouts.printThermalBatch(3, 1, 0, 20, 0, 20, 0, 0, 0, 0, 1, labels);
  }
}

void report(benchmark::State& state, int labels) {
  state.counters["labels/s"] = benchmark::Counter(labels, benchmark::Counter::kIsIterationInvariantRate);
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
  void paint(const QImage& picture, int, int) override { benchmark::DoNotOptimize(picture.constBits()); }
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
    LabelSource source;
    LabelProject copy = fixture().project;
    const LabelRenderFn render = source.fn();
    for (int i = 1; i <= labels; ++i) benchmark::DoNotOptimize(render(copy, 1, i, 1));
  }
  report(state, labels);
}

// One A4 page of 45 labels to device pixels: the page resampler beside render's resampler.
QImage a4Page() {
  LabelSource source;
  LabelProject copy = fixture().project;
  QImage page(2002, 2702, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  for (int i = 0; i < 45; ++i) {
    const std::string bmp = source.fn()(copy, 1, i + 1, 1);
    painter.drawImage((i / 9) * 400 + 1, (i % 9) * 300 + 1,
                      QImage::fromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<int>(bmp.size())));
  }
  return page;
}

template <QImage (*Resample)(const QImage&, int, int)>
void BM_ResampleA4Page(benchmark::State& state) {
  static const QImage page = a4Page();
  const int dpi = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Resample(page, page.width() * dpi / 254, page.height() * dpi / 254));
}

BENCHMARK(BM_RenderOnly)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOnlyA4_300dpi)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfA4_300dpi)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfThermal3_300dpi)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfA4_600dpi)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleA4Page<resamplePage>)->Name("BM_ResampleA4Page/page_resampler")->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleA4Page<resampleBicubic>)->Name("BM_ResampleA4Page/render_bicubic")->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
