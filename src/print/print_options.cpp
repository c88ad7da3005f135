/*
 * Maps the wizard's paper index to a paper size and a platform code through one table, works out
 * and records a project's batch flag, and turns typed millimetre text into tenths. Both paper
 * functions share one bounds check, so an index outside 0..4 gives zeros instead of reading past
 * the table.
 */
#include "print/print_options.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace lp {

namespace {

struct PaperRow {
  int code;
  PaperDims dims;
};

// Rows follow the PaperType values, so kPapers[1] is A4: 2100 by 2970 tenths, code 9.
constexpr PaperRow kPapers[kPaperTypeCount] = {
    {8, {2970, 4200}},  {9, {2100, 2970}},  {11, {1480, 2100}},
    {12, {2500, 3540}}, {13, {1820, 2570}},
};

bool validPaper(int paperType) { return paperType >= 0 && paperType < kPaperTypeCount; }

}  // namespace

PaperDims paperSize(int paperType) {
  return validPaper(paperType) ? kPapers[paperType].dims : PaperDims{};
}

int paperCode(int paperType) { return validPaper(paperType) ? kPapers[paperType].code : 0; }

bool isBatchProject(LabelProject& project) {
  // A named source file or any non-zero source type is enough, and the flag is written on every
  // call, so it is also cleared when neither holds.
  const bool batch = !project.dataSource.sourceFile.empty() || project.dataSource.sourceType != 0;
  project.batch = batch ? 1 : 0;
  return batch;
}

int tenthsFromMillimetreText(const std::string& text) {
  // The leading number of the text as a float, independent of the process locale; text that
  // is not a number gives 0.
  const char* first = text.data();
  const char* last = first + text.size();
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  if (first != last && *first == '+') ++first;
  float mm = 0.0f;
  // Text after the number is ignored, so "2.5mm" gives 25; a parse error, including a value too
  // large for a float such as "1e40", sets mm back to 0.
  if (std::from_chars(first, last, mm, std::chars_format::general).ec != std::errc{}) mm = 0.0f;
  const double tenths = static_cast<double>(mm) * 10.0;
  if (!std::isfinite(tenths)) return 0;
  if (tenths >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (tenths <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(tenths);
}

}  // namespace lp
