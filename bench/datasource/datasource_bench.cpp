// Time per record of a print run that reads a TXT data source in order (records 1, 2, 3, ...),
// at 1,000, 10,000 and 100,000 records: the TXT record source (line-offset index, revalidated at every
// call) against a reader that reopens the file and reads it from its start for every record.
//
// Both go through the same steps per record: open, lock, read, split, copy the bound value into
// a text component. The indexed reader reads every record of the run; the rereading reader,
// whose cost grows linearly with the record number, reads 64 evenly spaced records of the run
// (their mean cost is the mean over the whole run) so that 100,000 records finish in seconds.
// At the end the per-record times are printed side by side with their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "common/files.h"
#include "common/gbk.h"
#include "datasource/record_binding.h"
#include "datasource/record_source.h"
#include "datasource/txt_fields.h"

namespace {

constexpr int kSamples = 64;

std::string dataFile(int records) {
  static std::map<int, std::string> files;
  auto& path = files[records];
  if (!path.empty()) return path;
  std::string folder = std::filesystem::temp_directory_path() / "lp_datasource_bench";
  lp::createFolders(folder);
  path = folder + "/records_" + std::to_string(records) + ".txt";
  std::string bytes = lp::utf8ToGbk("编号,名称,条码\r\n");
  const std::string name = lp::utf8ToGbk("产品");
  for (int i = 1; i <= records; ++i) {
    bytes += std::to_string(100000 + i) + "," + name + std::to_string(i) + ",690123456" +
             std::to_string(1000 + i % 1000) + "\r\n";
  }
  lp::writeFile(path, bytes);
  return path;
}

lp::LabelProject projectFor(const std::string& path) {
  lp::LabelProject project;
  project.dataSource = {lp::utf8ToGbk(path), 7, "", ""};
  lp::LabelComponent text;
  text.number = 1;
  text.kind = static_cast<int32_t>(lp::ComponentKind::Text);
  text.kindName = lp::kindNameOf(text.kind);
  text.boundSource = project.dataSource.sourceFile;
  text.boundSourceType = 7;
  text.boundField = 2;
  project.components.push_back(text);
  return project;
}

// The rereading reader: open with an exclusive lock, read the header, then read and discard
// lines up to record n.
bool rereadRecord(int n, lp::LabelProject& project) {
  int fd = ::open(lp::gbkToUtf8(project.dataSource.sourceFile).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  FILE* file = ::fdopen(fd, "rb");
  char* buffer = nullptr;
  size_t capacity = 0;
  auto readLine = [&](std::string* out) {
    ssize_t got = ::getline(&buffer, &capacity, file);
    if (got <= 0) return;
    std::string_view line(buffer, static_cast<size_t>(got));
    if (!line.empty() && line.back() == '\n') {
      line.remove_suffix(1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    if (out) out->assign(line);
  };
  auto atEnd = [&] {
    int c = std::fgetc(file);
    if (c == EOF) return true;
    std::ungetc(c, file);
    return false;
  };
  readLine(nullptr);
  int i = 1;
  std::string record;
  while (!atEnd()) {
    if (i == n) {
      readLine(&record);
      break;
    }
    readLine(nullptr);
    if (atEnd()) break;
    ++i;
  }
  std::free(buffer);
  std::fclose(file);
  if (i != n) return false;
  std::vector<std::string> values = lp::splitTxtFields(record);
  for (lp::LabelComponent& c : project.components) {
    if (c.boundField >= 1 && static_cast<size_t>(c.boundField) <= values.size()) {
      c.content = values[static_cast<size_t>(c.boundField - 1)];
    }
  }
  return true;
}

void perRecordCounter(benchmark::State& state, int64_t recordsPerIteration) {
  state.SetItemsProcessed(state.iterations() * recordsPerIteration);
  state.counters["per_record"] = benchmark::Counter(
      static_cast<double>(recordsPerIteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A whole run: records 1..N, then N + 1, which ends it.
void BM_IndexedRun(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  lp::LabelProject project = projectFor(dataFile(records));
  for (auto _ : state) {
    auto source = lp::openRecordSource(project.dataSource);
    if (!source) state.SkipWithError("no source");
    for (int n = 1; n <= records; ++n) {
      const lp::RecordRead r = (*source)->read(n);
      if (r.status != lp::RecordRead::Status::Found) state.SkipWithError("record missing");
      benchmark::DoNotOptimize(lp::bindRecord(project, r.record));
    }
    if ((*source)->read(records + 1).status != lp::RecordRead::Status::NoRecord)
      state.SkipWithError("run did not end");
  }
  perRecordCounter(state, records + 1);
}

void BM_RereadFromStart(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  lp::LabelProject project = projectFor(dataFile(records));
  for (auto _ : state) {
    for (int j = 0; j < kSamples; ++j) {
      int n = static_cast<int>((static_cast<int64_t>(2 * j + 1) * records) / (2 * kSamples)) + 1;
      if (!rereadRecord(n, project)) state.SkipWithError("record missing");
    }
    benchmark::DoNotOptimize(project.components[0].content);
  }
  perRecordCounter(state, kSamples);
}

BENCHMARK(BM_IndexedRun)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RereadFromStart)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Console output plus a closing table of the per-record times and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto it = run.counters.find("per_record");
      if (it == run.counters.end() || run.error_occurred) continue;
      std::string name = run.benchmark_name();
      size_t slash = name.find('/');
      perRecord_[name.substr(slash + 1)][name.substr(0, slash)] = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%10s %22s %22s %10s\n", "records", "indexed us/record", "reread us/record",
                "ratio");
    for (const auto& [records, byName] : perRecord_) {
      auto indexed = byName.find("BM_IndexedRun");
      auto reread = byName.find("BM_RereadFromStart");
      if (indexed == byName.end() || reread == byName.end()) continue;
      std::printf("%10s %22.3f %22.3f %9.1fx\n", records.c_str(), indexed->second * 1e6,
                  reread->second * 1e6, reread->second / indexed->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> perRecord_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
