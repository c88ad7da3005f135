// Qt's own texts (standard buttons of message boxes, the file dialog, context menus of text
// boxes) in Chinese, from the zh_CN catalogues Qt installs with its translations.
#pragma once

class QCoreApplication;

namespace lp {

// Loads qtbase_zh_CN.qm from Qt's translations folder and installs it on the application.
// False when the catalogue is missing (Qt then shows its English texts).
bool installQtTranslations(QCoreApplication& app);

}  // namespace lp
