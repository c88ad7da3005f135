// Printing for real: a private cupsd with cups-pdf queues, the default printer switched for
// the run and restored, and the PDF file writer. Output is read back with pdftoppm and every
// label is decoded at its place.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "cups_server.h"
#include "fake_labels.h"
#include "platform/dialogs.h"
#include "platform/printer_directory.h"
#include "platform/scripted_dialogs.h"
#include "print/pdf_print_job.h"
#include "print/print_command.h"
#include "print/print_wizard_controller.h"
#include "render/label_renderer.h"

namespace lp {
namespace {

// The pages of a PDF file rendered at `dpi`.
std::vector<QImage> pdfPages(const std::string& pdf, int dpi) {
  QTemporaryDir dir;
  const QString prefix = dir.path() + "/page";
  QProcess::execute("pdftoppm",
                    {"-r", QString::number(dpi), "-png", QString::fromStdString(pdf), prefix});
  std::vector<QImage> pages;
  QDir folder(dir.path());
  for (const QString& name : folder.entryList({"page*.png"}, QDir::Files, QDir::Name))
    pages.push_back(QImage(folder.filePath(name)));
  return pages;
}

// Page sizes in points as pdfinfo reports them, one "W x H" per page.
std::vector<std::string> pdfPageSizes(const std::string& pdf) {
  QProcess p;
  p.start("pdfinfo", {"-f", "1", "-l", "999", QString::fromStdString(pdf)});
  p.waitForFinished();
  std::vector<std::string> sizes;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
    if (!line.startsWith("Page") || !line.contains("size:")) continue;
    const QStringList parts = line.section("size:", 1).simplified().split(' ');
    sizes.push_back(QString::number(qRound(parts[0].toDouble())).toStdString() + " x " +
                    QString::number(qRound(parts[2].toDouble())).toStdString());
  }
  return sizes;
}

// The label texts of a thermal row page (labels of w x h tenths apart by gap, the row printed
// at the page origin) rendered at dpi.
std::vector<std::string> rowOnPaper(const QImage& page, int places, int w, int h, int gap,
                                    int dpi) {
  std::vector<std::string> found;
  const double s = dpi / 254.0;
  for (int i = 0; i < places; ++i) {
    const int x = i * (w + gap);
    found.push_back(test::labelAt(page, QRect(int(x * s), 0, int(w * s), int(h * s))));
  }
  return found;
}

class NoUi : public PrintUi {
 public:
  std::function<void(PrintJobOptions&, LabelProject&)> wizard;
  std::function<void()> onEvents;
  void runWizard(PrintJobOptions& o, LabelProject& p) override { wizard(o, p); }
  void showBusy(const std::string&) override {}
  void setProgress(int64_t, int64_t) override {}
  void processEvents() override {
    if (onEvents) onEvents();
  }
  void hideBusy() override {}
  void showProblems(const std::vector<LabelProblem>&) override {}
};

TEST(CupsPrinting, BatchThroughTheChosenQueueWithTheDefaultLeftAlone) {
  if (!test::PrivateCupsServer::available()) GTEST_SKIP() << "cupsd or cups-pdf not installed";
  test::PrivateCupsServer cups;
  // Queue names of this process only: cups-pdf keeps its queue settings in the system folder.
  const std::string office = "lp_office_" + std::to_string(getpid());
  const std::string labelQueue = "lp_labels_" + std::to_string(getpid());
  ASSERT_TRUE(cups.start({office, labelQueue})) << cups.why();

  CupsPrinterDirectory printers;
  const auto names = printers.listPrinters();
  EXPECT_NE(std::find(names.begin(), names.end(), labelQueue), names.end());
  // No default printer yet: the run must not leave one behind.
  const std::string before = printers.getDefaultPrinter();
  EXPECT_NE(before, labelQueue);

  // Seven records, 3 across on 40 x 30 mm labels: rows (1,2,3), (4,5,6), (7).
  QTemporaryDir data;
  LabelProject project = test::dataBoundProject(data.path().toStdString(), 7);
  NoUi ui;
  ScriptedDialogs dialogs;
  QPrinterPrintJob job;
  const LabelRenderer renderer;
  PrintCommand command(ui, dialogs, job, renderer);
  ui.wizard = [&](PrintJobOptions& o, LabelProject& p) {
    PrintWizardController w(o, p, printers, dialogs);
    const auto it = std::find(w.fields.printers.begin(), w.fields.printers.end(), labelQueue);
    w.fields.printerIndex = static_cast<int>(it - w.fields.printers.begin());
    w.fields.labelsPerRow = "3";
    w.finish();
  };
  std::string defaultDuringRun;
  ui.onEvents = [&] {
    if (defaultDuringRun.empty()) defaultDuringRun = printers.getDefaultPrinter();
  };
  ASSERT_TRUE(command.runPrint(project));
  EXPECT_EQ(defaultDuringRun, before);
  EXPECT_EQ(printers.getDefaultPrinter(), before);

  const auto pdfs = cups.waitForPdfs(1);
  ASSERT_EQ(pdfs.size(), 1u);
  // Page 40 x 3 + 2 x 2 margins + 2 x 2 gaps = 128 mm wide, 30 mm high (Qt rounds to points).
  EXPECT_EQ(pdfPageSizes(pdfs[0]), std::vector<std::string>(3, "362 x 85"));
  const auto pages = pdfPages(pdfs[0], 300);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(rowOnPaper(pages[0], 3, 400, 300, 20, 300),
            (std::vector<std::string>{"LP-0001", "LP-0002", "LP-0003"}));
  EXPECT_EQ(rowOnPaper(pages[1], 3, 400, 300, 20, 300),
            (std::vector<std::string>{"LP-0004", "LP-0005", "LP-0006"}));
  EXPECT_EQ(rowOnPaper(pages[2], 3, 400, 300, 20, 300),
            (std::vector<std::string>{"LP-0007", "<none>", "<none>"}));

  // The same records on A5 sheets: 3 x 7 labels fit, the seven fill the first column. Now
  // with a default printer set: it stays the default, during the run and after it.
  ASSERT_TRUE(printers.setDefaultPrinter(office));
  EXPECT_EQ(printers.getDefaultPrinter(), office);
  EXPECT_FALSE(printers.setDefaultPrinter("no_such_queue"));
  EXPECT_EQ(printers.getDefaultPrinter(), office);
  defaultDuringRun.clear();
  ui.wizard = [&](PrintJobOptions& o, LabelProject& p) {
    PrintWizardController w(o, p, printers, dialogs);
    EXPECT_EQ(w.fields.printerIndex >= 0 ? w.fields.printers[w.fields.printerIndex] : "", office);
    const auto it = std::find(w.fields.printers.begin(), w.fields.printers.end(), labelQueue);
    w.fields.printerIndex = static_cast<int>(it - w.fields.printers.begin());
    w.fields.printMode = PrintMode::PlainPaper;
    w.fields.paperType = 2;
    w.finish();
  };
  ASSERT_TRUE(command.runPrint(project));
  EXPECT_EQ(defaultDuringRun, office);
  EXPECT_EQ(printers.getDefaultPrinter(), office);
  const auto both = cups.waitForPdfs(2);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(pdfPageSizes(both[1]), std::vector<std::string>{"421 x 595"});  // A5, 148 x 210 mm
  const auto sheets = pdfPages(both[1], 254);
  ASSERT_EQ(sheets.size(), 1u);
  for (int r = 0; r < 7; ++r) {
    char code[16];
    std::snprintf(code, sizeof code, "LP-%04d", r + 1);
    EXPECT_EQ(test::labelAt(sheets[0], QRect(1, r * 300 + 1, 400, 300)), code);
  }
  EXPECT_EQ(test::labelAt(sheets[0], QRect(401, 1, 400, 300)), "<none>");

  const pid_t pid = cups.pid();
  cups.stop();
  EXPECT_NE(kill(pid, 0), 0);  // gone, not a zombie of ours
}

TEST(PdfPrinting, EveryJobOfARunInOneFileEachPageAtItsSize) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("run.pdf").toStdString();
  test::FakeLabels labels(500, 300, 5);
  {
    PdfPrintJob job(path, 300);
    LayoutOptions rows;
    rows.labelWidth = 500;
    rows.labelHeight = 300;
    rows.labelsPerRow = 2;
    rows.copies = 2;
    rows.leftMargin = 20;
    rows.topMargin = 10;
    rows.labelGap = 20;
    rows.rangeTo = 3;
    PrintLayouts(job, labels.producer(true)).printThermalBatch(rows);  // 2 jobs x 2 rows
    LayoutOptions sheet;
    sheet.labelWidth = 500;
    sheet.labelHeight = 300;
    sheet.paperType = 2;
    sheet.paperWidth = 1480;
    sheet.paperHeight = 2100;
    PrintLayouts(job, labels.producer(true, true)).printPaperBatch(sheet);  // 1 A5 sheet
    LayoutOptions landscape = rows;
    landscape.copies = 1;
    landscape.orientation = 1;
    PrintLayouts(job, labels.producer(false)).printThermalSingle(landscape);
    EXPECT_TRUE(job.finish());
    EXPECT_EQ(job.pageCount(), 6);
  }
  // Rows of 106 x 32 mm; A5 is 420 x 595 points; landscape turns the made-to-measure paper.
  EXPECT_EQ(pdfPageSizes(path), (std::vector<std::string>{"300 x 91", "300 x 91", "300 x 91",
                                                          "300 x 91", "420 x 595", "91 x 300"}));
  const auto pages = pdfPages(path, 300);
  ASSERT_EQ(pages.size(), 6u);
  EXPECT_EQ(rowOnPaper(pages[2], 2, 500, 300, 20, 300), (std::vector<std::string>{"R1", "R2"}));
  EXPECT_EQ(rowOnPaper(pages[3], 2, 500, 300, 20, 300), (std::vector<std::string>{"R3", "<none>"}));
  const double s = 300 / 254.0;
  for (int r = 0; r < 5; ++r) {
    const QRect place(int(1 * s), int((r * 300 + 1) * s), int(500 * s), int(300 * s));
    EXPECT_EQ(test::labelAt(pages[4], place), "R" + std::to_string(r + 1));
  }
}

}  // namespace
}  // namespace lp
