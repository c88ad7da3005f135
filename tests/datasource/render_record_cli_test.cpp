// `labelprint render --record N` over every kind of data source, as a user runs it: the sample
// project packed with its data source replaced by a UTF-8, UTF-8-with-BOM or GBK TXT file, a CSV
// file with quoted fields, an SQLite file, and tables on private PostgreSQL and MariaDB servers.
// The QR code of every record must decode to that record's own URL: a file read in the wrong
// encoding shifts the columns (a comma after an odd number of UTF-8 bytes is swallowed by GBK's
// double-byte rule), and a naive CSV split breaks "苹果汁,大" in two.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <filesystem>
#include <string>

#include "common/files.h"
#include "common/gbk.h"
#include "datasource/text_encoding.h"
#include "decode.h"
#include "render/image_codecs.h"
#include "sql_servers.h"

namespace lp {
namespace {

namespace fs = std::filesystem;

const char* const kNames[] = {"苹果汁", "香蕉", "橙"};
std::string url(int n) { return "https://example.com/p/000" + std::to_string(n); }

class RenderRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path build = LP_BUILD_DIR;
    if (!fs::exists(build / "labelprint") || !fs::exists(build / "ICOFont"))
      GTEST_SKIP() << "the runnable tree is not built";
    runDir_ = fs::temp_directory_path() / ("lp_record_cli_" + std::to_string(::getpid()));
    fs::remove_all(runDir_);
    fs::create_directories(runDir_ / "VLB");
    fs::copy(build / "ICOFont", runDir_ / "ICOFont", fs::copy_options::recursive);
    desc_ = runDir_ / "desc";
    fs::copy(fs::path(LP_TEST_SOURCE_DIR) / "../../data/sample", desc_,
             fs::copy_options::recursive);
  }
  void TearDown() override {
    if (!runDir_.empty()) fs::remove_all(runDir_);
  }

  int run(const QStringList& args) {
    QProcess p;
    p.start(QString::fromStdString((fs::path(LP_BUILD_DIR) / "labelprint").string()), args);
    p.waitForFinished(60000);
    stderr_ = p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  QString path(const std::string& name) const {
    return QString::fromStdString((runDir_ / name).string());
  }

  // Packs the sample with this data source into the run directory's project.
  void pack(int type, const std::string& file, const std::string& password = "",
            const std::string& table = "") {
    const fs::path json = desc_ / "sample.json";
    QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(*readFile(json.string())));
    QJsonObject root = doc.object();
    QJsonObject project = root["project"].toObject();
    project["dataSource"] = QJsonObject{{"sourceFile", QString::fromStdString(file)},
                                        {"sourceType", type},
                                        {"sourcePassword", QString::fromStdString(password)},
                                        {"sourceTable", QString::fromStdString(table)}};
    root["project"] = project;
    ASSERT_TRUE(writeFile(json.string(), QJsonDocument(root).toJson().toStdString()));
    ASSERT_EQ(run({"pack", QString::fromStdString(json.string()), "-o", path("VLB/VLB.vlb")}), 0)
        << stderr_;
  }

  // Renders records 1..3 and decodes each one's QR code; then record 4 does not exist.
  void expectEveryRecord() {
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE("record " + std::to_string(n));
      ASSERT_EQ(run({"render", "--dir", QString::fromStdString(runDir_.string()), "--record",
                     QString::number(n), "-o", path("r.png")}),
                0)
          << stderr_;
      auto bytes = readFile((runDir_ / "r.png").string());
      ASSERT_TRUE(bytes);
      EXPECT_EQ(test::decodeOne(decodeImage(*bytes), QRect(30, 195, 170, 170)), url(n));
    }
    EXPECT_EQ(run({"render", "--dir", QString::fromStdString(runDir_.string()), "--record", "4",
                   "-o", path("none.png")}),
              3)
        << stderr_;
  }

  fs::path runDir_, desc_;
  std::string stderr_;
};

