// Test stand-in for the label renderer: every label is a white picture with a QR code that
// names it ("R7" for data record 7, "N3" for label number 3, "CUR" for the current label), so
// a test can decode which label landed where. Paper mode draws the one-pixel outline.
#pragma once

#include <QImage>
#include <string>

#include "print/print_layouts.h"

namespace lp::test {

class FakeLabels {
 public:
  FakeLabels(int width, int height, int records)
      : width_(width), height_(height), records_(records) {}

  LabelRenderFn fn() {
    return [this](LabelProject&, int useRecord, int index, int paperMode) {
      return render(useRecord, index, paperMode);
    };
  }
  std::string render(int useRecord, int index, int paperMode);
  int calls = 0;

 private:
  int width_;
  int height_;
  int records_;
};

// A project of the label size with or without a TXT data source.
LabelProject fakeProject(int width, int height, bool batch);

// A 40 x 30 mm project bound to a TXT data file of `records` records written into `folder`: a
// QR code of field 1 ("LP-0001", "LP-0002", ...) and a text of field 2.
LabelProject dataBoundProject(const std::string& folder, int records);

// The QR text in the given area of a page picture; "<none>" when there is none.
std::string labelAt(const QImage& page, QRect area);

}  // namespace lp::test
