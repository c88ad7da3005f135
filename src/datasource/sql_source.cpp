/*
 * Reads a project's SQLite, PostgreSQL or MySQL table or SELECT statement as numbered records
 * through Qt SQL. The source connects on first use: the first call to fields, read or count runs
 * open(), which checks the driver and connection text, connects, begins one read-only transaction
 * with a snapshot and builds an ordered SELECT, refusing a table or statement without a fixed row
 * order. read() walks a forward-only stream of that SELECT, fetching rows by cursor, key, offset
 * or all at once as the Batching mode chosen in prepareSelect says, and restarts the stream when
 * asked for an earlier record. count() runs COUNT(*) over the same SELECT in the same snapshot, so
 * the total and the rows agree. After a failed query the source is marked broken and every later
 * call returns that first reason.
 */
#include "datasource/sql_source.h"

#include <sys/stat.h>

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTime>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>

namespace lp {

namespace {

// Rows per FETCH from a PostgreSQL cursor: big enough that the round trips vanish from the
// cost per record, small enough that a run holds little of the table in memory.
constexpr int kBatchRows = 1000;

// Each source takes the next number for its Qt connection name ("lp_sql_1", "lp_sql_2", ...),
// because Qt keeps connections in one process-wide registry by name; it is atomic so sources built
// on different threads still get distinct names.
std::atomic<int> connectionSerial{0};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Strips spaces, tabs and line ends from both ends; text that is all white space gives an empty
// string.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// key=value pairs separated by white space; a value may be single-quoted, a backslash making
// the next character plain (the form libpq reads).
Result<std::map<std::string, std::string>> parseConnectionText(const std::string& text) {
  // Keys are lower-cased and a repeated key keeps its last value; for example "Host=/tmp/pg
  // password='a\'b c'" gives host "/tmp/pg" and password "a'b c". Empty or all-space text gives an
  // empty map.
  std::map<std::string, std::string> values;
  size_t i = 0;
  const size_t n = text.size();
  auto space = [&](size_t at) {
    return at < n && std::isspace(static_cast<unsigned char>(text[at]));
  };
  for (;;) {
    while (space(i)) ++i;
    if (i >= n) break;
    size_t keyStart = i;
    while (i < n && text[i] != '=' && !space(i)) ++i;
    std::string key = lower(text.substr(keyStart, i - keyStart));
    while (space(i)) ++i;
    // A word with no "=" after it, such as "host localhost", or an empty key as in "=x", fails the
    // whole text.
    if (key.empty() || i >= n || text[i] != '=')
      return Reason{"连接文本无法识别，应为 host=... port=... dbname=... user=... 的形式"};
    ++i;
    while (space(i)) ++i;
    std::string value;
    // In a quoted value a backslash takes the next character literally and the first unescaped
    // quote ends the value; an unquoted value runs to the next white space.
    if (i < n && text[i] == '\'') {
      ++i;
      bool closed = false;
      while (i < n) {
        char c = text[i++];
        if (c == '\\' && i < n) {
          value += text[i++];
        } else if (c == '\'') {
          closed = true;
          break;
        } else {
          value += c;
        }
      }
      if (!closed) return Reason{"连接文本中 " + key + " 的引号没有闭合"};
    } else {
      while (i < n && !space(i)) value += text[i++];
    }
    values[key] = value;
  }
  return values;
}

// An absent key gives an empty string, so callers treat a missing key like an empty one.
std::string valueOf(const std::map<std::string, std::string>& values, const char* key) {
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

// A libpq connection value, quoted whenever it is not a plain word.
std::string pgValue(const std::string& v) {
  // Every value is wrapped in single quotes with each quote and backslash escaped by a backslash,
  // so "-c x=on" becomes '-c x=on' and libpq reads it back as one value.
  std::string out = "'";
  for (char c : v) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Every type other than SQLite and PostgreSQL maps to the MySQL driver.
const char* driverName(SourceType type) {
  switch (type) {
    case SourceType::Sqlite:
      return "QSQLITE";
    case SourceType::Postgres:
      return "QPSQL";
    default:
      return "QMYSQL";
  }
}

// The package named in the missing-driver message, by the same mapping as driverName.
const char* driverPackage(SourceType type) {
  switch (type) {
    case SourceType::Sqlite:
      return "libqt6sql6-sqlite";
    case SourceType::Postgres:
      return "libqt6sql6-psql";
    default:
      return "libqt6sql6-mysql";
  }
}

// Integer and floating types give Number, date, time and date-time give Date, and everything else,
// strings and blobs included, gives Text.
FieldKind kindOf(const QSqlField& field) {
  switch (field.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
      return FieldKind::Number;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
      return FieldKind::Date;
    default:
      return FieldKind::Text;
  }
}

// A value as the label shows it: numbers and dates in ISO form, NULL as "".
std::string textOf(const QVariant& v) {
  if (v.isNull()) return {};
  switch (v.metaType().id()) {
    // to_chars with no format gives the shortest text that reads back as the same double: 0.1
    // gives "0.1", 1e21 gives "1e+21"; an error gives an empty string.
    case QMetaType::Double:
    case QMetaType::Float: {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.toDouble());
      return ec == std::errc() ? std::string(buffer, end) : std::string();
    }
    case QMetaType::QDate:
      return v.toDate().toString(Qt::ISODate).toStdString();
    case QMetaType::QTime: {
      const QTime t = v.toTime();
      // Milliseconds appear only when non-zero: 08:30:00.250 stays "08:30:00.250", 08:30:00.000
      // becomes "08:30:00"; date-times below follow the same rule.
      return t.toString(t.msec() ? "HH:mm:ss.zzz" : "HH:mm:ss").toStdString();
    }
    case QMetaType::QDateTime: {
      const QDateTime t = v.toDateTime();
      return t.toString(t.time().msec() ? "yyyy-MM-ddTHH:mm:ss.zzz" : "yyyy-MM-ddTHH:mm:ss")
          .toStdString();
    }
    // Blob bytes pass through unchanged as the field text.
    case QMetaType::QByteArray:
      return v.toByteArray().toStdString();
    default:
      return v.toString().toStdString();
  }
}

// Declared here because prepareSelect uses it; it is defined after isSqlStatement.
bool hasTopLevelWord(const std::string& statement, const std::string& word,
                     const std::string& next);

// How the rows of a run are fetched, forward only, kBatchRows at a time where the driver would
// otherwise load the whole result at once (Qt's MySQL driver stores every result client-side).
enum class Batching {
  Cursor,  // PostgreSQL: a server-side cursor, FETCH FORWARD
  Keyset,  // MySQL table: WHERE (key) > (last key) ORDER BY key LIMIT n
  Offset,  // MySQL statement: the statement with LIMIT n OFFSET k, inside the snapshot
  Single,  // SQLite steps through its result itself; a MySQL statement with its own LIMIT
};

// Holds one named connection, one transaction and at most one streaming query; every public call
// begins with ensureOpen, so the connection is made on first use.
class SqlRecordSource : public RecordSource {
 public:
  SqlRecordSource(SourceType type, std::string location, std::string password, std::string table)
      : type_(type),
        location_(std::move(location)),
        password_(std::move(password)),
        table_(trim(table)),
        connection_(QStringLiteral("lp_sql_%1").arg(++connectionSerial)) {}

  // The query is dropped first so it no longer uses the connection, and ROLLBACK ends the
  // read-only transaction before closing. db_ is emptied before removeDatabase because Qt expects
  // no live handle to a connection it removes; isValid is false when open() never reached
  // addDatabase, and then nothing is removed.
  ~SqlRecordSource() override {
    query_.reset();
    if (db_.isOpen()) {
      QSqlQuery(db_).exec("ROLLBACK");
      db_.close();
    }
    const bool added = db_.isValid();
    db_ = QSqlDatabase();
    if (added) QSqlDatabase::removeDatabase(connection_);
  }

  Result<std::vector<FieldInfo>> fields() override {
    // The columns come with the first batch, which an empty, already counted result skips.
    if (Status s = ensureOpen(); !s) return s.reason();
    // When count() found zero rows, read(1) returns at once without opening a stream, so the
    // stream is opened here to learn the column names and types.
    if (!query_)
      if (Status s = openStream(); !s) return broken(s.reason());
    // Record 1 supplies the samples; NoRecord leaves them "<n/a>", while a failure aborts.
    RecordRead first = read(1);
    if (first.status == RecordRead::Status::Failed) return first.reason;
    std::vector<FieldInfo> out;
    for (size_t i = 0; i < columns_.size(); ++i) {
      FieldInfo f;
      f.name = columns_[i].name;
      f.column = static_cast<int32_t>(i + 1);
      f.kind = columns_[i].kind;
      f.typeName = fieldKindName(f.kind);
      f.sample = first.status == RecordRead::Status::Found && i < first.record.fields.size()
                     ? first.record.fields[i]
                     : std::string("<n/a>");
      out.push_back(std::move(f));
    }
    return out;
  }

  RecordRead read(int64_t n) override {
    if (Status s = ensureOpen(); !s) return RecordRead::failed(s.reason());
    // Out-of-range requests never touch the database: n below 1, or beyond a total fixed by
    // count() or by an earlier end of the stream.
    if (n < 1 || (total_ >= 0 && n > total_)) return RecordRead::none();
    // Asking again for the current record returns the kept copy.
    if (haveRow_ && n == position_) return RecordRead::found(row_);
    // The stream restarts from row 1 when there is none, it has ended, or n lies behind it: after
    // read(5), read(2) reopens and steps two rows, while read(7) steps on two rows from 5.
    if (!query_ || streamEnded_ || n < position_) {
      if (Status s = openStream(); !s) return RecordRead::failed(broken(s.reason()));
    }
    while (position_ < n) {
      Result<bool> more = nextRow();
      if (!more) return RecordRead::failed(broken(more.reason()));
      if (!*more) {
        // Reaching the end fixes the total: with 12 rows, read(20) stops at position 12, total_
        // becomes 12, and later reads past it return NoRecord at once.
        total_ = position_;
        streamEnded_ = true;
        haveRow_ = false;
        return RecordRead::none();
      }
    }
    return RecordRead::found(row_);
  }

  Result<int64_t> count() override {
    if (Status s = ensureOpen(); !s) return s.reason();
    if (total_ >= 0) return total_;
    // The streaming query must end before another one runs on the connection (MySQL).
    closeStream();
    // The count wraps the same ordered SELECT as a subquery inside the same transaction, so it
    // matches the rows read() walks; the next read reopens the stream closed above.
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromStdString("SELECT COUNT(*) FROM (" + select_ + ") AS lp_count")) ||
        !q.next())
      return broken(failure("数据库读取失败", q.lastError()));
    total_ = q.value(0).toLongLong();
    return total_;
  }

