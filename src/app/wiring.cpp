/*
 * Installs the renderer, the binding window and the print command into the controller, in that
 * order.
 */
#include "app/wiring.h"

namespace lp::app {

void installServices(MainController& main, MainWindow* window) {
  installRenderer(main, window);
  installSetUpLabel(main, window);
  installPrint(main, window);
}

}  // namespace lp::app
