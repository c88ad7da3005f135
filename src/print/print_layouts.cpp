/*
 * Lays labels out onto print pages for four layouts. Each layout resets result_, asks the producer
 * for labels one at a time and places each one unscaled onto canvas_ in device dots.
 * printPagePicture sends the canvas as one picture per page and also counts labels and pages,
 * reports progress and checks for a cancel. A label that cannot be made ends the run and closes
 * the job. Thermal layouts use a custom page one row high; sheet layouts use standard paper with a
 * grid sized to the printable area.
 */
#include "print/print_layouts.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <limits>

#include "print/print_options.h"

namespace lp {

namespace {

// Typed-in row counts and margins may be absurd; sizes are computed wide and kept in range (a
// canvas that large cannot be made, and nothing is drawn on it).
int clampToInt(long long v) {
  return static_cast<int>(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Left edge of the i-th label (from 1) of a thermal row.
int rowX(int leftOffset, int i, int w, int gap) {
  // Example: offset 20, third label (i = 3), width 400, gap 30: 20 + 800 + 60 = 880.
  return clampToInt(leftOffset + (i - 1LL) * w + (i - 1LL) * gap);
}

}  // namespace

ThermalGeometry thermalGeometry(int labelWidth, int labelHeight, int labelsPerRow, int leftMargin,
                                int topMargin, int labelGap) {
  const long long n = labelsPerRow;
  // Computed in long long so large row counts do not overflow before clamping. Example: width 400,
  // 2 per row, gap 30, margins 15 and 10, height 250: row 830, page 860 x 270.
  const long long row = static_cast<long long>(labelWidth) * n + labelGap * (n - 1);
  ThermalGeometry g;
  g.pageWidth = clampToInt(row + 2LL * leftMargin);
  g.pageHeight = clampToInt(labelHeight + 2LL * topMargin);
  g.rowWidth = clampToInt(row);
  g.rowHeight = labelHeight;
  return g;
}

PrintLayouts::PrintLayouts(PrintJob& job, LabelProducer labels, ProgressFn progress,
                           CancelFn cancelled)
    : job_(job),
      labels_(std::move(labels)),
      progress_(std::move(progress)),
      cancelled_(std::move(cancelled)) {}

void PrintLayouts::newCanvas(long long w, long long h) {
  // At least one device pixel each way, so a zero or negative size still makes a canvas.
  canvas_ = QImage(std::max(1, job_.logicalToDevice(clampToInt(w))),
                   std::max(1, job_.logicalToDevice(clampToInt(h))), QImage::Format_RGB32);
  canvas_.fill(Qt::white);
}

void PrintLayouts::printPagePicture(int orientation) {
  // In landscape the page's width and height are swapped: the row goes on it turned by 90
  // degrees, so the whole row reaches the media.
  if (!canvas_.isNull()) {
    if (orientation == 1)
      job_.drawPicture(canvas_.transformed(QTransform().rotate(90)), 0, 0);
    else
      job_.drawPicture(canvas_, 0, 0);
  }
  // The page is ended and the canvas cleared even when no picture could be drawn. Only labels of
  // printed pages reach result_.labels, and progress and cancel are checked only here, once per
  // page.
  job_.newPage();
  canvas_.fill(Qt::white);
  result_.labels += onPage_;
  ++result_.pages;
  onPage_ = 0;
  if (progress_) progress_(result_.labels, total_);
  if (cancelled_ && cancelled_()) result_.cancelled = true;
}

bool PrintLayouts::failedLabel(const LabelImage& label) {
  if (label.status != LabelImage::Status::Failed) return false;
  result_.failed = true;
  // The labels of the unfinished page are dropped uncounted; failedLabel ends the job itself, so
  // callers return without endPrint.
  onPage_ = 0;
  job_.endPrint();
  return true;
}

void PrintLayouts::placeLabel(const QImage& label, int x, int y) {
  // Counts the label even when nothing can be drawn, so page breaks still follow the count.
  ++onPage_;
  if (label.isNull() || canvas_.isNull()) return;
  QPainter painter(&canvas_);
  painter.drawImage(QPoint(job_.logicalToDevice(x), job_.logicalToDevice(y)), label);
}

LayoutResult PrintLayouts::printThermalSingle(const LayoutOptions& o) {
  result_ = {};
  total_ = o.total;
  const int w = std::max(o.labelWidth, 1);
  const int h = std::max(o.labelHeight, 1);
  const int n = std::max(1, o.labelsPerRow);
  const ThermalGeometry g = thermalGeometry(w, h, n, o.leftMargin, o.topMargin, o.labelGap);
  job_.startPrint(PrintPaper::custom(g.pageWidth, g.pageHeight), o.orientation);
  newCanvas(g.rowWidth, g.rowHeight);

  int remaining = o.copies;
  int counter = 0;
  for (;;) {
    if (remaining < 1) break;
    const int k = std::min(remaining, n);
    for (int i = 1; i <= k; ++i) {
      ++counter;
      // Any status but Label ends the run as failed here, End included. Example: 5 copies at 2 per
      // row give rows of 2, 2 and 1, so three pages.
      const LabelImage label = labelAt(o.sameLabel ? 0 : counter);
      if (label.status != LabelImage::Status::Label) {
        result_.failed = true;
        job_.endPrint();
        return result_;
      }
      placeLabel(label.image, rowX(o.leftOffset, i, w, o.labelGap), o.topOffset);
    }
    remaining -= k;
    printPagePicture(o.orientation);
    if (stopped()) break;
  }
  job_.endPrint();
  return result_;
}

LayoutResult PrintLayouts::printThermalBatch(const LayoutOptions& o) {
  result_ = {};
  total_ = o.total;
  const int w = o.labelWidth;
  const int h = o.labelHeight;
  // A zero or negative size returns before any job is opened, so the run sends nothing.
  if (w <= 0 || h <= 0) return result_;
  const int n = std::max(1, o.labelsPerRow);
  const ThermalGeometry g = thermalGeometry(w, h, n, o.leftMargin, o.topMargin, o.labelGap);

  for (int pass = 1; pass <= o.copies; ++pass) {
    job_.startPrint(PrintPaper::custom(g.pageWidth, g.pageHeight), o.orientation);
    newCanvas(g.rowWidth, g.rowHeight);
    int column = 1;
    for (int64_t record = o.rangeFrom;; ++record) {
      const bool pastRange = o.rangeTo != -1 && record > o.rangeTo;
      const LabelImage label = pastRange ? LabelImage::end() : labelAt(record);
      if (failedLabel(label)) return result_;
      if (label.status == LabelImage::Status::End) {
        // At the end of the range a partly filled row is printed; past rangeTo a made-up End is
        // used, so the producer is not asked.
        if (onPage_ > 0) printPagePicture(o.orientation);
        break;
      }
      placeLabel(label.image, rowX(o.leftOffset, column, w, o.labelGap), o.topOffset);
      if (column >= n) {
        printPagePicture(o.orientation);
        column = 1;
        if (stopped()) break;
      } else {
        ++column;
      }
    }
    job_.endPrint();
    if (stopped()) break;
  }
  return result_;
}

PrintLayouts::Grid PrintLayouts::sheetGrid(int paperWidth, int paperHeight, int w, int h) const {
  if (w <= 0 || h <= 0) return {};
  // Only what fits on the printed page counts: the nominal sheet is larger than the part the
  // printer can print on, and a label beyond that part would be lost.
  const int width = std::min(paperWidth, job_.usableWidth());
  const int height = std::min(paperHeight, job_.usableHeight());
  return {width / w, height / h};
}

PrintLayouts::Grid PrintLayouts::startSheets(int paperType, int w, int h) {
  job_.startPrint(PrintPaper::standard(paperCode(paperType)), 0);
  job_.setPageMargins(0, 0);
  // The canvas covers the printer's usable area plus 2 for the 1-unit label offset; sheetGrid
  // divides the smaller of paper and usable size, so its cells all lie on this canvas.
  const Grid onPrinter =
      w > 0 && h > 0 ? Grid{job_.usableWidth() / w, job_.usableHeight() / h} : Grid{};
  newCanvas(static_cast<long long>(w) * onPrinter.columns + 2,
            static_cast<long long>(h) * onPrinter.rows + 2);
  return onPrinter;
}

LayoutResult PrintLayouts::printPaperSingle(const LayoutOptions& o) {
  result_ = {};
  total_ = o.total;
  const int w = std::max(o.labelWidth, 1);
  const int h = std::max(o.labelHeight, 1);
  startSheets(o.paperType, w, h);
  const Grid grid = sheetGrid(o.paperWidth, o.paperHeight, w, h);
  // When nothing fits, the loop is skipped and the job is still closed, leaving nothingFits for
  // the report.
  result_.nothingFits = grid.columns <= 0 || grid.rows <= 0;

  int remaining = o.copies;
  int counter = 0;
  while (remaining > 0 && !result_.nothingFits) {
    for (int column = 1; column <= grid.columns; ++column) {
      for (int row = 1; row <= grid.rows; ++row) {
        // Cells after the last copy are skipped, so the final sheet goes out partly filled.
        // Example: a 3 x 5 grid and 20 copies give 15 labels, then 5 in the first column of the
        // next sheet.
        if (remaining <= 0) continue;
        ++counter;
        const LabelImage label = labelAt(o.sameLabel ? 0 : counter);
        if (label.status != LabelImage::Status::Label) {
          result_.failed = true;
          job_.endPrint();
          return result_;
        }
        placeLabel(label.image, (column - 1) * w + 1, (row - 1) * h + 1);
        --remaining;
      }
    }
    printPagePicture();
    if (stopped()) break;
  }
  job_.endPrint();
  return result_;
}

LayoutResult PrintLayouts::printPaperBatch(const LayoutOptions& o) {
  result_ = {};
  total_ = o.total;
  const int w = std::max(o.labelWidth, 1);
  const int h = std::max(o.labelHeight, 1);
  startSheets(o.paperType, w, h);
  const Grid grid = sheetGrid(o.paperWidth, o.paperHeight, w, h);
  result_.nothingFits = grid.columns <= 0 || grid.rows <= 0;
  if (result_.nothingFits) {
    job_.endPrint();
    return result_;
  }

  int column = 1;
  int row = 1;
  for (int pass = 1; pass <= o.copies; ++pass) {
    for (int64_t record = o.rangeFrom;; ++record) {
      const bool pastRange = o.rangeTo != -1 && record > o.rangeTo;
      const LabelImage label = pastRange ? LabelImage::end() : labelAt(record);
      if (failedLabel(label)) return result_;
      if (label.status == LabelImage::Status::End) {
        if (onPage_ > 0) printPagePicture();
        // Resetting the position makes every pass start on a fresh sheet.
        column = row = 1;
        break;
      }
      placeLabel(label.image, (column - 1) * w + 1, (row - 1) * h + 1);
      // column and row carry over between records; the page goes out once its columns * rows cells
      // are full, a product computed in 64 bits.
      if (onPage_ >= int64_t{grid.columns} * grid.rows) {
        printPagePicture();
        column = row = 1;
        if (stopped()) break;
      } else if (row < grid.rows) {
        ++row;
      } else {
        row = 1;
        ++column;
      }
    }
    if (stopped()) break;
  }
  job_.endPrint();
  return result_;
}

}  // namespace lp
