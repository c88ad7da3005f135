/*
 * Starts throwaway PostgreSQL and MariaDB servers for tests, and fills them or an SQLite file with
 * a products table. Each server lives in its own /tmp folder and is reached only through a Unix
 * socket in that folder. start() runs the setup steps in order and returns null with the reason in
 * why at the first one that fails. sql() pipes statements to the server's command-line client, and
 * the destructor stops the server process and deletes the folder. When the tests run as root, the
 * folders and the server processes belong to nobody. productRow gives, for an id, the same values
 * that loadProducts generates in SQL.
 */
#include "sql_servers.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDate>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace lp::test {

namespace {

// Fixed install paths. start() checks that they exist and reports the server as not installed
// otherwise.
const char* kPgBin = "/usr/lib/postgresql/15/bin";
const char* kMariadbd = "/usr/sbin/mariadbd";

bool isRoot() { return ::geteuid() == 0; }

// A fresh private folder, owned by the user the server runs as.
std::string makeFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  if (isRoot()) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::chown(pattern.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return {};
  }
  return pattern;
}

// Runs a program (as nobody when we are root and asUser is set); true when it exits with 0.
bool run(const QString& program, const QStringList& args, bool asUser, std::string* output,
         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
         const QByteArray& input = {}) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  if (asUser && isRoot())
    p.start("runuser", QStringList{"-u", "nobody", "--", program} + args);
  else
    p.start(program, args);
  if (!p.waitForStarted(10000)) return false;
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(120000);
  if (output) *output = p.readAll().toStdString();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Sends the signal and waits for the process (not necessarily our child) to end.
void stopByPid(pid_t pid, int signal, bool child) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (child) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    } else if (::kill(pid, 0) != 0) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  if (child) ::waitpid(pid, nullptr, 0);
}

}  // namespace

// For id 7: price 875/100 and 875%100 give "8.75", made is 2024-01-08, and code is "000000000007".
std::vector<std::string> productRow(int id) {
  char price[32];
  std::snprintf(price, sizeof price, "%d.%02d", id * 125 / 100, id * 125 % 100);
  std::string code = std::to_string(id);
  code.insert(0, 12 - code.size(), '0');
  return {std::to_string(id), "产品" + std::to_string(id) + "号", price,
          QDate(2024, 1, 1).addDays(id).toString(Qt::ISODate).toStdString(), code};
}

// The QSqlDatabase and its query live in an inner block, so no copy of the connection is alive
// when removeDatabase runs. Double quotes in the table name are doubled so that it can be quoted.
bool writeSqliteProducts(const std::string& path, const std::string& table, int rows,
                         std::string* why) {
  const QString connection = "lp_fixture_products";
  bool done = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(QString::fromStdString(path));
    QSqlQuery q(db);
    QString quoted = QString::fromStdString(table).replace("\"", "\"\"");
    done = db.open() &&
           q.exec("CREATE TABLE \"" + quoted +
                  "\" (id INTEGER PRIMARY KEY, name TEXT, price TEXT, made DATE, code TEXT)") &&
           db.transaction() && q.prepare("INSERT INTO \"" + quoted + "\" VALUES (?, ?, ?, ?, ?)");
    // Rows are inserted from the highest id down with one prepared statement, stopping at the
    // first failed insert.
    for (int i = rows; done && i >= 1; --i) {
      const std::vector<std::string> row = productRow(i);
      q.addBindValue(i);
      for (size_t c = 1; c < row.size(); ++c) q.addBindValue(QString::fromStdString(row[c]));
      done = q.exec();
    }
    // The transaction is committed only when every step succeeded. The error text prefers the
    // query's error over the database's.
    done = done && db.commit();
    if (!done && why)
      *why = (q.lastError().isValid() ? q.lastError() : db.lastError()).text().toStdString();
  }
  QSqlDatabase::removeDatabase(connection);
  return done;
}

