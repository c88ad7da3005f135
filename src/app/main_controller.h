// The behaviour of the main window without widgets: start-up (symbol library, project), the
// summary and preview, stepping the preview through the records of a batch project, "另存为…",
// the exit question and clean-up. It owns the one LabelProject of the run,
// the ProjectFile, the registered fonts and the symbol library. The window (or a test double,
// or nothing on the command line) shows what it is told through MainView.
//
// The services of the other subsystems (renderer, binding window, print command) are plugged
// into its hooks by app/wiring.cpp, once for each controller made by makeMainController().
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datasource/record_source.h"
#include "platform/dialogs.h"
#include "platform/font_registry.h"
#include "project/label_project.h"
#include "project/project_file.h"
#include "project/project_loader.h"
#include "project/symbol_library.h"
#include "project/temp_folder.h"
#include "render/label_renderer.h"

namespace lp::app {

class MainWindow;

// What the preview shows of a batch project's records.
struct RecordPreview {
  bool batch = false;                 // the project takes its labels from a data source
  int64_t current = 0;                // the record the preview is filled from; 0: none (the design)
  int64_t count = 0;                  // records in the source
  std::string status;                 // "记录 3 / 50", or why no record is shown
  std::vector<std::string> problems;  // of the record shown, one line each
};

class MainView {
 public:
  virtual ~MainView() = default;
  virtual void setSummary(const std::string& utf8) = 0;
  // Encoded picture bytes (BMP as a rule); empty or undecodable bytes clear the preview.
  virtual void setPreview(const QImage& picture) = 0;
  // The small "打开标签项目，请稍等..." window.
  virtual void showOpeningWindow() = 0;
  virtual void closeOpeningWindow() = 0;
  // The record bar of a batch project (hidden when `batch` is false).
  virtual void setRecordPreview(const RecordPreview& records) { (void)records; }
};

class MainController {
 public:
  MainController(std::string runDir, Dialogs& dialogs, FontRegistry& fonts,
                 MainView* view = nullptr);
  ~MainController();  // runs cleanUp
  MainController(const MainController&) = delete;
  MainController& operator=(const MainController&) = delete;

  // Symbol library, this instance's temp folder, opening window, project, summary. False when
  // the program must end (a run directory that cannot be written ends it too): the messages
  // have been shown and clean-up has run.
  bool startUp();
  // Summary text, then the preview: for a batch project the label filled from the record shown
  // (record 1 after the source was (re)opened), otherwise the design from previewRenderer
  // (when installed).
  void showSummary();
  // The record controls: show record n (clamped to 1..count), the previous or next one, or the
  // number typed in the jump box (a message when it is not a record number; false then).
  void onShowRecord(int64_t n);
  void onPreviousRecord() { onShowRecord(records_.current - 1); }
  void onNextRecord() { onShowRecord(records_.current + 1); }
  bool onJumpToRecord(const std::string& text);
  const RecordPreview& recordPreview() const { return records_; }
  // The exit button: true when the user confirmed (clean-up has run; the caller quits). With
  // unsaved binding changes the question says they will be lost.
  bool onExit();
  // The window's close button: true when the window may close.
  bool onCloseQuery();
  // "另存为…": asks for a new project file and writes the project as it now is there (never
  // over the opened project file). True when written.
  bool onSaveAs();
  // Takes over the result of the binding window; binding changes count as unsaved until the
  // project is saved with onSaveAs.
  void applyBindings(LabelProject project);
  bool hasUnsavedChanges() const { return unsaved_; }

  // The project file opened by startUp: <run dir>/VLB/VLB.vlb unless set before startUp
  // (--project). The symbol library and the temp folder stay those of the run directory.
  void setProjectPath(std::string path) { projectPath_ = std::move(path); }
  const std::string& projectPath() const { return projectPath_; }
  // Unregisters the project and symbol fonts and removes this instance's temp folder (and
  // <run dir>/temp when no other instance uses it); harmless twice.
  void cleanUp();

  LabelProject& project() { return project_; }
  const LabelProject& project() const { return project_; }
  void setProject(LabelProject project) { project_ = std::move(project); }
  const ProjectFile& projectFile() const { return file_; }
  const std::string& runDir() const { return runDir_; }
  // This instance's folder inside <run dir>/temp/ while started; "" otherwise.
  const std::string& tempDir() const { return temp_.path(); }
  Dialogs& dialogs() { return dialogs_; }
  FontRegistry& fonts() { return fonts_; }
  const std::vector<std::string>& registeredFonts() const { return registeredFonts_; }
  const SymbolLibrary& symbolLibrary() const { return symbols_; }
  const std::string& summary() const { return summary_; }
  const QImage& preview() const { return preview_; }  // the last preview
  MainView* view() const { return view_; }

  // Hooks filled by other subsystems (all may stay empty).
  PrepareHook prepare;                                        // per prepared component at load
  std::function<QImage(LabelProject&)> previewRenderer;  // the design as the preview shows it
  std::function<void()> onSetUpLabel;                         // "设置标签"
  std::function<void()> onPrint;                              // "打印标签"

 private:
  // The design preview, with the record bar saying why no record is shown.
  void showDesign();

  std::string runDir_;
  Dialogs& dialogs_;
  FontRegistry& fonts_;
  MainView* view_;
  LabelProject project_;
  ProjectFile file_;
  std::vector<std::string> registeredFonts_;
  TempFolder temp_;
  SymbolLibrary symbols_;
  std::string projectPath_;
  std::string summary_;
  QImage preview_;
  bool unsaved_ = false;
  std::unique_ptr<RecordSource> source_;
  RecordPreview records_;
  std::optional<LabelRenderer> recordRenderer_;
};

// A controller with every service installed (app/wiring.h).
std::unique_ptr<MainController> makeMainController(std::string runDir, Dialogs& dialogs,
                                                   FontRegistry& fonts, MainView* view,
                                                   MainWindow* window);

}  // namespace lp::app
