#include "print/print_layouts.h"

#include <QPainter>
#include <algorithm>
#include <limits>

#include "print/print_options.h"
#include "render/bicubic.h"
#include "render/image_codecs.h"

namespace lp {

namespace {

QImage decodePicture(const std::string& bytes) { return decodeImage(bytes); }

// Typed-in row counts and margins may be absurd; sizes are computed wide and kept in range (a
// canvas that large cannot be made, and nothing is drawn on it).
int clampToInt(long long v) {
  return static_cast<int>(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Left edge of the i-th label (from 1) of a thermal row.
int rowX(int leftOffset, int i, int w, int gap) {
  return clampToInt(leftOffset + (i - 1LL) * w + (i - 1LL) * gap);
}

}  // namespace

bool isEndMarker(const std::string& picture) { return picture.size() == 1 && picture[0] == '\0'; }

ThermalGeometry thermalGeometry(int labelWidth, int labelHeight, int labelsPerRow, int leftMargin,
                                int topMargin, int labelGap) {
  const long long n = labelsPerRow;
  const long long row = static_cast<long long>(labelWidth) * n + labelGap * (n - 1);
  ThermalGeometry g;
  g.pageWidth = clampToInt(row + 2LL * leftMargin);
  g.pageHeight = clampToInt(labelHeight + 2LL * topMargin);
  g.rowWidth = clampToInt(row);
  g.rowHeight = labelHeight;
  return g;
}

PrintLayouts::PrintLayouts(PrintJob& job, const LabelProject& project, LabelRenderFn render,
                           ProgressFn progress)
    : job_(job), project_(project), render_(std::move(render)), progress_(std::move(progress)) {}

void PrintLayouts::progress(int copies, double done) {
  if (!progress_) return;
  // No copies: nothing is printed and the value has no meaning; show 0 rather than divide by 0.
  const int percent = copies > 0 ? static_cast<int>(100.0 / copies * done) : 0;
  progress_(std::clamp(percent, 0, 100));
}

void PrintLayouts::printPagePicture() {
  // The canvas goes to the printer directly: decoding its BMP and PNG encodings would give
  // back the same pixels.
  const int wd = job_.logicalToDevice(canvas_.width());
  const int hd = job_.logicalToDevice(canvas_.height());
  const QImage device = resampleBicubic(canvas_, wd, hd);
  if (!device.isNull()) job_.drawPicture(device, 0, 0);
  job_.newPage();
  canvas_.fill(Qt::white);
}

void PrintLayouts::placeLabel(const std::string& picture, int x, int y, int w, int h) {
  placeLabel(decodePicture(picture), x, y, w, h);
}

void PrintLayouts::placeLabel(const QImage& label, int x, int y, int w, int h) {
  if (label.isNull() || canvas_.isNull()) return;
  QPainter painter(&canvas_);
  painter.drawImage(QRect(x, y, w, h), label);
}

void PrintLayouts::printThermalSingle(const std::string& labelPicture, int labelsPerRow, int copies,
                                      int orientation, int leftMargin, int topMargin, int labelGap,
                                      int sameLabel, int leftOffset, int /*rightOffset*/,
                                      int topOffset, int /*bottomOffset*/) {
  const QImage measured = decodePicture(labelPicture);
  if (measured.isNull()) return;
  const int w = measured.width();
  const int h = measured.height();
  const int n = std::max(1, labelsPerRow);
  LabelProject copy = project_;
  const ThermalGeometry g = thermalGeometry(w, h, n, leftMargin, topMargin, labelGap);
  canvas_ = QImage(std::max(1, g.rowWidth), std::max(1, g.rowHeight), QImage::Format_RGB32);
  canvas_.fill(Qt::white);
  job_.startPrint(PrintPaper::custom(g.pageWidth, g.pageHeight), orientation);

  int remaining = copies;
  int counter = 0;
  for (;;) {
    progress(copies, copies - remaining);
    if (remaining < 1) break;
    const int k = std::min(remaining, n);
    for (int i = 1; i <= k; ++i) {
      ++counter;
      const std::string picture = render_(copy, 0, sameLabel ? 0 : counter, 0);
      placeLabel(picture, rowX(leftOffset, i, w, labelGap), topOffset, w, h);
    }
    remaining -= k;
    printPagePicture();
  }
  job_.endPrint();
}

void PrintLayouts::printThermalBatch(int labelsPerRow, int copies, int orientation, int leftMargin,
                                     int topMargin, int labelGap, int leftOffset,
                                     int /*rightOffset*/, int topOffset, int /*bottomOffset*/,
                                     int rangeFrom, int rangeTo) {
  LabelProject copy = project_;
  const int w = copy.labelWidth;
  const int h = copy.labelLength;
  if (w <= 0 || h <= 0) return;
  const int n = std::max(1, labelsPerRow);
  const ThermalGeometry g = thermalGeometry(w, h, n, leftMargin, topMargin, labelGap);
  canvas_ = QImage(std::max(1, g.rowWidth), std::max(1, g.rowHeight), QImage::Format_RGB32);
  canvas_.fill(Qt::white);

  for (int pass = 1; pass <= copies; ++pass) {
    progress(copies, pass);
    job_.startPrint(PrintPaper::custom(g.pageWidth, g.pageHeight), orientation);
    int column = 1;
    bool pending = false;
    for (int record = rangeFrom;; ++record) {
      const bool pastRange = rangeTo != -1 && record > rangeTo;
      const std::string picture = pastRange ? std::string(1, '\0') : render_(copy, 1, record, 0);
      if (isEndMarker(picture)) {
        if (pending) printPagePicture();
        break;
      }
      placeLabel(picture, rowX(leftOffset, column, w, labelGap), topOffset, w, h);
      pending = true;
      if (column >= n) {
        printPagePicture();
        pending = false;
        column = 1;
      } else {
        ++column;
      }
    }
    job_.endPrint();
    copy = project_;
  }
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
  const Grid onPrinter =
      w > 0 && h > 0 ? Grid{job_.usableWidth() / w, job_.usableHeight() / h} : Grid{};
  canvas_ = QImage(std::max(1, w * onPrinter.columns + 2), std::max(1, h * onPrinter.rows + 2),
                   QImage::Format_RGB32);
  canvas_.fill(Qt::white);
  return onPrinter;
}

void PrintLayouts::printPaperSingle(const std::string& labelPicture, int paperType, int paperWidth,
                                    int paperHeight, int copies, int sameLabel) {
  const QImage measured = decodePicture(labelPicture);
  if (measured.isNull()) return;
  const int w = measured.width();
  const int h = measured.height();
  LabelProject copy = project_;
  startSheets(paperType, w, h);
  const Grid grid = sheetGrid(paperWidth, paperHeight, w, h);

  int remaining = copies;
  int counter = 0;
  while (remaining > 0 && grid.columns > 0 && grid.rows > 0) {
    for (int column = 1; column <= grid.columns; ++column) {
      for (int row = 1; row <= grid.rows; ++row) {
        progress(copies, copies - remaining);
        if (remaining <= 0) continue;
        ++counter;
        const std::string picture = render_(copy, 0, sameLabel ? 0 : counter, 1);
        placeLabel(picture, (column - 1) * w + 1, (row - 1) * h + 1, w, h);
        --remaining;
      }
    }
    printPagePicture();
  }
  job_.endPrint();
}

void PrintLayouts::printPaperBatch(int paperType, int paperWidth, int paperHeight, int copies,
                                   int rangeFrom, int rangeTo) {
  LabelProject copy = project_;
  const QImage measured = decodePicture(render_(copy, 0, 0, 1));
  if (measured.isNull()) return;
  startSheets(paperType, measured.width(), measured.height());

  int count = 0;
  int column = 1;
  int row = 1;
  for (int pass = 1; pass <= copies; ++pass) {
    progress(copies, pass);
    for (int record = rangeFrom;; ++record) {
      const bool pastRange = rangeTo != -1 && record > rangeTo;
      const std::string picture = pastRange ? std::string(1, '\0') : render_(copy, 1, record, 1);
      if (isEndMarker(picture)) {
        if (count > 0) printPagePicture();
        column = row = 1;
        count = 0;
        break;
      }
      const QImage label = decodePicture(picture);
      const Grid grid = sheetGrid(paperWidth, paperHeight, label.width(), label.height());
      if (grid.columns <= 0 || grid.rows <= 0) break;
      placeLabel(label, (column - 1) * label.width() + 1, (row - 1) * label.height() + 1,
                 label.width(), label.height());
      ++count;
      if (count >= grid.columns * grid.rows) {
        printPagePicture();
        column = row = 1;
        count = 0;
      } else if (row < grid.rows) {
        ++row;
      } else {
        row = 1;
        ++column;
      }
    }
  }
  job_.endPrint();
}

}  // namespace lp
