// Test stand-in for the labels of a run: every label is a white picture with a QR code that
// names it ("R7" for data record 7, "N3" for label number 3, "CUR" for the current label), so
// a test can decode which label landed where.
#pragma once

#include <QImage>
#include <string>

#include "print/print_layouts.h"
#include "project/label_project.h"

namespace lp::test {

class FakeLabels {
 public:
  FakeLabels(int width, int height, int records)
      : width_(width), height_(height), records_(records) {}

  // The labels of a batch layout (index = record number) or of a single layout (index = label
  // number, 0 = the current label); `frame` draws the one-pixel outline of paper labels.
  LabelProducer producer(bool batch, bool frame = false) {
    return [this, batch, frame](int64_t index, int dpi) { return label(batch, index, frame, dpi); };
  }
  // The label at `dpi` dots per inch (254: one pixel per tenth of a millimetre).
  LabelImage label(bool batch, int64_t index, bool frame, int dpi = 254);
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
