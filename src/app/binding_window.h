// The binding window "设置标签数据源": widgets over a BindingController, which holds every
// handler's behaviour, and a small picture of the label with the selected component's box
// marked. Also installs the main window's "设置标签" handler (onSetUpLabel), which opens this
// window on a deep copy of the project and takes the result over on "确定".
#pragma once

#include <QDialog>
#include <QImage>

#include "datasource/binding_controller.h"

class QComboBox;
class QLabel;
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

  // Loads the project's source as the controller starts and fills the boxes and lists. Call
  // once, before the window is shown (messages go through the controller's Dialogs).
  void start();
  // The label as the main window shows it (any size; scaled to the small preview).
  void setLabelImage(const QImage& image);

  // The widgets, for tests and screenshots.
  QComboBox* typeBox() const { return type_; }
  QLineEdit* pathBox() const { return path_; }
  QTreeWidget* fieldList() const { return fields_; }
  QTreeWidget* componentList() const { return components_; }
  QLineEdit* passwordBox() const { return password_; }
  QLineEdit* tableBox() const { return table_; }
  QLabel* labelPreview() const { return preview_; }
  // The selected component's box on the preview, in preview pixels; empty when none.
  QRect highlightedBox() const { return highlight_; }
  QMenu* bindMenu() const { return bindMenu_; }
  QMenu* unbindMenu() const { return unbindMenu_; }

  void reject() override;  // "取消", Esc and the close box

 private:
  void fillLists();
  void showSelections();
  void refreshComponentRow(int row);
  void showTypeBoxes();
  void showPreview();

  BindingController controller_;
  QComboBox* type_;
  QLineEdit* path_;
  QLineEdit* password_;
  QLineEdit* table_;
  QLabel* preview_;
  QImage label_;
  QRect highlight_;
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
