// labelprint print on the sample project of the build tree: a PDF whose labels decode at their
// places, and the usage errors.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "decode.h"

namespace {

// Path of the binary in the build tree; LP_BUILD_DIR is a string literal joined to the suffix at
// compile time.
const QString kLabelprint = QStringLiteral(LP_BUILD_DIR "/labelprint");

// A run directory of its own with the sample project and the symbol library of the build tree:
// start-up recreates the run directory's temp folder, which other tests' runs must not share.
class RunDir {
 public:
  // Copies only the top-level files of the build tree's VLB and ICOFont folders into a fresh
  // temporary folder, so a test that repacks or writes there never touches the build tree or
  // another RunDir.
  RunDir() {
    const QString build = QStringLiteral(LP_BUILD_DIR);
    for (const char* sub : {"VLB", "ICOFont"}) {
      QDir(dir_.path()).mkpath(sub);
      const QDir from(build + "/" + sub);
      for (const QString& name : from.entryList(QDir::Files))
        QFile::copy(from.filePath(name), dir_.path() + "/" + sub + "/" + name);
    }
  }
  QString path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// Every call in the process shares one static RunDir, made on first use. The call prepends "print
// --dir <run dir>" to the options and waits up to 120 s. It returns the exit code, or -1 when the
// process did not exit normally, so a crash never passes as a usage error.
int runPrint(const QStringList& options, QString* err = nullptr) {
  static const RunDir runDir;
  QProcess p;
  p.start(kLabelprint, QStringList{"print", "--dir", runDir.path()} + options);
  p.waitForFinished(120000);
  if (err) *err = QString::fromUtf8(p.readAllStandardError());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// True when any decoded symbol's text equals the given text exactly.
bool hasText(const std::vector<lp::test::Decoded>& found, const std::string& text) {
  for (const auto& d : found)
    if (d.text == text) return true;
  return false;
}

// At 254 dpi one pixel is a tenth of a millimetre, so a 60 x 40 mm label covers 600 x 400 pixels.
// The one-pixel offsets keep each region inside the sheet.
TEST(PrintVerb, SampleRangeOnA5ToPdf) {
  if (!QFile::exists(QStringLiteral(LP_BUILD_DIR "/VLB/VLB.vlb")))
    GTEST_SKIP() << "sample project not built";
  QTemporaryDir dir;
  const QString pdf = dir.filePath("out.pdf");
  QString err;
  ASSERT_EQ(runPrint({"--pdf", pdf, "--paper", "a5", "--range", "2-end", "--dpi", "254"}, &err), 0)
      << err.toStdString();
  EXPECT_TRUE(err.contains(QString::fromUtf8("打印输出完成")));
  // pdftoppm names its pages page-1.png, page-2.png and so on. Its exit code is not checked; a
  // missing page shows up as the null image asserted below.
  QProcess::execute("pdftoppm", {"-r", "254", "-png", pdf, dir.filePath("page")});
  const QImage page(dir.filePath("page-1.png"));
  ASSERT_FALSE(page.isNull());
  // 60 x 40 mm labels: records 2 and 3 down the first column of the sheet, nothing beside them.
  EXPECT_TRUE(
      hasText(lp::test::decodeAll(page, QRect(1, 1, 600, 400)), "https://example.com/p/0002"));
  EXPECT_TRUE(
      hasText(lp::test::decodeAll(page, QRect(1, 401, 600, 400)), "https://example.com/p/0003"));
  // The range 2-end yields two labels: the third place down and the first place of the next column
  // must decode to nothing.
  EXPECT_TRUE(lp::test::decodeAll(page, QRect(1, 801, 600, 400)).empty());
  EXPECT_TRUE(lp::test::decodeAll(page, QRect(601, 1, 600, 400)).empty());
}

// Every option list here must end with exit code 2, including the empty list. That code is kept
// apart from 1, which marks a run that parsed its options but failed.
TEST(PrintVerb, UsageErrors) {
  for (const QStringList& bad :
       {QStringList{}, QStringList{"--pdf", "a.pdf", "--printer", "p"},
        QStringList{"--pdf", "a.pdf", "--paper", "C4"},
        QStringList{"--pdf", "a.pdf", "--thermal", "--paper", "A4"},
        QStringList{"--pdf", "a.pdf", "--range", "5-x"},
        QStringList{"--pdf", "a.pdf", "--gap", "2mm"},
        QStringList{"--pdf", "a.pdf", "--copies", "two"},
        QStringList{"--pdf", "a.pdf", "--orientation", "up"},
        QStringList{"--pdf", "a.pdf", "--range", "5-2"},
        QStringList{"--pdf", "a.pdf", "--range", "0-2"},
        QStringList{"--pdf", "a.pdf", "--copies", "0"},
        QStringList{"--pdf", "a.pdf", "--per-row", "1000"},
        QStringList{"--pdf", "a.pdf", "--left-margin", "1e9"},
        QStringList{"--pdf", "a.pdf", "--paper", "A4", "--per-row", "2"},
        QStringList{"--pdf", "a.pdf", "--paper", "a4", "--orientation", "landscape"}}) {
    EXPECT_EQ(runPrint(bad), 2) << bad.join(' ').toStdString();
  }
  // Only meaningful with the sample project built. An unwritable output folder is a failed run
  // (1), not a usage error, and no completion message may be printed.
  if (QFile::exists(QStringLiteral(LP_BUILD_DIR "/VLB/VLB.vlb"))) {
    QString err;
    EXPECT_EQ(runPrint({"--pdf", "/nonexistent-folder/out.pdf"}, &err), 1);
    EXPECT_FALSE(err.contains(QString::fromUtf8("打印输出完成")));
  }
}

// A pre-existing out.pdf holding the bytes "earlier" must survive a run whose range 7-9 lies past
// the sample's records.
TEST(PrintVerb, ARunThatPrintsNothingFailsAndKeepsAnEarlierFile) {
  if (!QFile::exists(QStringLiteral(LP_BUILD_DIR "/VLB/VLB.vlb")))
    GTEST_SKIP() << "sample project not built";
  QTemporaryDir dir;
  const QString pdf = dir.filePath("out.pdf");
  {
    QFile earlier(pdf);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
  }
  QString err;
  EXPECT_EQ(runPrint({"--pdf", pdf, "--range", "7-9"}, &err), 1);
  EXPECT_FALSE(err.contains(QString::fromUtf8("打印输出完成"))) << err.toStdString();
  EXPECT_TRUE(err.contains(QString::fromUtf8("所选范围内没有记录"))) << err.toStdString();
  QFile kept(pdf);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
  // Exactly one file remains in the folder, so the run left no partial or temporary PDF beside the
  // kept one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.pdf"});  // nothing left over
}

// Uses its own RunDir, because packing replaces that run directory's VLB.vlb and must not change
// the shared one used by runPrint.
TEST(PrintVerb, AnInterruptStopsTheRunCleanly) {
  if (!QFile::exists(QStringLiteral(LP_BUILD_DIR "/VLB/VLB.vlb")))
    GTEST_SKIP() << "sample project not built";
  // The sample packed again over 20,000 records: a run long enough to be interrupted.
  const RunDir runDir;
  const QString desc = runDir.path() + "/desc";
  QDir().mkpath(desc);
  const QDir sample(QStringLiteral(LP_BUILD_DIR "/VLB/sample"));
  for (const QString& name : sample.entryList(QDir::Files))
    QFile::copy(sample.filePath(name), desc + "/" + name);
  QFile data(desc + "/sample.txt");
  ASSERT_TRUE(data.open(QIODevice::ReadOnly));
  // readLine keeps the header line with its line end. The 20,000 generated rows then replace the
  // sample's own rows.
  QByteArray records = data.readLine();
  data.close();
  for (int i = 1; i <= 20000; ++i)
    records += QByteArray::number(i) + ",x,https://example.com/p/" + QByteArray::number(i) + "\n";
  ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
  data.write(records);
  data.close();
  // labelprint pack builds a project from the sample description. Its output overwrites this
  // RunDir's copy of VLB.vlb.
  ASSERT_EQ(QProcess::execute(
                kLabelprint, {"pack", desc + "/sample.json", "-o", runDir.path() + "/VLB/VLB.vlb"}),
            0);

  QTemporaryDir out;
  const QString pdf = out.filePath("run.pdf");
  QProcess p;
  p.start(kLabelprint, {"print", "--dir", runDir.path(), "--pdf", pdf, "--paper", "A4"});
  ASSERT_TRUE(p.waitForStarted());
  // Interrupted once the PDF is being written.
  for (int i = 0; i < 600 && QDir(out.path()).entryList(QDir::Files).isEmpty(); ++i)
    QThread::msleep(50);
  QThread::msleep(300);
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains(QString::fromUtf8("打印已取消"))) << err.toStdString();
  // No PDF, whole or half, and the run directory's temp folder is gone.
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(QDir(runDir.path() + "/temp").exists());
}

// The run must refuse two targets, the project file itself and a file inside the run directory's
// temp folder, and the project's bytes must stay as they were. If the project cannot be read,
// before is empty.
TEST(PrintVerb, APdfOntoTheRunsOwnInputsIsRefused) {
  if (!QFile::exists(QStringLiteral(LP_BUILD_DIR "/VLB/VLB.vlb")))
    GTEST_SKIP() << "sample project not built";
  const RunDir runDir;
  const QString project = runDir.path() + "/VLB/VLB.vlb";
  const QByteArray before = [&] {
    QFile f(project);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // Creates the temp folder first, so the second target's folder exists and a refusal cannot come
  // merely from a missing folder.
  QDir().mkpath(runDir.path() + "/temp");
  for (const QString& target : {project, runDir.path() + "/temp/out.pdf"}) {
    QProcess p;
    p.start(kLabelprint, {"print", "--dir", runDir.path(), "--pdf", target});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 1) << target.toStdString();
  }
  QFile after(project);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

// check runs the whole job without printing. It must exit 0 and print exactly the summary line.
TEST(CheckVerb, SampleRunWithoutPrinting) {
  if (!QFile::exists(QStringLiteral(LP_BUILD_DIR "/VLB/VLB.vlb")))
    GTEST_SKIP() << "sample project not built";
  const RunDir runDir;
  QProcess p;
  p.start(kLabelprint, {"check", "--dir", runDir.path(), "--paper", "A4"});
  p.waitForFinished(120000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QStringLiteral("3 labels on 1 pages, 0 problems"));
}

}  // namespace
