// The TXT line rules, the line index against a reread-from-start reference, exclusive access,
// and the field list.
#include "datasource/txt_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <random>
#include <thread>

#include "common/files.h"
#include "common/gbk.h"
#include "common/limits.h"
#include "datasource/record_source.h"
#include "datasource/txt_fields.h"
#include "lock_holder.h"
#include "platform/scripted_dialogs.h"

namespace lp {
namespace {

using Outcome = TxtReader::Outcome;

// What a reader that reopens the file and reads it line by line from its start returns for
// record n: the header, then n - 1 discarded lines; "the end of the file" is reached once every
// byte has been consumed.
Outcome referenceRecord(const std::string& bytes, int64_t n, std::string& record) {
  size_t pos = 0;
  auto readLine = [&] {
    size_t lf = bytes.find('\n', pos);
    std::string line;
    if (lf == std::string::npos) {
      line = bytes.substr(pos);
      pos = bytes.size();
    } else {
      line = bytes.substr(pos, lf - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pos = lf + 1;
    }
    return line;
  };
  readLine();
  int64_t i = 1;
  record.clear();
  while (pos < bytes.size()) {
    if (i == n) {
      record = readLine();
      return Outcome::Found;
    }
    readLine();
    ++i;
  }
  return Outcome::NoRecord;
}

class TxtFileTest : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes, const std::string& name = "data.txt") {
    std::string path = dir_.path().toStdString() + "/" + name;
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
  }
  QTemporaryDir dir_;
};

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::vector<std::string>> records;  // records 1.. as split fields
};

TEST_F(TxtFileTest, LineAndFieldRules) {
  const std::string gbk = utf8ToGbk("姓名,编号");
  const std::vector<LineCase> cases = {
      {"CR LF, empty middle field, trailing comma",
       "a,b,c\r\nx,,y\r\nz,\r\n",
       {{"x", "", "y"}, {"z"}}},
      {"no final LF", "h\nx\ny", {{"x"}, {"y"}}},
      {"empty lines are empty records", "h\n\nx\n\n", {{}, {"x"}, {}}},
      {"header only: no records", "a,b\n", {}},
      {"header only without LF", "a,b", {}},
      {"empty file", "", {}},
      {"a CR not before LF stays", "h\nx\ry\r\nz\r", {{"x\ry"}, {"z\r"}}},
      {"GBK text", "h\n" + gbk + "\n", {{utf8ToGbk("姓名"), utf8ToGbk("编号")}}},
      {"comma byte inside a double-byte character", "h\n\x81,a,b\n", {{"\x81,a", "b"}}},
      {"NUL and 0x1A are ordinary bytes",
       std::string("h\nA\0B,\x1a"
                   "C\n\x1a\nD",
                   12),
       {{std::string("A\0B", 3),
         "\x1a"
         "C"},
        {"\x1a"},
        {"D"}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = write(c.bytes);
    TxtReader reader;
    std::string line;
    for (size_t k = 0; k < c.records.size(); ++k) {
      ASSERT_EQ(reader.readRecord(path, static_cast<int64_t>(k + 1), line), Outcome::Found) << k;
      EXPECT_EQ(splitTxtFields(line), c.records[k]) << "record " << k + 1;
    }
    EXPECT_EQ(reader.readRecord(path, static_cast<int64_t>(c.records.size() + 1), line),
              Outcome::NoRecord);
    EXPECT_EQ(reader.readRecord(path, 0, line), Outcome::NoRecord);
  }
}

TEST_F(TxtFileTest, IndexAgreesWithRereadingFromTheStart) {
  std::mt19937 rng(7);
  const std::string alphabet =
      std::string("ab,\r\n\n\n", 7) + std::string(1, '\0') + "\x1a\xb0\xa1";
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    int length = static_cast<int>(rng() % 40);
    for (int i = 0; i < length; ++i) bytes += alphabet[rng() % alphabet.size()];
    std::string path = write(bytes);
    TxtReader reader;
    // In order, as a print run reads, then in random order over the same index.
    std::vector<int64_t> order;
    for (int64_t n = 1; n <= 25; ++n) order.push_back(n);
    std::vector<int64_t> shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    order.insert(order.end(), shuffled.begin(), shuffled.end());
    for (int64_t n : order) {
      std::string expected, got;
      Outcome want = referenceRecord(bytes, n, expected);
      ASSERT_EQ(reader.readRecord(path, n, got), want) << "round " << round << " n " << n;
      ASSERT_EQ(got, expected) << "round " << round << " n " << n;
    }
  }
}

TEST_F(TxtFileTest, ChangedFileIsSeenAtOnce) {
  std::string path = write("h\nr1\nr2\nr3\n");
  TxtReader reader;
  std::string line;
  ASSERT_EQ(reader.readRecord(path, 3, line), Outcome::Found);
  EXPECT_EQ(line, "r3");

  // Shorter: record 3 is gone.
  write("h\nr1\n");
  EXPECT_EQ(reader.readRecord(path, 3, line), Outcome::NoRecord);
  ASSERT_EQ(reader.readRecord(path, 1, line), Outcome::Found);
  EXPECT_EQ(line, "r1");

  // Appended records appear.
  write("h\nr1\nr2\nr3\nr4\n");
  ASSERT_EQ(reader.readRecord(path, 4, line), Outcome::Found);
  EXPECT_EQ(line, "r4");

  // Same size, other line breaks: only the times tell; give the file another mtime to make
  // the change visible however coarse the clock is.
  write("h\nr1\nr2\nr3,r4\n");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_EQ(reader.readRecord(path, 3, line), Outcome::Found);
  EXPECT_EQ(line, "r3,r4");
  EXPECT_EQ(reader.readRecord(path, 4, line), Outcome::NoRecord);

  // Another file under the same name (new inode).
  ASSERT_EQ(::unlink(path.c_str()), 0);
  write("h\nx\n");
  ASSERT_EQ(reader.readRecord(path, 1, line), Outcome::Found);
  EXPECT_EQ(line, "x");
}

// A line longer than the record bound is refused before it is allocated, with the reason; the
// records around it and a line at the bound read as usual.
TEST_F(TxtFileTest, RecordsLongerThanTheBoundAreRefused) {
  const std::string atBound(limits::kMaxTxtRecordBytes, ',');
  const std::string tooLong(limits::kMaxTxtRecordBytes + 1, ',');
  std::string path = write("h\n" + atBound + "\r\n" + tooLong + "\nlast");
  TxtReader reader;
  std::string line;
  ASSERT_EQ(reader.readRecord(path, 1, line), Outcome::Found);
  EXPECT_EQ(line, atBound);
  EXPECT_EQ(reader.readRecord(path, 2, line), Outcome::OpenFailed);
  EXPECT_EQ(reader.lastError(), "第 2 条记录超过 1048576 字节");
  ASSERT_EQ(reader.readRecord(path, 3, line), Outcome::Found);
  EXPECT_EQ(line, "last");

  path = write(tooLong + "\nr1\n", "header.txt");
  EXPECT_FALSE(reader.readHead(path));
  EXPECT_EQ(reader.lastError(), "标题行超过 1048576 字节");
}

TEST_F(TxtFileTest, LongFileInOrderAndAcrossChunks) {
  // Lines of varying length so that line ends fall on both sides of the reader's chunks.
  std::string bytes = "head\n";
  std::vector<std::string> lines;
  for (int i = 1; i <= 20000; ++i) {
    lines.push_back(std::to_string(i) + "," + std::string(static_cast<size_t>(i % 37), 'x'));
    bytes += lines.back() + (i % 3 ? "\r\n" : "\n");
  }
  std::string path = write(bytes);
  TxtReader reader;
  std::string line;
  for (int i = 1; i <= 20000; ++i) {
    ASSERT_EQ(reader.readRecord(path, i, line), Outcome::Found) << i << ": " << reader.lastError();
    ASSERT_EQ(line, lines[static_cast<size_t>(i - 1)]);
  }
  EXPECT_EQ(reader.readRecord(path, 20001, line), Outcome::NoRecord);
  ASSERT_EQ(reader.readRecord(path, 777, line), Outcome::Found);
  EXPECT_EQ(line, lines[776]);
}

TEST_F(TxtFileTest, FileLockedByAnotherProgramCannotBeRead) {
  std::string path = write("a,b\n1,2\n");
  DataSource source{path, 7, "", ""};
  {
    test::LockHolder lock(path);
    auto records = openRecordSource(source);
    ASSERT_TRUE(records.ok());
    EXPECT_FALSE((*records)->fields().ok());
    // A record of a file that stays locked is a failure with its reason, not the end.
    const RecordRead locked = (*records)->read(1);
    EXPECT_EQ(locked.status, RecordRead::Status::Failed);
    EXPECT_NE(locked.reason.message.find(path), std::string::npos);
  }
  auto records = openRecordSource(source);
  EXPECT_EQ((*records)->read(1).status, RecordRead::Status::Found);
  EXPECT_TRUE((*records)->fields().ok());

  // A lock held only for a moment is waited out instead of failing the record.
  {
    test::LockHolder brief(path);
    std::thread releaser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      brief.release();
    });
    TxtReader reader;
    std::string line;
    EXPECT_EQ(reader.readRecord(path, 1, line), Outcome::Found) << reader.lastError();
    EXPECT_EQ(line, "1,2");
    releaser.join();
  }
  // Every operation closed the file again: another program can lock it now.
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