// Generates the productRow values in the server's own SQL and inserts them in random order, so the
// stored order is not id order.
bool SqlServer::loadProducts(int rows, std::string* output) {
  const std::string n = std::to_string(rows);
  if (type() == SourceType::Postgres)
    return sql(
        "CREATE TABLE products (id integer PRIMARY KEY, name text NOT NULL, "
        "price numeric(10,2), made date, code varchar(12));"
        "INSERT INTO products SELECT i, '产品' || i || '号', i * 1.25, "
        "date '2024-01-01' + i, lpad(i::text, 12, '0') FROM generate_series(1, " +
            n + ") AS i ORDER BY random();",
        output);
  // The recursive CTE counts 1 to rows, and the iteration limit is raised so that large row counts
  // fit.
  return sql(
      "SET SESSION max_recursive_iterations = 1000000;"
      "CREATE TABLE products (id int PRIMARY KEY, name varchar(40) NOT NULL, "
      "price decimal(10,2), made date, code varchar(12));"
      "INSERT INTO products WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
      "WHERE i < " +
          n +
          ") SELECT i, CONCAT('产品', i, '号'), i * 1.25, "
          "DATE_ADD('2024-01-01', INTERVAL i DAY), LPAD(i, 12, '0') FROM s ORDER BY RAND();",
      output);
}

