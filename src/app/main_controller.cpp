// Start-up, summary, Save As, exit and clean-up of the main window.
#include "app/main_controller.h"

#include <algorithm>
#include <charconv>

#include "app/project_copy_writer.h"
#include "app/wiring.h"
#include "common/files.h"
#include "datasource/record_binding.h"
#include "platform/screen.h"
#include "project/startup.h"
#include "render/image_codecs.h"
#include "render/label_renderer.h"

namespace lp::app {
std::unique_ptr<MainController> makeMainController(std::string runDir, Dialogs& dialogs,
                                                   FontRegistry& fonts, MainView* view,
                                                   MainWindow* window) {
  // installServices plugs the other subsystems into the hooks once the controller exists. The
  // window is handed on for services that need it.
  auto controller = std::make_unique<MainController>(std::move(runDir), dialogs, fonts, view);
  installServices(*controller, window);
  return controller;
}

MainController::MainController(std::string runDir, Dialogs& dialogs, FontRegistry& fonts,
                               MainView* view)
    : runDir_(std::move(runDir)),
      dialogs_(dialogs),
      fonts_(fonts),
      view_(view),
      projectPath_(lp::projectPath(runDir_)) {}

// cleanUp is harmless twice, so destroying a controller whose startUp already failed and cleaned
// up is fine.
MainController::~MainController() { cleanUp(); }

bool MainController::startUp() {
  // Unregisters fonts left from an earlier startUp on this controller; on the first call the list
  // is empty.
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
  // The temp folder lives under the run directory. A directory that cannot be written fails here
  // with the folder's own reason.
  auto temp = TempFolder::create(runDir_);
  if (!temp) {
    dialogs_.message(temp.reason().message, "错误", MsgButtons::Ok, MsgIcon::Error);
    cleanUp();
    return false;
  }
  temp_ = std::move(temp).value();
  if (view_) view_->showOpeningWindow();
  const std::string& path = projectPath_;
  dialogs_.setSubject(path);
  // The password callback asks the user only if the loader calls it. Fonts registered while
  // loading are collected in registeredFonts_, so cleanUp can unregister them.
  LoadContext context{runDir_, temp_.path(),
                      [this] { return dialogs_.password("请输入项目文件密码", "需要密码"); },
                      fonts_, registeredFonts_, prepare};
  // A missing file has only the message below; any other failure says first what went wrong.
  const bool exists = fileExists(path);
  // A missing file yields a failed Status with an empty Reason, so it takes the failure path but
  // skips the loader's message.
  const Status loaded = exists ? loadProject(path, file_, project_, context) : Status(Reason{});
  if (!loaded) {
    if (exists)
      dialogs_.message(loaded.reason().message, "载入错误", MsgButtons::Ok, MsgIcon::Error);
    if (view_) view_->closeOpeningWindow();
    dialogs_.message("标签项目文件：" + path + "无效或者已被其他软件锁定，打开失败！", "错误",
                     MsgButtons::Ok, MsgIcon::Error);
    dialogs_.setSubject("");
    cleanUp();
    return false;
  }
  dialogs_.setSubject("");
  // A freshly loaded project has nothing unsaved.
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
  // The size check keeps the offset from underflowing. Example: with run dir R, the summary ends
  // in R/VLB/VLB.vlb; with --project /home/x/a.vlb that tail is replaced by /home/x/a.vlb.
  if (projectPath_ != defaultPath && summary_.size() >= defaultPath.size() &&
      summary_.compare(summary_.size() - defaultPath.size(), defaultPath.size(), defaultPath) == 0)
    summary_.replace(summary_.size() - defaultPath.size(), defaultPath.size(), projectPath_);
  if (view_) view_->setSummary(summary_);

  // A batch project previews its records: the source is (re)opened, as the bindings or the
  // source may have changed since it was last read.
  source_.reset();
  // Clearing the records first means a project that is no longer batch drops the old source and
  // record bar state.
  records_ = {};
  const DataSource& ds = project_.dataSource;
  // A project counts as batch when it names a source file or has a non-zero source type.
  records_.batch = !ds.sourceFile.empty() || ds.sourceType != 0;
  if (records_.batch) {
    auto opened = openRecordSource(ds);
    if (opened) {
      auto count = (*opened)->count();
      // Counting can fail separately from opening. Its reason then becomes the status and no
      // source is kept.
      if (count) {
        source_ = std::move(*opened);
        records_.count = *count;
        if (records_.count == 0) records_.status = "数据源中没有记录";
      } else {
        records_.status = count.reason().message;
      }
    } else {
      records_.status = opened.reason().message;
    }
    // With records, record 1 is shown. Otherwise the design is shown and the status built above
    // explains why.
    if (records_.count > 0) return onShowRecord(1);
  }
  showDesign();
}

void MainController::showDesign() {
  // Only current is reset, so a status such as "数据源中没有记录" survives into the record bar.
  records_.current = 0;
  if (view_) view_->setRecordPreview(records_);
  // Without a renderer the preview is cleared rather than left on a record's label.
  preview_ = previewRenderer ? previewRenderer(project_) : QImage();
  // A batch project without a renderer still pushes the empty image, so the last record's label
  // does not stay on screen.
  if (view_ && (previewRenderer || records_.batch)) view_->setPreview(preview_);
}

void MainController::onShowRecord(int64_t n) {
  if (!source_ || records_.count < 1) return;
  // With 50 records, Previous at record 1 asks for 0 and shows 1, and Next at 50 asks for 51 and
  // shows 50.
  n = std::clamp<int64_t>(n, 1, records_.count);
  const RecordRead read = source_->read(n);
  records_.problems.clear();
  // NotFound and Failed both fall back to the design. Failed shows the reader's reason, and the
  // other case names the missing record number.
  if (read.status != RecordRead::Status::Found) {
    // The file changed or went away since it was counted.
    records_.status = read.status == RecordRead::Status::Failed
                          ? read.reason.message
                          : "第 " + std::to_string(n) + " 条记录不存在";
    return showDesign();
  }
  std::vector<LabelProblem> problems;
  // Binding problems are gathered first; the renderer's problems are appended after them.
  const LabelValues values = bindRecord(project_, read.record, &problems);
  RenderOptions options;
  options.index = n;  // a run from record 1 gives record n the label number n
  options.record = n;
  options.frame = true;
  // One renderer for the controller's life: the design's pictures are fitted once, not at every
  // step through the records.
  if (!recordRenderer_) recordRenderer_.emplace(logicalDpi());
  RenderedLabel label = recordRenderer_->renderLabel(project_, &values, options);
  problems.insert(problems.end(), label.problems.begin(), label.problems.end());
  records_.current = n;
  records_.status = "记录 " + std::to_string(n) + " / " + std::to_string(records_.count);
  for (const LabelProblem& p : problems) records_.problems.push_back(formatProblem(p));
  preview_ = std::move(label.image);
  if (view_) {
    view_->setRecordPreview(records_);
    view_->setPreview(preview_);
  }
}

bool MainController::onJumpToRecord(const std::string& text) {
  if (!source_ || records_.count < 1) return false;
  // Only spaces are trimmed: "  12 " becomes "12", and an all-space text becomes "" and is
  // rejected.
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  const std::string number = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  int64_t n = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, n);
  // from_chars must consume the whole text. So "12a" (stops at 'a'), "+3" (no sign accepted), an
  // overflow (out of range) and 0 or count+1 all produce the warning.
  if (number.empty() || ec != std::errc() || ptr != end || n < 1 || n > records_.count) {
    dialogs_.message("请输入 1 到 " + std::to_string(records_.count) + " 之间的记录号！", "记录",
                     MsgButtons::Ok, MsgIcon::Warning);
    return false;
  }
  onShowRecord(n);
  return true;
}

