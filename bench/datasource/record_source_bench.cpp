// Records per second of a print run reading a data source in order (records 1..N, then N + 1,
// which ends it) through openRecordSource, for every kind of source: TXT and CSV files, an
// SQLite file and a PostgreSQL server (private, started by the benchmark like the tests do; its
// rows are skipped when PostgreSQL is not installed), at N = 1,000, 10,000 and 100,000. Each
// iteration opens the source afresh (connection, snapshot, first index), as a run does. At the
// end the time per record is printed per source and N: a flat row means linear reading.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "common/files.h"
#include "common/gbk.h"
#include "datasource/record_source.h"
#include "sql_servers.h"

namespace {

// Each size gets its own TXT, CSV and SQLite file and PostgreSQL table, and Finalize prints one
// column per size in this order.
constexpr int kSizes[] = {1000, 10000, 100000};

// The map keys are record counts. pg stays null when the server could not be started, and pgWhy
// holds the text startSqlServer gave, which BM_ReadRun shows when it skips the PostgreSQL rows.
struct Fixtures {
  QTemporaryDir dir;
  std::map<int, std::string> txt, csv, sqlite;
  std::unique_ptr<lp::test::SqlServer> pg;
  std::string pgWhy;
};

// Built on the first call only, through the function-local static. The object is allocated and
// never deleted, so main stops the server itself.
Fixtures& fixtures() {
  static Fixtures* f = [] {
    auto* f = new Fixtures;
    for (int n : kSizes) {
      // Both files hold the same records. The TXT is written as GBK, while the CSV stays UTF-8 and
      // quotes a name holding a comma. Record 7, for example, is 100007,"产品 7, 大",6901234100007 in
      // the CSV.
      std::string txt = "编号,名称,条码\r\n";
      std::string csv = "编号,名称,条码\r\n";
      for (int i = 1; i <= n; ++i) {
        const std::string id = std::to_string(100000 + i);
        txt += id + ",产品" + std::to_string(i) + ",6901234" + std::to_string(100000 + i) + "\r\n";
        csv += id + ",\"产品 " + std::to_string(i) + ", 大\",6901234" + std::to_string(100000 + i) +
               "\r\n";
      }
      f->txt[n] = f->dir.filePath(QString("r%1.txt").arg(n)).toStdString();
      f->csv[n] = f->dir.filePath(QString("r%1.csv").arg(n)).toStdString();
      lp::writeFile(f->txt[n], lp::utf8ToGbk(txt));
      lp::writeFile(f->csv[n], csv);
      f->sqlite[n] = f->dir.filePath(QString("r%1.db").arg(n)).toStdString();
      {
        // The QSqlDatabase handle and the query live in this block, so they are gone before
        // removeDatabase releases the "bench" connection. The name is then free again for the next
        // size.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench");
        db.setDatabaseName(QString::fromStdString(f->sqlite[n]));
        db.open();
        QSqlQuery q(db);
        q.exec("CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT, code TEXT)");
        // All n inserts share one transaction, so SQLite commits once per file rather than once
        // per row.
        db.transaction();
        q.prepare("INSERT INTO products VALUES (?, ?, ?)");
        for (int i = 1; i <= n; ++i) {
          q.addBindValue(100000 + i);
          q.addBindValue(QString("产品%1").arg(i));
          q.addBindValue(QString("6901234%1").arg(100000 + i));
          q.exec();
        }
        db.commit();
      }
      QSqlDatabase::removeDatabase("bench");
    }
    f->pg = lp::test::startSqlServer(lp::SourceType::Postgres, f->pgWhy);
    if (f->pg) {
      for (int n : kSizes) {
        const std::string t = "products_" + std::to_string(n);
        // The rows are generated by the server with generate_series, giving the same ids, names
        // and codes as the SQLite table.
        f->pg->sql("CREATE TABLE " + t + " (id integer PRIMARY KEY, name text, code text);" +
                   "INSERT INTO " + t +
                   " SELECT 100000 + i, '产品' || i, '6901234' || (100000 + i) " +
                   "FROM generate_series(1, " + std::to_string(n) + ") AS i;");
      }
    }
    return f;
  }();
  return *f;
}

// The second field is the source type code: 7 TXT, 8 CSV, 9 SQLite, 10 PostgreSQL. The default
// branch dereferences pg, and it is only reached after BM_ReadRun has checked that the server is
// running.
lp::DataSource sourceFor(lp::SourceType type, int n) {
  Fixtures& f = fixtures();
  switch (type) {
    case lp::SourceType::Txt:
      return {lp::utf8ToGbk(f.txt[n]), 7, "", ""};
    case lp::SourceType::Csv:
      return {lp::utf8ToGbk(f.csv[n]), 8, "", ""};
    case lp::SourceType::Sqlite:
      return {lp::utf8ToGbk(f.sqlite[n]), 9, "", "products"};
    default:
      return {f.pg->connectionText(), 10, f.pg->password(), "products_" + std::to_string(n)};
  }
}

void BM_ReadRun(benchmark::State& state, lp::SourceType type) {
  const int n = static_cast<int>(state.range(0));
  if (type == lp::SourceType::Postgres && !fixtures().pg) {
    state.SkipWithError(("no PostgreSQL: " + fixtures().pgWhy).c_str());
    return;
  }
  const lp::DataSource source = sourceFor(type, n);
  for (auto _ : state) {
    auto opened = lp::openRecordSource(source);
    if (!opened) {
      state.SkipWithError(opened.reason().message.c_str());
      return;
    }
    // Each record is read in order 1..n and must come back Found. DoNotOptimize keeps the fields
    // from being discarded unread.
    for (int i = 1; i <= n; ++i) {
      lp::RecordRead r = (*opened)->read(i);
      if (r.status != lp::RecordRead::Status::Found) {
        state.SkipWithError(("record missing: " + r.reason.message).c_str());
        return;
      }
      benchmark::DoNotOptimize(r.record.fields.data());
    }
    // The read of n + 1 must report NoRecord, as the end of a run does. It is not counted in the
    // items.
    if ((*opened)->read(n + 1).status != lp::RecordRead::Status::NoRecord)
      state.SkipWithError("run did not end");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The capture label becomes the middle part of the run name, such as BM_ReadRun/TXT/1000, which
// PerRecordReporter splits.
BENCHMARK_CAPTURE(BM_ReadRun, TXT, lp::SourceType::Txt)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadRun, CSV, lp::SourceType::Csv)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadRun, SQLite, lp::SourceType::Sqlite)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadRun, PostgreSQL, lp::SourceType::Postgres)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// Console output plus a closing table: microseconds per record for each source and N.
class PerRecordReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.benchmark_name();  // BM_ReadRun/TXT/1000
      // For "BM_ReadRun/TXT/1000", a is 10 and b is 14, so the source is the 3 characters from 11
      // ("TXT") and n is 1000.
      const size_t a = name.find('/'), b = name.rfind('/');
      const int n = std::stoi(name.substr(b + 1));
      // The adjusted real time is the time of one iteration in the benchmark's unit. At 50 ms for
      // 10,000 records: 0.05 s / 10,000 * 1e6 = 5 us per record.
      const double seconds = run.GetAdjustedRealTime() / 1e3;  // unit: milliseconds
      perRecordUs_[name.substr(a + 1, b - a - 1)][n] = seconds / n * 1e6;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-12s %14s %14s %14s %16s\n", "source", "us/rec 1000", "us/rec 10000",
                "us/rec 100000", "rec/s at 100000");
    // The map orders the rows by name: CSV, PostgreSQL, SQLite, TXT. A size whose run failed or
    // was skipped prints "-".
    for (const auto& [source, byN] : perRecordUs_) {
      std::printf("%-12s", source.c_str());
      for (int n : kSizes) {
        auto it = byN.find(n);
        if (it == byN.end())
          std::printf(" %14s", "-");
        else
          std::printf(" %14.3f", it->second);
      }
      auto last = byN.find(100000);
      // Records per second is 1e6 divided by the microseconds per record, so 5 us gives 200,000.
      if (last != byN.end()) std::printf(" %16.0f", 1e6 / last->second);
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, std::map<int, double>> perRecordUs_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // Qt SQL loads its drivers as plugins
  benchmark::Initialize(&argc, argv);
  PerRecordReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fixtures().pg.reset();  // stops the server
  return 0;
}
