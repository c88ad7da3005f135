/*
 * A modal dialog that shows a PrintWizardController's seven pages as tabs and hands its buttons to
 * that controller. Each page is built from controller_.fields. Back, Next and Finish first copy
 * every control back into those fields through readControls, then call the controller, then
 * refresh shows the controller's page and button states. The tab bar ignores the mouse and any
 * other page change is undone, so the controller decides which page is shown. Exit and the close
 * box go through requestExit, which may refuse.
 */
#include "app/print_wizard.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/range_dialog.h"

namespace lp::app {

namespace {

// Both helpers take UTF-8 text; the Chinese captions depend on it.
QString u(const char* text) { return QString::fromUtf8(text); }
QString u(const std::string& text) { return QString::fromStdString(text); }

QLabel* note(const char* text, QWidget* parent) {
  auto* label = new QLabel(u(text), parent);
  label->setWordWrap(true);
  return label;
}

// An explanation under a radio button, indented to its text.
QLabel* explanation(const char* text, QWidget* parent) {
  auto* label = note(text, parent);
  // The 24-pixel left margin lines the explanation up under the radio button's text, not its
  // circle.
  label->setContentsMargins(24, 0, 0, 8);
  label->setStyleSheet("color: #555;");
  return label;
}

// "caption [edit] 毫米" in a form.
QLineEdit* millimetreRow(QFormLayout* form, const char* caption, const std::string& value,
                         QWidget* parent) {
  // The value stays text; parsing and checking are left to the controller.
  auto* edit = new QLineEdit(u(value), parent);
  edit->setMaximumWidth(90);
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(new QLabel(u("毫米"), parent));
  row->addStretch();
  form->addRow(u(caption), row);
  return edit;
}

}  // namespace

PrintWizard::PrintWizard(PrintWizardController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
  setWindowTitle(u("打印标签项目"));
  setModal(true);
  resize(620, 430);

  tabs_ = new QTabWidget(this);
  // The tab order must match the controller's page numbers 0 to 6, because refresh selects the tab
  // by index from page().
  tabs_->addTab(rangePage(), u(PrintWizardController::tabText(0)));
  tabs_->addTab(copiesPage(), u(PrintWizardController::tabText(1)));
  tabs_->addTab(modePage(), u(PrintWizardController::tabText(2)));
  tabs_->addTab(thermalPage(), u(PrintWizardController::tabText(3)));
  tabs_->addTab(paperPage(), u(PrintWizardController::tabText(4)));
  tabs_->addTab(offsetPage(), u(PrintWizardController::tabText(5)));
  tabs_->addTab(printerPage(), u(PrintWizardController::tabText(6)));
  // Must run after every page is built, since it uses the control pointers those builders set.
  nameControls();
  // Pages change only through the wizard buttons, which know which pages apply.
  tabs_->tabBar()->setAttribute(Qt::WA_TransparentForMouseEvents);
  tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
  // The tab widget also switches pages on Ctrl+Tab; any page change the controller did not make
  // is undone.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    // The nested setCurrentIndex emits currentChanged again with the controller's own page, which
    // matches, so it stops there.
    if (index != controller_.page()) tabs_->setCurrentIndex(controller_.page());
  });

  exit_ = new QPushButton(u("退出"), this);
  back_ = new QPushButton(u("上一步"), this);
  next_ = new QPushButton(u("下一步"), this);
  finish_ = new QPushButton(u("完成"), this);
  // Enter advances to the next page by default.
  next_->setDefault(true);
  connect(exit_, &QPushButton::clicked, this, &PrintWizard::reject);
  connect(back_, &QPushButton::clicked, this, [this] {
    // Controls are read before stepping back, so edits on the page being left are kept in the
    // fields.
    readControls();
    controller_.back();
    refresh();
  });
  connect(next_, &QPushButton::clicked, this, [this] {
    readControls();
    controller_.next();
    refresh();
  });
  connect(finish_, &QPushButton::clicked, this, [this] {
    readControls();
    controller_.finish();
    // The dialog is accepted only when the controller reports itself closed; otherwise it stays
    // open on its current page.
    if (controller_.closed()) accept();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(exit_);
  buttons->addStretch();
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(finish_);
  auto* root = new QVBoxLayout(this);
  root->addWidget(tabs_);
  root->addLayout(buttons);
  // The first refresh selects the controller's starting page and sets the button states.
  refresh();
}

QWidget* PrintWizard::rangePage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->addWidget(note("打印开始前，请先选择本次打印的内容范围：", page));
  // Button ids are the RangeMode values cast to int; readControls casts the checked id back.
  range_ = new QButtonGroup(page);
  const struct {
    RangeMode mode;
    const char* text;
    const char* explain;
  } rows[] = {
      {RangeMode::CurrentPage, "当前显示的页面", "仅打印当前您在设计区看到的标签内容。"},
      {RangeMode::AllLabels, "当前项目的全部可用标签内容（默认）",
       "如果当前项目是批量标签，则将打印该项目从数据源中能够获取的所有可用标签内容。"},
      {RangeMode::SelectedRange, "选定的打印范围（仅批量标签有效）:",
       "只打印选定的内容范围的标签，此选项仅批量标签有效，设定的范围必须是数据源中有效的范围，无效"
       "的范围设定将会导致打印失败！"},
  };
  for (const auto& row : rows) {
    auto* radio = new QRadioButton(u(row.text), page);
    range_->addButton(radio, static_cast<int>(row.mode));
    radio->setChecked(controller_.fields.rangeMode == row.mode);
    if (row.mode == RangeMode::SelectedRange) {
      // The SelectedRange choice and its range button are enabled only when the controller allows
      // a selected range.
      radio->setEnabled(controller_.selectedRangeEnabled());
      setRange_ = new QPushButton(u("设置范围..."), page);
      setRange_->setEnabled(controller_.selectedRangeEnabled());
      connect(setRange_, &QPushButton::clicked, this, &PrintWizard::openRangeDialog);
      auto* line = new QHBoxLayout;
      line->addWidget(radio);
      line->addWidget(setRange_);
      line->addStretch();
      v->addLayout(line);
    } else {
      v->addWidget(radio);
    }
    v->addWidget(explanation(row.explain, page));
  }
  v->addStretch();
  return page;
}

