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
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/main_controller.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "platform/qt/qt_dialogs.h"

namespace lp::app {

namespace {

// Builds the QString from the bytes as UTF-8 with their explicit length, so the whole string is
// taken and not cut at a zero byte.
QString qs(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A flat single-selection list whose menu comes through customContextMenuRequested, so each list's
// handler decides whether a menu pops up; the last column stretches to the width.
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

// The small label picture under the field list.
constexpr QSize kPreviewSize(340, 180);

// Row of the first selected top-level item, or -1 when nothing is selected.
int selectedRow(const QTreeWidget* list) {
  const auto items = list->selectedItems();
  return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.first());
}

}  // namespace

// The controller owns the working copy and every state; each handler below calls it and then
// redraws only what it changed.
BindingWindow::BindingWindow(LabelProject workingCopy, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), controller_(std::move(workingCopy), dialogs) {
  setWindowTitle(qs("设置标签数据源"));
  setModal(true);

  type_ = new QComboBox(this);
  for (const std::string& entry : BindingController::typeEntries()) type_->addItem(qs(entry));
  // Set before the signal is connected below, so this first setting does not call setTypeIndex.
  type_->setCurrentIndex(controller_.typeIndex());
  path_ = new QLineEdit(this);
  auto* browse = new QPushButton(qs("浏览..."), this);
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  table_ = new QLineEdit(this);
  table_->setPlaceholderText(qs("表名或 SELECT 语句（数据库数据源）"));
  auto* load = new QPushButton(qs("载入数据源"), this);

  auto* source = new QGridLayout;
  source->addWidget(new QLabel(qs("数据源类型："), this), 0, 0);
  source->addWidget(type_, 0, 1, 1, 2);
  source->addWidget(new QLabel(qs("数据源路径："), this), 1, 0);
  source->addWidget(path_, 1, 1);
  source->addWidget(browse, 1, 2);
  source->addWidget(new QLabel(qs("密码（可选）："), this), 2, 0);
  source->addWidget(password_, 2, 1, 1, 2);
  source->addWidget(new QLabel(qs("表名（可选）："), this), 3, 0);
  source->addWidget(table_, 3, 1, 1, 2);
  auto* loadRow = new QHBoxLayout;
  loadRow->addStretch(1);
  loadRow->addWidget(load);
  source->addLayout(loadRow, 4, 0, 1, 3);
  source->setColumnStretch(1, 1);

  fields_ = makeList({qs("字段名称："), qs("数据类型："), qs("示例数据：")}, this);
  fields_->setToolTip(qs("先在右侧选中一个部件，再双击字段即可绑定"));
  components_ = makeList({qs("部件ID"), qs("部件类型："), qs("内容"), qs("数据：")}, this);
  auto* fieldBox = new QGroupBox(qs("数据源字段"), this);
  (new QVBoxLayout(fieldBox))->addWidget(fields_);
  preview_ = new QLabel(this);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFixedSize(kPreviewSize);
  preview_->setStyleSheet("background: #d8d8d8;");
  auto* componentBox = new QGroupBox(qs("标签部件"), this);
  (new QVBoxLayout(componentBox))->addWidget(components_);
  auto* previewBox = new QGroupBox(qs("标签预览（选中的部件以红框标出）"), this);
  (new QVBoxLayout(previewBox))->addWidget(preview_, 0, Qt::AlignHCenter);
  auto* left = new QVBoxLayout;
  left->addWidget(fieldBox, 1);
  left->addWidget(previewBox);
  auto* lists = new QHBoxLayout;
  lists->addLayout(left, 1);
  lists->addWidget(componentBox, 1);

  // Two one-action menus, popped up only when the controller's menu checks allow it (see the
  // context-menu handlers).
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

  // A new type goes to the controller, then the database boxes are enabled or disabled to match.
  connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    controller_.setTypeIndex(index);
    showTypeBoxes();
  });
  connect(path_, &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_.setPath(text.toStdString()); });
  // Password and table go straight to the controller's public fields on each keystroke, while the
  // path goes through setPath.
  connect(password_, &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_.password = text.toStdString(); });
  connect(table_, &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_.table = text.toStdString(); });
  // After browsing the controller holds the chosen path; setting the box text then passes it back
  // through setPath when the text differs.
  connect(browse, &QPushButton::clicked, this, [this] {
    controller_.onBrowse();
    path_->setText(qs(controller_.path()));
  });
  connect(load, &QPushButton::clicked, this, [this] {
    controller_.onLoadSource();
    fillLists();
  });
  // Ignored while the window itself changes the selection (updating_), so redraws do not echo into
  // the controller; a cleared selection (-1) is ignored too.
  connect(components_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (updating_) return;
    int row = selectedRow(components_);
    if (row < 0) return;
    controller_.onSelectComponent(row);
    showSelections();
  });
  // Unlike the component list, a cleared field selection is passed on as -1.
  connect(fields_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!updating_) controller_.selectFieldRow(selectedRow(fields_));
  });
  // Binds through the controller, then refreshes only the selected component's row before both
  // selections and the preview.
  connect(fields_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    controller_.onFieldActivated(fields_->indexOfTopLevelItem(item));
    refreshComponentRow(controller_.selectedComponentRow());
    showSelections();
  });
  // The menu pops only when the controller agrees; pos is in viewport coordinates, hence the
  // mapping from the viewport rather than the list.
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
  // The dialog closes only when onConfirm returns true; otherwise it stays open as it is.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (controller_.onConfirm()) accept();
  });
  // Goes through the overridden reject, so the controller's onCancel runs before the dialog
  // closes.
  connect(cancel, &QPushButton::clicked, this, &BindingWindow::reject);

  // Enables the boxes for the first type, since the type connection above fires only on later
  // changes.
  showTypeBoxes();
  resize(900, 600);
}

