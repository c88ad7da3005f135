// The four batch print layouts: labels taken one at a time from a label producer, drawn at the
// printer's own dots, composed row by row (thermal rolls) or in a grid (plain paper sheets) on a
// page picture at the printer's dots, each page printed as one picture. Positions are tenths of a
// millimetre converted to dots; no label is resampled.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>

#include "platform/print_job.h"

namespace lp {

// One label of a run as the layouts ask for it: its picture, the end of the labels (no such
// record), or a failure that ends the run (a record that cannot be read).
struct LabelImage {
  enum class Status { Label, End, Failed };
  Status status = Status::End;
  QImage image;

  static LabelImage label(QImage image) { return {Status::Label, std::move(image)}; }
  static LabelImage end() { return {}; }
  static LabelImage failed() { return {Status::Failed, {}}; }
};

// Label `index` drawn at `dpi` dots per inch: a record number in the batch layouts; in the
// single layouts the label's number 1, 2, 3, ... or 0 for every label when the same label
// repeats.
using LabelProducer = std::function<LabelImage(int64_t index, int dpi)>;
// After every printed page: the labels sent so far out of the run's total (0 when unknown).
using ProgressFn = std::function<void(int64_t done, int64_t total)>;
// Asked after every printed page: true stops the run there.
using CancelFn = std::function<bool()>;

// Paper and row picture of the thermal layouts for labels of width x height.
struct ThermalGeometry {
  int pageWidth = 0;
  int pageHeight = 0;
  int rowWidth = 0;
  int rowHeight = 0;
};
ThermalGeometry thermalGeometry(int labelWidth, int labelHeight, int labelsPerRow, int leftMargin,
                                int topMargin, int labelGap);

// The options of one layout run. Lengths are tenths of a millimetre.
struct LayoutOptions {
  int labelWidth = 0;  // the design's size
  int labelHeight = 0;
  int copies = 1;
  // Thermal rolls: labels per row (below 1: one), orientation (1 landscape: each row is printed
  // turned by 90 degrees on a page whose width and height are swapped), margins, gap, offsets.
  int labelsPerRow = 1;
  int orientation = 0;
  int leftMargin = 0;
  int topMargin = 0;
  int labelGap = 0;
  int leftOffset = 0;
  int topOffset = 0;
  // Sheets: paper type 0..4 and its size.
  int paperType = 0;
  int paperWidth = 0;
  int paperHeight = 0;
  // Batch layouts: records rangeFrom..rangeTo (-1: to the last).
  int64_t rangeFrom = 1;
  int64_t rangeTo = -1;
  // Single layouts: every label is label 0.
  bool sameLabel = false;
  // The labels the run will send, for the progress shown (0: unknown).
  int64_t total = 0;
};

// What a layout run did.
struct LayoutResult {
  int64_t labels = 0;  // labels placed on printed pages
  int64_t pages = 0;
  bool failed = false;       // stopped by a label that could not be made
  bool nothingFits = false;  // the label is larger than the printable part of the sheet
  bool cancelled = false;    // stopped on request after a page
};

class PrintLayouts {
 public:
  PrintLayouts(PrintJob& job, LabelProducer labels, ProgressFn progress = {},
               CancelFn cancelled = {});

  // `copies` labels in rows of labelsPerRow.
  LayoutResult printThermalSingle(const LayoutOptions& o);
  // Records rangeFrom..rangeTo in rows, the whole range `copies` times, one print job per pass.
  LayoutResult printThermalBatch(const LayoutOptions& o);
  // `copies` labels in a grid, columns filled top to bottom, on sheets of paper type 0..4.
  LayoutResult printPaperSingle(const LayoutOptions& o);
  // Records rangeFrom..rangeTo in a grid, `copies` passes in one job, each pass on fresh sheets.
  LayoutResult printPaperBatch(const LayoutOptions& o);

 private:
  struct Grid {
    int columns = 0;
    int rows = 0;
  };
  void printPagePicture(int orientation = 0);
  // The page canvas of w x h tenths of a millimetre at the device's dots.
  void newCanvas(long long w, long long h);
  LabelImage labelAt(int64_t index) { return labels_(index, job_.deviceDpi()); }
  // A label that could not be made ends the run: the page being composed is dropped and the
  // job closed. True when it did.
  bool failedLabel(const LabelImage& label);
  // The label at (x, y) tenths of a millimetre of the page canvas.
  void placeLabel(const QImage& label, int x, int y);
  // True once the run is to stop: a label could not be made, or a cancel was asked for.
  bool stopped() const { return result_.failed || result_.cancelled; }
  // Opens the sheet job and sizes the canvas for labels of w x h; the grid that fits the
  // printed page.
  Grid startSheets(int paperType, int w, int h);
  Grid sheetGrid(int paperWidth, int paperHeight, int w, int h) const;

  PrintJob& job_;
  LabelProducer labels_;
  ProgressFn progress_;
  CancelFn cancelled_;
  int64_t total_ = 0;
  QImage canvas_;
  LayoutResult result_;
  int64_t onPage_ = 0;  // labels placed on the page being composed
};

}  // namespace lp
