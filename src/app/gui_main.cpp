// The GUI entry: a QApplication, the main window and its controller. Start-up runs once the
// window is on screen; a failed start-up ends the program after its messages.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/cli.h"
#include "app/main_controller.h"
#include "app/main_window.h"
#include "platform/font_registry.h"
#include "platform/qt/qt_dialogs.h"

namespace lp::cli {

int runGui(int argc, char** argv, const std::string& defaultRunDir) {
  QApplication app(argc, argv);
  ArgParser args(std::vector<std::string>(argv + 1, argv + argc));
  const std::string runDir = args.takeDir(defaultRunDir);
  const std::vector<std::string> rest = args.positional();
  if (args.error() || !rest.empty()) {
    std::fprintf(stderr, "usage: labelprint [--dir DIR]\n");
    return 2;
  }

  app::MainWindow window;
  QtDialogs dialogs(&window);
  QtFontRegistry fonts;
  auto controller = app::makeMainController(runDir, dialogs, fonts, &window, &window);
  window.setController(controller.get());
  window.show();
  QTimer::singleShot(0, &window, [&] {
    if (!controller->startUp()) QApplication::exit(1);
  });
  const int rc = app.exec();
  window.setController(nullptr);
  return rc;
}

}  // namespace lp::cli
