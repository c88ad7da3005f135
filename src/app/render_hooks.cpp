// Installs the label renderer into the main controller: the accepted Picture and QR code
// components are prepared while the project loads, and the preview is the design as it is (no
// data record, preview numbering, with the label frame).
#include "app/main_controller.h"
#include "app/wiring.h"
#include "platform/screen.h"
#include "render/component_drawing.h"
#include "render/image_codecs.h"
#include "render/label_renderer.h"

namespace lp::app {
namespace {}  // namespace

void installRenderer(MainController& main, MainWindow*) {
  main.prepare = prepareComponents;
  // One renderer for every preview: the design's pictures and QR codes are made once.
  main.previewRenderer = [renderer = std::optional<LabelRenderer>()](LabelProject& project) mutable {
    if (!renderer) renderer.emplace(logicalDpi());
    RenderOptions options;
    options.frame = true;
    return renderer->renderLabel(project, nullptr, options).image;
  };
}

}  // namespace lp::app
