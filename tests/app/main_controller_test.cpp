// The main window's controller: start-up and its failures, summary and preview, exit and
// clean-up; driven with scripted dialogs and a recording view.
#include "app/main_controller.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "../project/fixtures.h"
#include "common/gbk.h"
#include "project/project_keys.h"
#include "platform/scripted_dialogs.h"

namespace lp::app {
namespace {

using test::ProjectBuilder;
using test::RecordingFonts;
using test::TempDir;

struct RecordingView : MainView {
  std::vector<std::string> calls;
  std::string summary;
  QImage preview;
  void setSummary(const std::string& utf8) override {
    calls.push_back("summary");
    summary = utf8;
  }
  void setPreview(const QImage& picture) override {
    calls.push_back("preview");
    preview = picture;
  }
  void showOpeningWindow() override { calls.push_back("open"); }
  void closeOpeningWindow() override { calls.push_back("close"); }
};

const char* kSymbolMessage =
    "Vemlo的内置标志库丢失，请重新安装软件或许可以解决此问题！\r\n本软件现在需要退出！";

struct ControllerTest : ::testing::Test {
  TempDir dir;
  ScriptedDialogs dialogs;
  RecordingFonts fonts;
  RecordingView view;
  std::unique_ptr<MainController> controller =
      std::make_unique<MainController>(dir.path, dialogs, fonts, &view);

  void writeProject() {
    ProjectBuilder b;
    b.value("projname", "样品")
        .value("createtime", "2024-01-01")
        .value("long", "400")
        .value("width", "600")
        .value("fontn", "1")
        .raw("font1", readFile("/usr/share/fonts/opentype/urw-base35/D050000L.otf").value(), "")
        .value("comcount", "1")
        .value("com1", "4|0|0|100|100|NULL|0||0|0||abc|0");
    ASSERT_TRUE(b.write(dir / "VLB/VLB.vlb"));
  }
  std::string projectFailure() {
    return "标签项目文件：" + dir.path + "/VLB/VLB.vlb无效或者已被其他软件锁定，打开失败！";
  }
};

TEST_F(ControllerTest, StartUpShowsSummaryAndPreview) {
  test::makeSymbolLibrary(dir.path);
  writeProject();
  int prepared = 0;
  controller->prepare = [&](std::vector<LabelComponent>& components, const ProjectFile&) {
    ++prepared;
    for (auto& c : components) c.note = "QR";
  };
  // A preview as wide as the design has components.
  controller->previewRenderer = [](LabelProject& p) {
    return QImage(static_cast<int>(p.components.size()), 1, QImage::Format_RGB32);
  };
  ASSERT_TRUE(controller->startUp());
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"open", "summary", "preview", "close"}));
  EXPECT_EQ(view.summary, controller->summary());
  EXPECT_EQ(
      view.summary,
      "名称：样品\r\n\r\n尺寸：40 x 60毫米\r\n\r\n创建日期：2024-01-01\r\n\r\n批量标签：否\r\n\r\n"
      "数据源：<未设置>\r\n\r\n路径：" +
          dir.path + "/VLB/VLB.vlb");
  EXPECT_EQ(view.preview.width(), 1);
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(controller->project().components.at(0).note, "QR");
  // Symbol fonts first, then the project's font.
  EXPECT_EQ(fonts.added,
            (std::vector<std::string>{dir / "ICOFont/VemloICOFONT1.dat",
                                      dir / "ICOFont/VemloICOFONT2.dat",
                                      controller->tempDir() + "/font1.ttf"}));
  EXPECT_EQ(std::filesystem::path(controller->tempDir()).parent_path(), dir / "temp");
  EXPECT_EQ(controller->symbolLibrary().records().size(), 2u);

  // The binding window hands back a changed copy; the summary follows it.
  LabelProject copy = controller->project();
  copy.dataSource.sourceType = 7;
  controller->setProject(copy);
  controller->showSummary();
  EXPECT_NE(view.summary.find("批量标签：是\r\n\r\n数据源：\r\n\r\n"), std::string::npos);
}

TEST_F(ControllerTest, MissingSymbolLibraryEndsBeforeTheProjectIsOpened) {
  writeProject();
  EXPECT_FALSE(controller->startUp());
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, kSymbolMessage);
  EXPECT_EQ(dialogs.asked[0].caption, "错误");
  EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Error);
  EXPECT_TRUE(view.calls.empty());
  EXPECT_TRUE(fonts.added.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "temp"));
}

