// The render and barcode verbs as a user runs them: exit codes, files written or not, the
// sample label's symbols decoded, PNG output holding the same pixels as BMP output.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>

#include "common/files.h"
#include "decode.h"
#include "render/image_codecs.h"

namespace lp {
namespace {

namespace fs = std::filesystem;

class Verbs : public ::testing::Test {
 protected:
  // Tests are skipped rather than failed when the built binary or the VLB/VLB.vlb file is absent,
  // because the verbs need both.
  void SetUp() override {
    const fs::path build = LP_BUILD_DIR;
    if (!fs::exists(build / "VLB/VLB.vlb") || !fs::exists(build / "labelprint"))
      GTEST_SKIP() << "the runnable tree is not built";
    // A run directory of our own: start-up recreates <run dir>/temp.
    runDir = fs::temp_directory_path() / ("lp_render_cli_" + std::to_string(::getpid()));
    fs::remove_all(runDir);
    fs::create_directories(runDir / "VLB");
    fs::copy_file(build / "VLB/VLB.vlb", runDir / "VLB/VLB.vlb");
    fs::copy(build / "ICOFont", runDir / "ICOFont", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(runDir); }

  // The verb output tests use only the exit code and stderr, so both are kept. A process that does
  // not exit normally returns -1, which no test expects.
  int run(const QStringList& args) {
    QProcess p;
    p.start(QString::fromStdString((fs::path(LP_BUILD_DIR) / "labelprint").string()), args);
    p.waitForFinished(60000);
    stderrText = p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  QString out(const std::string& name) { return QString::fromStdString((runDir / name).string()); }
  QString dir() { return QString::fromStdString(runDir.string()); }
  // A file that is missing or cannot be read gives a null QImage, so the size assertions fail
  // instead of the test crashing.
  QImage image(const std::string& name) {
    auto bytes = readFile((runDir / name).string());
    return bytes ? decodeImage(*bytes) : QImage();
  }

  fs::path runDir;
  std::string stderrText;
};

TEST_F(Verbs, RenderPreviewRecordsAndTheEndMarker) {
  ASSERT_EQ(run({"render", "--dir", dir(), "-o", out("preview.bmp")}), 0) << stderrText;
  const QImage preview = image("preview.bmp");
  ASSERT_EQ(preview.size(), QSize(600, 400));
  EXPECT_EQ(preview.pixel(0, 0), qRgb(255, 255, 255));  // no frame without --frame
  std::vector<std::string> texts;
  for (const auto& d : test::decodeAll(preview)) texts.push_back(d.text);
  // The default record's label holds three readable symbols. Two of them are checked by their
  // text.
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "https://example.com/p/0001"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "6901234567892"), texts.end());

