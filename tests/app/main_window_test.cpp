// The main window: its widgets, the preview box and the wiring of the buttons.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>

#include "../project/fixtures.h"
#include "../support/decode.h"
#include "app/main_controller.h"
#include "platform/scripted_dialogs.h"

namespace lp::app {
namespace {

TEST(MainWindow, WidgetsAndHooks) {
  test::TempDir dir;
  ScriptedDialogs dialogs;
  test::RecordingFonts fonts;
  MainWindow window;
  MainController controller(dir.path, dialogs, fonts, &window);
  window.setController(&controller);
  window.show();

  EXPECT_EQ(window.setUpButton()->text(), QString::fromUtf8("设置标签"));
  EXPECT_EQ(window.printButton()->text(), QString::fromUtf8("打印标签"));
  EXPECT_EQ(window.exitButton()->text(), QString::fromUtf8("退出"));
  EXPECT_FALSE(window.progressBar()->isVisible());

  int setUp = 0, print = 0;
  controller.onSetUpLabel = [&] { ++setUp; };
  controller.onPrint = [&] { ++print; };
  window.setUpButton()->click();
  window.printButton()->click();
  window.printButton()->click();
  EXPECT_EQ(setUp, 1);
  EXPECT_EQ(print, 2);

  controller.previewRenderer = [](LabelProject&) {
    QImage label(600, 400, QImage::Format_RGB32);
    label.fill(Qt::white);
    return label;
  };
  controller.showSummary();
  EXPECT_TRUE(
      window.summaryLabel()->text().startsWith(QString::fromUtf8("名称：\r\n\r\n尺寸：0 x 0毫米")));
  ASSERT_FALSE(window.previewLabel()->pixmap().isNull());
  window.setPreview(QImage());
  EXPECT_TRUE(window.previewLabel()->pixmap().isNull());

  // The close button asks first; Cancel keeps the window open.
  dialogs.messageAnswers = {MsgResult::Cancel, MsgResult::Cancel};
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  window.exitButton()->click();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(dialogs.asked.size(), 2u);
  // During a print run the close box is refused without a question.
  window.setBusy(true);
  EXPECT_FALSE(window.close());
  EXPECT_EQ(dialogs.asked.size(), 2u);
  window.setBusy(false);
  dialogs.messageAnswers = {MsgResult::Ok};
  EXPECT_TRUE(window.close());
  window.setController(nullptr);
}

// The sample project bound to a three-record file: the preview steps through the records, each
// label's QR code carries its own record's address, and a record's problems stand beside it.
TEST(MainWindow, PreviewStepsThroughTheRecords) {
  test::TempDir run;
  std::filesystem::copy(std::string(LP_BUILD_DIR) + "/ICOFont", run / "ICOFont");
  createFolders(run / "VLB");
  std::filesystem::copy_file(std::string(LP_BUILD_DIR) + "/VLB/VLB.vlb", run / "VLB/VLB.vlb");
  ScriptedDialogs dialogs;
  test::RecordingFonts fonts;
  MainWindow window;
  auto controller = makeMainController(run.path, dialogs, fonts, &window, &window);
  window.setController(controller.get());
  window.show();
  ASSERT_TRUE(controller->startUp());

  const QRect qrBox(30, 195, 170, 170);  // the sample's QR code, bound to column 3
  const auto shownQr = [&] { return test::decodeOne(controller->preview(), qrBox); };
  EXPECT_TRUE(window.recordBar()->isVisible());
  EXPECT_EQ(window.recordLabel()->text(), QString::fromUtf8("记录 1 / 3"));
  EXPECT_EQ(shownQr(), "https://example.com/p/0001");
  EXPECT_FALSE(window.previousRecordButton()->isEnabled());
  EXPECT_EQ(window.problemLabel()->text(), QString::fromUtf8("本记录没有问题"));

  window.nextRecordButton()->click();
  EXPECT_EQ(window.recordLabel()->text(), QString::fromUtf8("记录 2 / 3"));
  EXPECT_EQ(shownQr(), "https://example.com/p/0002");
  window.nextRecordButton()->click();
  EXPECT_EQ(shownQr(), "https://example.com/p/0003");
  EXPECT_FALSE(window.nextRecordButton()->isEnabled());
  window.previousRecordButton()->click();
  EXPECT_EQ(shownQr(), "https://example.com/p/0002");

  window.jumpBox()->setText("3");
  window.jumpButton()->click();
  EXPECT_EQ(window.recordLabel()->text(), QString::fromUtf8("记录 3 / 3"));
  EXPECT_EQ(shownQr(), "https://example.com/p/0003");
  EXPECT_TRUE(dialogs.asked.empty());
  for (const char* bad : {"0", "4", "x", ""}) {
    window.jumpBox()->setText(bad);
    window.jumpButton()->click();
    EXPECT_EQ(dialogs.asked.back().text, "请输入 1 到 3 之间的记录号！") << bad;
  }
  EXPECT_EQ(window.recordLabel()->text(), QString::fromUtf8("记录 3 / 3"));

  // Another file: record 2 has an empty address. Its QR box stays blank and the problem is
  // listed beside the record; record 1 is unaffected.
  writeFile(run / "data.txt", utf8ToGbk("编号,名称,网址\r\n1,苹果,https://e.com/1\r\n2,香蕉,\r\n"));
  LabelProject copy = controller->project();
  copy.dataSource.sourceFile = run / "data.txt";
  controller->applyBindings(copy);
  EXPECT_EQ(window.recordLabel()->text(), QString::fromUtf8("记录 1 / 2"));
  EXPECT_EQ(shownQr(), "https://e.com/1");
  window.nextRecordButton()->click();
  EXPECT_EQ(shownQr(), "<none>");
  EXPECT_TRUE(window.problemLabel()->text().contains(QString::fromUtf8("记录 2")))
      << window.problemLabel()->text().toStdString();
  EXPECT_TRUE(window.problemLabel()->text().contains(QString::fromUtf8("第 3 列数据")))
      << window.problemLabel()->text().toStdString();

  // A source that has gone: the design is shown and the bar says why.
  copy.dataSource.sourceFile = run / "gone.txt";
  controller->applyBindings(copy);
  EXPECT_TRUE(window.recordBar()->isVisible());
  EXPECT_EQ(window.recordLabel()->text().toStdString(), "数据源文件不存在：" + run / "gone.txt");
  EXPECT_FALSE(window.nextRecordButton()->isEnabled());
  EXPECT_EQ(shownQr(), "https://example.com/p/0001");  // the design's own content

  // Without a data source there is no record bar.
  copy.dataSource = {};
  controller->applyBindings(copy);
  EXPECT_FALSE(window.recordBar()->isVisible());
  window.setController(nullptr);
}

}  // namespace
}  // namespace lp::app