// The boxes are set from the controller only after start, so they show what start left there; the
// text handlers then write the same values back before the lists are filled.
void BindingWindow::start() {
  controller_.start();
  type_->setCurrentIndex(controller_.typeIndex());
  path_->setText(qs(controller_.path()));
  password_->setText(qs(controller_.password));
  table_->setText(qs(controller_.table));
  showTypeBoxes();
  fillLists();
}

// Keeps the full-size picture; every later redraw rescales it into the preview.
void BindingWindow::setLabelImage(const QImage& image) {
  label_ = image;
  showPreview();
}

void BindingWindow::showTypeBoxes() {
  // The password and table boxes serve the database types only.
  const int32_t code = BindingController::typeCode(controller_.typeIndex());
  // Database types are SQLite, matched by its code, and the server types reported by isServerType.
  const bool database = code == static_cast<int32_t>(SourceType::Sqlite) ||
                        BindingController::isServerType(controller_.typeIndex());
  password_->setEnabled(database);
  table_->setEnabled(database);
}

// Redraws from the kept full-size picture each time; highlight_ is reset first and stays empty
// with no picture, no selected component or a label size of zero.
void BindingWindow::showPreview() {
  highlight_ = {};
  if (label_.isNull()) {
    preview_->clear();
    return;
  }
  // A 4-pixel margin on each side within the 340 x 180 box; KeepAspectRatio then scales, e.g. a
  // 1000 x 500 label to 332 x 166.
  const QSize box = kPreviewSize - QSize(8, 8);
  QImage shown = label_.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
  const LabelProject& project = controller_.workingCopy();
  const LabelComponent* selected = controller_.selectedComponentData();
  // Guards the divisions below against zero or negative label sizes.
  if (selected && project.labelWidth > 0 && project.labelLength > 0) {
    // Component boxes are in label pixels (0.1 mm); the picture may be of any size.
    const double sx = double(shown.width()) / project.labelWidth;
    const double sy = double(shown.height()) / project.labelLength;
    // Rounded outward to whole pixels and cut to the picture less its last column and row, keeping
    // the outline's right and bottom edges on the picture.
    highlight_ =
        QRectF(selected->left * sx, selected->top * sy, selected->width * sx, selected->height * sy)
            .toAlignedRect()
            .intersected(shown.rect().adjusted(0, 0, -1, -1));
    QPainter painter(&shown);
    // A translucent fill and an opaque red outline over the component's box.
    painter.fillRect(highlight_, QColor(255, 64, 0, 60));
    painter.setPen(QPen(QColor(230, 0, 0), 2));
    painter.drawRect(highlight_);
  }
  preview_->setPixmap(QPixmap::fromImage(shown));
}