  ASSERT_EQ(run({"render", "--dir", dir(), "--record", "2", "--frame", "-o", out("r2.png")}), 0)
      << stderrText;
  const QImage r2 = image("r2.png");
  ASSERT_EQ(r2.size(), QSize(600, 400));
  EXPECT_EQ(r2.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(r2.pixel(599, 399), qRgb(0, 0, 0));
  EXPECT_EQ(test::decodeOne(r2, QRect(30, 195, 170, 170)), "https://example.com/p/0002");

  // An out-of-range record gives exit 3 and writes no file. Option errors give 2: --label together
  // with --record, a .gif output name, and record numbers 0 or −1.
  EXPECT_EQ(run({"render", "--dir", dir(), "--record", "99", "-o", out("none.bmp")}), 3);
  EXPECT_FALSE(fs::exists(runDir / "none.bmp"));
  EXPECT_EQ(run({"render", "--dir", dir(), "--label", "1", "--record", "1", "-o", out("x.bmp")}),
            2);
  EXPECT_EQ(run({"render", "--dir", dir(), "-o", out("x.gif")}), 2);
  for (const char* bad : {"0", "-1"})
    EXPECT_EQ(run({"render", "--dir", dir(), "--record", bad, "-o", out("x.bmp")}), 2) << bad;
}

TEST_F(Verbs, RenderRecordOfAMissingOrEmptyDataFile) {
  // The sample packed again from a copy whose data file is first missing, then header only.
  const fs::path copy = runDir / "desc";
  fs::copy(fs::path(LP_BUILD_DIR) / "VLB/sample", copy, fs::copy_options::recursive);
  const fs::path data = copy / "sample.txt";
  const std::string header = readFile(data.string())->substr(0, 4);
  fs::remove(data);
  // Packing writes over runDir/VLB/VLB.vlb, so the render below reads the repacked sample that has
  // no data file, not the copied one.
  ASSERT_EQ(run({"pack", QString::fromStdString((copy / "sample.json").string()), "-o",
                 out("VLB/VLB.vlb")}),
            0)
      << stderrText;
  // A missing data file gives exit 1, with the message naming the file's path.
  EXPECT_EQ(run({"render", "--dir", dir(), "--record", "1", "-o", out("r1.bmp")}), 1);
  EXPECT_NE(stderrText.find("数据源文件不存在：" + data.string()), std::string::npos) << stderrText;
  EXPECT_FALSE(fs::exists(runDir / "r1.bmp"));

  // The file's first four bytes are written back followed by CRLF, leaving a data file with a
  // header only. Record 1 then does not exist, which gives exit 3.
  ASSERT_TRUE(writeFile(data.string(), header + "\r\n"));
  EXPECT_EQ(run({"render", "--dir", dir(), "--record", "1", "-o", out("r1.bmp")}), 3);
  EXPECT_FALSE(fs::exists(runDir / "r1.bmp"));
}

TEST_F(Verbs, BarcodePictures) {
  struct Case {
    const char* type;
    const char* data;
    QSize size;
  } cases[] = {{"ean13", "4006381333931", QSize(240, 110)},
               {"code39", "AB-12", QSize(182, 100)},
               {"code128", "AB", QSize(191, 150)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(run({"barcode", "--type", c.type, "-o", out("b.bmp"), c.data}), 0) << stderrText;
    ASSERT_EQ(run({"barcode", "--type", c.type, "-o", out("b.png"), c.data}), 0) << stderrText;
    const QImage bmp = image("b.bmp");
    EXPECT_EQ(bmp.size(), c.size);
    // The PNG output is converted to RGB32 before comparing, so it must hold exactly the same
    // pixels as the BMP output of the same data.
    EXPECT_EQ(image("b.png").convertToFormat(QImage::Format_RGB32), bmp);
    EXPECT_EQ(test::decodeOne(bmp), c.data);
  }
  // The human-readable EAN-13 digits stand in their 20-pixel cell from y = 82, as on a label.
  ASSERT_EQ(run({"barcode", "--type", "ean13", "--digits", "-o", out("d.bmp"), "4006381333931"}),
            0);
  const QImage digits = image("d.bmp");
  EXPECT_EQ(test::decodeOne(digits), "4006381333931");
  int lowestInk = 0;
  for (int y = 92; y < digits.height(); ++y)
    for (int x = 30; x < 110; ++x)
      if (qGray(digits.pixel(x, y)) < 128) lowestInk = y;
  // The lowest dark pixel under the left half must fall between rows 92 and 102. This shows the
  // digits are drawn below the guard bars' end at row 91.
  EXPECT_GT(lowestInk, 92);
  EXPECT_LT(lowestInk, 102);
  // "X" plus start and stop is 3 × 26 = 78 pixels wide, and --height sets the 40-pixel picture
  // height.
  ASSERT_EQ(run({"barcode", "--type", "code39", "--height", "40", "-o", out("h.bmp"), "X"}), 0);
  EXPECT_EQ(image("h.bmp").size(), QSize(78, 40));
  // These inputs fail with exit 1 and a message, and bad.bmp is never written: too few EAN-13
  // digits, a wrong EAN-13 check digit (…892 is the valid one), lowercase Code 39, and a non-ASCII
  // Code 128 character.
  for (const auto& [type, data] : {std::pair{"ean13", "123"},
                                   {"ean13", "6901234567890"},
                                   {"code39", "ab"},
                                   {"code128", "é"}}) {
    EXPECT_EQ(run({"barcode", "--type", type, "-o", out("bad.bmp"), data}), 1) << type;
    EXPECT_FALSE(stderrText.empty());
  }
  EXPECT_FALSE(fs::exists(runDir / "bad.bmp"));
  // An unknown --type is an option error, exit 2.
  EXPECT_EQ(run({"barcode", "--type", "qr", "-o", out("b.bmp"), "1"}), 2);

  // Data, heights and sizes beyond their bounds: a message, never an abort or gigabytes.
  EXPECT_EQ(run({"barcode", "--type", "code128", "-o", out("long.bmp"),
                 QString(12000, QChar('A'))}),
            1);
  EXPECT_NE(stderrText.find("longer than 256 characters"), std::string::npos) << stderrText;
  // Out-of-range heights, QR sizes and margins are rejected as option errors (exit 2) before any
  // picture is allocated, so long.bmp and q.bmp never appear.
  EXPECT_EQ(run({"barcode", "--type", "code39", "--height", "1000000000", "-o", out("h.bmp"),
                 "X"}),
            2);
  EXPECT_EQ(run({"qr", "--size", "30000", "-o", out("q.bmp"), "X"}), 2);
  EXPECT_EQ(run({"qr", "--margin", "100000", "-o", out("q.bmp"), "X"}), 2);
  EXPECT_FALSE(fs::exists(runDir / "long.bmp"));
  EXPECT_FALSE(fs::exists(runDir / "q.bmp"));
}

}  // namespace
}  // namespace lp