TEST_F(ControllerTest, MissingOrDamagedProject) {
  test::makeSymbolLibrary(dir.path);
  EXPECT_FALSE(controller->startUp());
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, projectFailure());
  EXPECT_EQ(dialogs.asked[0].caption, "错误");
  EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Error);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"open", "close"}));
  EXPECT_TRUE(fonts.active.empty());  // clean-up ran: the symbol fonts are gone again

  // A damaged file: the container's message first, then the start-up's.
  createFolders(dir / "VLB");
  writeFile(dir / "VLB/VLB.vlb", "OP268 broken");
  dialogs.asked.clear();
  EXPECT_FALSE(controller->startUp());
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0].text, "项目文件读取错误，文件可能已损坏！");
  EXPECT_EQ(dialogs.asked[0].caption, "载入错误");
  EXPECT_EQ(dialogs.asked[1].text, projectFailure());
}

TEST_F(ControllerTest, ExitQuestionAndCleanUp) {
  test::makeSymbolLibrary(dir.path);
  writeProject();
  ASSERT_TRUE(controller->startUp());
  ASSERT_EQ(fonts.active.size(), 3u);

  dialogs.messageAnswers = {MsgResult::Cancel, MsgResult::Cancel, MsgResult::Ok};
  EXPECT_FALSE(controller->onExit());
  EXPECT_FALSE(controller->onCloseQuery());
  ASSERT_EQ(dialogs.asked.size(), 2u);
  for (const auto& a : dialogs.asked) {
    EXPECT_EQ(a.text, "确定要退出本工具？");
    EXPECT_EQ(a.caption, "退出");
    EXPECT_EQ(a.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(a.icon, MsgIcon::Warning);
  }
  // Cancel keeps everything in place.
  EXPECT_EQ(fonts.active.size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(controller->tempDir() + "/font1.ttf"));

  EXPECT_TRUE(controller->onExit());
  EXPECT_TRUE(fonts.active.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "temp"));
  const size_t removed = fonts.removed.size();
  controller->cleanUp();
  controller.reset();  // the destructor cleans up once more, harmlessly
  EXPECT_EQ(fonts.removed.size(), removed);
  EXPECT_TRUE(std::filesystem::exists(dir / "VLB/VLB.vlb"));  // the project file stays
}

TEST_F(ControllerTest, CloseQueryOkAndDestructionCleansUp) {
  test::makeSymbolLibrary(dir.path);
  writeProject();
  ASSERT_TRUE(controller->startUp());
  EXPECT_TRUE(controller->onCloseQuery());
  EXPECT_EQ(fonts.active.size(), 3u);
  controller.reset();
  EXPECT_TRUE(fonts.active.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "temp"));
}

// A project bound the way the binding window leaves it.
LabelProject bound(LabelProject p, const std::string& txt) {
  p.batch = 1;
  p.dataSource = {txt, 7, "", ""};
  LabelComponent& qr = p.components.at(0);
  qr.boundSource = txt;
  qr.boundSourceType = 7;
  qr.boundField = 2;
  return p;
}

TEST_F(ControllerTest, SaveAsWritesTheBindingsAndReopens) {
  test::makeSymbolLibrary(dir.path);
  writeProject();
  ASSERT_TRUE(controller->startUp());
  const auto original = readFile(dir / "VLB/VLB.vlb");
  const std::string txt = dir / "数据.txt";
  controller->applyBindings(bound(controller->project(), txt));
  EXPECT_TRUE(controller->hasUnsavedChanges());

  // Cancelled dialog: nothing written. The opened project file is refused by any spelling.
  dialogs.saveAnswers = {std::nullopt, dir / "VLB/../VLB/VLB.vlb", dir / "saved/copy.vlb"};
  EXPECT_FALSE(controller->onSaveAs());
  EXPECT_FALSE(controller->onSaveAs());
  EXPECT_NE(dialogs.asked.back().text.find("不能覆盖已打开的项目文件"), std::string::npos);
  EXPECT_EQ(readFile(dir / "VLB/VLB.vlb"), original);
  // A folder that does not exist: the reason names the file, nothing is left behind.
  EXPECT_FALSE(controller->onSaveAs());
  EXPECT_NE(dialogs.asked.back().text.find(dir / "saved/copy.vlb"), std::string::npos);
  EXPECT_EQ(dialogs.asked.back().icon, MsgIcon::Error);
  EXPECT_TRUE(controller->hasUnsavedChanges());

  dialogs.saveAnswers = {dir / "copy.vlb"};
  ASSERT_TRUE(controller->onSaveAs());
  EXPECT_EQ(dialogs.asked[dialogs.asked.size() - 2].kind, "saveFile");
  EXPECT_EQ(dialogs.asked[dialogs.asked.size() - 2].text, "标签项目文件 (*.vlb);;所有文件 (*)");
  EXPECT_FALSE(controller->hasUnsavedChanges());
  EXPECT_EQ(readFile(dir / "VLB/VLB.vlb"), original);
  // Only the new file was added: the temporary file was renamed into place.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);

  // Reopened from the new file, the project has the same bindings and everything else.
  MainController reopened(dir.path, dialogs, fonts);
  reopened.setProjectPath(dir / "copy.vlb");
  ASSERT_TRUE(reopened.startUp());
  const LabelProject& p = reopened.project();
  EXPECT_EQ(p.batch, 1);
  EXPECT_EQ(p.dataSource.sourceType, 7);
  EXPECT_EQ(p.dataSource.sourceFile, txt);
  ASSERT_EQ(p.components.size(), 1u);
  EXPECT_EQ(p.components[0].boundSource, txt);
  EXPECT_EQ(p.components[0].boundSourceType, 7);
  EXPECT_EQ(p.components[0].boundField, 2);
  EXPECT_EQ(p.components[0].content, "abc");
  EXPECT_EQ(p.name, controller->project().name);
  EXPECT_EQ(fonts.added.back(), reopened.tempDir() + "/font1.ttf");  // the embedded font too
  EXPECT_NE(reopened.summary().find("路径：" + dir / "copy.vlb"), std::string::npos);

  // Saving again over the copy replaces it.
  dialogs.saveAnswers = {dir / "copy.vlb"};
  EXPECT_TRUE(controller->onSaveAs());
}