void BindingWindow::reject() {
  controller_.onCancel();
  QDialog::reject();
}

// Rebuilds both lists with updating_ set, so clear() and the new items call no selection handler
// into the controller; showSelections then restores the controller's selection.
void BindingWindow::fillLists() {
  updating_ = true;
  fields_->clear();
  for (const BindingFieldRow& row : controller_.fieldRows()) {
    auto* item = new QTreeWidgetItem(fields_, {qs(row.name), qs(row.typeName), qs(row.sample)});
    // The column number rides in the item's user data; the handlers here work by row index.
    item->setData(0, Qt::UserRole, row.column);
  }
  components_->clear();
  for (size_t i = 0; i < controller_.componentRows().size(); ++i) {
    // An empty item first; refreshComponentRow fills its texts by row, the same way a binding
    // change does.
    new QTreeWidgetItem(components_);
    refreshComponentRow(static_cast<int>(i));
  }
  for (QTreeWidget* list : {fields_, components_}) {
    // Every column but the stretched last one is fitted to its contents.
    for (int c = 0; c < list->columnCount() - 1; ++c) list->resizeColumnToContents(c);
  }
  updating_ = false;
  showSelections();
}

void BindingWindow::refreshComponentRow(int row) {
  QTreeWidgetItem* item = components_->topLevelItem(row);
  // A row out of range, such as -1 for no selection, gives a null item, so the vector below is
  // never indexed with it.
  if (!item) return;
  const BindingComponentRow& data = controller_.componentRows()[static_cast<size_t>(row)];
  item->setText(0, qs(data.id));
  item->setText(1, qs(data.kindName));
  item->setText(2, qs(data.content));
  // The status alone when no field is bound, otherwise status and field joined by a full-width
  // colon.
  item->setText(3, qs(data.field.empty() ? data.status : data.status + "：" + data.field));
  item->setData(0, Qt::UserRole, data.data);
}

// Mirrors the controller's selected rows into both lists with updating_ set, so the selection
// signals do not call back, then redraws the preview for that component.
void BindingWindow::showSelections() {
  updating_ = true;
  fields_->clearSelection();
  // An out-of-range row, such as -1, leaves the field list with no selection.
  if (QTreeWidgetItem* field = fields_->topLevelItem(controller_.selectedFieldRow())) {
    field->setSelected(true);
    fields_->setCurrentItem(field);
    fields_->scrollToItem(field);
  }
  QTreeWidgetItem* component = components_->topLevelItem(controller_.selectedComponentRow());
  // Left alone when already selected, so a click the user just made is not cleared and redone.
  if (component && !component->isSelected()) {
    components_->clearSelection();
    component->setSelected(true);
  }
  updating_ = false;
  showPreview();
}

void setUpLabel(MainController& main, QWidget* parent) {
  // Message boxes asked by the window belong on top of it.
  auto* qtDialogs = dynamic_cast<QtDialogs*>(&main.dialogs());
  // The window works on its own copy of the project; the main project changes only if the result
  // is taken over below.
  BindingWindow window(main.project(), main.dialogs(), parent);
  if (!main.preview().isNull()) window.setLabelImage(main.preview());
  if (qtDialogs) qtDialogs->setParent(&window);
  window.start();
  window.exec();
  // The dialogs go back to the given parent once exec returns, before the window is destroyed at
  // the end of this function.
  if (qtDialogs) qtDialogs->setParent(parent);
  // Only the Ok result replaces the project with the controller's result copy; any other result
  // leaves applyBindings uncalled.
  if (window.controller().result() != BindingController::Result::Ok) return;
  main.applyBindings(window.controller().resultCopy());
}

namespace {}  // namespace

void installSetUpLabel(MainController& main, MainWindow* window) {
  // The handler holds main by reference and the window pointer, so both must outlive it.
  main.onSetUpLabel = [&main, window] { setUpLabel(main, window); };
}

}  // namespace lp::app
