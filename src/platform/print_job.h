// A print job on a printer queue, in the terms the print layouts use: lengths in
// tenths of a millimetre (origin at the top-left of the printable area, y downward), pictures
// drawn in device pixels. Implementations here: a QPrinter job on a CUPS queue, a counter of pages
// and a recorder for tests; the PDF file job is the print side's (print/pdf_print_job.h).
#pragma once

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

namespace lp {

// The name every job is opened under.
inline constexpr const char* kPrintDocumentName = "未命名打印作业";

// The paper of a job: a platform paper code (A3 8, A4 9, A5 11, B4 12, B5 13) or, when code is
// 0, a custom size of width x height tenths of a millimetre.
struct PrintPaper {
  int code = 0;
  int width = 0;
  int height = 0;

  static PrintPaper custom(int width, int height) { return {0, width, height}; }
  static PrintPaper standard(int code) { return {code, 0, 0}; }
  bool operator==(const PrintPaper&) const = default;
};

class PrintJob {
 public:
  virtual ~PrintJob() = default;
  // Opens a job under the document name "未命名打印作业". orientation 1 is landscape, anything
  // else portrait. Closes a job still open first.
  virtual bool startPrint(const PrintPaper& paper, int orientation) = 0;
  // The queue the following jobs go to, by name ("" = the system's default printer). Jobs that
  // write a file ignore it.
  virtual void selectPrinter(const std::string& /*name*/) {}
  // Starts a page if none is open and draws the picture at (x, y) in its natural size in device
  // pixels (x and y are device pixels too).
  virtual void drawPicture(const QImage& picture, int x, int y) = 0;
  // Ends the open page, or emits an empty page if none is open.
  virtual void newPage() = 0;
  // Ends the open page if any and closes the job.
  virtual void endPrint() = 0;
  // A horizontal length in tenths of a millimetre as device pixels (truncated).
  virtual int logicalToDevice(int value) const = 0;
  // The device's resolution in dots per inch (of the open job, where it depends on the job).
  virtual int deviceDpi() const = 0;
  // The job's own left and right margins, tenths of a millimetre.
  virtual void setPageMargins(int left, int right) = 0;
  // Printable width / height minus the job's own margins, tenths of a millimetre, never negative.
  virtual int usableWidth() const = 0;
  virtual int usableHeight() const = 0;
};

// Shared bookkeeping of the implementations: the page open state, the layout of the current job,
// the device resolution and the job margins. Subclasses put pages on their device.
class PagedPrintJob : public PrintJob {
 public:
  bool startPrint(const PrintPaper& paper, int orientation) override;
  void drawPicture(const QImage& picture, int x, int y) override;
  void newPage() override;
  void endPrint() override;
  int logicalToDevice(int value) const override;
  int deviceDpi() const override { return dpi(); }
  void setPageMargins(int left, int right) override;
  int usableWidth() const override;
  int usableHeight() const override;

 protected:
  // The page layout of a job: zero margins for custom sizes; standard papers keep the printable
  // area of the device (`unprintable`, millimetres).
  static QPageLayout layoutFor(const PrintPaper& paper, int orientation,
                               const QMarginsF& unprintable);

  // Device resolution in dots per inch.
  virtual int dpi() const = 0;
  // Opens the job on the device with its layout; false when the device refuses.
  virtual bool openJob(const PrintPaper& paper, int orientation) = 0;
  // The printable area of the open job's page, millimetres (orientation applied).
  virtual QRectF printableMm() const = 0;
  virtual void beginPage() = 0;
  virtual void paint(const QImage& picture, int x, int y) = 0;
  virtual void endPage() = 0;
  virtual void closeJob() = 0;

  bool jobOpen() const { return jobOpen_; }

 private:
  bool jobOpen_ = false;
  bool pageOpen_ = false;
  int marginLeft_ = 0;
  int marginRight_ = 0;
};

// Prints on the selected queue (the system default when none is selected) through Qt's CUPS
// support, no print dialog, images lossless.
class QPrinterPrintJob : public PagedPrintJob {
 public:
  QPrinterPrintJob();
  ~QPrinterPrintJob() override;
  void selectPrinter(const std::string& name) override { printerName_ = name; }

 protected:
  int dpi() const override;
  bool openJob(const PrintPaper& paper, int orientation) override;
  QRectF printableMm() const override;
  void beginPage() override;
  void paint(const QImage& picture, int x, int y) override;
  void endPage() override;
  void closeJob() override;

 private:
  std::string printerName_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
};

// Runs the layouts without output: counts the pages a run would make (the check verb).
class CountingPrintJob : public PagedPrintJob {
 public:
  explicit CountingPrintJob(int dpi = 300) : dpi_(dpi) {}
  int pageCount() const { return pages_; }

 protected:
  int dpi() const override { return dpi_; }
  bool openJob(const PrintPaper& paper, int orientation) override;
  QRectF printableMm() const override { return layout_.paintRect(QPageLayout::Millimeter); }
  void beginPage() override { ++pages_; }
  void paint(const QImage&, int, int) override {}
  void endPage() override {}
  void closeJob() override {}

 private:
  int dpi_;
  QPageLayout layout_;
  int pages_ = 0;
};

// Test double: records jobs, pages and the pictures drawn on them, and composes each page as
// the printer would see it.
class RecordingPrintJob : public PagedPrintJob {
 public:
  struct Placed {
    QImage picture;
    int x = 0;
    int y = 0;
  };
  struct Page {
    std::vector<Placed> pictures;
  };
  struct Job {
    PrintPaper paper;
    int orientation = 0;
    std::vector<Page> pages;
    bool closed = false;
  };

  // dpi 254 makes one device pixel one tenth of a millimetre. `unprintable` (millimetres) is
  // the part of standard papers the device cannot print on.
  explicit RecordingPrintJob(int dpi = 254, QMarginsF unprintable = {});
  void selectPrinter(const std::string& name) override { selectedPrinter = name; }
  std::string selectedPrinter;

  std::vector<Job> jobs;

  // All pages of all jobs in order.
  std::vector<const Page*> allPages() const;
  // The page in device pixels: white, pictures drawn at their places.
  QImage composePage(const Page& page, const Job& job) const;

 protected:
  int dpi() const override { return dpi_; }
  bool openJob(const PrintPaper& paper, int orientation) override;
  QRectF printableMm() const override;
  void beginPage() override;
  void paint(const QImage& picture, int x, int y) override;
  void endPage() override {}
  void closeJob() override;

 private:
  int dpi_;
  QMarginsF unprintable_;
};

}  // namespace lp
