// Start-up, summary, Save As, exit and clean-up of the main window.
#include "app/main_controller.h"

#include "app/project_copy_writer.h"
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
    : runDir_(std::move(runDir)),
      dialogs_(dialogs),
      fonts_(fonts),
      view_(view),
      projectPath_(lp::projectPath(runDir_)) {}

MainController::~MainController() { cleanUp(); }

bool MainController::startUp() {
  unregisterFonts(fonts_, registeredFonts_);
  dialogs_.setSubject(runDir_ + "/ICOFont");
  if (!symbols_.load(runDir_, fonts_)) {
    dialogs_.message(
        "Vemlo的内置标志库丢失，请重新安装软件或许可以解决此问题！\r\n本软件现在需要退出！", "错误",
        MsgButtons::Ok, MsgIcon::Error);
    dialogs_.setSubject("");
    cleanUp();
    return false;
  }
  if (view_) view_->showOpeningWindow();
  const std::string& path = projectPath_;
  dialogs_.setSubject(path);
  LoadContext context{runDir_, dialogs_, fonts_, registeredFonts_, prepare};
  if (!loadProject(path, file_, project_, context)) {
    if (view_) view_->closeOpeningWindow();
    dialogs_.message("标签项目文件：" + path + "无效或者已被其他软件锁定，打开失败！", "错误",
                     MsgButtons::Ok, MsgIcon::Error);
    dialogs_.setSubject("");
    cleanUp();
    return false;
  }
  dialogs_.setSubject("");
  unsaved_ = false;
  showSummary();
  if (view_) view_->closeOpeningWindow();
  return true;
}

void MainController::showSummary() {
  summary_ = summaryText(project_, runDir_);
  // The summary's last line names the project file; with --project that is not the one below
  // the run directory.
  const std::string defaultPath = lp::projectPath(runDir_);
  if (projectPath_ != defaultPath && summary_.size() >= defaultPath.size() &&
      summary_.compare(summary_.size() - defaultPath.size(), defaultPath.size(), defaultPath) == 0)
    summary_.replace(summary_.size() - defaultPath.size(), defaultPath.size(), projectPath_);
  if (view_) view_->setSummary(summary_);
  if (previewRenderer) {
    preview_ = previewRenderer(project_);
    if (view_) view_->setPreview(preview_);
  }
}

namespace {

// The exit question; with unsaved binding changes it says what leaving loses.
std::string exitQuestion(bool unsaved) {
  if (!unsaved) return "确定要退出本工具？";
  return "数据源绑定已更改但尚未保存，退出后这些更改将丢失（可先用“另存为…”保存为项目文件）。"
         "\r\n\r\n确定要退出本工具？";
}

bool sameBindings(const LabelProject& a, const LabelProject& b) {
  const auto same = [](const DataSource& x, const DataSource& y) {
    return x.sourceFile == y.sourceFile && x.sourceType == y.sourceType &&
           x.sourcePassword == y.sourcePassword && x.sourceTable == y.sourceTable;
  };
  if (a.batch != b.batch || !same(a.dataSource, b.dataSource) ||
      a.components.size() != b.components.size())
    return false;
  for (size_t i = 0; i < a.components.size(); ++i) {
    const LabelComponent& x = a.components[i];
    const LabelComponent& y = b.components[i];
    if (x.boundSource != y.boundSource || x.boundSourceType != y.boundSourceType ||
        x.boundTable != y.boundTable || x.boundField != y.boundField ||
        x.boundOption != y.boundOption)
      return false;
  }
  return true;
}

}  // namespace

bool MainController::onExit() {
  if (dialogs_.message(exitQuestion(unsaved_), "退出", MsgButtons::OkCancel, MsgIcon::Warning) !=
      MsgResult::Ok)
    return false;
  cleanUp();
  return true;
}

bool MainController::onCloseQuery() {
  return dialogs_.message(exitQuestion(unsaved_), "退出", MsgButtons::OkCancel,
                          MsgIcon::Warning) == MsgResult::Ok;
}

void MainController::applyBindings(LabelProject project) {
  if (!sameBindings(project_, project)) unsaved_ = true;
  project_ = std::move(project);
  showSummary();
}

bool MainController::onSaveAs() {
  if (file_.entryList().empty()) return false;  // no project was opened
  const auto chosen = dialogs_.saveFile("另存为", "标签项目文件 (*.vlb);;所有文件 (*)");
  if (!chosen || chosen->empty()) return false;
  if (sameFile(*chosen, projectPath_)) {
    dialogs_.message("不能覆盖已打开的项目文件：" + projectPath_ + "\r\n请选择另一个文件名！",
                     "另存为", MsgButtons::Ok, MsgIcon::Warning);
    return false;
  }
  const Status written = writeProjectCopy(file_, project_, *chosen);
  if (!written) {
    dialogs_.message(written.reason().message, "另存为", MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  unsaved_ = false;
  dialogs_.message("项目已另存为：" + *chosen, "另存为", MsgButtons::Ok, MsgIcon::Information);
  return true;
}

void MainController::cleanUp() {
  unregisterFonts(fonts_, registeredFonts_);
  removeFolder(tempFolder(runDir_));
  symbols_.unload(fonts_);
}

}  // namespace lp::app