 private:
  struct Column {
    std::string name;
    FieldKind kind = FieldKind::Text;
  };

  // "PostgreSQL数据库 label@/tmp/pg:5432/shop": the type and where it is, never the password.
  std::string displayName() const {
    std::string name = sourceTypeName(static_cast<int32_t>(type_)) + " ";
    if (type_ == SourceType::Sqlite) return name + location_;
    // Only user, host, port and database name are shown: a missing host shows as localhost,
    // "database" stands in for an absent dbname, and an unreadable text shows "(连接文本无法识别)".
    auto parsed = parseConnectionText(location_);
    if (!parsed) return name + "(连接文本无法识别)";
    std::string user = valueOf(*parsed, "user");
    std::string host = valueOf(*parsed, "host");
    std::string port = valueOf(*parsed, "port");
    std::string db = valueOf(*parsed, "dbname");
    if (db.empty()) db = valueOf(*parsed, "database");
    if (!user.empty()) name += user + "@";
    name += host.empty() ? std::string("localhost") : host;
    if (!port.empty()) name += ":" + port;
    if (!db.empty()) name += "/" + db;
    return name;
  }

  // Driver texts never echo the password as far as we know; this makes sure of it.
  std::string scrub(std::string text) const {
    // Each occurrence of the password, from the box or from the connection text, becomes six
    // asterisks; with no password the text is returned unchanged.
    if (password_.empty()) return text;
    for (size_t at = 0; (at = text.find(password_, at)) != std::string::npos;)
      text.replace(at, password_.size(), "******");
    return text;
  }

