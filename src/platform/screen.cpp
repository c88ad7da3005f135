/*
 * Reads the primary screen's logical vertical resolution, falling back to 96 without a GUI
 * application or screen.
 */
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace lp {
namespace {

QScreen* primary() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::primaryScreen();
}

}  // namespace

int logicalDpi() {
  QScreen* s = primary();
  if (!s) return 96;
  int dpi = static_cast<int>(s->logicalDotsPerInchY());
  return dpi > 0 ? dpi : 96;
}

}  // namespace lp
