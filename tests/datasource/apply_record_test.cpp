// applyRecord on every bound kind, and the labels rendered from the records decoded back.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "common/files.h"
#include "common/gbk.h"
#include "common/rc4.h"
#include "datasource/txt_data_source.h"
#include "decode.h"
#include "render/label_renderer.h"

namespace lp {
namespace {

LabelComponent component(int64_t number, ComponentKind kind, int boundField, int left, int top,
                         int width, int height) {
  // Content starts as "old" so that a component applyRecord leaves alone can be told apart from
  // one it filled. kindName follows from the kind.
  LabelComponent c;
  c.number = number;
  c.kind = static_cast<int32_t>(kind);
  c.kindName = kindNameOf(c.kind);
  c.boundField = boundField;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.content = "old";
  return c;
}

QImage picture(const std::string& bytes) {
  // The image format is read from the bytes themselves; bytes no decoder accepts give a null
  // QImage.
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()));
}

// Rebuilds the encrypted QR content independently: RC4 in place, then two uppercase hex digits per
// byte, high nibble first. A byte 0xBB becomes "BB".
std::string hexRc4(std::string bytes, const std::string& key) {
  rc4Apply(bytes, key);
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

class ApplyRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path().toStdString() + "/records.txt";
    // The file is written in GBK with CRLF line ends: a header line, then three records, the last
    // one without a line end. The third field holds 12 digits, 13 digits, and 12 characters ending
    // in a letter.
    ASSERT_TRUE(writeFile(path_, utf8ToGbk("名称,二维码,条码\r\n"
                                           "文本1,QR内容1,400638133393\r\n"
                                           "x,https://example.com/2,4006381333931\r\n"
                                           "y,z,12345678901A")));
    project_.labelWidth = 1000;
    project_.labelLength = 700;
    // The path is stored as GBK text, with source type 7, the TXT type in the binding window's
    // table.
    project_.dataSource = {utf8ToGbk(path_), 7, "", ""};
    project_.components = {
        component(1, ComponentKind::Text, 1, 10, 10, 300, 50),
        component(2, ComponentKind::QrCode, 2, 20, 80, 260, 120),
        component(3, ComponentKind::EncryptedQrCode, 2, 340, 80, 300, 100),
        component(4, ComponentKind::Barcode, 3, 20, 420, 480, 200),
        component(5, ComponentKind::Date, 1, 700, 10, 200, 50),
        component(6, ComponentKind::Text, 9, 700, 100, 200, 50),  // beyond the record's fields
        component(7, ComponentKind::Text, 0, 700, 200, 200, 50),  // not bound
    };
    // Component 2 is the encrypted QR code; its key feeds hexRc4 below.
    project_.components[2].encryptionKey = "k1";
  }

  QTemporaryDir dir_;
  std::string path_;
  LabelProject project_;
};