  // Gives, e.g., "数据库连接失败（<display name>）：<driver text>", leaving off the detail when the driver
  // gives none.
  Reason failure(const std::string& what, const QSqlError& error) const {
    std::string detail = trim(error.text().toStdString());
    std::string message = what + "（" + displayName() + "）";
    if (!detail.empty()) message += "：" + detail;
    return Reason{scrub(message)};
  }

  // The same form without driver detail, for problems found before any query runs.
  Reason refusal(const std::string& what) const {
    return Reason{scrub(what + "（" + displayName() + "）")};
  }

  bool exec(QSqlQuery& q, const std::string& sql) { return q.exec(QString::fromStdString(sql)); }

  // Backticks for MySQL, double quotes for the others, with an embedded quote doubled: order"s
  // becomes "order""s".
  std::string quoteIdentifier(const std::string& name) const {
    const char quote = type_ == SourceType::Mysql ? '`' : '"';
    std::string out(1, quote);
    for (char c : name) {
      if (c == quote) out += quote;
      out += c;
    }
    return out + quote;
  }

  // A failed query ends the transaction (PostgreSQL refuses every later command in it), so the
  // first failure is the answer to every later call.
  Reason broken(Reason why) {
    // opened_ false together with openFailure_ set makes ensureOpen return this reason from now
    // on, so no later call reaches the connection.
    query_.reset();
    opened_ = false;
    openFailure_ = why;
    return why;
  }

