// The main window: its widgets, the preview box and the wiring of the buttons.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "../project/fixtures.h"
#include "app/main_controller.h"
#include "platform/scripted_dialogs.h"

namespace lp::app {
namespace {

std::string bmpBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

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
    return bmpBytes(label);
  };
  controller.showSummary();
  EXPECT_TRUE(
      window.summaryLabel()->text().startsWith(QString::fromUtf8("名称：\r\n\r\n尺寸：0 x 0毫米")));
  ASSERT_FALSE(window.previewLabel()->pixmap().isNull());
  window.setPreview("not a picture");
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

}  // namespace
}  // namespace lp::app
