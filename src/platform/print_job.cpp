/*
 * Sends label pictures to a printer page by page. PagedPrintJob keeps the job and page state:
 * startPrint opens a job through the subclass's openJob, the first drawing on a page begins it,
 * newPage ends it and endPrint closes the job. QPrinterPrintJob paints on a printer queue, and
 * CountingPrintJob only builds the layout. RecordingPrintJob keeps every page's pictures and can
 * compose them into an image. Paper, margins and usable sizes are in tenths of a millimetre.
 */
#include "platform/print_job.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lp {

namespace {

QPageSize::PageSizeId pageSizeId(int code) {
  switch (code) {
    case 8:
      return QPageSize::A3;
    case 9:
      return QPageSize::A4;
    case 11:
      return QPageSize::A5;
    case 12:
      return QPageSize::JisB4;
    case 13:
      return QPageSize::JisB5;
    default:
      return QPageSize::Custom;
  }
}

QPageSize pageSizeFor(const PrintPaper& paper) {
  // Tenths of a millimetre to millimetres: width 1000 and height 300 give a 100 × 30 mm page.
  if (paper.code != 0) return QPageSize(pageSizeId(paper.code));
  // ExactMatch: a made-to-measure label row must not snap to a nearby standard size.
  return QPageSize(QSizeF(paper.width / 10.0, paper.height / 10.0), QPageSize::Millimeter,
                   QString(), QPageSize::ExactMatch);
}

// The tiny addition lifts a product that falls just short, such as 209.99999999999 for 21 mm, to
// 210 before truncation; negative values become 0.
int toTenths(double mm) { return std::max(0, static_cast<int>(mm * 10.0 + 1e-7)); }

}  // namespace

// ---- PagedPrintJob -------------------------------------------------------------------------

QPageLayout PagedPrintJob::layoutFor(const PrintPaper& paper, int orientation,
                                     const QMarginsF& unprintable) {
  const auto qtOrientation = orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
  // Only standard sheets take the unprintable margins; a made-to-measure paper is used to its
  // edges.
  const QMarginsF margins = paper.code != 0 ? unprintable : QMarginsF();
  QPageLayout layout(pageSizeFor(paper), qtOrientation, margins, QPageLayout::Millimeter);
  // StandardMode keeps the margins within the layout's minimum and maximum margins.
  layout.setMode(QPageLayout::StandardMode);
  return layout;
}

bool PagedPrintJob::startPrint(const PrintPaper& paper, int orientation) {
  if (jobOpen_) endPrint();
  marginLeft_ = marginRight_ = 0;
  jobOpen_ = openJob(paper, orientation);
  pageOpen_ = false;
  return jobOpen_;
}

void PagedPrintJob::drawPicture(const QImage& picture, int x, int y) {
  if (!jobOpen_) return;
  if (!pageOpen_) {
    beginPage();
    pageOpen_ = true;
  }
  paint(picture, x, y);
}

void PagedPrintJob::newPage() {
  if (!jobOpen_) return;
  // With no page open, a blank one is begun and ended, so consecutive breaks each give a page.
  if (!pageOpen_) beginPage();
  endPage();
  pageOpen_ = false;
}

void PagedPrintJob::endPrint() {
  if (!jobOpen_) return;
  if (pageOpen_) endPage();
  pageOpen_ = false;
  closeJob();
  jobOpen_ = false;
}

int PagedPrintJob::logicalToDevice(int value) const {
  // The value is in tenths of a millimetre, 254 to the inch: at 300 dpi, 254 becomes 300 and 100
  // becomes 118 (truncated).
  return static_cast<int>(static_cast<double>(value) * dpi() / 254.0);
}

void PagedPrintJob::setPageMargins(int left, int right) {
  marginLeft_ = left;
  marginRight_ = right;
}

int PagedPrintJob::usableWidth() const {
  if (!jobOpen_) return 0;
  // Printable width less both margins, never below zero; the height takes no margins.
  return std::max(0, toTenths(printableMm().width()) - marginLeft_ - marginRight_);
}

int PagedPrintJob::usableHeight() const {
  if (!jobOpen_) return 0;
  return toTenths(printableMm().height());
}

// ---- QPrinterPrintJob ----------------------------------------------------------------------

QPrinterPrintJob::QPrinterPrintJob() = default;

QPrinterPrintJob::~QPrinterPrintJob() { endPrint(); }

int QPrinterPrintJob::dpi() const { return printer_ ? printer_->resolution() : 300; }

