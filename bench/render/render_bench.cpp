// Label rendering speed. A 40 x 30 mm label (400 x 300 pixels) with one text line, one
// data-bound QR code and one Code 128 is rendered as the preview does it and from data records
// (the print path: record read, QR re-encoded, label drawn); the same label is also drawn by a
// peer pipeline (QPainter text, libqrencode QR, libzint Code 128, Qt's BMP writer). Code 128
// and picture fitting are measured against libzint and Qt's smooth scaling, and start-up to
// preview of the sample project is timed. Ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <qrencode.h>
#include <zint.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/main_controller.h"
#include "barcode/code128.h"
#include "common/files.h"
#include "common/gbk.h"
#include "datasource/record_binding.h"
#include "datasource/record_source.h"
#include "platform/console_dialogs.h"
#include "platform/font_registry.h"
#include "platform/screen.h"
#include "render/barcode_pictures.h"
#include "render/bicubic.h"
#include "render/component_drawing.h"
#include "render/draw_canvas.h"
#include "render/image_codecs.h"
#include "render/label_renderer.h"

namespace lp {
namespace {

// Rows in the data file. Both record benchmarks cycle through records 1..kRecords.
constexpr int kRecords = 1000;
// The label text is stored as GBK, as project content is. peerRecords converts it back to UTF-8
// for QString.
const std::string kText = utf8ToGbk("产品 A-1024 批次 7");

std::string dataFile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "lp_render_bench.txt").string();
    std::string text = utf8ToGbk("编号,网址\r\n");
    for (int i = 1; i <= kRecords; ++i)
      text += "LP" + std::to_string(100000 + i) + ",https://example.com/p/" + std::to_string(i) +
              "\r\n";
    writeFile(p, text);
    return p;
  }();
  return path;
}

// The benchmark label: text, a QR code bound to field 2, a Code 128 bound to field 1.
LabelProject benchLabel() {
  LabelProject p;
  p.labelWidth = 400;
  p.labelLength = 300;
  // The path is converted to GBK, like other project strings.
  p.dataSource.sourceFile = utf8ToGbk(dataFile());
  p.dataSource.sourceType = 7;
  LabelComponent text;
  text.kind = 1;
  text.kindName = kindNameOf(1);
  text.left = 10, text.top = 10, text.width = 380, text.height = 40;
  text.font.size = 12;
  text.content = kText;
  LabelComponent qr;
  qr.kind = 4;
  qr.kindName = kindNameOf(4);
  qr.left = 10, qr.top = 60, qr.width = 150, qr.height = 150;
  qr.boundSource = p.dataSource.sourceFile;
  qr.boundSourceType = 7;
  qr.boundField = 2;
  // This content equals record 1's field 2.
  qr.content = "https://example.com/p/1";
  LabelComponent bar;
  bar.kind = 8;
  bar.kindName = kindNameOf(8);
  bar.left = 180, bar.top = 80, bar.width = 210, bar.height = 100;
  bar.barcodeType = 2;
  bar.boundSource = p.dataSource.sourceFile;
  bar.boundSourceType = 7;
  bar.boundField = 1;
  // This content equals record 1's field 1.
  bar.content = "LP100001";
  p.components = {text, qr, bar};
  return p;
}

