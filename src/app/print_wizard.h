// The modal print wizard "打印标签项目": seven tab pages switched by "上一步" / "下一步", ended by
// "完成" or "退出". The widgets mirror PrintWizardController's fields; every decision is the
// controller's.
#pragma once

#include <QDialog>

#include "print/print_wizard_controller.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace lp::app {

class PrintWizard : public QDialog {
  Q_OBJECT

 public:
  PrintWizard(PrintWizardController& controller, QWidget* parent = nullptr);

  // Shows the page as the controller says (for screenshots and tests).
  void showPage(int page);
  QPushButton* backButton() const { return back_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* finishButton() const { return finish_; }
  QPushButton* exitButton() const { return exit_; }

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* rangePage();
  QWidget* copiesPage();
  QWidget* modePage();
  QWidget* thermalPage();
  QWidget* paperPage();
  QWidget* offsetPage();
  QWidget* printerPage();
  void nameControls();
  void readControls();
  void refresh();
  void openRangeDialog();

  PrintWizardController& controller_;
  QTabWidget* tabs_;
  QButtonGroup* range_;
  QPushButton* setRange_;
  QLineEdit* copies_;
  QButtonGroup* mode_;
  QLineEdit* perRow_;
  QComboBox* orientation_;
  QLineEdit* leftMargin_;
  QLineEdit* topMargin_;
  QLineEdit* labelGap_;
  QComboBox* paper_;
  QLineEdit* leftOffset_;
  QLineEdit* rightOffset_;
  QLineEdit* topOffset_;
  QLineEdit* bottomOffset_;
  QListWidget* printers_;
  QPushButton* exit_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* finish_;
};

}  // namespace lp::app
