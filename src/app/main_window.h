// The main window: the label preview with, for a batch project, the record bar (record number
// and count, step and jump controls, the problems of the record shown), the project summary, the
// buttons "设置标签", "打印标签", "另存为…" and "退出", and a progress bar that stays hidden until
// printing shows it. It only wires the widgets to a MainController.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>

#include "app/main_controller.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lp::app {

class MainWindow : public QWidget, public MainView {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Connects the buttons and the close question to `controller` (not owned).
  void setController(MainController* controller) { controller_ = controller; }
  MainController* controller() const { return controller_; }

  void setSummary(const std::string& utf8) override;
  void setPreview(const QImage& picture) override;
  void showOpeningWindow() override;
  void closeOpeningWindow() override;
  void setRecordPreview(const RecordPreview& records) override;

  // For the print run: the busy progress bar (hidden until shown) and the buttons to disable.
  QProgressBar* progressBar() const { return progress_; }
  QPushButton* setUpButton() const { return setUp_; }
  QPushButton* printButton() const { return print_; }
  QPushButton* saveAsButton() const { return saveAs_; }
  QPushButton* exitButton() const { return exit_; }
  QLabel* summaryLabel() const { return summary_; }
  QLabel* previewLabel() const { return preview_; }
  // The record bar.
  QWidget* recordBar() const { return recordBar_; }
  QLabel* recordLabel() const { return record_; }
  QPushButton* previousRecordButton() const { return previous_; }
  QPushButton* nextRecordButton() const { return next_; }
  QLineEdit* jumpBox() const { return jump_; }
  QPushButton* jumpButton() const { return jumpButton_; }
  QLabel* problemLabel() const { return problems_; }
  // While a print run is in progress the close box is refused: the run renders from the
  // project and writes into the temp folder that closing would clean up.
  void setBusy(bool busy) { busy_ = busy; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void exitClicked();
  void fitPreview();

  MainController* controller_ = nullptr;
  QLabel* preview_;
  QLabel* summary_;
  QWidget* recordBar_;
  QLabel* record_;
  QPushButton* previous_;
  QPushButton* next_;
  QLineEdit* jump_;
  QPushButton* jumpButton_;
  QLabel* problems_;
  QPushButton* setUp_;
  QPushButton* print_;
  QPushButton* saveAs_;
  QPushButton* exit_;
  QProgressBar* progress_;
  QImage previewImage_;  // the label as rendered; the box shows it fitted
  QWidget* opening_ = nullptr;
  bool exiting_ = false;
  bool busy_ = false;
};

}  // namespace lp::app
