// The label pictures of a print run: the label renderer, reading records from the project's TXT
// data source. One per run; renderings never overlap.
#pragma once

#include "datasource/txt_data_source.h"
#include "print/print_layouts.h"
#include "render/label_renderer.h"

namespace lp {

class LabelSource {
 public:
  // logicalDpi sizes label fonts; dialogs receives the renderer's content messages (none when
  // null).
  explicit LabelSource(int logicalDpi = 96, Dialogs* dialogs = nullptr);
  LabelSource(const LabelSource&) = delete;
  LabelSource& operator=(const LabelSource&) = delete;

  // renderLabel of this source's renderer; valid while the source lives.
  LabelRenderFn fn();

 private:
  TxtDataSource data_;
  LabelRenderer renderer_;
};

}  // namespace lp
