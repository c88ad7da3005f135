#include "print/pdf_print_job.h"

#include <zlib.h>

#include <QImage>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lp {

namespace {

// ---- PdfFile ------------------------------------------------------------------------------

// A PDF real number with four decimals and a "." whatever the locale (Qt sets the user's locale,
// and a decimal comma would break the file).
std::string pdfNumber(double value) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// A minimal PDF 1.4 writer for pages that hold pictures only. Objects are written as soon as
// they are complete; only the page list and the object offsets stay in memory.
}  // namespace

class PdfFile {
 public:
  explicit PdfFile(const std::string& path) : out_(std::fopen(path.c_str(), "wb")) {
    if (!out_) return;
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    offsets_.assign(3, 0);  // 1 catalog, 2 page tree: written at the end
  }
  ~PdfFile() {
    if (out_) std::fclose(out_);
  }
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  bool ok() const { return out_ != nullptr && !failed_; }

  // A new page of widthPt x heightPt points; pictures are placed in device pixels at dpi.
  void beginPage(double widthPt, double heightPt, int dpi) {
    pageWidth_ = widthPt;
    pageHeight_ = heightPt;
    dpi_ = dpi;
    content_.clear();
    images_.clear();
  }

  void addPicture(const QImage& picture, int x, int y) {
    if (!ok() || picture.isNull()) return;
    const int id = writeImage(picture);
    images_.push_back(id);
    const double k = 72.0 / dpi_;
    const double w = picture.width() * k;
    const double h = picture.height() * k;
    content_ += "q " + pdfNumber(w) + " 0 0 " + pdfNumber(h) + " " + pdfNumber(x * k) + " " +
                pdfNumber(pageHeight_ - y * k - h) + " cm /Im" + std::to_string(id) + " Do Q\n";
  }

  void endPage() {
    if (!ok()) return;
    const int contents = beginObject();
    write("<< /Length " + std::to_string(content_.size()) + " >>\nstream\n");
    write(content_);
    write("\nendstream\nendobj\n");
    const int page = beginObject();
    const std::string box = "[0 0 " + pdfNumber(pageWidth_) + " " + pdfNumber(pageHeight_) + "]";
    std::string dict =
        "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Resources << /XObject << ";
    for (int id : images_) dict += "/Im" + std::to_string(id) + " " + std::to_string(id) + " 0 R ";
    dict += ">> >> /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n";
    write(dict);
    pages_.push_back(page);
  }

