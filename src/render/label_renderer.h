// The label renderer: a function from a design, the values of one record (or none) and a label
// number to the label's picture at one pixel per tenth of a millimetre, together with the
// problems found while drawing it. It never changes the design: every derived picture (QR
// codes, barcodes, auto-number texts, symbol sizes) lives in the call that draws it, so one
// renderer may be used from several threads at once on one design.
#pragma once

#include <QImage>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "project/label_project.h"
#include "project/label_values.h"

namespace lp {

// The value as decimal text, prefixed with "0"s up to the template's length in GBK bytes (a
// Chinese character counts two).
std::string padNumber(std::string_view templ, long long value);

// The auto-number text of label `index`: index 0 (the preview) shows the start text; label i
// shows start + step x (i - 1), or start - step x (i - 1) when descending, padded to the start
// text's length; ">>>> N/A <<<<" past the limit.
std::string autoNumberText(const LabelComponent& component, int64_t index);

// The pictures the renderer derives from a design: pictures fitted to the sizes they are drawn
// at and the QR codes of the design's own contents, made once instead of once per label. Safe
// to use from several threads at once.
class PictureCache {
 public:
  // The picture decoded and fitted to width x height (made opaque over white when `opaque`);
  // null when it cannot be decoded. Keyed by the bytes' place in memory, which the cache keeps
  // alive, and the size.
  QImage fitted(const SharedBytes& bytes, int width, int height, bool opaque = false);
  // The QR code of a design content, `width` pixels square; null when it does not fit a symbol.
  QImage qrCode(const std::string& content, int width);

 private:
  struct Fitted {
    SharedBytes bytes;  // keeps the bytes (and so the key's address) alive
    QImage image;
  };
  std::mutex mutex_;
  std::map<std::tuple<const char*, size_t, int, int, bool>, Fitted> pictures_;
  std::map<std::pair<std::string, int>, QImage> qrCodes_;
};

struct RenderOptions {
  int64_t index = 0;   // the label's number: 0 = preview (auto-numbers show their start text)
  int64_t record = 0;  // the record the values come from, for the problems reported (0: none)
  bool frame = false;  // a one-pixel black frame along the label's edges
  // 0 (or 254): one pixel per tenth of a millimetre, as the preview shows the label. Any other
  // value draws the label directly at that many dots per inch, for a printer: text and shapes
  // at the device's own dots, every bar, space and QR module a whole number of dots.
  int dpi = 0;
  // Where the design's derived pictures are kept across the labels of a run (none: the
  // renderer's own cache).
  PictureCache* pictures = nullptr;
};

struct RenderedLabel {
  QImage image;  // labelWidth x labelLength (scaled to dpi), Format_RGB32
  std::vector<LabelProblem> problems;
};

class LabelRenderer {
 public:
  // logicalDpi: the resolution label font sizes are converted with (96 without a screen).
  explicit LabelRenderer(int logicalDpi = 96)
      : dpi_(logicalDpi), pictures_(std::make_shared<PictureCache>()) {}

  // values: one entry per component (see LabelValues), or null/empty for the design as it is.
  RenderedLabel renderLabel(const LabelProject& design, const LabelValues* values,
                            const RenderOptions& options) const;

  int logicalDpi() const { return dpi_; }

 private:
  int dpi_;
  std::shared_ptr<PictureCache> pictures_;  // shared by copies of the renderer
};

}  // namespace lp
