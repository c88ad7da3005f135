// The PDF file a print run can go to: every page of every job of the run in one file.
#pragma once

#include <QPageLayout>
#include <memory>
#include <string>

#include "platform/print_job.h"

namespace lp {

// Writes every page of every job into one PDF file, each page at its own size, each picture
// as a lossless (Flate) image in device pixels at `dpi`, grey pictures with one byte per pixel.
// Pages go to the file as they are finished, so memory stays flat over long runs; the file is
// complete once finish() has run or the object is destroyed.
class PdfFile;

class PdfPrintJob : public PagedPrintJob {
 public:
  PdfPrintJob(const std::string& path, int dpi);
  ~PdfPrintJob() override;
  // Completes the file; false when it could not be written.
  bool finish();
  int pageCount() const { return pageCount_; }

 protected:
  int dpi() const override { return dpi_; }
  bool openJob(const PrintPaper& paper, int orientation) override;
  QRectF printableMm() const override;
  void beginPage() override;
  void paint(const QImage& picture, int x, int y) override;
  void endPage() override;
  void closeJob() override {}

 private:
  std::string path_;
  int dpi_;
  QPageLayout layout_;
  std::unique_ptr<PdfFile> file_;
  int pageCount_ = 0;
  bool failed_ = false;
};

}  // namespace lp
