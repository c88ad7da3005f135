// The four layouts on the recording print job: page sizes, jobs, and which label is printed
// where, read back by decoding each placed label's QR code at its expected position.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTransform>
#include <limits>

#include "fake_labels.h"
#include "print/print_layouts.h"

namespace lp {
namespace {

using test::FakeLabels;
using test::fakeProject;
using test::labelAt;

using Page = RecordingPrintJob::Page;

// Layout options in the order of the wizard's fields.
LayoutOptions thermalSingle(const LabelProject& p, int perRow, int copies, int orientation,
                            int leftMargin, int topMargin, int gap, int same, int leftOffset,
                            int /*rightOffset*/, int topOffset, int /*bottomOffset*/) {
  // Sets only the members named by the options; the rest keep LayoutOptions' defaults.
  LayoutOptions o;
  o.labelWidth = p.labelWidth;
  o.labelHeight = p.labelLength;
  o.labelsPerRow = perRow;
  o.copies = copies;
  o.orientation = orientation;
  o.leftMargin = leftMargin;
  o.topMargin = topMargin;
  o.labelGap = gap;
  o.sameLabel = same != 0;
  o.leftOffset = leftOffset;
  o.topOffset = topOffset;
  return o;
}

LayoutOptions thermalBatch(const LabelProject& p, int perRow, int copies, int orientation,
                           int leftMargin, int topMargin, int gap, int leftOffset, int rightOffset,
                           int topOffset, int bottomOffset, int from, int to) {
  // A batch always passes 0 for the same-label flag, so sameLabel is false.
  LayoutOptions o = thermalSingle(p, perRow, copies, orientation, leftMargin, topMargin, gap, 0,
                                  leftOffset, rightOffset, topOffset, bottomOffset);
  // The tests pass to = -1 when the whole data source should be printed.
  o.rangeFrom = from;
  o.rangeTo = to;
  return o;
}

LayoutOptions paperSingle(const LabelProject& p, int paperType, int width, int height, int copies,
                          int same) {
  LayoutOptions o;
  o.labelWidth = p.labelWidth;
  o.labelHeight = p.labelLength;
  o.paperType = paperType;
  o.paperWidth = width;
  o.paperHeight = height;
  o.copies = copies;
  o.sameLabel = same != 0;
  return o;
}

LayoutOptions paperBatch(const LabelProject& p, int paperType, int width, int height, int copies,
                         int from, int to) {
  LayoutOptions o = paperSingle(p, paperType, width, height, copies, 0);
  o.rangeFrom = from;
  o.rangeTo = to;
  return o;
}

// The one picture of a page at its place, as the printer gets it.
QImage pagePicture(const Page& page) {
  EXPECT_EQ(page.pictures.size(), 1u);
  if (page.pictures.empty()) return {};
  EXPECT_EQ(page.pictures[0].x, 0);
  EXPECT_EQ(page.pictures[0].y, 0);
  return page.pictures[0].picture;
}

// Labels of a thermal row: the QR text in each of `places` places, "<none>" for white places.
std::vector<std::string> rowLabels(const QImage& row, int places, int w, int h, int gap,
                                   int offset = 0, double scale = 1.0) {
  std::vector<std::string> found;
  for (int i = 0; i < places; ++i) {
    // Place i starts after i labels and i gaps. For i = 2, w = 400 and gap = 20, x = 840, which is
    // 992 dots at scale 300/254.
    const int x = offset + i * (w + gap);
    found.push_back(labelAt(row, QRect(int(x * scale), 0, int(w * scale), int(h * scale))));
  }
  return found;
}

TEST(ThermalLayouts, SingleRowsOfThreeWithMarginsAndGap) {
  FakeLabels labels(400, 300, 0);
  RecordingPrintJob job;
  const LabelProject project = fakeProject(400, 300, false);
  PrintLayouts(job, labels.producer(false))
      .printThermalSingle(thermalSingle(project, 3, 7, 0, 20, 0, 20, 0, 0, 0, 0, 0));

  ASSERT_EQ(job.jobs.size(), 1u);
  // Paper width is the row of three labels and two gaps (1240) plus the left margin on both sides,
  // 1280. With top margin 0 the height stays 300.
  EXPECT_EQ(job.jobs[0].paper, PrintPaper::custom(1280, 300));
  EXPECT_TRUE(job.jobs[0].closed);
  ASSERT_EQ(job.jobs[0].pages.size(), 3u);
  // Seven labels in rows of three: the third row has label 7 and two white places.
  const std::vector<std::vector<std::string>> expected = {
      {"N1", "N2", "N3"}, {"N4", "N5", "N6"}, {"N7", "<none>", "<none>"}};
  for (size_t p = 0; p < 3; ++p) {
    const QImage row = pagePicture(job.jobs[0].pages[p]);
    EXPECT_EQ(row.size(), QSize(1240, 300));
    EXPECT_EQ(rowLabels(row, 3, 400, 300, 20), expected[p]) << "page " << p + 1;
  }
}

TEST(ThermalLayouts, CurrentPageRepeatsTheSameLabel) {
  FakeLabels labels(400, 300, 0);
  RecordingPrintJob job;
  const LabelProject project = fakeProject(400, 300, false);
  PrintLayouts(job, labels.producer(false))
      .printThermalSingle(thermalSingle(project, 5, 5, 1, 0, 0, 0, 1, 0, 0, 0, 0));
  ASSERT_EQ(job.jobs.size(), 1u);
  EXPECT_EQ(job.jobs[0].orientation, 1);
  ASSERT_EQ(job.jobs[0].pages.size(), 1u);
  // Landscape: the row of five goes on the page turned by 90 degrees, nothing of it cut.
  const QImage page = pagePicture(job.jobs[0].pages[0]);
  // The 5 * 400 = 2000 row stands upright on the turned page, 300 wide.
  EXPECT_EQ(page.size(), QSize(300, 2000));
  // Turning back by -90 degrees restores the row, so places are read as on the roll.
  EXPECT_EQ(rowLabels(page.transformed(QTransform().rotate(-90)), 5, 400, 300, 0),
            std::vector<std::string>(5, "CUR"));
}

TEST(ThermalLayouts, LeftOffsetShiftsLabelsAndCutsTheLastOne) {
  FakeLabels labels(400, 300, 0);
  const LabelProject project = fakeProject(400, 300, false);
  const auto printRow = [&](int leftOffset) {
    RecordingPrintJob job;
    PrintLayouts(job, labels.producer(false))
        .printThermalSingle(thermalSingle(project, 3, 3, 0, 20, 0, 20, 0, leftOffset, 0, 0, 0));
    EXPECT_EQ(job.allPages().size(), 1u);
    return job.allPages().empty() ? QImage() : pagePicture(*job.allPages()[0]);
  };
  const QImage plain = printRow(0);
  const QImage shifted = printRow(10);
  ASSERT_EQ(shifted.size(), QSize(1240, 300));
  EXPECT_EQ(rowLabels(shifted, 3, 400, 300, 20, 10), (std::vector<std::string>{"N1", "N2", "N3"}));
  // The whole row moves 10 to the right; the right 10 of the last label fall off the row.
  EXPECT_EQ(shifted.copy(10, 0, 1230, 300), plain.copy(0, 0, 1230, 300));
  QImage white(10, 300, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(shifted.copy(0, 0, 10, 300), white);
}

TEST(ThermalLayouts, RowsArePrintedAtTheDeviceResolution) {
  FakeLabels labels(400, 300, 0);
  RecordingPrintJob job(300);
  const LabelProject project = fakeProject(400, 300, false);
  PrintLayouts(job, labels.producer(false))
      .printThermalSingle(thermalSingle(project, 3, 3, 0, 20, 0, 20, 0, 0, 0, 0, 0));
  ASSERT_EQ(job.jobs.size(), 1u);
  ASSERT_EQ(job.jobs[0].pages.size(), 1u);
  const QImage row = pagePicture(job.jobs[0].pages[0]);
  // 1240 x 300 tenths at 300 dpi truncate to 1464 x 354 dots.
  EXPECT_EQ(row.size(), QSize(1240 * 300 / 254, 300 * 300 / 254));
  // The place positions are given in tenths and scaled to dots, the same as the row.
  EXPECT_EQ(rowLabels(row, 3, 400, 300, 20, 0, 300.0 / 254),
            (std::vector<std::string>{"N1", "N2", "N3"}));
}

TEST(ThermalLayouts, BatchRangeIsPrintedOncePerCopyInJobsOfItsOwn) {
  FakeLabels labels(400, 300, 9);
  RecordingPrintJob job;
  const LabelProject project = fakeProject(400, 300, true);
  std::vector<int64_t> progress;
  // The callback gets the running count of labels sent.
  PrintLayouts(job, labels.producer(true), [&](int64_t done, int64_t) {
    progress.push_back(done);
  }).printThermalBatch(thermalBatch(project, 2, 2, 0, 20, 10, 20, 0, 0, 0, 0, 3, 5));

  ASSERT_EQ(job.jobs.size(), 2u);
  for (const auto& j : job.jobs) {
    // Two labels and one gap (820) plus 2 * 20 margin is 860; 300 plus 2 * 10 top margin is 320.
    EXPECT_EQ(j.paper, PrintPaper::custom(2 * 400 + 40 + 20, 320));
    EXPECT_TRUE(j.closed);
    ASSERT_EQ(j.pages.size(), 2u);
    EXPECT_EQ(rowLabels(pagePicture(j.pages[0]), 2, 400, 300, 20),
              (std::vector<std::string>{"R3", "R4"}));
    EXPECT_EQ(rowLabels(pagePicture(j.pages[1]), 2, 400, 300, 20),
              (std::vector<std::string>{"R5", "<none>"}));
  }
  // Each copy sends a page of two records and then one of one: 2 and 3 in the first job, 5 and 6
  // in the second.
  EXPECT_EQ(progress, (std::vector<int64_t>{2, 3, 5, 6}));  // labels sent, page after page
}

TEST(ThermalLayouts, NoRecordsNoCopiesOrNoLabelsPerRowPrintNothingOrStillEnd) {
  FakeLabels labels(400, 300, 0);
  const LabelProject project = fakeProject(400, 300, true);
  {
    // An empty data source: each pass opens and closes an empty job.
    RecordingPrintJob job;
    PrintLayouts(job, labels.producer(true))
        .printThermalBatch(thermalBatch(project, 3, 2, 0, 20, 0, 20, 0, 0, 0, 0, 1, -1));
    ASSERT_EQ(job.jobs.size(), 2u);
    EXPECT_TRUE(job.allPages().empty());
  }
  {
    RecordingPrintJob job;
    PrintLayouts(job, labels.producer(false))
        .printThermalSingle(thermalSingle(project, 3, 0, 0, 20, 0, 20, 0, 0, 0, 0, 0));
    EXPECT_TRUE(job.allPages().empty());
  }
  {
    // A labels-per-row value below 1 prints one label per row instead of looping for ever.
    RecordingPrintJob job;
    PrintLayouts(job, labels.producer(false))
        .printThermalSingle(thermalSingle(project, 0, 2, 0, 20, 0, 20, 0, 0, 0, 0, 0));
    ASSERT_EQ(job.jobs.size(), 1u);
    // A row of one label: 400 plus 2 * 20 margin.
    EXPECT_EQ(job.jobs[0].paper, PrintPaper::custom(440, 300));
    ASSERT_EQ(job.jobs[0].pages.size(), 2u);
    // The second copy lands on its own page as label N2.
    EXPECT_EQ(labelAt(pagePicture(job.jobs[0].pages[1]), QRect(0, 0, 400, 300)), "N2");
  }
  {
    // An absurd row length: no overflow, no canvas, one empty page for the two labels.
    RecordingPrintJob job;
    PrintLayouts(job, labels.producer(false))
        .printThermalSingle(thermalSingle(project, 2000000000, 2, 0, 20, 0, 20, 0, 0, 0, 0, 0));
    ASSERT_EQ(job.jobs.size(), 1u);
    EXPECT_EQ(job.jobs[0].paper.width, std::numeric_limits<int>::max());
    // Both labels belong to the one oversized row, so only one page is recorded.
    EXPECT_EQ(job.jobs[0].pages.size(), 1u);
  }
  {
    FakeLabels records(400, 300, 3);
    RecordingPrintJob job;
    PrintLayouts(job, records.producer(true))
        .printThermalBatch(thermalBatch(project, -2, 1, 0, 20, 0, 20, 0, 0, 0, 0, 1, -1));
    ASSERT_EQ(job.jobs.size(), 1u);
    EXPECT_EQ(job.jobs[0].pages.size(), 3u);
  }
}

// The labels of a sheet in the order the grid fills (columns top to bottom).
std::vector<std::string> sheetLabels(const QImage& sheet, int columns, int rows, int w, int h) {
  // Each place is offset by one pixel because the sheet picture has a one-pixel border, 2 wider
  // and 2 taller than the grid.
  std::vector<std::string> found;
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r)
      found.push_back(labelAt(sheet, QRect(c * w + 1, r * h + 1, w, h)));
  return found;
}

std::vector<std::string> numbered(const char* prefix, int from, int to, int total) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
  while (static_cast<int>(v.size()) < total) v.push_back("<none>");
  return v;
}

TEST(PaperLayouts, SingleFillsColumnsTopToBottomOnA4) {
  FakeLabels labels(500, 300, 0);
  RecordingPrintJob job;
  const LabelProject project = fakeProject(500, 300, false);
  PrintLayouts(job, labels.producer(false, true))
      .printPaperSingle(paperSingle(project, 1, 2100, 2970, 40, 0));
  ASSERT_EQ(job.jobs.size(), 1u);
  EXPECT_EQ(job.jobs[0].paper, PrintPaper::standard(9));
  EXPECT_EQ(job.jobs[0].orientation, 0);
  ASSERT_EQ(job.jobs[0].pages.size(), 2u);
  const QImage first = pagePicture(job.jobs[0].pages[0]);
  // 2100 / 500 gives 4 columns and 2970 / 300 gives 9 rows. The picture is the grid plus its
  // border: 2002 x 2702.
  EXPECT_EQ(first.size(), QSize(4 * 500 + 2, 9 * 300 + 2));
  // 4 x 9: label 10 starts column 2 at the top.
  EXPECT_EQ(labelAt(first, QRect(501, 1, 500, 300)), "N10");
  EXPECT_EQ(sheetLabels(first, 4, 9, 500, 300), numbered("N", 1, 36, 36));
  // Forty copies: 36 fill the first sheet, and 37 to 40 start the second, with 32 white places.
  EXPECT_EQ(sheetLabels(pagePicture(job.jobs[0].pages[1]), 4, 9, 500, 300),
            numbered("N", 37, 40, 36));
}

TEST(PaperLayouts, BatchFillingPagesExactlyLeavesNoEmptySheet) {
  FakeLabels labels(500, 300, 36);
  RecordingPrintJob job;
  const LabelProject project = fakeProject(500, 300, true);
  PrintLayouts(job, labels.producer(true, true))
      .printPaperBatch(paperBatch(project, 1, 2100, 2970, 2, 1, -1));
  ASSERT_EQ(job.jobs.size(), 1u);
  ASSERT_EQ(job.jobs[0].pages.size(), 2u);
  for (const Page& page : job.jobs[0].pages) {
    EXPECT_EQ(sheetLabels(pagePicture(page), 4, 9, 500, 300), numbered("R", 1, 36, 36));
  }
}

TEST(PaperLayouts, BatchRangeStartsEachPassOnAFreshSheet) {
  FakeLabels labels(500, 300, 40);
  RecordingPrintJob job;
  const LabelProject project = fakeProject(500, 300, true);
  PrintLayouts(job, labels.producer(true, true))
      .printPaperBatch(paperBatch(project, 2, 1480, 2100, 2, 5, 11));
  ASSERT_EQ(job.jobs.size(), 1u);
  EXPECT_EQ(job.jobs[0].paper, PrintPaper::standard(11));
  // A5 holds 2 x 7; records 5..11 fill the first column, then column 2 at the top.
  ASSERT_EQ(job.jobs[0].pages.size(), 2u);
  for (const Page& page : job.jobs[0].pages) {
    EXPECT_EQ(sheetLabels(pagePicture(page), 2, 7, 500, 300), numbered("R", 5, 11, 14));
  }
}

TEST(PaperLayouts, GridComesFromWhatFitsOnThePrintedPage) {
  // A printer that cannot print on 6.35 mm around the sheet: A4's 4 x 9 grid of 50 x 30 mm
  // labels would lose its fourth column; only 3 x 9 fit, and no label may go missing.
  FakeLabels labels(500, 300, 30);
  // 6.35 mm is 63.5 tenths a side. The printable width is 2100 - 127 = 1973, which holds 3 columns
  // of 500; the printable height is 2843, which holds 9 rows of 300. Thirty records become 27 on
  // sheet 1 and 3 on sheet 2.
  RecordingPrintJob job(254, QMarginsF(6.35, 6.35, 6.35, 6.35));
  const LabelProject project = fakeProject(500, 300, true);
  PrintLayouts(job, labels.producer(true, true))
      .printPaperBatch(paperBatch(project, 1, 2100, 2970, 1, 1, -1));
  ASSERT_EQ(job.jobs.size(), 1u);
  ASSERT_EQ(job.jobs[0].pages.size(), 2u);
  const RecordingPrintJob::Job& j = job.jobs[0];
  for (const Page& page : j.pages) {
    const QImage printed = job.composePage(page, j);
    // The placed picture may exceed the printed page's width only by its two border pixels, so no
    // column is cut.
    EXPECT_LE(pagePicture(page).width(), printed.width() + 2);
  }
  // The pages are read as the printer puts them, so the grid check sees what lands inside the
  // printable area.
  EXPECT_EQ(sheetLabels(job.composePage(j.pages[0], j), 3, 9, 500, 300), numbered("R", 1, 27, 27));
  EXPECT_EQ(sheetLabels(job.composePage(j.pages[1], j), 3, 9, 500, 300), numbered("R", 28, 30, 27));

  FakeLabels single(500, 300, 0);
  RecordingPrintJob sheets(254, QMarginsF(6.35, 6.35, 6.35, 6.35));
  PrintLayouts(sheets, single.producer(false, true))
      .printPaperSingle(paperSingle(project, 1, 2100, 2970, 28, 0));
  ASSERT_EQ(sheets.jobs[0].pages.size(), 2u);
  EXPECT_EQ(
      sheetLabels(sheets.composePage(sheets.jobs[0].pages[1], sheets.jobs[0]), 3, 9, 500, 300),
      numbered("N", 28, 28, 27));
}

TEST(PaperLayouts, NothingFitsOrNothingToPrint) {
  // A 2200-wide label is wider than the 2100-wide sheet, so no column fits.
  const LabelProject project = fakeProject(2200, 300, true);
  {
    FakeLabels wide(2200, 300, 5);
    RecordingPrintJob job;
    PrintLayouts(job, wide.producer(true, true))
        .printPaperBatch(paperBatch(project, 1, 2100, 2970, 1, 1, -1));
    ASSERT_EQ(job.jobs.size(), 1u);
    // A batch still opens one job, but it gets no pages.
    EXPECT_TRUE(job.jobs[0].pages.empty());
    RecordingPrintJob sheets;
    PrintLayouts(sheets, wide.producer(false, true))
        .printPaperSingle(paperSingle(project, 1, 2100, 2970, 3, 0));
    EXPECT_TRUE(sheets.allPages().empty());
  }
  {
    FakeLabels none(500, 300, 0);
    RecordingPrintJob job;
    // With no records the batch yields no pages at all.
    PrintLayouts(job, none.producer(true, true))
        .printPaperBatch(paperBatch(project, 1, 2100, 2970, 3, 1, -1));
    EXPECT_TRUE(job.allPages().empty());
  }
}

}  // namespace
}  // namespace lp