TEST_F(ApplyRecordTest, FillsEveryBoundKind) {
  TxtDataSource source;
  // Records are counted from 1 after the header, and boundField counts columns from 1, so field 1
  // is "名称".
  ASSERT_TRUE(source.applyRecord(1, project_));
  const auto& c = project_.components;
  EXPECT_EQ(gbkToUtf8(c[0].content), "文本1");

  // QR code: content, a new square picture that decodes to it.
  EXPECT_EQ(gbkToUtf8(c[1].content), "QR内容1");
  // The QR picture keeps the component's width of 260, and the height is set to match. The
  // encrypted one, 300 wide, likewise becomes 300 high.
  EXPECT_EQ(c[1].height, c[1].width);
  EXPECT_EQ(c[1].codePicture, c[1].qrPicture);
  QImage qr = picture(c[1].qrPicture);
  ASSERT_FALSE(qr.isNull());
  EXPECT_EQ(qr.width(), 260);
  EXPECT_EQ(test::decodeOne(qr), "QR内容1");

  // Encrypted QR code: "&&&" + RC4 of the GBK value under the component's key, as hex.
  const std::string expected = "&&&" + hexRc4(utf8ToGbk("QR内容1"), "k1");
  EXPECT_EQ(c[2].content, expected);
  EXPECT_EQ(c[2].height, 300);
  EXPECT_EQ(test::decodeOne(picture(c[2].qrPicture)), expected);

  // EAN-13: the check digit is appended to 12 digits.
  EXPECT_EQ(c[3].content, "4006381333931");

  // Kinds that cannot be bound, fields beyond the record, unbound components: untouched.
  EXPECT_EQ(c[4].content, "old");
  // Field 9 is beyond the record's three fields, so the component keeps "old".
  EXPECT_EQ(c[5].content, "old");
  EXPECT_EQ(c[6].content, "old");

  ASSERT_TRUE(source.applyRecord(2, project_));
  EXPECT_EQ(c[3].content, "4006381333931");  // 13 digits stay as they are
  EXPECT_EQ(test::decodeOne(picture(c[1].qrPicture)), "https://example.com/2");

  ASSERT_TRUE(source.applyRecord(3, project_));
  // "12345678901A" has 12 characters but is not all digits, so "0" is appended where a check digit
  // would go.
  EXPECT_EQ(c[3].content, "12345678901A0");  // no check digit for a non-digit: "0"

  // No record 4: false, the components keep record 3.
  EXPECT_FALSE(source.applyRecord(4, project_));
  // The failed call wrote nothing, so record 3's values remain.
  EXPECT_EQ(c[0].content, "y");
}

TEST_F(ApplyRecordTest, NonPositiveRecordsReadNothing) {
  // The data file now does not exist, so any call that tried to read it would fail.
  project_.dataSource.sourceFile = utf8ToGbk(dir_.path().toStdString() + "/missing.txt");
  TxtDataSource source;
  // Record numbers of 0 and below return true without opening the file; only record 1 reaches the
  // missing file and fails.
  EXPECT_TRUE(source.applyRecord(0, project_));
  EXPECT_TRUE(source.applyRecord(-3, project_));
  EXPECT_EQ(project_.components[0].content, "old");
  EXPECT_FALSE(source.applyRecord(1, project_));
}

TEST_F(ApplyRecordTest, HeaderOnlyFileHasOneEmptyRecord) {
  // The header alone, with no record line, still yields one empty record 1. Applying it returns
  // true yet sets nothing, so the QR height stays 120.
  ASSERT_TRUE(writeFile(path_, "a,b,c\r\n"));
  TxtDataSource source;
  EXPECT_TRUE(source.applyRecord(1, project_));
  EXPECT_EQ(project_.components[0].content, "old");
  EXPECT_EQ(project_.components[1].height, 120);  // nothing was applied
  EXPECT_FALSE(source.applyRecord(2, project_));
}

TEST_F(ApplyRecordTest, RenderedLabelsDecodeToTheirRecords) {
  TxtDataSource source;
  LabelRenderer renderer;
  // The renderer pulls each record through this hook; the lambda keeps a reference to source,
  // which must outlive the renderer's use of it.
  renderer.recordReader = [&source](int n, LabelProject& p) { return source.applyRecord(n, p); };
  const std::vector<std::vector<std::string>> expected = {
      {"QR内容1", "&&&" + hexRc4(utf8ToGbk("QR内容1"), "k1"), "4006381333931"},
      {"https://example.com/2", "&&&" + hexRc4("https://example.com/2", "k1"), "4006381333931"},
  };
  // Each record's QR, encrypted QR and barcode must read back from the whole label.
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    QImage label = picture(renderer.renderLabel(project_, 1, n, 0));
    ASSERT_EQ(label.size(), QSize(1000, 700));
    // The QR boxes are square with the component's width as their side, as applyRecord made them.
    // The barcode box is the component's own rectangle.
    const QRect boxes[] = {{20, 80, 260, 260}, {340, 80, 300, 300}, {20, 420, 480, 200}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(test::decodeOne(label, boxes[i]), expected[static_cast<size_t>(n - 1)][i]);
    }
  }
  // Past the last record, renderLabel returns kEndMarker in place of image bytes.
  EXPECT_EQ(renderer.renderLabel(project_, 1, 4, 0), kEndMarker);
}

}  // namespace
}  // namespace lp
