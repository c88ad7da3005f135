// The modal range dialog "选择打印范围": two integer edit boxes for the first and last record
// (-1 = to the end of the data source). The wizard's controller normalises what OK returns.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace lp::app {

class RangeDialog : public QDialog {
  Q_OBJECT

 public:
  RangeDialog(int from, int to, QWidget* parent = nullptr);

  std::string fromText() const;
  std::string toText() const;

 private:
  QLineEdit* from_;
  QLineEdit* to_;
};

}  // namespace lp::app
