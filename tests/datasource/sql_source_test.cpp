// SQL record sources: SQLite files (read-only, the file untouched), and PostgreSQL and MariaDB
// servers started privately by the test: 10,000 rows of Chinese text in primary-key order,
// column types, ISO values, the snapshot holding while rows change, and the errors a user
// meets (wrong password, no server, missing table, statements without ORDER BY or that fail),
// none of which may show the password.
#include "datasource/sql_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "common/files.h"
#include "common/gbk.h"
#include "sql_servers.h"

namespace lp {
namespace {

using Status = RecordRead::Status;

// Opens through the generic openRecordSource, passing the type as its number and the table or
// statement as the last field. A failed open is recorded as a test failure with its reason and
// gives nullptr, so callers check the pointer. In the error cases below, opening still succeeds
// and the error only appears on the first read.
std::unique_ptr<RecordSource> openSql(SourceType type, const std::string& location,
                                      const std::string& password, const std::string& table) {
  auto source = openRecordSource(
      {location, static_cast<int32_t>(type), password, table});
  EXPECT_TRUE(source) << source.reason().message;
  return source ? std::move(*source) : nullptr;
}

// Reads records 1..rows in order and checks each against productRow; then the end.
void expectProducts(RecordSource& source, int rows) {
  // Records are numbered from 1, and each must equal productRow(n). Because the fixtures insert
  // rows backwards or at random, this checks primary-key order. An ASSERT here returns only from
  // this helper, and the calling test goes on.
  for (int n = 1; n <= rows; ++n) {
    RecordRead r = source.read(n);
    ASSERT_EQ(r.status, Status::Found) << n << ": " << r.reason.message;
    ASSERT_EQ(r.record.fields, test::productRow(n)) << n;
  }
  // One past the last row must give NoRecord, not Failed.
  EXPECT_EQ(source.read(rows + 1).status, Status::NoRecord);
}

// Only the first read is tried. It must fail, and its message is returned for the caller's
// substring checks.
std::string readReason(RecordSource& source) {
  RecordRead r = source.read(1);
  EXPECT_EQ(r.status, Status::Failed);
  return r.reason.message;
}

// Each case goes through hasTopLevelOrderBy. Only an ORDER BY outside subqueries, string literals,
// quoted identifiers and comments counts. ORDER and BY may be split by a line break. A ")" inside
// a quoted alias must not end a level of nesting. Words that merely contain the letters, such as
// border and byline, never match.
TEST(SqlStatement, TopLevelOrderBy) {
  const struct {
    const char* sql;
    bool ordered;
  } cases[] = {
      {"SELECT * FROM t ORDER BY id", true},
      {"select a from t order\n  by a desc limit 5", true},
      {"SELECT * FROM (SELECT * FROM t ORDER BY id) AS s", false},
      {"SELECT 'ORDER BY x' FROM t", false},
      {"SELECT \"order by\" FROM t", false},
      {"SELECT a FROM t -- ORDER BY a", false},
      {"SELECT a FROM t /* ORDER BY a */", false},
      {"SELECT a AS \"x)\" FROM t ORDER BY a", true},
      {"SELECT border, byline FROM t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasTopLevelOrderBy(c.sql), c.ordered) << c.sql;
  // isSqlStatement allows leading spaces and a WITH prefix but needs the whole keyword, so
  // "selection" and Chinese text are not statements.
  EXPECT_TRUE(isSqlStatement("  select 1"));
  EXPECT_TRUE(isSqlStatement("WITH x AS (SELECT 1) SELECT * FROM x ORDER BY 1"));
  EXPECT_FALSE(isSqlStatement("selection"));
  EXPECT_FALSE(isSqlStatement("产品表"));
}

class SqliteSource : public ::testing::Test {
 protected:
  // The table name holds a space and Chinese characters, so the source must quote it. A table
  // without a key and a view over it are added for the refusal cases.
  void SetUp() override {
    path_ = dir_.filePath("shop.db").toStdString();
    std::string why;
    ASSERT_TRUE(test::writeSqliteProducts(path_, "产 品", kRows, &why)) << why;
    // db and q are locals, so they are destroyed when SetUp returns, before TearDown removes the
    // connection by its name.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
    db.setDatabaseName(QString::fromStdString(path_));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE nokey (a TEXT, b REAL)"));
    ASSERT_TRUE(q.exec("INSERT INTO nokey VALUES ('x', 2.5), ('y', 0.1)"));
    ASSERT_TRUE(q.exec("CREATE VIEW keyless AS SELECT a FROM nokey"));
  }
  void TearDown() override { QSqlDatabase::removeDatabase("fixture"); }

  static constexpr int kRows = 3000;
  QTemporaryDir dir_;
  std::string path_;
};

// Every record once in order, then once more from the start and at random: read-only, so the
// file's bytes and modification time are the same afterwards.
TEST_F(SqliteSource, ReadsEveryRowReadOnly) {
  // Bytes and modification time are taken before the source opens. The source lives in the inner
  // block, so it is gone before the comparison.
  const auto bytesBefore = readFile(path_);
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  {
    auto source = openSql(SourceType::Sqlite, path_, "", "产 品");
    ASSERT_TRUE(source);
    auto fields = source->fields();
    ASSERT_TRUE(fields) << fields.reason().message;
    ASSERT_EQ(fields->size(), 5u);
    EXPECT_EQ((*fields)[0].name, "id");
    EXPECT_EQ((*fields)[0].typeName, "数字型");
    EXPECT_EQ((*fields)[1].typeName, "文本型");
    EXPECT_EQ((*fields)[1].sample, "产品1号");
    EXPECT_EQ((*fields)[3].typeName, "日期型");
    EXPECT_EQ((*fields)[3].kind, FieldKind::Date);
    // Row 1 was made 2024-01-01 plus one day, so the sample comes from the first row, in ISO form.
    EXPECT_EQ((*fields)[3].sample, "2024-01-02");
    expectProducts(*source, kRows);
    auto count = source->count();
    ASSERT_TRUE(count) << count.reason().message;
    EXPECT_EQ(*count, kRows);
    // After a full pass and count, reads jump back to 1234 and then 7, so random access still
    // works.
    EXPECT_EQ(source->read(1234).record.fields, test::productRow(1234));
    EXPECT_EQ(source->read(7).record.fields, test::productRow(7));
  }
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_EQ(readFile(path_), bytesBefore);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(SqliteSource, StatementsAndKeylessTables) {
  // With id <= 3 in DESC order the rows are 3, 2, 1. So record 1 is 产品3号 with twice = 6, record 3
  // is 产品1号 with 2, and record 4 is past the end.
  auto statement =
      openSql(SourceType::Sqlite, path_, "",
              "SELECT name, id * 2 AS twice FROM \"产 品\" WHERE id <= 3 ORDER BY id DESC");
  EXPECT_EQ(statement->read(1).record.fields, (std::vector<std::string>{"产品3号", "6"}));
  EXPECT_EQ(statement->read(3).record.fields, (std::vector<std::string>{"产品1号", "2"}));
  EXPECT_EQ(statement->read(4).status, Status::NoRecord);

  // An empty result still has its columns, counted first or not.
  auto empty = openSql(SourceType::Sqlite, path_, "", "SELECT a, b FROM nokey WHERE 0 ORDER BY a");
  // count runs before fields, so the column list of an empty result must survive the count. A
  // field with no row to sample reads "<n/a>".
  ASSERT_EQ(empty->count().value(), 0);
  auto emptyFields = empty->fields();
  ASSERT_TRUE(emptyFields) << emptyFields.reason().message;
  ASSERT_EQ(emptyFields->size(), 2u);
  EXPECT_EQ((*emptyFields)[1].name, "b");
  EXPECT_EQ((*emptyFields)[1].sample, "<n/a>");

  // A table without a primary key reads in rowid order; numbers come as ISO text.
  auto nokey = openSql(SourceType::Sqlite, path_, "", "nokey");
  // 'x' was inserted before 'y', so rowid order puts it first. REAL 2.5 and 0.1 come back as the
  // text "2.5" and "0.1".
  EXPECT_EQ(nokey->read(1).record.fields, (std::vector<std::string>{"x", "2.5"}));
  EXPECT_EQ(nokey->read(2).record.fields, (std::vector<std::string>{"y", "0.1"}));

  const struct {
    const char* table;
    const char* message;
  } refused[] = {
      {"SELECT * FROM nokey", "没有 ORDER BY"},
      {"keyless", "没有主键"},
      {"missing", "数据表不存在：missing"},
      {"nokey\"; DROP TABLE nokey; --", "数据表不存在"},
      {"SELECT nosuch FROM nokey ORDER BY a", "数据库查询失败"},
      {"", "没有指定数据表"},
  };
  // Every refusal appears on the first read, names the SQLite source in its message, and makes
  // fields fail too. The name with a quote and semicolons is taken as one table name and reported
  // as missing.
  for (const auto& c : refused) {
    auto source = openSql(SourceType::Sqlite, path_, "", c.table);
    const std::string why = readReason(*source);
    EXPECT_NE(why.find(c.message), std::string::npos) << c.table << ": " << why;
    EXPECT_NE(why.find("SQLite数据库"), std::string::npos) << why;
    EXPECT_FALSE(source->fields());
  }
  // A file path that does not exist already fails at open, unlike the table errors above.
  auto missing = openRecordSource({path_ + ".none", 9, "", "t"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.reason().message.find("不存在"), std::string::npos);
}

// PostgreSQL and MariaDB, each through a private server.
class SqlServerSource : public ::testing::TestWithParam<SourceType> {
 protected:
  void SetUp() override {
    std::string why;
    server_ = test::startSqlServer(GetParam(), why);
    // Missing server programs or a server that does not come up make the test skip, not fail.
    if (!server_) GTEST_SKIP() << why;
    std::string out;
    ASSERT_TRUE(server_->loadProducts(kRows, &out)) << out;
  }

  std::unique_ptr<RecordSource> open(const std::string& table, const std::string& password) {
    return openSql(GetParam(), server_->connectionText(), password, table);
  }

  static constexpr int kRows = 10000;
  std::unique_ptr<test::SqlServer> server_;
};

TEST_P(SqlServerSource, ReadsTenThousandRowsInKeyOrder) {
  auto source = open("products", server_->password());
  auto fields = source->fields();
  ASSERT_TRUE(fields) << fields.reason().message;
  std::vector<std::string> names, types;
  for (const FieldInfo& f : *fields) names.push_back(f.name), types.push_back(f.typeName);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "price", "made", "code"}));
  EXPECT_EQ(types, (std::vector<std::string>{"数字型", "文本型", "数字型", "日期型", "文本型"}));
  EXPECT_EQ((*fields)[3].sample, "2024-01-02");
  expectProducts(*source, kRows);
  auto count = source->count();
  ASSERT_TRUE(count) << count.reason().message;
  EXPECT_EQ(*count, kRows);
  // Back to an earlier record after the end: the same rows again.
  EXPECT_EQ(source->read(4321).record.fields, test::productRow(4321));

  // A statement over several batches, in its own order.
  auto statement =
      open("SELECT code, name FROM products WHERE id > 2500 ORDER BY id DESC", server_->password());
  // With id > 2500 in DESC order, record n is id 10001 - n: n = 1 gives id 10000, n = 7500 gives
  // id 2501. The fields are code then name, which are productRow indices 4 and 1.
  for (int n = 1; n <= 7500; ++n) {
    const std::vector<std::string> row = test::productRow(kRows + 1 - n);
    RecordRead r = statement->read(n);
    ASSERT_EQ(r.status, Status::Found) << n << ": " << r.reason.message;
    ASSERT_EQ(r.record.fields, (std::vector<std::string>{row[4], row[1]})) << n;
  }
  EXPECT_EQ(statement->read(7501).status, Status::NoRecord);
}

// Rows changed, added before the first one and deleted while a run reads: the run sees the
// rows as they were when it began.
TEST_P(SqlServerSource, SnapshotHoldsWhileRowsChange) {
  auto source = open("products", server_->password());
  // These two reads start the run before the admin changes. The changes are a new name for ids 3
  // and 9000, a new id 0 below the first key, and a deleted id 5000. Without the snapshot, record
  // 3 would differ and the numbering after id 5000 would shift.
  ASSERT_EQ(source->read(1).record.fields, test::productRow(1));
  ASSERT_EQ(source->read(2).record.fields, test::productRow(2));
  std::string out;
  ASSERT_TRUE(
      server_->sql("UPDATE products SET name = '已改' WHERE id IN (3, 9000);"
                   "INSERT INTO products (id, name) VALUES (0, '新行');"
                   "DELETE FROM products WHERE id = 5000;",
                   &out))
      << out;
  for (int n = 3; n <= kRows; ++n) {
    RecordRead r = source.get()->read(n);
    ASSERT_EQ(r.status, Status::Found) << n << ": " << r.reason.message;
    ASSERT_EQ(r.record.fields, test::productRow(n)) << n;
  }
  auto count = source->count();
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, kRows);
  // A new source sees the changes.
  auto later = open("products", server_->password());
  EXPECT_EQ(later->read(1).record.fields.at(1), "新行");
}

TEST_P(SqlServerSource, ErrorsNameTheSourceNeverThePassword) {
  // Both the wrong password and the real one are checked for absence in every message.
  const std::string wrong = "Wrong-pw-991";
  const struct {
    std::string location;
    std::string password;
    std::string table;
    std::string message;
  } cases[] = {
      {server_->connectionText(), wrong, "products", "数据库连接失败"},
      {"host=/nonexistent/lp dbname=shop user=label", server_->password(), "products",
       "数据库连接失败"},
      {server_->connectionText(), server_->password(), "missing", "数据表不存在：missing"},
      {server_->connectionText(), server_->password(), "SELECT * FROM products", "没有 ORDER BY"},
      {server_->connectionText(), server_->password(), "SELECT nosuch FROM products ORDER BY id",
       "数据库查询失败"},
      {server_->connectionText(), server_->password(), "SELECT * FROM missing ORDER BY 1",
       "数据库查询失败"},
      {server_->connectionText() + " password='" + wrong + "'", "", "products", "数据库连接失败"},
      {"host='unclosed", server_->password(), "products", "引号没有闭合"},
      {server_->connectionText() + " port=54x", server_->password(), "products", "端口无效"},
  };
  // Each case opens, fails on its first read, and names the server type through sourceTypeName.
  // The cases include a password placed in the connection text with an empty password argument, an
  // unclosed quote and a bad port. fields must fail with exactly the same message, and count must
  // fail too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location + " / " + c.table);
    auto source = openSql(GetParam(), c.location, c.password, c.table);
    ASSERT_TRUE(source);
    const std::string why = readReason(*source);
    EXPECT_NE(why.find(c.message), std::string::npos) << why;
    EXPECT_NE(why.find(sourceTypeName(static_cast<int32_t>(GetParam()))), std::string::npos) << why;
    EXPECT_EQ(why.find(wrong), std::string::npos) << why;
    EXPECT_EQ(why.find(server_->password()), std::string::npos) << why;
    auto fields = source->fields();
    ASSERT_FALSE(fields);
    EXPECT_EQ(fields.reason().message, why);
    EXPECT_FALSE(source->count());
  }
}

// The name generator gives the instantiated tests the suffixes PostgreSQL and MariaDB instead of
// parameter indices.
INSTANTIATE_TEST_SUITE_P(Servers, SqlServerSource,
                         ::testing::Values(SourceType::Postgres, SourceType::Mysql),
                         [](const auto& info) {
                           return info.param == SourceType::Postgres ? "PostgreSQL" : "MariaDB";
                         });

}  // namespace
}  // namespace lp
