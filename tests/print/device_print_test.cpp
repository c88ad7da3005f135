// Printing at the printer's own dots: at 203, 300 and 600 dpi every label of a batch decodes to
// its own record on both layouts, and the bars and QR modules are whole, equal numbers of dots,
// pure black on white. A code too dense for its box is reported, not printed.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <set>

#include "common/files.h"
#include "decode.h"
#include "platform/print_job.h"
#include "print/print_command.h"
#include "render/label_renderer.h"

namespace lp {
namespace {

LabelComponent bound(ComponentKind kind, int number, int field, QRect box) {
  LabelComponent c;
  c.number = number;
  c.kind = static_cast<int32_t>(kind);
  c.kindName = kindNameOf(c.kind);
  c.boundField = field;
  c.left = box.x();
  c.top = box.y();
  c.width = box.width();
  c.height = box.height();
  return c;
}

// The 40 x 30 mm label of the print benchmark: a text line, a QR code and a 14-character
// Code 128 in a 23.5 mm box, each bound to a column.
class DevicePrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = dir_.path().toStdString() + "/data.txt";
    std::string data = "name,qr,code128\n";
    for (int i = 1; i <= kRecords; ++i) data += name(i) + "," + qr(i) + "," + code(i) + "\n";
    ASSERT_TRUE(writeFile(path, data));
    design_.labelWidth = 400;
    design_.labelLength = 300;
    design_.dataSource = {path, 7, "", ""};
    design_.components = {bound(ComponentKind::Text, 1, 1, kText),
                          bound(ComponentKind::QrCode, 2, 2, kQr),
                          bound(ComponentKind::Barcode, 3, 3, kCode)};
    design_.components[2].barcodeType = 2;
  }

  static std::string name(int i) { return "ITEM-" + std::to_string(1000 + i); }
  static std::string qr(int i) {
    char s[40];
    std::snprintf(s, sizeof s, "SN:%08d;LOT:A%05d;D:24010", i, i);
    return s;
  }
  static std::string code(int i) {
    char s[20];
    std::snprintf(s, sizeof s, "%012dAB", i);
    return s;
  }

  // A component's box on the page picture, in device dots.
  static QRect onPage(QRect box, QPoint labelOrigin, int dpi) {
    const auto d = [dpi](int v) { return static_cast<int>(v * dpi / 254.0); };
    return QRect(d(labelOrigin.x() + box.x()), d(labelOrigin.y() + box.y()), d(box.width()),
                 d(box.height()));
  }

  static constexpr int kRecords = 7;
  static constexpr QRect kText{10, 10, 380, 40};
  static constexpr QRect kQr{10, 60, 150, 150};
  static constexpr QRect kCode{160, 200, 235, 90};
  QTemporaryDir dir_;
  LabelProject design_;
  const LabelRenderer renderer_;
};

TEST_F(DevicePrintTest, EveryLabelDecodesToItsRecordOnBothLayoutsAtEveryResolution) {
  for (int dpi : {203, 300, 600}) {
    for (bool sheet : {false, true}) {
      SCOPED_TRACE(std::to_string(dpi) + (sheet ? " dpi A4" : " dpi roll"));
      RecordingPrintJob job(dpi);
      PrintJobOptions o;
      o.outcome = PrintOutcome::Finished;
      if (sheet) {
        o.printMode = PrintMode::PlainPaper;
        o.paperType = 1;
      } else {
        o.labelsPerRow = 3;
        o.leftMargin = 0;
        o.labelGap = 20;
      }
      const RunReport report = printLabels(design_, o, renderer_, job);
      ASSERT_TRUE(report.printed());
      EXPECT_EQ(report.labels, kRecords);
      EXPECT_TRUE(report.problems.empty()) << problemLines(report.problems).front();
      // Where label k lands: rows of three on the roll; columns of nine on A4.
      int k = 1;
      for (const auto* page : job.allPages()) {
        const QImage picture = page->pictures.at(0).picture;
        const int perPage = sheet ? 5 * 9 : 3;
        for (int slot = 0; slot < perPage && k <= kRecords; ++slot, ++k) {
          const QPoint origin =
              sheet ? QPoint(slot / 9 * 400 + 1, slot % 9 * 300 + 1) : QPoint(slot * (400 + 20), 0);
          EXPECT_EQ(test::decodeOne(picture, onPage(kQr, origin, dpi)), qr(k)) << k;
          EXPECT_EQ(test::decodeOne(picture, onPage(kCode, origin, dpi)), code(k)) << k;
        }
      }
      EXPECT_EQ(k, kRecords + 1);
    }
  }
}

