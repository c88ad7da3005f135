/*
 * Keeps the Qt id of each registered path. Adding a path again registers it anew and drops the
 * older id, and removal looks the id up.
 */
#include "platform/font_registry.h"

#include <QFontDatabase>
#include <QString>

namespace lp {

bool QtFontRegistry::addFont(const std::string& path) {
  int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
  if (id < 0) return false;
  auto old = ids_.find(path);
  if (old != ids_.end()) QFontDatabase::removeApplicationFont(old->second);
  ids_[path] = id;
  return true;
}

bool QtFontRegistry::removeFont(const std::string& path) {
  auto it = ids_.find(path);
  if (it == ids_.end()) return false;
  // The entry is erased even when Qt refuses the removal.
  bool ok = QFontDatabase::removeApplicationFont(it->second);
  ids_.erase(it);
  return ok;
}

}  // namespace lp
