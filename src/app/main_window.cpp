// Main window widgets and their wiring.
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace lp::app {

// The widgets are owned through Qt parents. The controller may still be null here, so every
// handler checks controller_ before use.
MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QString::fromUtf8("标签打印"));

  preview_ = new QLabel(this);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setMinimumSize(480, 360);
  preview_->setFrameShape(QFrame::StyledPanel);
  preview_->setStyleSheet("background: #d8d8d8;");

  summary_ = new QLabel(this);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  summary_->setWordWrap(true);
  summary_->setTextFormat(Qt::PlainText);
  summary_->setMinimumWidth(300);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // The record bar under the preview: only a batch project shows it.
  recordBar_ = new QWidget(this);
  // The record controls are children of recordBar_, so hiding the bar hides all of them.
  previous_ = new QPushButton(QString::fromUtf8("◀ 上一条"), recordBar_);
  record_ = new QLabel(recordBar_);
  record_->setAlignment(Qt::AlignCenter);
  record_->setMinimumWidth(120);
  next_ = new QPushButton(QString::fromUtf8("下一条 ▶"), recordBar_);
  jump_ = new QLineEdit(recordBar_);
  jump_->setMaximumWidth(90);
  jump_->setPlaceholderText(QString::fromUtf8("记录号"));
  jumpButton_ = new QPushButton(QString::fromUtf8("转到"), recordBar_);
  problems_ = new QLabel(recordBar_);
  problems_->setTextFormat(Qt::PlainText);
  problems_->setWordWrap(true);
  problems_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* steps = new QHBoxLayout;
  steps->addWidget(previous_);
  steps->addWidget(record_);
  steps->addWidget(next_);
  steps->addStretch(1);
  steps->addWidget(new QLabel(QString::fromUtf8("跳到："), recordBar_));
  steps->addWidget(jump_);
  steps->addWidget(jumpButton_);
  auto* bar = new QVBoxLayout(recordBar_);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addLayout(steps);
  bar->addWidget(problems_);
  // The bar stays hidden until setRecordPreview reports a batch project.
  recordBar_->hide();

  setUp_ = new QPushButton(QString::fromUtf8("设置标签"), this);
  print_ = new QPushButton(QString::fromUtf8("打印标签"), this);
  saveAs_ = new QPushButton(QString::fromUtf8("另存为…"), this);
  saveAs_->setToolTip(QString::fromUtf8("把项目连同数据源绑定写入一个新的项目文件"));
  exit_ = new QPushButton(QString::fromUtf8("退出"), this);
  progress_ = new QProgressBar(this);
  progress_->hide();

  auto* side = new QVBoxLayout;
  side->addWidget(summary_, 1);
  side->addWidget(setUp_);
  side->addWidget(print_);
  side->addWidget(saveAs_);
  side->addWidget(exit_);

  auto* left = new QVBoxLayout;
  left->addWidget(preview_, 1);
  left->addWidget(recordBar_);
  auto* top = new QHBoxLayout;
  top->addLayout(left, 1);
  top->addLayout(side);

  auto* root = new QVBoxLayout(this);
  root->addLayout(top, 1);
  root->addWidget(progress_);

  // The hooks may stay empty, so each one is checked as well as the controller.
  connect(setUp_, &QPushButton::clicked, this, [this] {
    if (controller_ && controller_->onSetUpLabel) controller_->onSetUpLabel();
  });
  connect(print_, &QPushButton::clicked, this, [this] {
    if (controller_ && controller_->onPrint) controller_->onPrint();
  });
  connect(previous_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->onPreviousRecord();
  });
  connect(next_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->onNextRecord();
  });
  // The box is cleared only when the number was accepted; rejected text stays for correction.
  const auto jump = [this] {
    if (controller_ && controller_->onJumpToRecord(jump_->text().toStdString())) jump_->clear();
  };
  connect(jumpButton_, &QPushButton::clicked, this, jump);
  connect(jump_, &QLineEdit::returnPressed, this, jump);
  connect(saveAs_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->onSaveAs();
  });
  connect(exit_, &QPushButton::clicked, this, &MainWindow::exitClicked);
  resize(940, 580);
}

// opening_ is a top-level window with no parent, so Qt's parent tree never deletes it; delete on
// null does nothing.
MainWindow::~MainWindow() { delete opening_; }

void MainWindow::setSummary(const std::string& utf8) {
  summary_->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void MainWindow::setRecordPreview(const RecordPreview& records) {
  recordBar_->setVisible(records.batch);
  record_->setText(QString::fromUtf8(records.status.data(), qsizetype(records.status.size())));
  // Example: with count 50, current 1 disables Previous and current 50 disables Next. With count 1
  // both are off, and current 0 (the design) disables every step and jump control.
  const bool shown = records.current > 0;
  previous_->setEnabled(shown && records.current > 1);
  next_->setEnabled(shown && records.current < records.count);
  jump_->setEnabled(shown);
  jumpButton_->setEnabled(shown);
  std::string problems;
  for (const std::string& line : records.problems)
    problems += (problems.empty() ? "" : "\n") + line;
  // The reassuring line appears only while a record is shown; the design view leaves the problem
  // text empty.
  if (shown && problems.empty()) problems = "本记录没有问题";
  problems_->setText(QString::fromUtf8(problems.data(), qsizetype(problems.size())));
  problems_->setStyleSheet(records.problems.empty() ? "color: #406040;" : "color: #b00000;");
}

void MainWindow::setPreview(const QImage& image) {
  // The full-size image is kept, so every resize fits from the original rather than from an
  // already shrunk pixmap.
  previewImage_ = image;
  fitPreview();
}

void MainWindow::fitPreview() {
  if (previewImage_.isNull()) {
    preview_->clear();
    return;
  }
  // Fit the label into the box without enlarging it beyond its own size.
  const QSize box = preview_->contentsRect().size() - QSize(16, 16);
  QPixmap pm = QPixmap::fromImage(previewImage_);
  // Labels are only ever shrunk; one smaller than the box is shown at its own size.
  if (pm.width() > box.width() || pm.height() > box.height())
    pm = pm.scaled(box.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  preview_->setPixmap(pm);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitPreview();
}

void MainWindow::showOpeningWindow() {
  if (!opening_) {
    opening_ = new QLabel(QString::fromUtf8("打开标签项目，请稍等..."), nullptr,
                          Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    static_cast<QLabel*>(opening_)->setAlignment(Qt::AlignCenter);
    opening_->setStyleSheet("background: white; border: 1px solid gray; padding: 16px;");
    opening_->resize(280, 80);
  }
  // The small window is centred over the main window. processEvents lets it paint before the
  // project load blocks the event loop.
  opening_->move(geometry().center() - opening_->rect().center());
  opening_->show();
  QApplication::processEvents();
}

void MainWindow::closeOpeningWindow() {
  if (opening_) opening_->hide();
}

void MainWindow::exitClicked() {
  if (controller_ && !controller_->onExit()) return;
  // Set before close() so closeEvent accepts without asking a second time; onExit has already
  // asked and cleaned up.
  exiting_ = true;
  close();
  QApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // While busy, the close box is refused even after exitClicked.
  if (busy_) {
    event->ignore();
    return;
  }
  // Without a controller the window closes without asking.
  if (exiting_ || !controller_ || controller_->onCloseQuery()) {
    event->accept();
    return;
  }
  event->ignore();
}

}  // namespace lp::app