  Status ensureOpen() {
    // open() runs at most once: success is remembered in opened_ and failure in openFailure_.
    if (opened_) return ok();
    if (openFailure_) return *openFailure_;
    Status s = open();
    if (s)
      opened_ = true;
    else
      openFailure_ = s.reason();
    return s;
  }

  Status open() {
    const QString driver = QString::fromLatin1(driverName(type_));
    // Checks run in order: driver, table text, then the connection itself, with the SQLite file
    // checked before connecting.
    if (!QSqlDatabase::isDriverAvailable(driver))
      return refusal(std::string("缺少 Qt SQL 驱动 ") + driverName(type_) + "（Debian 软件包 " +
                     driverPackage(type_) + "）");
    if (table_.empty()) return refusal("没有指定数据表或 SELECT 语句");
    db_ = QSqlDatabase::addDatabase(driver, connection_);
    if (type_ == SourceType::Sqlite) {
      struct stat st {};
      // The path must name an existing regular file; an empty path, a directory or a missing file
      // gives "数据库文件不存在" with the path.
      if (location_.empty() || ::stat(location_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Reason{"数据库文件不存在：" + location_};
      db_.setDatabaseName(QString::fromStdString(location_));
      // The file is opened read-only, and a locked database is waited on for up to 5000 ms.
      db_.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000");
    } else {
      auto parsed = parseConnectionText(location_);
      if (!parsed) return refusal(parsed.reason().message);
      const std::string port = valueOf(*parsed, "port");
      int number = 0;
      // The port must be all digits within 1..65535 before configureServer passes it to std::stoi:
      // "54x" or "70000" is refused, and an absent port leaves the driver's default.
      auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
      if (!port.empty() &&
          (ec != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535))
        return refusal("连接文本中的端口无效：" + port);
      configureServer(*parsed);
    }
    // The transaction and the SELECT are set up only after connecting; a failure in either is also
    // remembered by ensureOpen.
    if (!db_.open()) return failure("数据库连接失败", db_.lastError());
    if (Status s = beginSnapshot(); !s) return s;
    return prepareSelect();
  }

  void configureServer(const std::map<std::string, std::string>& values) {
    std::string host = valueOf(values, "host");
    std::string db = valueOf(values, "dbname");
    if (db.empty()) db = valueOf(values, "database");
    // A password in the box wins over password= in the text; otherwise the text's password is kept
    // in password_ so scrub hides it as well.
    std::string password = password_.empty() ? valueOf(values, "password") : password_;
    if (password_.empty()) password_ = password;  // scrubbed from messages like the box's
    db_.setDatabaseName(QString::fromStdString(db));
    db_.setUserName(QString::fromStdString(valueOf(values, "user")));
    db_.setPassword(QString::fromStdString(password));
    const std::string port = valueOf(values, "port");
    if (!port.empty()) db_.setPort(std::stoi(port));  // checked in open()
    QStringList options;
    if (type_ == SourceType::Postgres) {
      if (!host.empty()) db_.setHostName(QString::fromStdString(host));
      // Further libpq keys pass through; the session is read-only unless the text says how.
      for (const auto& [key, value] : values) {
        if (key == "host" || key == "port" || key == "dbname" || key == "database" ||
            key == "user" || key == "password")
          continue;
        options << QString::fromStdString(key + "=" + pgValue(value));
      }
      if (!values.count("options"))
        options << QString::fromStdString("options=" +
                                          pgValue("-c default_transaction_read_only=on"));
      if (!values.count("connect_timeout")) options << "connect_timeout=10";
    } else {
      std::string socket = valueOf(values, "socket");
      // A host starting with '/' is taken as a MySQL socket path, e.g.
      // host=/run/mysqld/mysqld.sock; an explicit socket key takes precedence, and either replaces
      // the host name.
      if (socket.empty() && !host.empty() && host[0] == '/') socket = host;
      if (!socket.empty())
        options << QString::fromStdString("UNIX_SOCKET=" + socket);
      else if (!host.empty())
        db_.setHostName(QString::fromStdString(host));
      options << "MYSQL_OPT_CONNECT_TIMEOUT=10";
    }
    db_.setConnectOptions(options.join(';'));
  }

  // One read-only transaction for the life of the source, with a snapshot taken at its start.
  Status beginSnapshot() {
    // Count, first read and every restart of the stream see the same rows, so record n stays the
    // same row for the life of the source. For MySQL the isolation level is set first so the
    // consistent snapshot holds for every statement in the transaction.
    QSqlQuery q(db_);
    bool done = false;
    switch (type_) {
      case SourceType::Sqlite:
        done = exec(q, "BEGIN");
        break;
      case SourceType::Postgres:
        done = exec(q, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        break;
      default:
        done = exec(q, "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ") &&
               exec(q, "START TRANSACTION READ ONLY, WITH CONSISTENT SNAPSHOT");
        break;
    }
    return done ? ok() : Status(failure("数据库事务无法开始", q.lastError()));
  }

  Status prepareSelect() {
    if (isSqlStatement(table_)) {
      std::string statement = table_;
      // Trailing semicolons and white space are removed so the statement can sit in the COUNT(*)
      // subquery or take an appended LIMIT: "SELECT * FROM t ORDER BY id; " becomes "SELECT * FROM
      // t ORDER BY id".
      while (!statement.empty() && (statement.back() == ';' ||
                                    std::isspace(static_cast<unsigned char>(statement.back()))))
        statement.pop_back();
      if (!hasTopLevelOrderBy(statement))
        return refusal(
            "SELECT 语句没有 ORDER BY，不能作为数据源：没有 ORDER BY 时数据库可以每次按不同的顺序"
            "返回各行，第 n 条记录就不一定是同一行。请在语句末尾加上 ORDER BY（例如按主键排序）");
      select_ = statement;
      batching_ = Batching::Single;
      // PostgreSQL statements go through a cursor. MySQL statements are paged by OFFSET unless a
      // top-level word such as limit, for or into shows they cannot take an appended LIMIT, and
      // then the whole result is read at once. SQLite statements are read whole.
      if (type_ == SourceType::Postgres) {
        batching_ = Batching::Cursor;
      } else if (type_ == SourceType::Mysql) {
        batching_ = Batching::Offset;
        for (const char* word : {"limit", "offset", "fetch", "for", "lock", "into", "procedure"})
          if (hasTopLevelWord(statement, word, "")) batching_ = Batching::Single;
      }
      return ok();
    }
    // The name must appear exactly, case included, among the tables or views the driver lists.
    QStringList tables = db_.tables(QSql::Tables);
    const QStringList views = db_.tables(QSql::Views);
    const QString table = QString::fromStdString(table_);
    const bool isView = views.contains(table);
    if (!tables.contains(table) && !isView) return refusal("数据表不存在：" + table_);
    std::string quoted;
    const size_t dot = table_.find('.');
    // For PostgreSQL "sales.orders" is quoted as "sales"."orders"; otherwise the whole name, dots
    // included, becomes one identifier.
    if (type_ == SourceType::Postgres && dot != std::string::npos)
      quoted =
          quoteIdentifier(table_.substr(0, dot)) + "." + quoteIdentifier(table_.substr(dot + 1));
    else
      quoted = quoteIdentifier(table_);
    // ORDER BY follows the primary key columns in key order; their names are kept to find their
    // positions in each result row for Keyset paging.
    const QSqlIndex key =
        db_.primaryIndex(type_ == SourceType::Postgres ? QString::fromStdString(quoted) : table);
    std::string order;
    keyColumns_.clear();
    for (int i = 0; i < key.count(); ++i) {
      order += (i ? ", " : "") + quoteIdentifier(key.fieldName(i).toStdString());
      keyColumns_.push_back(key.fieldName(i));
    }
    // A SQLite table, but not a view, without a key falls back to rowid; any other keyless table
    // or view is refused.
    if (order.empty() && type_ == SourceType::Sqlite && !isView) order = "rowid";
    if (order.empty())
      return refusal(
          "数据表 " + table_ +
          " 没有主键，记录的顺序不确定：请给数据表设主键，或在数据表框中写一条带 ORDER BY "
          "的 SELECT 语句");
    if (type_ == SourceType::Sqlite) readDeclaredTypes(quoted);
    from_ = "SELECT * FROM " + quoted;
    order_ = order;
    select_ = from_ + " ORDER BY " + order;
    batching_ = type_ == SourceType::Postgres ? Batching::Cursor
                : type_ == SourceType::Mysql  ? Batching::Keyset
                                              : Batching::Single;
    return ok();
  }

  // SQLite keeps dates as text or numbers; a column declared DATE, DATETIME, TIME or TIMESTAMP
  // is still a date column for the binding rules.
  void readDeclaredTypes(const std::string& quotedTable) {
    QSqlQuery q(db_);
    if (!exec(q, "PRAGMA table_info(" + quotedTable + ")")) return;
    while (q.next()) {
      const std::string declared = lower(q.value(2).toString().toStdString());
      if (declared.find("date") != std::string::npos || declared.find("time") != std::string::npos)
        dateColumns_.push_back(q.value(1).toString());
    }
  }

  void closeStream() {
    // The named cursor is closed so the next DECLARE of lp_records in the same transaction does
    // not clash with it.
    if (query_ && batching_ == Batching::Cursor) exec(*query_, "CLOSE lp_records");
    query_.reset();
    position_ = 0;
    haveRow_ = false;
    streamEnded_ = false;
  }

  // Starts reading the rows from the first one again, inside the same snapshot.
  Status openStream() {
    closeStream();
    query_ = std::make_unique<QSqlQuery>(db_);
    query_->setForwardOnly(true);
    query_->setNumericalPrecisionPolicy(QSql::HighPrecision);  // DECIMAL digits as stored
    if (batching_ == Batching::Cursor &&
        !exec(*query_, "DECLARE lp_records NO SCROLL CURSOR FOR " + select_))
      return failure("数据库查询失败", query_->lastError());
    // Column names and types are known only once the first batch has run, so columns_ is rebuilt
    // after it; a column declared as a date overrides the driver's kind.
    if (Status s = fetchBatch(true); !s) return s;
    columns_.clear();
    keyIndexes_.clear();
    const QSqlRecord record = query_->record();
    for (int i = 0; i < record.count(); ++i)
      columns_.push_back(
          {record.fieldName(i).toStdString(),
           dateColumns_.contains(record.fieldName(i)) ? FieldKind::Date : kindOf(record.field(i))});
    // The position of each key column in the result row, so nextRow can copy the last key.
    for (const QString& key : keyColumns_) keyIndexes_.push_back(record.indexOf(key));
    return ok();
  }

  // The next batch of rows into query_ (the whole result for Single).
  Status fetchBatch(bool first) {
    // The row count restarts with each batch; nextRow compares it with kBatchRows to detect the
    // last batch.
    batchRows_ = 0;
    bool done = false;
    switch (batching_) {
      case Batching::Cursor:
        done = exec(*query_, "FETCH FORWARD " + std::to_string(kBatchRows) + " FROM lp_records");
        break;
      case Batching::Keyset: {
        std::string sql = from_;
        // Later batches take only rows after the last key read: with key id and last id 1000 the
        // query is "SELECT * FROM `t` WHERE (`id`) > (?) ORDER BY `id` LIMIT 1000", with 1000
        // bound to the mark.
        if (!first) {
          std::string marks;
          for (qsizetype i = 0; i < lastKey_.size(); ++i) marks += i ? ", ?" : "?";
          sql += " WHERE (" + order_ + ") > (" + marks + ")";
        }
        sql += " ORDER BY " + order_ + " LIMIT " + std::to_string(kBatchRows);
        done = query_->prepare(QString::fromStdString(sql));
        if (done && !first)
          for (const QVariant& v : lastKey_) query_->addBindValue(v);
        done = done && query_->exec();
        break;
      }
      case Batching::Offset:
        // position_ counts the rows already read, so after 1000 rows the next batch is "... LIMIT
        // 1000 OFFSET 1000".
        done = exec(*query_, select_ + " LIMIT " + std::to_string(kBatchRows) + " OFFSET " +
                                 std::to_string(position_));
        break;
      case Batching::Single:
        done = exec(*query_, select_);
        break;
    }
    if (!done) return failure(first ? "数据库查询失败" : "数据库读取失败", query_->lastError());
    return ok();
  }

  // Advances to the next row; false at the end of the rows.
  Result<bool> nextRow() {
    for (;;) {
      if (query_->next()) {
        ++batchRows_;
        ++position_;
        row_.number = position_;
        // Each row has exactly one field per column, each value converted by textOf.
        row_.fields.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i)
          row_.fields[i] = textOf(query_->value(static_cast<int>(i)));
        // The key of every row is kept, so the last one read bounds the next batch.
        if (batching_ == Batching::Keyset) {
          lastKey_.clear();
          for (int index : keyIndexes_) lastKey_.push_back(query_->value(index));
        }
        haveRow_ = true;
        return true;
      }
      // A false next() that comes with a driver error is a failure, not the end of the rows.
      if (query_->lastError().isValid()) return failure("数据库读取失败", query_->lastError());
      // A batch shorter than kBatchRows was the last one: 2500 rows come as 1000, 1000 and 500,
      // and the third batch ends the stream, while exactly 2000 rows need a third, empty fetch to
      // end.
      if (batching_ == Batching::Single || batchRows_ < kBatchRows) return false;
      if (Status s = fetchBatch(false); !s) return s.reason();
    }
  }

  SourceType type_;
  std::string location_;
  std::string password_;
  std::string table_;
  QString connection_;
  QSqlDatabase db_;
  // True once open() has succeeded; broken() resets it.
  bool opened_ = false;
  // The first failure, returned by every later call.
  std::optional<Reason> openFailure_;
  std::string select_;  // the whole ordered SELECT
  std::string from_;    // a table's "SELECT * FROM <table>" and its key order, for Keyset
  std::string order_;
  QStringList keyColumns_;
  QStringList dateColumns_;  // SQLite columns declared as dates
  // Positions in the result row of the keyColumns_, filled by openStream.
  std::vector<int> keyIndexes_;
  // Key values of the last row read, bound into the next Keyset batch.
  QVariantList lastKey_;
  Batching batching_ = Batching::Single;
  std::unique_ptr<QSqlQuery> query_;
  std::vector<Column> columns_;
  // Rows taken from the current batch so far.
  int batchRows_ = 0;
  int64_t position_ = 0;  // rows read from the stream; row_ is row position_
  bool haveRow_ = false;
  // Set when the stream ran out of rows; total_ is set at the same moment.
  bool streamEnded_ = false;
  Record row_;
  int64_t total_ = -1;  // the number of rows once known
};

}  // namespace

bool isSqlStatement(const std::string& table) {
  // Case and surrounding space are ignored, and the word must end there, so a table named
  // "selection" is not a statement.
  const std::string t = lower(trim(table));
  auto startsWord = [&](const char* word) {
    const size_t n = std::strlen(word);
    return t.compare(0, n, word) == 0 &&
           (t.size() == n || !std::isalnum(static_cast<unsigned char>(t[n])));
  };
  return startsWord("select") || startsWord("with") || (!t.empty() && t[0] == '(');
}

namespace {

// True when `word` (lower case) appears outside parentheses, literals, quoted identifiers and
// comments, followed by `next` when that is not empty.
bool hasTopLevelWord(const std::string& statement, const std::string& word,
                     const std::string& next) {
  // Works on a lower-cased copy, tracking parenthesis depth and the previous word at that depth:
  // "select * from t order by id" gives true, while "select * from (select * from t order by id)
  // x" and "select 'order by' from t" give false.
  const std::string s = lower(statement);
  const size_t n = s.size();
  int depth = 0;
  std::string previousWord;
  for (size_t i = 0; i < n;) {
    const char c = s[i];
    if (c == '\'' || c == '"' || c == '`') {  // literal or quoted identifier; doubled = escaped
      for (++i; i < n; ++i) {
        // Inside single quotes a backslash also skips the next character; in any quote a doubled
        // quote is an escaped one, as in 'it''s'.
        if (c == '\'' && s[i] == '\\' && i + 1 < n) {
          ++i;
        } else if (s[i] == c) {
          if (i + 1 < n && s[i + 1] == c)
            ++i;
          else
            break;
        }
      }
      ++i;
      previousWord.clear();
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      i = s.find('\n', i);
      if (i == std::string::npos) i = n;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      i = s.find("*/", i + 2);
      i = i == std::string::npos ? n : i + 2;
    } else if (c == '(') {
      ++depth, ++i;
      previousWord.clear();
    } else if (c == ')') {
      --depth, ++i;
      previousWord.clear();
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      size_t e = i;
      while (e < n && (std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_')) ++e;
      std::string current = s.substr(i, e - i);
      if (depth == 0 && next.empty() && current == word) return true;
      if (depth == 0 && !next.empty() && previousWord == word && current == next) return true;
      previousWord = current;
      i = e;
    } else {
      // Punctuation other than white space breaks a word pair, so "order, by" does not match.
      if (!std::isspace(static_cast<unsigned char>(c))) previousWord.clear();
      ++i;
    }
  }
  return false;
}

}  // namespace

bool hasTopLevelOrderBy(const std::string& statement) {
  return hasTopLevelWord(statement, "order", "by");
}

std::unique_ptr<RecordSource> makeSqlRecordSource(SourceType type, std::string location,
                                                  std::string password, std::string table) {
  // Only builds the object; nothing connects until its first call.
  return std::make_unique<SqlRecordSource>(type, std::move(location), std::move(password),
                                           std::move(table));
}

}  // namespace lp