TEST_F(TxtFileTest, ListFields) {
  const auto fieldsOf = [](const std::string& path) -> Result<std::vector<FieldInfo>> {
    auto records = openRecordSource(DataSource{path, 7, "", ""});
    if (!records) return records.reason();
    return (*records)->fields();
  };
  auto fields = fieldsOf(write(utf8ToGbk("名称,编号,备注\r\n螺丝,001\r\n")));
  ASSERT_TRUE(fields.ok());
  ASSERT_EQ(fields->size(), 3u);
  const char* names[] = {"名称", "编号", "备注"};
  const char* samples[] = {"螺丝", "001", "<n/a>"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*fields)[i].name, names[i]);
    EXPECT_EQ((*fields)[i].column, i + 1);
    EXPECT_EQ((*fields)[i].typeName, "文本型");
    EXPECT_EQ((*fields)[i].sample, samples[i]);
  }

  // Header only: every sample is "<n/a>".
  fields = fieldsOf(write("x,y", "head.txt"));
  ASSERT_TRUE(fields.ok());
  ASSERT_EQ(fields->size(), 2u);
  EXPECT_EQ((*fields)[1].sample, "<n/a>");

  // Missing files, folders and FIFOs fail with a reason and never block.
  std::string fifo = dir_.path().toStdString() + "/fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& bad :
       {dir_.path().toStdString() + "/missing.txt", dir_.path().toStdString(), fifo}) {
    fields = fieldsOf(bad);
    ASSERT_FALSE(fields.ok()) << bad;
    EXPECT_FALSE(fields.reason().message.empty());
  }
}

}  // namespace
}  // namespace lp
