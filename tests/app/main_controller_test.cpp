// The main window's controller: start-up and its failures, summary and preview, exit and
// clean-up; driven with scripted dialogs and a recording view.
#include "app/main_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../project/fixtures.h"
#include "platform/scripted_dialogs.h"

namespace lp::app {
namespace {

using test::ProjectBuilder;
using test::RecordingFonts;
using test::TempDir;

struct RecordingView : MainView {
  std::vector<std::string> calls;
  std::string summary, preview;
  void setSummary(const std::string& utf8) override {
    calls.push_back("summary");
    summary = utf8;
  }
  void setPreview(const std::string& picture) override {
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
  controller->prepare = [&](LabelComponent& c, const ProjectFile&) {
    ++prepared;
    c.qrPicture = "QR";
  };
  controller->previewRenderer = [](LabelProject& p) {
    return "BMP of " + std::to_string(p.components.size());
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
  EXPECT_EQ(view.preview, "BMP of 1");
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(controller->project().components.at(0).qrPicture, "QR");
  // Symbol fonts first, then the project's font.
  EXPECT_EQ(fonts.added,
            (std::vector<std::string>{dir / "ICOFont/VemloICOFONT1.dat",
                                      dir / "ICOFont/VemloICOFONT2.dat", dir / "temp/font1.ttf"}));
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
  EXPECT_TRUE(std::filesystem::exists(dir / "temp/font1.ttf"));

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

}  // namespace
}  // namespace lp::app
