// The GUI entry: a QApplication with Qt's Chinese texts, the main window and its controller.
// Start-up runs once the window is on screen; a failed start-up ends the program after its
// messages. Without a display the program says so and ends with exit code 1.
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cli.h"
#include "app/main_controller.h"
#include "app/main_window.h"
#include "platform/font_registry.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_translations.h"

namespace lp::cli {
namespace {

constexpr const char* kGuiUsage = "usage: labelprint [--dir DIR] [--project FILE]\n";

std::string envText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The platform Qt will use: -platform NAME, else QT_QPA_PLATFORM, else "" (Qt's default, xcb
// or wayland on this system).
std::string chosenPlatform(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "-platform") return argv[i + 1];
  return envText("QT_QPA_PLATFORM");
}

// Messages Qt writes while the application object is made: the platform plugin first warns
// ("could not connect to display :1") and then ends the process with a fatal message when it
// cannot reach its display. That becomes our own message and exit code 1; without a failure
// the warnings are written as Qt would.
QStringList& earlyMessages() {
  static QStringList messages;
  return messages;
}

void startUpMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    earlyMessages() << text;
    return;
  }
  const QString why =
      earlyMessages().isEmpty() ? text.section('\n', 0, 0) : earlyMessages().first();
  std::fprintf(stderr, "labelprint: 无法连接图形显示（%s），主窗口不能打开\n",
               why.toUtf8().constData());
  std::fprintf(stderr, "labelprint: 不用窗口的功能见 labelprint --help\n");
  std::_Exit(1);
}

}  // namespace

int runGui(int argc, char** argv, const std::string& defaultRunDir) {
  const std::string platform = chosenPlatform(argc, argv);
  const bool desktopPlatform =
      platform.empty() || platform.rfind("xcb", 0) == 0 || platform.rfind("wayland", 0) == 0;
  if (desktopPlatform && envText("DISPLAY").empty() && envText("WAYLAND_DISPLAY").empty()) {
    std::fprintf(stderr, "labelprint: 没有图形显示（DISPLAY 未设置），主窗口不能打开\n");
    std::fprintf(stderr, "labelprint: 不用窗口的功能见 labelprint --help\n");
    return 1;
  }
  const QtMessageHandler previous = qInstallMessageHandler(startUpMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(previous);
  for (const QString& message : earlyMessages())
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
  installQtTranslations(app);

  ArgParser args(std::vector<std::string>(argv + 1, argv + argc));
  const std::string runDir = args.takeDir(defaultRunDir);
  const std::string project = args.takeProject(runDir);
  const std::vector<std::string> rest = args.positional();
  if (args.error() || !rest.empty()) {
    std::fprintf(
        stderr, "labelprint: %s\n",
        args.error() ? args.errorText().c_str() : ("unexpected argument " + rest.front()).c_str());
    std::fputs(kGuiUsage, stderr);
    return 2;
  }

  app::MainWindow window;
  QtDialogs dialogs(&window);
  QtFontRegistry fonts;
  auto controller = app::makeMainController(runDir, dialogs, fonts, &window, &window);
  controller->setProjectPath(project);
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