// Save As writes only what changed: every other stored byte stays, even bytes that are not GBK,
// and the changed binding is stored as GBK. A binding GBK cannot hold is refused, not written
// as "?".
TEST_F(ControllerTest, SaveAsKeepsStoredBytesAndRefusesTextsGbkCannotHold) {
  test::makeSymbolLibrary(dir.path);
  const std::string oddName = "\xFF\x80 name";
  const std::string oddRecord = "4|0|0|100|100|NULL|0||0|0||a\x80\xFF|0";
  ProjectBuilder b;
  b.raw("projname", encodeValue(oddName), "")
      .value("long", "400")
      .value("width", "600")
      .value("comcount", "1")
      .raw("com1", encodeValue(oddRecord), "");
  ASSERT_TRUE(b.write(dir / "VLB/VLB.vlb"));
  ASSERT_TRUE(controller->startUp());
  const std::string txt = dir / "数据.txt";
  controller->applyBindings(bound(controller->project(), txt));
  dialogs.saveAnswers = {dir / "copy.vlb"};
  ASSERT_TRUE(controller->onSaveAs());

  ProjectFile copy;
  std::string password = kProjectPassword;
  ASSERT_TRUE(copy.load(dir / "copy.vlb", password).ok());
  EXPECT_EQ(decodeValue(copy.getValue("projname")), oddName);
  EXPECT_EQ(decodeValue(copy.getValue("sourcefile")), utf8ToGbk(txt));
  EXPECT_EQ(decodeValue(copy.getValue("com1")),
            "4|0|0|100|100|" + utf8ToGbk(txt) + "|7||2|0||a\x80\xFF|0");

  // A file name with a character GBK has no code for.
  controller->applyBindings(bound(controller->project(), dir / "☃.txt"));
  dialogs.saveAnswers = {dir / "copy2.vlb"};
  EXPECT_FALSE(controller->onSaveAs());
  EXPECT_NE(dialogs.asked.back().text.find("GBK不能保存"), std::string::npos)
      << dialogs.asked.back().text;
  EXPECT_FALSE(std::filesystem::exists(dir / "copy2.vlb"));
}

TEST_F(ControllerTest, ExitWarnsOnlyAboutUnsavedBindingChanges) {
  test::makeSymbolLibrary(dir.path);
  writeProject();
  ASSERT_TRUE(controller->startUp());
  // The binding window confirmed without a change: nothing to lose.
  controller->applyBindings(controller->project());
  dialogs.messageAnswers = {MsgResult::Cancel, MsgResult::Cancel, MsgResult::Cancel};
  EXPECT_FALSE(controller->onExit());
  EXPECT_EQ(dialogs.asked.back().text, "确定要退出本工具？");

  controller->applyBindings(bound(controller->project(), dir / "a.txt"));
  EXPECT_FALSE(controller->onExit());
  EXPECT_FALSE(controller->onCloseQuery());
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_NE(dialogs.asked[i].text.find("尚未保存"), std::string::npos);
    EXPECT_NE(dialogs.asked[i].text.find("确定要退出本工具？"), std::string::npos);
  }
  dialogs.saveAnswers = {dir / "kept.vlb"};
  ASSERT_TRUE(controller->onSaveAs());
  dialogs.messageAnswers = {MsgResult::Cancel};
  EXPECT_FALSE(controller->onExit());
  EXPECT_EQ(dialogs.asked.back().text, "确定要退出本工具？");
}

