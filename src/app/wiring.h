// The one place that connects the main controller to the services of the other subsystems:
// the renderer (preview and the preparation of pictures while the project loads), the binding
// window ("设置标签") and the print command ("打印标签"). `window` is null on the command line.
#pragma once

namespace lp::app {

class MainController;
class MainWindow;

// Installs every service into the controller; makeMainController calls it.
void installServices(MainController& main, MainWindow* window);

// The parts, each next to the code it wires.
void installRenderer(MainController& main, MainWindow* window);
void installSetUpLabel(MainController& main, MainWindow* window);
void installPrint(MainController& main, MainWindow* window);

}  // namespace lp::app
