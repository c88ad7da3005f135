// Binding window widgets and their wiring, and the "设置标签" handler of the main window.
#include "app/binding_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/main_controller.h"
#include "app/main_window.h"
#include "platform/qt/qt_dialogs.h"

namespace lp::app {

namespace {

QString qs(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QTreeWidget* makeList(const QStringList& columns, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setAllColumnsShowFocus(true);
  list->header()->setStretchLastSection(true);
  return list;
}

int selectedRow(const QTreeWidget* list) {
  const auto items = list->selectedItems();
  return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.first());
}

}  // namespace

BindingWindow::BindingWindow(LabelProject workingCopy, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), controller_(std::move(workingCopy), dialogs) {
  setWindowTitle(qs("设置标签数据源"));
  setModal(true);

  type_ = new QComboBox(this);
  for (const std::string& entry : BindingController::typeEntries()) type_->addItem(qs(entry));
  type_->setCurrentIndex(controller_.typeIndex());
  path_ = new QLineEdit(this);
  auto* browse = new QPushButton(qs("浏览..."), this);
  auto* password = new QLineEdit(this);
  password->setEchoMode(QLineEdit::Password);
  auto* table = new QLineEdit(this);
  auto* load = new QPushButton(qs("载入数据源"), this);

  auto* source = new QGridLayout;
  source->addWidget(new QLabel(qs("数据源类型："), this), 0, 0);
  source->addWidget(type_, 0, 1, 1, 2);
  source->addWidget(new QLabel(qs("数据源路径："), this), 1, 0);
  source->addWidget(path_, 1, 1);
  source->addWidget(browse, 1, 2);
  source->addWidget(new QLabel(qs("密码（可选）："), this), 2, 0);
  source->addWidget(password, 2, 1, 1, 2);
  source->addWidget(new QLabel(qs("表名（可选）："), this), 3, 0);
  source->addWidget(table, 3, 1, 1, 2);
  auto* loadRow = new QHBoxLayout;
  loadRow->addStretch(1);
  loadRow->addWidget(load);
  source->addLayout(loadRow, 4, 0, 1, 3);
  source->setColumnStretch(1, 1);

  fields_ = makeList({qs("字段名称："), qs("数据类型："), qs("示例数据：")}, this);
  components_ = makeList({qs("部件ID"), qs("部件类型："), qs("数据：")}, this);
  auto* fieldBox = new QGroupBox(qs("数据源字段"), this);
  (new QVBoxLayout(fieldBox))->addWidget(fields_);
  auto* componentBox = new QGroupBox(qs("标签部件"), this);
  (new QVBoxLayout(componentBox))->addWidget(components_);
  auto* lists = new QHBoxLayout;
  lists->addWidget(fieldBox, 1);
  lists->addWidget(componentBox, 1);

  bindMenu_ = new QMenu(this);
  QAction* bind = bindMenu_->addAction(qs("绑定此字段"));
  unbindMenu_ = new QMenu(this);
  QAction* unbind = unbindMenu_->addAction(qs("取消当前绑定"));

  auto* ok = new QPushButton(qs("确定"), this);
  auto* cancel = new QPushButton(qs("取消"), this);
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* root = new QVBoxLayout(this);
  root->addLayout(source);
  root->addLayout(lists, 1);
  root->addLayout(buttons);

  connect(type_, &QComboBox::currentIndexChanged, this,
          [this](int index) { controller_.setTypeIndex(index); });
  connect(path_, &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_.setPath(text.toStdString()); });
  connect(password, &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_.password = text.toStdString(); });
  connect(table, &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_.table = text.toStdString(); });
  connect(browse, &QPushButton::clicked, this, [this] {
    controller_.onBrowse();
    path_->setText(qs(controller_.path()));
  });
  connect(load, &QPushButton::clicked, this, [this] {
    controller_.onLoadSource();
    fillLists();
  });
  connect(components_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (updating_) return;
    int row = selectedRow(components_);
    if (row < 0) return;
    controller_.onSelectComponent(row);
    showSelections();
  });
  connect(fields_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!updating_) controller_.selectFieldRow(selectedRow(fields_));
  });
  connect(fields_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (controller_.onFieldListMenu()) bindMenu_->popup(fields_->viewport()->mapToGlobal(pos));
  });
  connect(components_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (controller_.onComponentListMenu())
      unbindMenu_->popup(components_->viewport()->mapToGlobal(pos));
  });
  connect(bind, &QAction::triggered, this, [this] {
    controller_.onBind();
    refreshComponentRow(controller_.selectedComponentRow());
    showSelections();
  });
  connect(unbind, &QAction::triggered, this, [this] {
    controller_.onUnbind();
    refreshComponentRow(controller_.selectedComponentRow());
    showSelections();
  });
  connect(ok, &QPushButton::clicked, this, [this] {
    if (controller_.onConfirm()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &BindingWindow::reject);

  resize(760, 480);
}

void BindingWindow::reject() {
  controller_.onCancel();
  QDialog::reject();
}

void BindingWindow::fillLists() {
  updating_ = true;
  fields_->clear();
  for (const BindingFieldRow& row : controller_.fieldRows()) {
    auto* item = new QTreeWidgetItem(fields_, {qs(row.name), qs(row.typeName), qs(row.sample)});
    item->setData(0, Qt::UserRole, row.column);
  }
  components_->clear();
  for (size_t i = 0; i < controller_.componentRows().size(); ++i) {
    new QTreeWidgetItem(components_);
    refreshComponentRow(static_cast<int>(i));
  }
  for (QTreeWidget* list : {fields_, components_}) {
    for (int c = 0; c < list->columnCount() - 1; ++c) list->resizeColumnToContents(c);
  }
  updating_ = false;
  showSelections();
}

void BindingWindow::refreshComponentRow(int row) {
  QTreeWidgetItem* item = components_->topLevelItem(row);
  if (!item) return;
  const BindingComponentRow& data = controller_.componentRows()[static_cast<size_t>(row)];
  item->setText(0, qs(data.id));
  item->setText(1, qs(data.kindName));
  item->setText(2, qs(data.status));
  item->setData(0, Qt::UserRole, data.data);
}

void BindingWindow::showSelections() {
  updating_ = true;
  fields_->clearSelection();
  if (QTreeWidgetItem* field = fields_->topLevelItem(controller_.selectedFieldRow())) {
    field->setSelected(true);
    fields_->setCurrentItem(field);
    fields_->scrollToItem(field);
  }
  QTreeWidgetItem* component = components_->topLevelItem(controller_.selectedComponentRow());
  if (component && !component->isSelected()) {
    components_->clearSelection();
    component->setSelected(true);
  }
  updating_ = false;
}

void setUpLabel(MainController& main, QWidget* parent) {
  // Message boxes asked by the window belong on top of it.
  auto* qtDialogs = dynamic_cast<QtDialogs*>(&main.dialogs());
  BindingWindow window(main.project(), main.dialogs(), parent);
  if (qtDialogs) qtDialogs->setParent(&window);
  window.exec();
  if (qtDialogs) qtDialogs->setParent(parent);
  if (window.controller().result() != BindingController::Result::Ok) return;
  main.setProject(window.controller().resultCopy());
  main.showSummary();
}

namespace {

const MainHookRegistrar installSetUpLabel([](MainController& main, MainWindow* window) {
  main.onSetUpLabel = [&main, window] { setUpLabel(main, window); };
});

}  // namespace

}  // namespace lp::app
