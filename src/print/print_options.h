// The options of one print run as the print wizard collects them, the plain paper sizes, and
// the test whether a project prints from a data source. Lengths are tenths of a millimetre.
#pragma once

#include <string>

#include "project/label_project.h"

namespace lp {

enum class RangeMode { CurrentPage = 0, AllLabels = 1, SelectedRange = 2 };
enum class PrintMode { Thermal = 0, PlainPaper = 1 };
enum class PrintOutcome { Finished, Cancelled };

// Index into the wizard's paper list.
enum class PaperType { A3 = 0, A4 = 1, A5 = 2, B4 = 3, B5 = 4 };
inline constexpr int kPaperTypeCount = 5;

struct PaperDims {
  int width = 0;
  int height = 0;
};

// Width and height of paper type 0..4; both 0 for any other index.
PaperDims paperSize(int paperType);
// The platform paper code of paper type 0..4 (A3 8, A4 9, A5 11, B4 12, B5 13); 0 otherwise.
int paperCode(int paperType);

struct PrintJobOptions {
  PrintOutcome outcome = PrintOutcome::Cancelled;
  RangeMode rangeMode = RangeMode::AllLabels;
  int copies = 1;
  PrintMode printMode = PrintMode::Thermal;
  int labelsPerRow = 1;
  int orientation = 0;  // 0 portrait, 1 landscape
  int leftMargin = 20;
  int topMargin = 0;
  int labelGap = 20;
  int paperType = static_cast<int>(PaperType::A4);
  int leftOffset = 0;
  int rightOffset = 0;
  int topOffset = 0;
  int bottomOffset = 0;
  int rangeFrom = 1;
  int rangeTo = -1;                    // -1: up to the last record
  std::string printerName;             // UTF-8
  std::string previousDefaultPrinter;  // UTF-8
};

// True when the project takes its labels from a data source; also stores the answer in the
// project's batch flag.
bool isBatchProject(LabelProject& project);

// Millimetres typed by the user to tenths: the text as a 32-bit float, times 10 in double
// precision, truncated toward zero ("2.3" gives 22).
int tenthsFromMillimetreText(const std::string& text);

}  // namespace lp
