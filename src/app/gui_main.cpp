// The GUI entry: a QApplication and the main window.
#include <QApplication>
#include <QLabel>

#include "app/cli.h"

namespace lp::cli {

int runGui(int argc, char** argv, const std::string& runDir) {
  QApplication app(argc, argv);
  QLabel label(QString::fromStdString(runDir));
  label.show();
  return app.exec();
}

}  // namespace lp::cli
