// The label renderer: one call draws one label of the project (optionally filled from a data
// record, auto-numbers set for the label's number) at one pixel per tenth of a millimetre and
// returns it as BMP picture bytes. It writes into the project's components (auto-number texts,
// barcode pictures, symbol sizes, whatever the record reader writes); render from a copy where
// that matters. One instance per thread of use: the auxiliary surfaces are shared by its calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "project/label_project.h"
#include "render/draw_canvas.h"

namespace lp {

// What renderLabel returns when the requested data record does not exist: one byte 0.
inline const std::string kEndMarker(1, '\0');

// The value as decimal text, prefixed with "0"s up to the template's length in bytes.
std::string padNumber(std::string_view templ, long long value);

// The auto-number text of label `index` (see LabelRenderer::renderLabel).
std::string autoNumberText(const LabelComponent& component, int index);

class LabelRenderer {
 public:
  // dpi: the screen's logical resolution (font sizes); dialogs: where the EAN-13 content
  // message goes (none when null).
  explicit LabelRenderer(int logicalDpi = 96, Dialogs* dialogs = nullptr);

  // Reads record `recordNumber` (1-based) of the project's TXT data source into its bound
  // components; false when the record does not exist. The app and the print layouts install
  // the data source here.
  std::function<bool(int recordNumber, LabelProject&)> recordReader;
  Dialogs* dialogs = nullptr;

  // useRecord 1: first fill the bound components from record `index` (TXT sources only);
  // index: the label number (0 = preview: auto-numbers show their start text);
  // paperMode 1: a one-pixel black frame along the label's edges.
  // Returns the label's BMP bytes, or kEndMarker when the record does not exist.
  std::string renderLabel(LabelProject& project, int useRecord, int index, int paperMode);

  int logicalDpi() const { return dpi_; }

 private:
  void drawComponent(LabelComponent& c, const LabelProject& project);
  void drawText(const LabelComponent& c, std::string_view text);
  void drawPicture(std::string_view picture, const LabelComponent& c);
  void drawShape(const LabelComponent& c);
  void drawBarcode(LabelComponent& c);
  void drawSymbol(LabelComponent& c, const LabelProject& project);

  int dpi_;
  DrawCanvas surface_;             // the label
  DrawCanvas measuring_;           // text extents in a component's font
  DrawCanvas ean_;                 // 240 x 110 EAN-13 surface
  uint32_t shapeFill_ = 0xFFFFFF;  // fill colour of the previous shape of this label
};

}  // namespace lp