// Preview path: no record values (nullptr) and the frame drawn. The kIsRate counter divides the
// iteration count by elapsed time to give labels per second.
void renderPreview(benchmark::State& state) {
  const LabelRenderer renderer(96);
  const LabelProject project = benchLabel();
  RenderOptions options;
  options.frame = true;
  for (auto _ : state) benchmark::DoNotOptimize(renderer.renderLabel(project, nullptr, options));
  state.counters["labels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Print path: each iteration reads a record, binds it and renders, all timed. n wraps as record %
// 1000 + 1, so record 999 reads n 1000 and record 1000 reads n 1 again.
void renderRecords(benchmark::State& state) {
  const LabelRenderer renderer(96);
  const LabelProject project = benchLabel();
  auto source = openRecordSource(project.dataSource);
  if (!source) state.SkipWithError("no data source");
  int record = 0;
  for (auto _ : state) {
    const int n = record % kRecords + 1;
    const RecordRead read = (*source)->read(n);
    if (read.status != RecordRead::Status::Found) state.SkipWithError("record missing");
    const LabelValues values = bindRecord(project, read.record);
    RenderOptions options;
    options.index = options.record = n;
    benchmark::DoNotOptimize(renderer.renderLabel(project, &values, options));
    ++record;
  }
  state.counters["labels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Returns a null image on an encode error. Otherwise libzint's RGB bitmap (3 bytes per pixel,
// row-major) is copied pixel by pixel into a QImage, and that copy is part of the peer's measured
// cost. show_hrt 0 leaves out the human-readable text.
QImage zintCode128(const std::string& data) {
  zint_symbol* symbol = ZBarcode_Create();
  symbol->symbology = BARCODE_CODE128;
  symbol->scale = 1.5f;  // 3 pixels per module
  symbol->show_hrt = 0;
  QImage out;
  if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.data()),
                                 static_cast<int>(data.size()), 0) < ZINT_ERROR) {
    out = QImage(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB32);
    for (int y = 0; y < symbol->bitmap_height; ++y)
      for (int x = 0; x < symbol->bitmap_width; ++x) {
        const unsigned char* px = symbol->bitmap + 3 * (y * symbol->bitmap_width + x);
        out.setPixel(x, y, qRgb(px[0], px[1], px[2]));
      }
  }
  ZBarcode_Delete(symbol);
  return out;
}

// One pixel per module inside a one-module white border, at level Q and the smallest version that
// fits. Bit 0 of each libqrencode byte marks a dark module. For example, a width of 25 gives a 27
// x 27 image.
QImage qrencodeSymbol(const std::string& utf8) {
  QRcode* code = QRcode_encodeString(utf8.c_str(), 0, QR_ECLEVEL_Q, QR_MODE_8, 1);
  if (!code) return {};
  const int n = code->width + 2;
  QImage out(n, n, QImage::Format_RGB32);
  out.fill(Qt::white);
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1) out.setPixel(x + 1, y + 1, qRgb(0, 0, 0));
  QRcode_free(code);
  return out;
}