QWidget* PrintWizard::copiesPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* line = new QHBoxLayout;
  // Copies stay text like the other number fields; the controller checks them.
  copies_ = new QLineEdit(u(controller_.fields.copies), page);
  copies_->setMaximumWidth(90);
  line->addWidget(new QLabel(u("本次打印需要打印："), page));
  line->addWidget(copies_);
  line->addWidget(new QLabel(u("份当前标签项目。"), page));
  line->addStretch();
  v->addLayout(line);
  v->addWidget(
      note("对于普通标签项目，将按照设定的份数重复打印相同的标签内容。对于批量标签，将按照设定的份"
           "数重复打印每一个从数据源中获取的标签内容。",
           page));
  v->addWidget(note(
      "提示：批量标签请谨慎使用份数设定，对批量标签设置打印份数将可能导致大量的纸张及油墨损耗！",
      page));
  v->addStretch();
  return page;
}

QWidget* PrintWizard::modePage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  mode_ = new QButtonGroup(page);
  const struct {
    PrintMode mode;
    const char* text;
  } rows[] = {{PrintMode::Thermal, "使用热敏或热转印标签打印机打印（使用专用标签纸，默认）"},
              {PrintMode::PlainPaper, "使用普通打印机打印（普通纸张）"}};
  for (const auto& row : rows) {
    auto* radio = new QRadioButton(u(row.text), page);
    mode_->addButton(radio, static_cast<int>(row.mode));
    radio->setChecked(controller_.fields.printMode == row.mode);
    v->addWidget(radio);
  }
  v->addStretch();
  return page;
}

QWidget* PrintWizard::thermalPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  perRow_ = new QLineEdit(u(controller_.fields.labelsPerRow), page);
  perRow_->setMaximumWidth(90);
  form->addRow(u("每行打印："), perRow_);
  orientation_ = new QComboBox(page);
  orientation_->addItems({u("纵向"), u("横向")});
  // The orientation is stored as the combo index, 0 for 纵向 and 1 for 横向.
  orientation_->setCurrentIndex(controller_.fields.orientation);
  form->addRow(u("打印方向："), orientation_);
  leftMargin_ = millimetreRow(form, "左边不可打印边距：", controller_.fields.leftMargin, page);
  topMargin_ = millimetreRow(form, "顶边不可打印边距：", controller_.fields.topMargin, page);
  labelGap_ = millimetreRow(form, "每个标签横向间隔：", controller_.fields.labelGap, page);
  v->addLayout(form);
  v->addWidget(note("注意：请根据您的标签纸的实际情况设置，以便设计好的标签可以正确打印！", page));
  v->addStretch();
  return page;
}

QWidget* PrintWizard::paperPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  paper_ = new QComboBox(page);
  paper_->addItems({u("普通A3打印纸"), u("普通A4打印纸"), u("普通A5打印纸"), u("普通B4打印纸"),
                    u("普通B5打印纸")});
  // paperType is the index into this list, in the order A3, A4, A5, B4, B5.
  paper_->setCurrentIndex(controller_.fields.paperType);
  form->addRow(u("纸张类型："), paper_);
  v->addLayout(form);
  v->addWidget(
      note("提示：非标准尺寸打印纸本软件不支持，请确认您的打印纸使用的是标准打印纸！", page));
  v->addStretch();
  return page;
}