namespace {

// The exit question; with unsaved binding changes it says what leaving loses.
std::string exitQuestion(bool unsaved) {
  // Without unsaved binding changes the question is only whether to leave.
  if (!unsaved) return "确定要退出本工具？";
  return "数据源绑定已更改但尚未保存，退出后这些更改将丢失（可先用“另存为…”保存为项目文件）。"
         "\r\n\r\n确定要退出本工具？";
}

// Compares only the data-source settings and, index by index, each component's binding fields.
// Other edits never count as unsaved, and reordering components with different bindings does.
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

// Clean-up runs only after confirmation; the window then quits.
bool MainController::onExit() {
  if (dialogs_.message(exitQuestion(unsaved_), "退出", MsgButtons::OkCancel, MsgIcon::Warning) !=
      MsgResult::Ok)
    return false;
  cleanUp();
  return true;
}

// No clean-up here; the destructor runs it once the window has closed.
bool MainController::onCloseQuery() {
  return dialogs_.message(exitQuestion(unsaved_), "退出", MsgButtons::OkCancel, MsgIcon::Warning) ==
         MsgResult::Ok;
}

void MainController::applyBindings(LabelProject project) {
  // Nothing here clears the flag: changing bindings back still leaves unsaved_ true until onSaveAs
  // succeeds.
  if (!sameBindings(project_, project)) unsaved_ = true;
  project_ = std::move(project);
  showSummary();
}

bool MainController::onSaveAs() {
  // An empty entry list means startUp never loaded a project.
  if (file_.entryList().empty()) return false;  // no project was opened
  const auto chosen = dialogs_.saveFile("另存为", "标签项目文件 (*.vlb);;所有文件 (*)");
  if (!chosen || chosen->empty()) return false;
  // The copy writer reads from the opened file, so overwriting that file is refused.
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
  // The copy is written elsewhere and projectPath_ stays the opened file; only the unsaved flag is
  // cleared.
  unsaved_ = false;
  dialogs_.message("项目已另存为：" + *chosen, "另存为", MsgButtons::Ok, MsgIcon::Information);
  return true;
}

// Fonts are unregistered first, then the temp folder is removed, then the symbol library is
// unloaded.
void MainController::cleanUp() {
  unregisterFonts(fonts_, registeredFonts_);
  temp_.remove();
  symbols_.unload(fonts_);
}

}  // namespace lp::app
