// TXT and CSV data files as record sources: the encoding rule (UTF-8 with or without BOM and
// GBK give the same records; GBK is never taken for UTF-8), the CSV record rules, the record
// index across a changed file and the lock.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include "common/files.h"
#include "common/gbk.h"
#include "datasource/csv_reader.h"
#include "datasource/record_source.h"
#include "datasource/text_encoding.h"
#include "lock_holder.h"

namespace lp {
namespace {

using Status = RecordRead::Status;

class TextSources : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
  }
  static std::unique_ptr<RecordSource> open(const std::string& path, SourceType type) {
    auto source = openRecordSource({path, static_cast<int32_t>(type), "", ""});
    EXPECT_TRUE(source) << source.reason().message;
    return source ? std::move(*source) : nullptr;
  }
  static std::vector<std::vector<std::string>> readAll(RecordSource& source) {
    std::vector<std::vector<std::string>> out;
    for (int64_t n = 1;; ++n) {
      RecordRead r = source.read(n);
      EXPECT_NE(r.status, Status::Failed) << r.reason.message;
      if (r.status != Status::Found) return out;
      EXPECT_EQ(r.record.number, n);
      out.push_back(r.record.fields);
    }
  }
  static std::vector<std::string> names(RecordSource& source) {
    auto fields = source.fields();
    EXPECT_TRUE(fields) << fields.reason().message;
    std::vector<std::string> out;
    if (fields)
      for (const FieldInfo& f : *fields) out.push_back(f.name);
    return out;
  }

  QTemporaryDir dir_;
};

TEST(TextEncoding, DetectionFollowsTheRule) {
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding expected;
  };
  const Case cases[] = {
      {"UTF-8 Chinese", "名称,苹果\n", TextEncoding::Utf8},
      {"BOM, ASCII only",
       "\xEF\xBB\xBF"
       "a,b\n",
       TextEncoding::Utf8},
      {"ASCII only", "a,b\r\n1,2\r\n", TextEncoding::Gbk},
      {"empty", "", TextEncoding::Gbk},
      {"GBK Chinese", utf8ToGbk("名称,苹果,橙子\n"), TextEncoding::Gbk},
      {"UTF-8 then one GBK byte pair", "苹果" + utf8ToGbk("果"), TextEncoding::Gbk},
      {"sequence cut at the end", std::string("苹果\xE6\x9E"), TextEncoding::Gbk},
      {"overlong form", std::string("\xC0\xAF"), TextEncoding::Gbk},
      {"surrogate", std::string("\xED\xA0\x80"), TextEncoding::Gbk},
      {"above U+10FFFF", std::string("\xF4\x90\x80\x80"), TextEncoding::Gbk},
      {"four-byte character", std::string("\xF0\x9F\x8D\x8E"), TextEncoding::Utf8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectTextEncoding(c.bytes), c.expected) << c.what;
    // The same answer when the bytes come one at a time, sequences split between pieces.
    Utf8Detector detector;
    for (char b : c.bytes) detector.feed(std::string_view(&b, 1));
    EXPECT_EQ(detector.result(), c.expected) << c.what << " (byte by byte)";
  }
}

// Against Qt's own UTF-8 decoder, over every GBK double-byte character alone and next to a
// neighbour: a GBK text whose bytes are not valid UTF-8 is always GBK; the few pairs that are
// valid UTF-8 as well decide as UTF-8, as the rule says. "联通" is the classic text a lax
// detector takes for UTF-8.
TEST(TextEncoding, GbkTextIsNeverTakenForUtf8) {
  auto validUtf8 = [](const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8() ==
           QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  };
  std::string previous = utf8ToGbk("中");
  int invalid = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      for (const std::string& text : {pair, previous + pair, pair + "A"}) {
        const bool valid = validUtf8(text);
        invalid += !valid;
        ASSERT_EQ(detectTextEncoding(text), valid ? TextEncoding::Utf8 : TextEncoding::Gbk)
            << std::hex << lead << " " << trail;
      }
      previous = pair;
    }
  }
  EXPECT_GT(invalid, 60000);
  for (const char* text : {"联通", "苹果", "橙子,大", "编号,名称,条码", "北京市海淀区"})
    EXPECT_EQ(detectTextEncoding(utf8ToGbk(text)), TextEncoding::Gbk) << text;
}

