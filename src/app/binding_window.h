// The binding window "设置标签数据源": widgets over a BindingController, which holds every
// handler's behaviour. Also installs the main window's "设置标签" handler (onSetUpLabel), which
// opens this window on a deep copy of the project and takes the result over on "确定".
#pragma once

#include <QDialog>

#include "datasource/binding_controller.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QTreeWidget;

namespace lp::app {

class MainController;

class BindingWindow : public QDialog {
  Q_OBJECT

 public:
  BindingWindow(LabelProject workingCopy, Dialogs& dialogs, QWidget* parent = nullptr);

  BindingController& controller() { return controller_; }

  // The widgets, for tests and screenshots.
  QComboBox* typeBox() const { return type_; }
  QLineEdit* pathBox() const { return path_; }
  QTreeWidget* fieldList() const { return fields_; }
  QTreeWidget* componentList() const { return components_; }
  QMenu* bindMenu() const { return bindMenu_; }
  QMenu* unbindMenu() const { return unbindMenu_; }

  void reject() override;  // "取消", Esc and the close box

 private:
  void fillLists();
  void showSelections();
  void refreshComponentRow(int row);

  BindingController controller_;
  QComboBox* type_;
  QLineEdit* path_;
  QTreeWidget* fields_;
  QTreeWidget* components_;
  QMenu* bindMenu_;
  QMenu* unbindMenu_;
  bool updating_ = false;  // selection changes made by the window itself
};

// The "设置标签" handler: the binding window on a deep copy of the controller's project; on
// "确定" the result copy replaces the project and the summary and preview are shown again.
void setUpLabel(MainController& main, QWidget* parent);

}  // namespace lp::app