  // Page tree, catalog, document information, cross-reference table.
  bool close(const std::string& titleUtf8) {
    if (!ok()) return false;
    const int info = beginObject();
    write("<< /Title " + textString(titleUtf8) + " /Producer (labelprint) >>\nendobj\n");
    offsets_[1] = tell();
    write("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    offsets_[2] = tell();
    std::string kids;
    for (int page : pages_) kids += std::to_string(page) + " 0 R ";
    write("2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) +
          " >>\nendobj\n");
    const long xref = tell();
    write("xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n");
    for (size_t i = 1; i < offsets_.size(); ++i) {
      char entry[24];
      std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", offsets_[i]);
      write(entry);
    }
    write("trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root 1 0 R /Info " +
          std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    const bool good = ok() && std::fflush(out_) == 0;
    failed_ = std::fclose(out_) != 0 || !good;
    out_ = nullptr;
    return !failed_;
  }

 private:
  long tell() const { return std::ftell(out_); }

  void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
  void write(const char* bytes) { write(bytes, std::strlen(bytes)); }
  void write(const void* bytes, size_t size) {
    if (ok() && std::fwrite(bytes, 1, size, out_) != size) failed_ = true;
  }

  int beginObject() {
    const int id = static_cast<int>(offsets_.size());
    offsets_.push_back(tell());
    write(std::to_string(id) + " 0 obj\n");
    return id;
  }

  // A UTF-16BE text string with byte-order mark, as PDF wants for text outside Latin-1.
  static std::string textString(const std::string& utf8) {
    const QString text = QString::fromUtf8(utf8.c_str());
    std::string hex = "<FEFF";
    char unit[8];
    for (QChar c : text) {
      std::snprintf(unit, sizeof unit, "%04X", c.unicode());
      hex += unit;
    }
    return hex + ">";
  }

  // The picture as an image object: DeviceGray when every pixel is grey, else DeviceRGB; rows
  // deflated one after another so no second copy of the picture is made.
  int writeImage(const QImage& source) {
    const QImage picture =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(QImage::Format_RGB32);
    const int w = picture.width();
    const int h = picture.height();
    // Labels are mostly pure black on white: such pictures go out with one bit per pixel, other
    // grey ones with a byte, colour ones with three.
    bool grey = true, bilevel = true;
    for (int y = 0; y < h && grey; ++y) {
      const auto* px = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        const QRgb p = px[x] & 0xFFFFFF;
        if (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) {
          grey = bilevel = false;
          break;
        }
        if (p != 0 && p != 0xFFFFFF) bilevel = false;
      }
    }
    const size_t rowBytes =
        bilevel ? (static_cast<size_t>(w) + 7) / 8 : static_cast<size_t>(w) * (grey ? 1 : 3);

    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    std::string compressed;
    std::vector<unsigned char> row(rowBytes);
    std::vector<unsigned char> chunk(1 << 16);
    for (int y = 0; y < h; ++y) {
      const auto* px = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      if (bilevel) {
        // DeviceGray with one bit: 1 is white, the leftmost pixel in the high bit.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x)
          if (px[x] & 0xFF)
            row[static_cast<size_t>(x) >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
      } else if (grey) {
        for (int x = 0; x < w; ++x) row[x] = static_cast<unsigned char>(px[x] & 0xFF);
      } else {
        for (int x = 0; x < w; ++x) {
          row[3 * x] = static_cast<unsigned char>(qRed(px[x]));
          row[3 * x + 1] = static_cast<unsigned char>(qGreen(px[x]));
          row[3 * x + 2] = static_cast<unsigned char>(qBlue(px[x]));
        }
      }
      z.next_in = row.data();
      z.avail_in = static_cast<uInt>(row.size());
      const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
      do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        deflate(&z, flush);
        compressed.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
      } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);

    const int id = beginObject();
    write("<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
          std::to_string(h) + (grey ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB") +
          (bilevel ? " /BitsPerComponent 1" : " /BitsPerComponent 8") +
          " /Filter /FlateDecode /Length " + std::to_string(compressed.size()) + " >>\nstream\n");
    write(compressed);
    write("\nendstream\nendobj\n");
    return id;
  }

  std::FILE* out_;
  bool failed_ = false;
  std::vector<long> offsets_;  // by object number; 0 unused
  std::vector<int> pages_;
  std::vector<int> images_;
  std::string content_;
  double pageWidth_ = 0;
  double pageHeight_ = 0;
  int dpi_ = 300;
};

// ---- PdfPrintJob ---------------------------------------------------------------------------

PdfPrintJob::PdfPrintJob(const std::string& path, int dpi)
    : path_(path), dpi_(dpi > 0 ? dpi : 300) {}

PdfPrintJob::~PdfPrintJob() { finish(); }

bool PdfPrintJob::finish() {
  endPrint();
  if (file_) {
    failed_ = !file_->close(kPrintDocumentName) || failed_;
    file_.reset();
  }
  return !failed_;
}

bool PdfPrintJob::openJob(const PrintPaper& paper, int orientation) {
  layout_ = layoutFor(paper, orientation, QMarginsF());
  return layout_.isValid();
}

QRectF PdfPrintJob::printableMm() const { return layout_.paintRect(QPageLayout::Millimeter); }

void PdfPrintJob::beginPage() {
  if (failed_) return;
  if (!file_) {
    file_ = std::make_unique<PdfFile>(path_);
    if (!file_->ok()) {
      failed_ = true;
      return;
    }
  }
  const QRectF full = layout_.fullRect(QPageLayout::Millimeter);
  file_->beginPage(full.width() * 72.0 / 25.4, full.height() * 72.0 / 25.4, dpi_);
  ++pageCount_;
}

void PdfPrintJob::paint(const QImage& picture, int x, int y) {
  if (file_ && !failed_) file_->addPicture(picture, x, y);
}

void PdfPrintJob::endPage() {
  if (file_ && !failed_) file_->endPage();
}

}  // namespace lp
