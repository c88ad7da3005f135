// Records from the TXT source bound to every kind, and the labels rendered from them decoded
// back: each label shows its own record and nothing of another.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "common/files.h"
#include "common/gbk.h"
#include "common/rc4.h"
#include "datasource/record_binding.h"
#include "datasource/record_source.h"
#include "decode.h"
#include "render/label_renderer.h"

namespace lp {
namespace {

// Builds a component with the given box and bound field. Its content is "old", so the tests can
// check that binding leaves the design untouched.
LabelComponent component(int64_t number, ComponentKind kind, int boundField, int left, int top,
                         int width, int height) {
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

// Enciphers a copy of the bytes with rc4Apply and writes them as uppercase hex, high nibble first,
// so byte 0x3A becomes "3A".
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

class RecordBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path().toStdString() + "/records.txt";
    // The last record has no line end and is still read as record 3. Its barcode value ends in a
    // letter.
    ASSERT_TRUE(writeFile(path_, utf8ToGbk("名称,二维码,条码\r\n"
                                           "文本1,QR内容1,400638133393\r\n"
                                           "x,https://example.com/2,4006381333931\r\n"
                                           "y,z,12345678901A")));
    project_.labelWidth = 1000;
    project_.labelLength = 700;
    project_.dataSource = {path_, 7, "", ""};
    project_.components = {
        component(1, ComponentKind::Text, 1, 10, 10, 300, 50),
        component(2, ComponentKind::QrCode, 2, 20, 80, 260, 260),
        component(3, ComponentKind::EncryptedQrCode, 2, 340, 80, 300, 300),
        component(4, ComponentKind::Barcode, 3, 20, 420, 480, 200),
        component(5, ComponentKind::Date, 1, 700, 10, 200, 50),
        component(6, ComponentKind::Text, 9, 700, 100, 200, 50),  // beyond the record's fields
        component(7, ComponentKind::Text, 0, 700, 200, 200, 50),  // not bound
    };
    // Only the encrypted QR code, at index 2 (number 3), has a key.
    project_.components[2].encryptionKey = "k1";
  }

  // Opens the source again for each read. Record numbers start at 1, so read(1) is the first line
  // after the header.
  Record read(int64_t n) {
    auto source = openRecordSource(project_.dataSource);
    EXPECT_TRUE(source.ok());
    RecordRead r = (*source)->read(n);
    EXPECT_EQ(r.status, RecordRead::Status::Found) << n;
    return r.record;
  }

  QTemporaryDir dir_;
  std::string path_;
  LabelProject project_;
};

using Source = ComponentValue::Source;

TEST_F(RecordBindingTest, EveryComponentGetsItsValueOrNone) {
  std::vector<LabelProblem> problems;
  const LabelValues v = bindRecord(project_, read(1), &problems);
  // bindRecord returns one value per component, in the components' order.
  ASSERT_EQ(v.size(), project_.components.size());
  EXPECT_EQ(v[0].source, Source::Record);
  EXPECT_EQ(v[0].text, "文本1");
  EXPECT_EQ(v[1].text, "QR内容1");
  EXPECT_EQ(v[2].text, "QR内容1");  // enciphered when drawn
  EXPECT_EQ(v[3].text, "400638133393");        // the check digit is the drawing's business
  EXPECT_EQ(v[4].source, Source::Design);      // a Date cannot be bound
  EXPECT_EQ(v[5].source, Source::Missing);     // column 9 of a 3-field record
  EXPECT_EQ(v[6].source, Source::Design);
  // Only the Missing value is reported as a problem. The Date and the unbound component keep their
  // design silently.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].record, 1);
  EXPECT_EQ(problems[0].component, 6);
  // The design itself is untouched.
  EXPECT_EQ(project_.components[0].content, "old");
}

TEST_F(RecordBindingTest, RenderedLabelsDecodeToTheirRecords) {
  const LabelRenderer renderer;
  const std::vector<std::vector<std::string>> expected = {
      {"QR内容1", "&&&" + hexRc4(utf8ToGbk("QR内容1"), "k1"), "4006381333931"},
      {"https://example.com/2", "&&&" + hexRc4("https://example.com/2", "k1"), "4006381333931"},
      {"z", "&&&" + hexRc4("z", "k1"), "<none>"},  // "12345678901A" is no EAN-13
  };
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const LabelValues values = bindRecord(project_, read(n));
    RenderOptions options;
    options.index = options.record = n;
    const RenderedLabel label = renderer.renderLabel(project_, &values, options);
    // With the default dpi, the picture is the label's own size in its units, 1000 x 700.
    ASSERT_EQ(label.image.size(), QSize(1000, 700));
    const QRect boxes[] = {{20, 80, 260, 260}, {340, 80, 300, 300}, {20, 420, 480, 200}};
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(test::decodeOne(label.image, boxes[i]), expected[static_cast<size_t>(n - 1)][i]);
    // Record 3's barcode is reported with its record and component.
    const bool badBarcode = n == 3;
    bool reported = false;
    // A problem must name record 3 and component 4, and nothing is expected for the other records.
    for (const LabelProblem& p : label.problems) reported |= p.record == 3 && p.component == 4;
    EXPECT_EQ(reported, badBarcode);
  }
}

