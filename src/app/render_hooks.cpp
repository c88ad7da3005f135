// Installs the label renderer into the main controller: every accepted Picture and QR code
// component is prepared while the project loads, and the preview is the design as it is (no data
// record, preview numbering, with the label frame).
#include "app/main_controller.h"
#include "platform/screen.h"
#include "render/component_drawing.h"
#include "render/image_codecs.h"
#include "render/label_renderer.h"

namespace lp::app {
namespace {

const MainHookRegistrar installRenderer([](MainController& main, MainWindow*) {
  main.prepare = [&main](LabelComponent& c, const ProjectFile& file) {
    prepareComponent(c, file, main.runDir());
  };
  main.previewRenderer = [](LabelProject& project) {
    RenderOptions options;
    options.frame = true;
    return encodeBmp(LabelRenderer(logicalDpi()).renderLabel(project, nullptr, options).image);
  };
});

}  // namespace
}  // namespace lp::app
