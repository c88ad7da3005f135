// Test fixtures: the "products" rows in every kind of source, and private database servers started
// and stopped by the test itself, in a temporary folder, reachable only through a Unix socket
// there. When the tests run as root the servers run as "nobody". They are stopped by their process
// id and leave nothing behind.
//
//   PgServer::start()       initdb + pg_ctl from /usr/lib/postgresql/15/bin
//   MariaDbServer::start()  mariadb-install-db + mariadbd
//
// Either returns nullptr with `why` set when the programs are not installed or the server does
// not come up; tests then skip. Each server holds a database "shop" and a user "label" with
// password() that may read it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "datasource/record_source.h"

namespace lp::test {

// Row `id` of the products fixture as a label receives it: id, name "产品<id>号", price id * 1.25
// with two decimals, made 2024-01-01 + id days (ISO), code the id padded to 12 digits.
std::vector<std::string> productRow(int id);

// An SQLite file with the products table `table` of `rows` rows (inserted backwards, so that
// only the primary key puts them in order; made is declared DATE); false with `why` on failure.
bool writeSqliteProducts(const std::string& path, const std::string& table, int rows,
                         std::string* why);

class SqlServer {
 public:
  virtual ~SqlServer() = default;
  virtual SourceType type() const = 0;
  // The text of the data source's path box: "host=... port=... dbname=shop user=label".
  virtual std::string connectionText() const = 0;
  const std::string& password() const { return password_; }
  // Runs SQL statements as the administrator in "shop"; false (with the output in `output`)
  // when they fail. `output` gets the rows, tab-separated.
  virtual bool sql(const std::string& statements, std::string* output = nullptr) = 0;

  // A table "products" of `rows` rows (see productRow) inserted in random order, id the primary
  // key, price a decimal and made a date column.
  bool loadProducts(int rows, std::string* output = nullptr);

 protected:
  std::string password_ = "Zq7-secret-pw";
};

class PgServer : public SqlServer {
 public:
  static std::unique_ptr<PgServer> start(std::string& why);
  ~PgServer() override;
  SourceType type() const override { return SourceType::Postgres; }
  std::string connectionText() const override;
  bool sql(const std::string& statements, std::string* output = nullptr) override;

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

class MariaDbServer : public SqlServer {
 public:
  static std::unique_ptr<MariaDbServer> start(std::string& why);
  ~MariaDbServer() override;
  SourceType type() const override { return SourceType::Mysql; }
  std::string connectionText() const override;
  bool sql(const std::string& statements, std::string* output = nullptr) override;

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

// Starts the server of the type (Postgres or Mysql).
std::unique_ptr<SqlServer> startSqlServer(SourceType type, std::string& why);

}  // namespace lp::test