TEST_F(RecordBindingTest, ShortLinesEmptyFieldsAndBlankLinesLeaveTheirBoxesBlank) {
  // Plain ASCII with LF ends. Record 2 lacks the second field, record 3 is the blank line, record
  // 4's second field is empty, and record 5 is E.
  ASSERT_TRUE(writeFile(path_, "name,qr\nA,QR-1\nB\n\nD,\nE,QR-5\n"));
  const LabelRenderer renderer;
  const QRect qrBox(20, 80, 260, 260);
  const std::vector<std::string> expected = {"QR-1", "<none>", "<none>", "<none>", "QR-5"};
  std::vector<int64_t> reportedRecords;
  for (int n = 1; n <= 5; ++n) {
    std::vector<LabelProblem> problems;
    const LabelValues values = bindRecord(project_, read(n), &problems);
    RenderOptions options;
    options.index = options.record = n;
    const RenderedLabel label = renderer.renderLabel(project_, &values, options);
    EXPECT_EQ(test::decodeOne(label.image, qrBox), expected[static_cast<size_t>(n - 1)]) << n;
    for (const LabelProblem& p : problems)
      if (p.component == 2) reportedRecords.push_back(p.record);
  }
  // Every record whose QR field is short, blank or empty is reported for component 2, and no other
  // record is.
  EXPECT_EQ(reportedRecords, (std::vector<int64_t>{2, 3, 4}));
}

// A UTF-8 file may hold characters GBK has no code for: the text and the QR code carry them as
// they are, at the grid and at a printer's dots. The enciphered QR code is defined over GBK
// bytes: it stays blank and says why instead of enciphering "?".
TEST_F(RecordBindingTest, CharactersBeyondGbkReachTheLabel) {
  const std::string beyond = "雪人☃ 𠀀 😀";
  // Written straight as UTF-8, not converted to GBK.
  ASSERT_TRUE(writeFile(path_, "名称,二维码\n" + beyond + "," + beyond + "\n"));
  const LabelValues values = bindRecord(project_, read(1));
  EXPECT_EQ(values[0].text, beyond);
  const LabelRenderer renderer;
  for (int dpi : {0, 300}) {
    SCOPED_TRACE(dpi);
    RenderOptions options;
    options.index = options.record = 1;
    options.dpi = dpi;
    const RenderedLabel label = renderer.renderLabel(project_, &values, options);
    // With 254 units per inch, 300 dpi scales by about 1.181, so the QR box (20, 80, 260, 260)
    // becomes (23, 94, 307, 307) after truncation.
    const double s = dpi ? dpi / 254.0 : 1.0;
    auto box = [s](int x, int y, int w, int h) {
      return QRect(int(x * s), int(y * s), int(w * s), int(h * s));
    };
    EXPECT_EQ(test::decodeOne(label.image, box(20, 80, 260, 260)), beyond);
    // The enciphered QR code stays blank and reports the characters that GBK cannot represent.
    EXPECT_EQ(test::decodeOne(label.image, box(340, 80, 300, 300)), "<none>");
    bool reported = false;
    for (const LabelProblem& p : label.problems)
      reported |= p.component == 3 && p.reason == "加密二维码的内容含有GBK不能表示的字符";
    EXPECT_TRUE(reported);
  }
}

TEST_F(RecordBindingTest, SourcesTheProgramCannotReadOrFind) {
  ASSERT_TRUE(writeFile(path_, "a,b,c\r\n"));
  auto headerOnly = openRecordSource(project_.dataSource);
  ASSERT_TRUE(headerOnly.ok());
  // A file holding only a header opens, but it has no record 1 and a count of 0.
  EXPECT_EQ((*headerOnly)->read(1).status, RecordRead::Status::NoRecord);
  EXPECT_EQ(*(*headerOnly)->count(), 0);

  DataSource missing = project_.dataSource;
  missing.sourceFile = dir_.path().toStdString() + "/缺失.txt";
  auto notThere = openRecordSource(missing);
  ASSERT_FALSE(notThere.ok());
  // A missing file fails to open, and the message names its path.
  EXPECT_EQ(notThere.reason().message, "数据源文件不存在：" + dir_.path().toStdString() + "/缺失.txt");

  DataSource other = project_.dataSource;
  other.sourceType = 3;
  auto unread = openRecordSource(other);
  ASSERT_FALSE(unread.ok());
  // An unsupported source type fails to open with a message that contains the type number.
  EXPECT_NE(unread.reason().message.find("3"), std::string::npos);
}

}  // namespace
}  // namespace lp
