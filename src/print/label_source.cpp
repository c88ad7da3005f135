/*
 * Pairs a label renderer with its own TXT data source: the renderer reads records through data_,
 * and fn() hands out renderLabel as a callback bound to this source.
 */
#include "print/label_source.h"

namespace lp {

LabelSource::LabelSource(int logicalDpi, Dialogs* dialogs) : renderer_(logicalDpi, dialogs) {
  renderer_.recordReader = [this](int n, LabelProject& project) {
    return data_.applyRecord(n, project);
  };
}

LabelRenderFn LabelSource::fn() {
  return [this](LabelProject& project, int useRecord, int index, int paperMode) {
    return renderer_.renderLabel(project, useRecord, index, paperMode);
  };
}

}  // namespace lp