QWidget* PrintWizard::offsetPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->addWidget(note(
      "如果您的打印机打印的标签出现未居于标签纸正中的现象，请调整以下设置让画面保持居中：", page));
  auto* group = new QGroupBox(u("打印偏移调整："), page);
  auto* form = new QFormLayout(group);
  leftOffset_ = millimetreRow(form, "左边打印偏移：", controller_.fields.leftOffset, group);
  rightOffset_ = millimetreRow(form, "右边打印偏移：", controller_.fields.rightOffset, group);
  topOffset_ = millimetreRow(form, "顶边打印偏移：", controller_.fields.topOffset, group);
  bottomOffset_ = millimetreRow(form, "底边打印偏移：", controller_.fields.bottomOffset, group);
  v->addWidget(group);
  v->addStretch();
  return page;
}

QWidget* PrintWizard::printerPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->addWidget(note("完成本次打印使用的打印机：", page));
  printers_ = new QListWidget(page);
  for (const auto& name : controller_.fields.printers) printers_->addItem(u(name));
  // A printerIndex of -1 leaves no current row. The selection is cleared too, because readControls
  // reads the selection, not the current row.
  printers_->setCurrentRow(controller_.fields.printerIndex);
  if (controller_.fields.printerIndex < 0) printers_->clearSelection();
  v->addWidget(printers_);
  // With no printers the note kNoPrinterText is added below the empty list.
  if (controller_.fields.printers.empty()) v->addWidget(note(kNoPrinterText, page));
  v->addWidget(note("请单击“完成”，开始打印您的项目！", page));
  return page;
}

void PrintWizard::readControls() {
  PrintWizardFields& f = controller_.fields;
  // With no radio checked the range falls back to id 1 and the print mode to id 0.
  f.rangeMode = static_cast<RangeMode>(range_->checkedId() < 0 ? 1 : range_->checkedId());
  f.copies = copies_->text().toStdString();
  f.printMode = static_cast<PrintMode>(mode_->checkedId() < 0 ? 0 : mode_->checkedId());
  f.labelsPerRow = perRow_->text().toStdString();
  f.orientation = orientation_->currentIndex();
  f.leftMargin = leftMargin_->text().toStdString();
  f.topMargin = topMargin_->text().toStdString();
  f.labelGap = labelGap_->text().toStdString();
  f.paperType = paper_->currentIndex();
  f.leftOffset = leftOffset_->text().toStdString();
  f.rightOffset = rightOffset_->text().toStdString();
  f.topOffset = topOffset_->text().toStdString();
  f.bottomOffset = bottomOffset_->text().toStdString();
  const auto selected = printers_->selectedItems();
  // The chosen printer is the first selected row, or -1 when nothing is selected.
  f.printerIndex = selected.isEmpty() ? -1 : printers_->row(selected.front());
}

void PrintWizard::refresh() {
  tabs_->setCurrentIndex(controller_.page());
  back_->setEnabled(controller_.backEnabled());
  next_->setEnabled(controller_.nextEnabled());
  finish_->setEnabled(controller_.finishEnabled());
  // Exit stays available on every page.
  exit_->setEnabled(true);
}

void PrintWizard::nameControls() {
  // Names for tests and accessibility tools.
  copies_->setObjectName("copies");
  perRow_->setObjectName("labelsPerRow");
  orientation_->setObjectName("orientation");
  leftMargin_->setObjectName("leftMargin");
  topMargin_->setObjectName("topMargin");
  labelGap_->setObjectName("labelGap");
  paper_->setObjectName("paperType");
  leftOffset_->setObjectName("leftOffset");
  rightOffset_->setObjectName("rightOffset");
  topOffset_->setObjectName("topOffset");
  bottomOffset_->setObjectName("bottomOffset");
  printers_->setObjectName("printers");
}

// Walks forward with next() until the requested page is reached, Next is disabled, or a step
// leaves the page unchanged. That last check stops the loop when the controller refuses. A page
// behind the current one is not reached; only refresh runs.
void PrintWizard::showPage(int page) {
  while (controller_.page() < page && controller_.nextEnabled()) {
    const int before = controller_.page();
    readControls();
    controller_.next();
    if (controller_.page() == before) break;
  }
  refresh();
}

void PrintWizard::openRangeDialog() {
  // The dialog opens with the controller's current range; only an accepted dialog passes its two
  // texts to acceptRange.
  RangeDialog dialog(controller_.rangeFrom(), controller_.rangeTo(), this);
  if (dialog.exec() == QDialog::Accepted)
    controller_.acceptRange(dialog.fromText(), dialog.toText());
}

// The Exit button lands here; the dialog closes only when requestExit agrees.
void PrintWizard::reject() {
  if (controller_.requestExit()) QDialog::reject();
}

// A controller that is already closed lets the window go without asking. Otherwise requestExit
// decides, and an accepted close ends the dialog as rejected.
void PrintWizard::closeEvent(QCloseEvent* event) {
  if (controller_.closed() || controller_.requestExit()) {
    event->accept();
    QDialog::reject();
  } else {
    event->ignore();
  }
}

}  // namespace lp::app
