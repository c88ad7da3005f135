// The four batch print layouts: labels rendered one at a time, composed row by row (thermal
// rolls) or in a grid (plain paper sheets) on a page picture whose pixels are tenths of a
// millimetre, and each page printed as one picture scaled to the printer's device pixels.
#pragma once

#include <QImage>
#include <functional>
#include <string>

#include "platform/print_job.h"
#include "project/label_project.h"

namespace lp {

// renderLabel(project, useRecord, index, paperMode): BMP picture bytes of one label, or the
// one-byte end marker when record `index` does not exist.
using LabelRenderFn =
    std::function<std::string(LabelProject&, int useRecord, int index, int paperMode)>;
// Shows a progress value 0..100 and lets the window repaint.
using ProgressFn = std::function<void(int percent)>;

bool isEndMarker(const std::string& picture);

// Paper and row picture of the thermal layouts for labels of width x height.
struct ThermalGeometry {
  int pageWidth = 0;
  int pageHeight = 0;
  int rowWidth = 0;
  int rowHeight = 0;
};
ThermalGeometry thermalGeometry(int labelWidth, int labelHeight, int labelsPerRow, int leftMargin,
                                int topMargin, int labelGap);

class PrintLayouts {
 public:
  // Renders from copies of `project`; the project itself is never changed.
  PrintLayouts(PrintJob& job, const LabelProject& project, LabelRenderFn render,
               ProgressFn progress = {});

  // `copies` labels in rows of labelsPerRow; sameLabel 1 renders every label with index 0, 0
  // numbers them 1, 2, 3, ... A labelsPerRow below 1 prints one label per row.
  void printThermalSingle(const std::string& labelPicture, int labelsPerRow, int copies,
                          int orientation, int leftMargin, int topMargin, int labelGap,
                          int sameLabel, int leftOffset, int rightOffset, int topOffset,
                          int bottomOffset);
  // Records rangeFrom..rangeTo (-1: to the last) in rows, the whole range `copies` times, one
  // print job per pass.
  void printThermalBatch(int labelsPerRow, int copies, int orientation, int leftMargin,
                         int topMargin, int labelGap, int leftOffset, int rightOffset,
                         int topOffset, int bottomOffset, int rangeFrom, int rangeTo);
  // `copies` labels in a grid, columns filled top to bottom, on sheets of paper type 0..4.
  void printPaperSingle(const std::string& labelPicture, int paperType, int paperWidth,
                        int paperHeight, int copies, int sameLabel);
  // Records rangeFrom..rangeTo in a grid, `copies` passes in one job, each pass on fresh sheets.
  void printPaperBatch(int paperType, int paperWidth, int paperHeight, int copies, int rangeFrom,
                       int rangeTo);

 private:
  struct Grid {
    int columns = 0;
    int rows = 0;
  };
  void printPagePicture();
  void placeLabel(const std::string& picture, int x, int y, int w, int h);
  void placeLabel(const QImage& label, int x, int y, int w, int h);
  void progress(int copies, double done);
  // Opens the sheet job and sizes the canvas for labels of w x h; the grid that fits the
  // printed page.
  Grid startSheets(int paperType, int w, int h);
  Grid sheetGrid(int paperWidth, int paperHeight, int w, int h) const;

  PrintJob& job_;
  const LabelProject& project_;
  LabelRenderFn render_;
  ProgressFn progress_;
  QImage canvas_;
};

}  // namespace lp