// The same label through a peer pipeline: QPainter text, libqrencode, libzint, Qt's BMP writer.
void peerRecords(benchmark::State& state) {
  // The peer pipeline does the same record cycle as renderRecords. The font and the text are
  // prepared once, outside the timed loop.
  const LabelProject project = benchLabel();
  auto source = openRecordSource(project.dataSource);  // the same record reads
  int record = 0;
  QFont font = qFontOf(project.components[0].font, 96);
  const QString text = QString::fromStdString(gbkToUtf8(kText));
  for (auto _ : state) {
    // values is indexed in the component order of benchLabel: 1 is the QR code and 2 is the Code
    // 128.
    const LabelValues values = bindRecord(project, (*source)->read(record % kRecords + 1).record);
    QImage label(400, 300, QImage::Format_RGB32);
    label.fill(Qt::white);
    {
      // The block ends the painter before the image is saved.
      QPainter p(&label);
      p.setPen(Qt::black);
      p.drawRect(0, 0, 399, 299);
      p.setFont(font);
      p.drawText(QRect(10, 10, 380, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
      p.drawImage(QRect(10, 60, 150, 150), qrencodeSymbol(values[1].text));
      // Smooth scaling is switched on only after the QR code is drawn, so the QR is scaled without
      // smoothing and only the Code 128 is smoothed.
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(180, 80, 210, 100), zintCode128(values[2].text));
    }
    // Encoding to memory keeps disk I/O out of the timing.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    label.save(&buffer, "BMP");
    benchmark::DoNotOptimize(bytes);
    ++record;
  }
  state.counters["labels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Encode, draw and bicubic-resample to the 210 x 100 box the label gives its Code 128.
void code128Ours(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        resampleBicubic(code128Picture(encodeCode128("LP100001").value()), 210, 100));
}

// The same data and box, through libzint and then Qt's smooth scaling, ignoring the aspect ratio.
void code128Zint(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        zintCode128("LP100001").scaled(210, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// A synthetic 640 x 480 picture built once. Each channel wraps at 256.
const QImage& photo() {
  static const QImage img = [] {
    QImage p(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) p.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return p;
  }();
  return img;
}

// The BMP bytes are made once. Each iteration decodes, resizes to 300 x 200 and re-encodes, so
// both sides include a decode and an encode.
void fitOurs(benchmark::State& state) {
  const std::string bytes = encodeBmp(photo());
  for (auto _ : state)
    benchmark::DoNotOptimize(encodeBmp(resampleBicubic(decodeImage(bytes), 300, 200)));
}

void fitQt(benchmark::State& state) {
  const std::string bytes = encodeBmp(photo());
  for (auto _ : state) {
    // fromRawData wraps the bytes without copying them, so only Qt's decode is timed.
    const QImage in = QImage::fromData(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), "BMP");
    benchmark::DoNotOptimize(
        encodeBmp(in.scaled(300, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  }
}

// Start-up of the sample project (symbol library, project file, fonts, components prepared,
// summary) up to the preview picture, then clean-up.
void startupToPreview(benchmark::State& state) {
  // LP_BUILD_DIR comes from the build. The benchmark is skipped when the sample project is not
  // there.
  const std::string runDir = LP_BUILD_DIR;
  if (!fileExists(runDir + "/VLB/VLB.vlb")) {
    state.SkipWithError("sample project not built (target lp_runtime_tree)");
    return;
  }
  ConsoleDialogs dialogs;
  QtFontRegistry fonts;
  for (auto _ : state) {
    // A new controller each iteration gives a full start-up every time. cleanUp is excluded from
    // the timing by pausing it. main fixes the count at 20 iterations.
    app::MainController controller(runDir, dialogs, fonts, nullptr);
    controller.prepare = prepareComponents;
    controller.previewRenderer = [](LabelProject& p) {
      RenderOptions options;
      options.frame = true;
      return LabelRenderer(logicalDpi()).renderLabel(p, nullptr, options).image;
    };
    if (!controller.startUp() || controller.preview().isNull())
      state.SkipWithError("start-up failed");
    state.PauseTiming();
    controller.cleanUp();
    state.ResumeTiming();
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The same selection as in the QR benchmark. Times here are in microseconds.
  void ReportRuns(const std::vector<Run>& runs) override {
    // Single runs, or the median when repetitions are asked for; CPU time, since the machine
    // may be shared.
    for (const auto& run : runs)
      if (!run.error_occurred &&
          (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
        times_[run.run_name.str()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // perSecond turns microseconds into a rate: 250 us gives 4000 per second. ratio above 1 means
  // ours is faster, and a missing time for ours gives 0. Start-up is matched by prefix because the
  // fixed iteration count adds a suffix such as "/iterations:20" to its name; dividing by 1000
  // gives milliseconds.
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto perSecond = [&](const char* name) {
      const double us = times_[name];
      return us > 0 ? 1e6 / us : 0.0;
    };
    auto ratio = [&](const char* peer, const char* ours) {
      return times_[ours] > 0 ? times_[peer] / times_[ours] : 0.0;
    };
    std::printf("\nlabel 40 x 30 mm (text + bound QR + Code 128), one core:\n");
    std::printf("  preview renders/s        %10.0f\n", perSecond("label/preview"));
    std::printf("  record renders/s         %10.0f\n", perSecond("label/record"));
    std::printf("  peer pipeline labels/s   %10.0f   peer time / ours (record path) %.2fx\n",
                perSecond("label/peer_qpainter_qrencode_zint"),
                ratio("label/peer_qpainter_qrencode_zint", "label/record"));
    std::printf("Code 128 to a 210 x 100 box: libzint+Qt / ours %.2fx\n",
                ratio("code128/libzint_qt_smooth", "code128/ours"));
    std::printf("fitPicture 640x480 -> 300x200: Qt smooth / ours %.2fx\n",
                ratio("fit/qt_smooth", "fit/ours_bicubic"));
    for (const auto& [name, us] : times_)
      if (name.rfind("startup/to_preview", 0) == 0)
        std::printf("start-up to preview of the sample project: %.1f ms\n", us / 1000.0);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace
}  // namespace lp

int main(int argc, char** argv) {
  // Offscreen is used only when the caller has not chosen a platform, so the benchmark runs
  // without a display. The application must exist before fonts or painters are used.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  using namespace lp;
  benchmark::RegisterBenchmark("label/preview", renderPreview)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("label/record", renderRecords)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("label/peer_qpainter_qrencode_zint", peerRecords)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("code128/ours", code128Ours)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("code128/libzint_qt_smooth", code128Zint)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("fit/ours_bicubic", fitOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("fit/qt_smooth", fitQt)->Unit(benchmark::kMicrosecond);
  // A fixed 20 iterations bounds the number of full start-ups.
  benchmark::RegisterBenchmark("startup/to_preview", startupToPreview)
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(20);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