bool QPrinterPrintJob::openJob(const PrintPaper& paper, int orientation) {
  // The queue is addressed by name: the user's default printer is never changed for a run.
  const QPrinterInfo info = printerName_.empty()
                                ? QPrinterInfo::defaultPrinter()
                                : QPrinterInfo::printerInfo(QString::fromStdString(printerName_));
  if (info.isNull()) return false;
  // Pages go to the queue at its own resolution (its PPD's default), not at Qt's 1,200 dpi
  // "high resolution", which makes jobs of hundreds of megabytes; 300 dpi when the queue does
  // not say.
  printer_ = std::make_unique<QPrinter>(info, QPrinter::PrinterResolution);
  int dpi = printer_->resolution();
  // Example: a queue reporting 2400 dpi prints at 300.
  if (dpi < 150 || dpi > 1200) {
    dpi = 300;
    for (int r : info.supportedResolutions())
      if (r >= 150 && r <= 1200 && std::abs(r - 300) < std::abs(dpi - 300)) dpi = r;
  }
  printer_->setResolution(dpi);
  printer_->setOutputFormat(QPrinter::NativeFormat);
  printer_->setDocName(QString::fromUtf8(kPrintDocumentName));
  printer_->setColorMode(QPrinter::Color);
  QPageLayout layout = layoutFor(paper, orientation, QMarginsF());
  // The margins are set after the layout, so they come from the printer's own minimum margins for
  // that sheet.
  if (paper.code != 0) {
    // Standard sheets: the origin is the top-left corner of what the printer can print on.
    printer_->setFullPage(false);
    printer_->setPageLayout(layout);
    printer_->setPageMargins(printer_->pageLayout().minimumMargins(), QPageLayout::Millimeter);
  } else {
    // Custom paper uses the full page, so the origin is the paper's corner.
    printer_->setFullPage(true);
    printer_->setPageLayout(layout);
  }
  return printer_->isValid();
}

QRectF QPrinterPrintJob::printableMm() const {
  return printer_->pageLayout().paintRect(QPageLayout::Millimeter);
}

void QPrinterPrintJob::beginPage() {
  // QPainter::begin starts the first page itself; each later page needs QPrinter::newPage while
  // the painter is active.
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) return;
    painter_->setRenderHint(QPainter::LosslessImageRendering, true);
  } else if (painter_->isActive()) {
    printer_->newPage();
  }
}

void QPrinterPrintJob::paint(const QImage& picture, int x, int y) {
  if (painter_ && painter_->isActive()) painter_->drawImage(QPoint(x, y), picture);
}

// Nothing to do here: the next newPage, or the painter's end in closeJob, finishes a page.
void QPrinterPrintJob::endPage() {}

void QPrinterPrintJob::closeJob() {
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
  printer_.reset();
}

// ---- RecordingPrintJob ---------------------------------------------------------------------

bool CountingPrintJob::openJob(const PrintPaper& paper, int orientation) {
  // Only the layout is built, and its validity decides success.
  layout_ = layoutFor(paper, orientation, QMarginsF());
  return layout_.isValid();
}

RecordingPrintJob::RecordingPrintJob(int dpi, QMarginsF unprintable)
    : dpi_(dpi), unprintable_(unprintable) {}

bool RecordingPrintJob::openJob(const PrintPaper& paper, int orientation) {
  // Each job is a new entry; pages and pictures go to the last one.
  jobs.push_back({paper, orientation, {}, false});
  return true;
}

QRectF RecordingPrintJob::printableMm() const {
  const Job& job = jobs.back();
  return layoutFor(job.paper, job.orientation, unprintable_).paintRect(QPageLayout::Millimeter);
}

void RecordingPrintJob::beginPage() { jobs.back().pages.emplace_back(); }

void RecordingPrintJob::paint(const QImage& picture, int x, int y) {
  jobs.back().pages.back().pictures.push_back({picture, x, y});
}

void RecordingPrintJob::closeJob() { jobs.back().closed = true; }

// Pages of all jobs in order; the pointers hold only while jobs is not changed.
std::vector<const RecordingPrintJob::Page*> RecordingPrintJob::allPages() const {
  std::vector<const Page*> pages;
  for (const Job& job : jobs)
    for (const Page& page : job.pages) pages.push_back(&page);
  return pages;
}

QImage RecordingPrintJob::composePage(const Page& page, const Job& job) const {
  const QRectF area =
      layoutFor(job.paper, job.orientation, unprintable_).paintRect(QPageLayout::Millimeter);
  // Millimetres to pixels, rounded: a 100 mm area at 300 dpi is 1181 pixels wide.
  const auto px = [this](double mm) { return static_cast<int>(std::lround(mm * dpi_ / 25.4)); };
  QImage image(px(area.width()), px(area.height()), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Pictures are drawn in recorded order over white, later ones on top.
  for (const Placed& p : page.pictures) painter.drawImage(QPoint(p.x, p.y), p.picture);
  return image;
}

}  // namespace lp
