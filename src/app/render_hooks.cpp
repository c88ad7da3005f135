// Installs the label renderer into the main controller: every accepted Picture and QR code
// component is prepared while the project loads, and the preview is renderLabel(project, 0, 0, 1)
// (no data record, preview numbering, with the label frame).
#include <memory>

#include "app/main_controller.h"
#include "platform/screen.h"
#include "render/component_drawing.h"
#include "render/label_renderer.h"

namespace lp::app {
namespace {

const MainHookRegistrar installRenderer([](MainController& main, MainWindow*) {
  main.prepare = [&main](LabelComponent& c, const ProjectFile& file) {
    prepareComponent(c, file, main.runDir());
  };
  // One renderer per controller: its auxiliary surfaces live as long as the window.
  auto renderer = std::make_shared<LabelRenderer>(logicalDpi(), &main.dialogs());
  main.previewRenderer = [renderer](LabelProject& project) {
    return renderer->renderLabel(project, 0, 0, 1);
  };
});

}  // namespace
}  // namespace lp::app