// The same records written as UTF-8 with a BOM, UTF-8 without one and GBK, as TXT and as CSV:
// the same field names (the BOM is never part of the first one) and the same records.
TEST_F(TextSources, EveryEncodingGivesTheSameRecords) {
  // Names of odd and even length: read by GBK's double-byte rule, the UTF-8 bytes of "橙" or
  // "苹果汁" would swallow the comma after them.
  const std::string utf8 =
      "编号,名称,条码\r\n1,苹果汁,6901234567892\r\n2,香蕉,6901234567809\r\n3,,\r\n4,橙,x\r\n";
  const std::vector<std::string> header{"编号", "名称", "条码"};
  const std::vector<std::vector<std::string>> records{{"1", "苹果汁", "6901234567892"},
                                                      {"2", "香蕉", "6901234567809"},
                                                      {"3", ""},
                                                      {"4", "橙", "x"}};
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"bom", std::string(kUtf8Bom) + utf8}, {"utf8", utf8}, {"gbk", utf8ToGbk(utf8)}};
  for (SourceType type : {SourceType::Txt, SourceType::Csv}) {
    for (const auto& file : files) {
      SCOPED_TRACE(std::string(file.name) + (type == SourceType::Txt ? ".txt" : ".csv"));
      auto source = open(
          write(std::string(file.name) + (type == SourceType::Txt ? ".txt" : ".csv"), file.bytes),
          type);
      ASSERT_TRUE(source);
      EXPECT_EQ(names(*source), header);
      auto got = readAll(*source);
      // A TXT line drops the empty field after its last comma; a CSV record keeps it.
      auto expected = records;
      if (type == SourceType::Csv) expected[2].push_back("");
      EXPECT_EQ(got, expected);
      auto count = source->count();
      ASSERT_TRUE(count);
      EXPECT_EQ(*count, 4);
    }
  }
}

// A byte-order mark decides UTF-8 even when a stray byte follows: that byte reaches the label
// as U+FFFD, never as invalid UTF-8.
TEST_F(TextSources, StrayByteAfterBomBecomesReplacementCharacter) {
  for (SourceType type : {SourceType::Txt, SourceType::Csv}) {
    auto source = open(write(type == SourceType::Txt ? "s.txt" : "s.csv",
                             std::string(kUtf8Bom) + "名称\n苹\xFF果\xE6\x9E\n"),
                       type);
    ASSERT_TRUE(source);
    EXPECT_EQ(names(*source), std::vector<std::string>{"名称"});
    EXPECT_EQ(source->read(1).record.fields,
              std::vector<std::string>{"苹\xEF\xBF\xBD果\xEF\xBF\xBD\xEF\xBF\xBD"});
  }
}