TEST_F(ControllerTest, ProjectFromAnotherPlaceAndThePathsInMessages) {
  test::makeSymbolLibrary(dir.path);
  writeProject();
  TempDir elsewhere;
  std::filesystem::rename(dir / "VLB/VLB.vlb", elsewhere / "label.vlb");
  controller->setProjectPath(elsewhere / "label.vlb");
  ASSERT_TRUE(controller->startUp());
  EXPECT_NE(controller->summary().find("路径：" + elsewhere / "label.vlb"), std::string::npos);
  // temp stays in the run dir
  EXPECT_EQ(std::filesystem::path(controller->tempDir()).parent_path(), dir / "temp");
  EXPECT_TRUE(std::filesystem::exists(controller->tempDir() + "/font1.ttf"));
  controller->cleanUp();

  // Failures tell the dialogs which path they concern.
  MainController missing(dir.path, dialogs, fonts);
  missing.setProjectPath(elsewhere / "none.vlb");
  EXPECT_FALSE(missing.startUp());
  EXPECT_EQ(dialogs.asked.back().text,
            "标签项目文件：" + elsewhere / "none.vlb" + "无效或者已被其他软件锁定，打开失败！");
  TempDir empty;
  struct SubjectLog : ScriptedDialogs {
    std::vector<std::string> subjects;
    MsgResult message(const std::string& text, const std::string& caption, MsgButtons buttons,
                      MsgIcon icon) override {
      subjects.push_back(subject);
      return ScriptedDialogs::message(text, caption, buttons, icon);
    }
  } logged;
  MainController noSymbols(empty.path, logged, fonts);
  EXPECT_FALSE(noSymbols.startUp());
  EXPECT_EQ(logged.subjects, std::vector<std::string>{empty / "ICOFont"});
}

// Two instances on one run directory keep their files apart: each has its own folder in temp/,
// and ending one leaves the other's files in place. A folder nobody holds (an instance that
// died) is removed at the next start; a link in place of temp/ is replaced, never followed.
TEST_F(ControllerTest, InstancesKeepTheirOwnTempFolders) {
  namespace fs = std::filesystem;
  test::makeSymbolLibrary(dir.path);
  writeProject();
  TempDir outside;
  writeFile(outside / "keep", "x");
  fs::create_directory_symlink(outside.path, dir / "temp");
  ASSERT_TRUE(controller->startUp());
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "temp")));
  EXPECT_EQ(readFile(outside / "keep"), "x");

  writeFile(dir / "temp/999999-dead01/font1.ttf", "stale");
  writeFile(dir / "temp/notes.txt", "not an instance's");
  ScriptedDialogs otherDialogs;
  RecordingFonts otherFonts;
  MainController other(dir.path, otherDialogs, otherFonts);
  ASSERT_TRUE(other.startUp());
  EXPECT_NE(other.tempDir(), controller->tempDir());
  EXPECT_FALSE(fs::exists(dir / "temp/999999-dead01"));
  EXPECT_TRUE(fs::exists(dir / "temp/notes.txt"));
  // The first instance's folder is locked, so the second start left it alone.
  EXPECT_TRUE(fs::exists(controller->tempDir() + "/font1.ttf"));

  const std::string first = controller->tempDir();
  controller->cleanUp();
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(other.tempDir() + "/font1.ttf"));
  other.cleanUp();
  EXPECT_TRUE(fs::exists(dir / "temp/notes.txt"));  // temp/ stays while it holds other files
  fs::remove(dir / "temp/notes.txt");
  ASSERT_TRUE(other.startUp());
  other.cleanUp();
  EXPECT_FALSE(fs::exists(dir / "temp"));
}

// A run directory that cannot be written ends the start-up with a message saying so (it would
// otherwise draw placeholders and fallback fonts without a word).
TEST_F(ControllerTest, UnwritableRunDirectoryEndsTheStartUp) {
  test::makeSymbolLibrary(dir.path);
  writeProject();
  const bool root = ::geteuid() == 0;
  // Root writes anywhere: the check runs as "nobody" in a child, in a folder it may read only.
  std::filesystem::permissions(dir.path, std::filesystem::perms(0555));
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    ScriptedDialogs d;
    RecordingFonts f;
    MainController c(dir.path, d, f);
    const bool failed = !c.startUp() && d.asked.size() == 1 &&
                        d.asked[0].text.rfind("运行目录无法写入：" + dir.path + "（", 0) == 0;
    ::_exit(failed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  std::filesystem::permissions(dir.path, std::filesystem::perms(0700));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace lp::app
