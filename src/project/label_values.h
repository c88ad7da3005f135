// What one label shows beyond its design: the values its bound components take from one data
// record, and the problems found while a label was made (a field missing in its record, a code
// its data cannot make, a picture that cannot be read...). Plain values: the design itself is
// never changed to print a record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lp {

// What one component shows on one label.
struct ComponentValue {
  enum class Source {
    Design,   // the design's own content (not bound, or no record)
    Record,   // `text`, the record's value (UTF-8)
    Missing,  // bound, but its field is missing or empty in the record: nothing is drawn
  };
  Source source = Source::Design;
  std::string text;
};

// One entry per design component, in design order. An empty list means "the design as it is".
using LabelValues = std::vector<ComponentValue>;

// One problem of one label: which record (0 when the label has none), which component (its
// number and kind code), and why (UTF-8, for the user).
struct LabelProblem {
  int64_t record = 0;
  int64_t component = 0;
  int32_t kind = 0;
  std::string reason;

  bool operator==(const LabelProblem&) const = default;
};

// "记录 3，部件 7（条形码）：<reason>"; without a record: "部件 7（条形码）：<reason>".
std::string formatProblem(const LabelProblem& problem);

}  // namespace lp