TEST_F(TextSources, CsvRecordRules) {
  using Fields = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string body;  // after the header line "a,b"
    std::vector<Fields> records;
  };
  const Case cases[] = {
      {"plain, LF", "1,2\n3,4\n", {{"1", "2"}, {"3", "4"}}},
      {"CR LF", "1,2\r\n3,4\r\n", {{"1", "2"}, {"3", "4"}}},
      {"no final line end", "1,2\n3,4", {{"1", "2"}, {"3", "4"}}},
      {"comma inside quotes", "3,\"橙子,大\"\n", {{"3", "橙子,大"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
      {"line breaks inside quotes, then the next record",
       "\"line 1\nline 2\r\nline 3\",x\n5,6\n",
       {{"line 1\nline 2\r\nline 3", "x"}, {"5", "6"}}},
      {"empty fields", ",\n,,\n\"\",x\n", {{"", ""}, {"", "", ""}, {"", "x"}}},
      {"empty line is a record without fields", "1,2\n\n3,4\n", {{"1", "2"}, {}, {"3", "4"}}},
      {"quote inside an unquoted field is a character", "ab\"c,d\n", {{"ab\"c", "d"}}},
      {"text after a closing quote is kept", "\"ab\"c,d\n", {{"abc", "d"}}},
      {"header only", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto source = open(write("case.csv", "a,b\n" + c.body), SourceType::Csv);
    ASSERT_TRUE(source);
    EXPECT_EQ(readAll(*source), c.records);
  }
}

TEST_F(TextSources, CsvQuoteLeftOpenNamesItsLine) {
  auto source = open(write("open.csv", "a,b\n1,2\n3,\"open\nstill open\n"), SourceType::Csv);
  ASSERT_TRUE(source);
  RecordRead first = source->read(1);
  ASSERT_EQ(first.status, Status::Found);
  RecordRead broken = source->read(2);
  ASSERT_EQ(broken.status, Status::Failed);
  EXPECT_NE(broken.reason.message.find("第 3 行"), std::string::npos) << broken.reason.message;
  EXPECT_NE(broken.reason.message.find("open.csv"), std::string::npos) << broken.reason.message;
  EXPECT_FALSE(source->count());

  // In the header itself: the field list fails with the same kind of message.
  auto header = open(write("openhead.csv", "a,\"b\n1,2\n"), SourceType::Csv);
  auto fields = header->fields();
  ASSERT_FALSE(fields);
  EXPECT_NE(fields.reason().message.find("第 1 行"), std::string::npos) << fields.reason().message;
}

// A file rewritten between two records is indexed afresh: records, encoding and all.
TEST_F(TextSources, ChangedFileIsReadAfresh) {
  for (SourceType type : {SourceType::Txt, SourceType::Csv}) {
    const std::string path =
        write(type == SourceType::Txt ? "c.txt" : "c.csv", utf8ToGbk("名称\n苹果\n橙子\n"));
    auto source = open(path, type);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->read(2).record.fields, std::vector<std::string>{"橙子"});
    ASSERT_TRUE(writeFile(path, "名称\n\"香蕉\"\n葡萄\n柠檬\n"));  // now UTF-8, one more record
    RecordRead r = source->read(3);
    ASSERT_EQ(r.status, Status::Found) << r.reason.message;
    EXPECT_EQ(r.record.fields, std::vector<std::string>{"柠檬"});
    EXPECT_EQ(source->read(1).record.fields.at(0), type == SourceType::Csv ? "香蕉" : "\"香蕉\"");
  }
}

TEST_F(TextSources, LockedCsvFails) {
  const std::string path = write("locked.csv", "a\n1\n");
  auto source = open(path, SourceType::Csv);
  test::LockHolder holder(path);
  RecordRead r = source->read(1);
  ASSERT_EQ(r.status, Status::Failed);
  EXPECT_NE(r.reason.message.find("locked.csv"), std::string::npos) << r.reason.message;
  holder.release();
  EXPECT_EQ(source->read(1).status, Status::Found);
}

// Reading a CSV file in order against splitting the whole file at once.
TEST(CsvReader, IndexAgreesWithWholeFileSplit) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("big.csv").toStdString();
  std::string bytes = "id,name\r\n";
  for (int i = 1; i <= 3000; ++i) {
    bytes += std::to_string(i) + ",";
    bytes +=
        i % 7 == 0 ? "\"多行\n" + std::to_string(i) + ",\"\"x\"\"\"" : "名" + std::to_string(i);
    bytes += "\r\n";
  }
  ASSERT_TRUE(writeFile(path, bytes));
  CsvReader reader;
  std::vector<std::string> fields;
  for (int i = 1; i <= 3000; ++i) {
    ASSERT_EQ(reader.readRecord(path, i, fields), CsvReader::Outcome::Found) << i;
    const std::string name =
        i % 7 == 0 ? "多行\n" + std::to_string(i) + ",\"x\"" : "名" + std::to_string(i);
    ASSERT_EQ(fields, (std::vector<std::string>{std::to_string(i), name})) << i;
  }
  EXPECT_EQ(reader.readRecord(path, 3001, fields), CsvReader::Outcome::NoRecord);
  EXPECT_EQ(reader.readRecord(path, 1500, fields), CsvReader::Outcome::Found);
  EXPECT_EQ(fields.at(0), "1500");
}

}  // namespace
}  // namespace lp
