// Main window widgets and their wiring.
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace lp::app {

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

  auto* top = new QHBoxLayout;
  top->addWidget(preview_, 1);
  top->addLayout(side);

  auto* root = new QVBoxLayout(this);
  root->addLayout(top, 1);
  root->addWidget(progress_);

  connect(setUp_, &QPushButton::clicked, this, [this] {
    if (controller_ && controller_->onSetUpLabel) controller_->onSetUpLabel();
  });
  connect(print_, &QPushButton::clicked, this, [this] {
    if (controller_ && controller_->onPrint) controller_->onPrint();
  });
  connect(saveAs_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->onSaveAs();
  });
  connect(exit_, &QPushButton::clicked, this, &MainWindow::exitClicked);
  resize(900, 520);
}

MainWindow::~MainWindow() { delete opening_; }

void MainWindow::setSummary(const std::string& utf8) {
  summary_->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void MainWindow::setPreview(const std::string& picture) {
  QImage image;
  if (!picture.empty())
    image.loadFromData(reinterpret_cast<const uchar*>(picture.data()),
                       static_cast<int>(picture.size()));
  setPreviewImage(image);
}

void MainWindow::setPreviewImage(const QImage& image) {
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
  opening_->move(geometry().center() - opening_->rect().center());
  opening_->show();
  QApplication::processEvents();
}

void MainWindow::closeOpeningWindow() {
  if (opening_) opening_->hide();
}

void MainWindow::exitClicked() {
  if (controller_ && !controller_->onExit()) return;
  exiting_ = true;
  close();
  QApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
    return;
  }
  if (exiting_ || !controller_ || controller_->onCloseQuery()) {
    event->accept();
    return;
  }
  event->ignore();
}

}  // namespace lp::app