// The runs of equal pixels along one row of a picture, after checking every pixel is pure
// black or pure white.
std::vector<int> runs(const QImage& image, int y, int x0, int x1, bool* pure) {
  std::vector<int> out;
  QRgb previous = 0;
  for (int x = x0; x < x1; ++x) {
    const QRgb p = image.pixel(x, y) & 0xFFFFFF;
    if (p != 0 && p != 0xFFFFFF) *pure = false;
    if (out.empty() || p != previous) out.push_back(0);
    ++out.back();
    previous = p;
  }
  return out;
}

TEST_F(DevicePrintTest, BarsAndModulesAreWholeDots) {
  for (int dpi : {203, 300}) {
    SCOPED_TRACE(dpi);
    RenderOptions options;
    options.dpi = dpi;
    options.index = options.record = 1;
    const LabelValues values = {{ComponentValue::Source::Record, name(1)},
                                {ComponentValue::Source::Record, qr(1)},
                                {ComponentValue::Source::Record, code(1)}};
    const QImage label = renderer_.renderLabel(design_, &values, options).image;
    // Code 128: 134 modules; every run inside the symbol a whole multiple of one module.
    const QRect code = onPage(kCode, {}, dpi);
    bool pure = true;
    std::vector<int> bars = runs(label, code.center().y(), code.left(), code.right() + 1, &pure);
    ASSERT_GE(bars.size(), 3u);
    const int module = dpi * 235 / 254 / 134;
    int symbol = 0;
    for (size_t i = 1; i + 1 < bars.size(); ++i) {  // inside the white on either side
      EXPECT_EQ(bars[i] % module, 0) << "run " << i << " of " << bars[i] << " dots";
      symbol += bars[i];
    }
    EXPECT_EQ(symbol, 134 * module);
    // The white either side of the symbol differs by at most one dot: it is centred.
    EXPECT_LE(std::abs(bars.front() - bars.back()), 1);
    // QR code: the finder's top row is 7 modules of black, all the same width.
    const QRect q = onPage(kQr, {}, dpi);
    const auto blackIn = [&](int y) {
      for (int x = q.left(); x <= q.right(); ++x)
        if (qGray(label.pixel(x, y)) == 0) return true;
      return false;
    };
    int top = q.top();
    while (top < q.bottom() && !blackIn(top)) ++top;
    std::vector<int> finder = runs(label, top, q.left(), q.right() + 1, &pure);
    ASSERT_GE(finder.size(), 2u);
    const int qrModule = finder[1] / 7;
    ASSERT_GE(qrModule, 1);
    EXPECT_EQ(finder[1], 7 * qrModule);
    EXPECT_TRUE(pure);
  }
}

TEST_F(DevicePrintTest, ACodeTooDenseForItsBoxIsReportedNotPrinted) {
  design_.components[2].width = 100;  // 10 mm for 134 modules: less than a dot each at 203 dpi
  RenderOptions options;
  options.dpi = 203;
  const LabelValues values = {{ComponentValue::Source::Record, name(1)},
                              {ComponentValue::Source::Record, qr(1)},
                              {ComponentValue::Source::Record, code(1)}};
  const RenderedLabel label = renderer_.renderLabel(design_, &values, options);
  ASSERT_EQ(label.problems.size(), 1u);
  EXPECT_EQ(label.problems[0].component, 3);
  EXPECT_EQ(label.problems[0].reason, "code too dense for its box at 203 dpi");
  const QRect box(0, 0, 100 * 203 / 254, 90 * 203 / 254);
  bool white = true;
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x)
      white = white && label.image.pixel(box.x() + 160 * 203 / 254 + x,
                                         box.y() + 200 * 203 / 254 + y) == qRgb(255, 255, 255);
  EXPECT_TRUE(white);
}

}  // namespace
}  // namespace lp