std::unique_ptr<PgServer> PgServer::start(std::string& why) {
  const QString bin = kPgBin;
  if (!std::filesystem::exists(bin.toStdString() + "/initdb")) {
    why = "PostgreSQL is not installed (" + bin.toStdString() + "/initdb)";
    return nullptr;
  }
  auto server = std::unique_ptr<PgServer>(new PgServer);
  server->dir_ = makeFolder("lp_pg_");
  if (server->dir_.empty()) {
    why = "no temporary folder";
    return nullptr;
  }
  const QString dir = QString::fromStdString(server->dir_);
  {
    // initdb reads the superuser password from this file, so under root it is given to nobody too.
    std::ofstream(server->dir_ + "/pw") << server->password_ << "\n";
    if (isRoot()) {
      const passwd* nobody = ::getpwnam("nobody");
      (void)!::chown((server->dir_ + "/pw").c_str(), nobody->pw_uid, nobody->pw_gid);
    }
  }
  std::string out;
  // initdb and pg_ctl run as nobody when the tests run as root, with scram-sha-256 logins for user
  // label.
  if (!run(bin + "/initdb",
           {"-D", dir + "/data", "-U", "label", "-A", "scram-sha-256", "--pwfile=" + dir + "/pw",
            "-E", "UTF8", "--no-locale", "--no-sync"},
           true, &out)) {
    why = "initdb failed: " + out;
    return nullptr;
  }
  // The empty listen_addresses turns TCP off. The socket goes in the folder, port 5432 only names
  // the socket file, and -w waits up to 60 seconds for the server to be ready.
  if (!run(bin + "/pg_ctl",
           {"-D", dir + "/data", "-l", dir + "/log", "-w", "-t", "60", "-o",
            "-k " + dir + " -c listen_addresses= -p 5432 -c fsync=off", "start"},
           true, &out)) {
    why = "pg_ctl start failed: " + out;
    return nullptr;
  }
  std::ifstream pidFile(server->dir_ + "/data/postmaster.pid");
  // The first value in postmaster.pid is the server's process id. The server is not this process's
  // child.
  pidFile >> server->pid_;
  if (server->pid_ <= 0) {
    why = "no postmaster.pid";
    return nullptr;
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PGPASSWORD", QString::fromStdString(server->password_));
  if (!run(bin + "/psql",
           {"-h", dir, "-p", "5432", "-U", "label", "-d", "postgres", "-q", "-c",
            "CREATE DATABASE shop"},
           false, &out, env)) {
    why = "CREATE DATABASE failed: " + out;
    return nullptr;
  }
  return server;
}

PgServer::~PgServer() {
  // SIGINT asks PostgreSQL for a fast shutdown. The server was started by pg_ctl, so it is polled
  // rather than reaped.
  stopByPid(pid_, SIGINT, false);  // fast shutdown
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

std::string PgServer::connectionText() const {
  // A host given as a directory makes clients connect through the socket in it.
  return "host=" + dir_ + " port=5432 dbname=shop user=label";
}

bool PgServer::sql(const std::string& statements, std::string* output) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PGPASSWORD", QString::fromStdString(password_));
  // -At prints bare rows with tab-separated fields, and ON_ERROR_STOP makes psql exit non-zero at
  // the first failing statement.
  return run(QString(kPgBin) + "/psql",
             {"-h", QString::fromStdString(dir_), "-p", "5432", "-U", "label", "-d", "shop", "-q",
              "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1"},
             false, output, env, QByteArray::fromStdString(statements));
}

std::unique_ptr<MariaDbServer> MariaDbServer::start(std::string& why) {
  if (!std::filesystem::exists(kMariadbd)) {
    why = "MariaDB is not installed (" + std::string(kMariadbd) + ")";
    return nullptr;
  }
  auto server = std::unique_ptr<MariaDbServer>(new MariaDbServer);
  server->dir_ = makeFolder("lp_maria_");
  if (server->dir_.empty()) {
    why = "no temporary folder";
    return nullptr;
  }
  const std::string dir = server->dir_;
  QStringList install{"--no-defaults", QString::fromStdString("--datadir=" + dir + "/data"),
                      "--auth-root-authentication-method=normal", "--skip-test-db"};
  if (isRoot()) install << "--user=nobody";
  std::string out;
  if (!run("mariadb-install-db", install, false, &out)) {
    why = "mariadb-install-db failed: " + out;
    return nullptr;
  }
  std::vector<std::string> args{kMariadbd,
                                "--no-defaults",
                                "--datadir=" + dir + "/data",
                                "--socket=" + dir + "/sock",
                                "--pid-file=" + dir + "/pid",
                                "--log-error=" + dir + "/err",
                                "--skip-networking",
                                "--innodb-buffer-pool-size=32M",
                                "--innodb-flush-log-at-trx-commit=0"};
  if (isRoot()) args.push_back("--user=nobody");
  // mariadbd is forked directly, so it is this process's child and the destructor can reap it.
  server->pid_ = ::fork();
  if (server->pid_ == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(kMariadbd, argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 100 ms until the server answers. It gives up with the server's error log once 60
  // seconds pass or the child has exited.
  while (!server->sql("SELECT 1")) {
    if (std::chrono::steady_clock::now() > deadline ||
        ::waitpid(server->pid_, nullptr, WNOHANG) == server->pid_) {
      std::ifstream err(dir + "/err");
      why = "mariadbd did not start: " +
            std::string(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Creates the shop database and user label with this server's password. The tests' connections
  // log in as label, while sql() uses root.
  if (!server->sql("CREATE DATABASE shop CHARACTER SET utf8mb4; CREATE USER label@localhost "
                   "IDENTIFIED BY '" +
                       server->password_ + "'; GRANT ALL ON shop.* TO label@localhost;",
                   &out)) {
    why = "setup failed: " + out;
    return nullptr;
  }
  return server;
}

MariaDbServer::~MariaDbServer() {
  stopByPid(pid_, SIGTERM, true);
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

std::string MariaDbServer::connectionText() const {
  return "host=" + dir_ + "/sock dbname=shop user=label";
}

bool MariaDbServer::sql(const std::string& statements, std::string* output) {
  // Before "shop" exists the statements run without a default database.
  QStringList args{"--no-defaults",
                   "--default-character-set=utf8mb4",
                   "-S",
                   QString::fromStdString(dir_ + "/sock"),
                   "-u",
                   "root",
                   "-N",
                   "-B"};
  // Statements that create the database, and the readiness probe, run before shop exists, so they
  // get no default database.
  if (statements.find("CREATE DATABASE") == std::string::npos && statements != "SELECT 1")
    args << "shop";
  return run("mariadb", args, false, output, QProcessEnvironment::systemEnvironment(),
             QByteArray::fromStdString(statements));
}

// Any type other than Postgres starts MariaDB.
std::unique_ptr<SqlServer> startSqlServer(SourceType type, std::string& why) {
  if (type == SourceType::Postgres) return PgServer::start(why);
  return MariaDbServer::start(why);
}

}  // namespace lp::test
