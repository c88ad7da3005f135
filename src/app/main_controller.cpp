// Start-up, summary, exit and clean-up of the main window.
#include "app/main_controller.h"

#include "common/files.h"
#include "project/startup.h"

namespace lp::app {
namespace {

std::vector<MainHookInstaller>& installers() {
  static std::vector<MainHookInstaller> list;
  return list;
}

}  // namespace

MainHookRegistrar::MainHookRegistrar(MainHookInstaller installer) {
  installers().push_back(installer);
}

std::unique_ptr<MainController> makeMainController(std::string runDir, Dialogs& dialogs,
                                                   FontRegistry& fonts, MainView* view,
                                                   MainWindow* window) {
  auto controller = std::make_unique<MainController>(std::move(runDir), dialogs, fonts, view);
  for (MainHookInstaller install : installers()) install(*controller, window);
  return controller;
}

MainController::MainController(std::string runDir, Dialogs& dialogs, FontRegistry& fonts,
                               MainView* view)
    : runDir_(std::move(runDir)), dialogs_(dialogs), fonts_(fonts), view_(view) {}

MainController::~MainController() { cleanUp(); }

bool MainController::startUp() {
  unregisterFonts(fonts_, registeredFonts_);
  if (!symbols_.load(runDir_, fonts_)) {
    dialogs_.message(
        "Vemlo的内置标志库丢失，请重新安装软件或许可以解决此问题！\r\n本软件现在需要退出！", "错误",
        MsgButtons::Ok, MsgIcon::Error);
    cleanUp();
    return false;
  }
  if (view_) view_->showOpeningWindow();
  const std::string path = projectPath(runDir_);
  LoadContext context{runDir_, dialogs_, fonts_, registeredFonts_, prepare};
  if (!loadProject(path, file_, project_, context)) {
    if (view_) view_->closeOpeningWindow();
    dialogs_.message("标签项目文件：" + path + "无效或者已被其他软件锁定，打开失败！", "错误",
                     MsgButtons::Ok, MsgIcon::Error);
    cleanUp();
    return false;
  }
  showSummary();
  if (view_) view_->closeOpeningWindow();
  return true;
}

void MainController::showSummary() {
  summary_ = summaryText(project_, runDir_);
  if (view_) view_->setSummary(summary_);
  if (previewRenderer) {
    preview_ = previewRenderer(project_);
    if (view_) view_->setPreview(preview_);
  }
}

bool MainController::onExit() {
  if (dialogs_.message("确定要退出本工具？", "退出", MsgButtons::OkCancel, MsgIcon::Warning) !=
      MsgResult::Ok)
    return false;
  cleanUp();
  return true;
}

bool MainController::onCloseQuery() {
  return dialogs_.message("确定要退出本工具？", "退出", MsgButtons::OkCancel, MsgIcon::Warning) ==
         MsgResult::Ok;
}

void MainController::cleanUp() {
  unregisterFonts(fonts_, registeredFonts_);
  removeFolder(tempFolder(runDir_));
  symbols_.unload(fonts_);
}

}  // namespace lp::app