TEST_F(RenderRecord, TextFilesInEveryEncodingAndCsv) {
  std::string txt = "编号,名称,网址\r\n";
  std::string csv = "编号,名称,网址\r\n";
  for (int n = 1; n <= 3; ++n) {
    txt += std::to_string(n) + "," + kNames[n - 1] + "," + url(n) + "\r\n";
    csv += std::to_string(n) + ",\"" + kNames[n - 1] + ",大\"," + url(n) + "\r\n";
  }
  ASSERT_EQ(detectTextEncoding(txt), TextEncoding::Utf8);
  const struct {
    const char* file;
    int type;
    std::string bytes;
  } files[] = {{"utf8.txt", 7, txt},
               {"bom.txt", 7, std::string(kUtf8Bom) + txt},
               {"gbk.txt", 7, utf8ToGbk(txt)},
               {"utf8.csv", 8, csv},
               {"gbk.csv", 8, utf8ToGbk(csv)}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::string file = (runDir_ / f.file).string();
    ASSERT_TRUE(writeFile(file, f.bytes));
    pack(f.type, file);
    expectEveryRecord();
  }
}

TEST_F(RenderRecord, SqliteTable) {
  const std::string file = (runDir_ / "shop.db").string();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "render_fixture");
    db.setDatabaseName(QString::fromStdString(file));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT, url TEXT)"));
    for (int n = 3; n >= 1; --n) {
      q.prepare("INSERT INTO products VALUES (?, ?, ?)");
      q.addBindValue(n);
      q.addBindValue(QString::fromUtf8(kNames[n - 1]));
      q.addBindValue(QString::fromStdString(url(n)));
      ASSERT_TRUE(q.exec());
    }
  }
  QSqlDatabase::removeDatabase("render_fixture");
  pack(9, file, "", "products");
  expectEveryRecord();

  pack(9, file, "", "SELECT * FROM products");
  EXPECT_EQ(run({"render", "--dir", QString::fromStdString(runDir_.string()), "--record", "1", "-o",
                 path("x.png")}),
            1);
  EXPECT_NE(stderr_.find("ORDER BY"), std::string::npos) << stderr_;
  EXPECT_FALSE(fs::exists(runDir_ / "x.png"));
}

TEST_F(RenderRecord, ServerTables) {
  for (SourceType type : {SourceType::Postgres, SourceType::Mysql}) {
    SCOPED_TRACE(sourceTypeName(static_cast<int32_t>(type)));
    std::string why;
    auto server = test::startSqlServer(type, why);
    if (!server) {
      std::printf("skipped: %s\n", why.c_str());
      continue;
    }
    std::string statements =
        "CREATE TABLE products (id integer PRIMARY KEY, name varchar(20), "
        "url varchar(80));";
    for (int n = 3; n >= 1; --n)
      statements += "INSERT INTO products VALUES (" + std::to_string(n) + ", '" + kNames[n - 1] +
                    "', '" + url(n) + "');";
    std::string out;
    ASSERT_TRUE(server->sql(statements, &out)) << out;
    pack(static_cast<int>(type), server->connectionText(), server->password(), "products");
    expectEveryRecord();

    // A wrong password: exit 1, a message naming the source, neither password, no picture.
    pack(static_cast<int>(type), server->connectionText(), "Wrong-pw-991", "products");
    EXPECT_EQ(run({"render", "--dir", QString::fromStdString(runDir_.string()), "--record", "1",
                   "-o", path("x.png")}),
              1);
    EXPECT_NE(stderr_.find("数据库连接失败"), std::string::npos) << stderr_;
    EXPECT_EQ(stderr_.find("Wrong-pw-991"), std::string::npos) << stderr_;
    EXPECT_EQ(stderr_.find(server->password()), std::string::npos) << stderr_;
    EXPECT_FALSE(fs::exists(runDir_ / "x.png"));
  }
}

}  // namespace
}  // namespace lp
