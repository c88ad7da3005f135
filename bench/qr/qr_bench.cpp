// Encoding speed of QrEncoder next to libqrencode and libzint on the same inputs, in one run.
// "ours" is the full encode to a bitmap; "ours_matrix" stops at the module grid, which is what
// the two peers return. Allocations of our calls are counted through operator new. The closing
// table gives each peer's CPU time divided by ours (CPU time, so that other processes on a busy
// machine do not tilt the ratios).
#include <benchmark/benchmark.h>
#include <qrencode.h>
#include <zint.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "qr/qr_encoder.h"

namespace {

// Totals bumped by the replaced global operator new below. runOurs reads them before and after its
// timed loop, so every operator new call made anywhere in the process during that loop is counted,
// not only the encoder's own. Relaxed ordering is enough because only the totals are read, after
// the loop.
std::atomic<long> gAllocations{0};
std::atomic<long> gAllocatedBytes{0};

}  // namespace

// Replaces the allocation function for the whole program. A zero-byte request is turned into a
// one-byte malloc so that it still gets a non-null pointer, and a failed malloc throws
// std::bad_alloc rather than returning null.
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  gAllocatedBytes.fetch_add(static_cast<long>(size), std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both deletes use std::free because every block came from std::malloc above; the sized form
// ignores the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// One benchmark input. It is shared by the four benchmarks registered for it, and its name is what
// the reporter uses to find their times.
struct Input {
  std::string name;
  std::string data;
  // runQrencode subtracts 1 for libqrencode's zero-based level, so Q (3) becomes 2; libzint gets
  // the value unchanged as option_1.
  int level;    // 1..4
  int version;  // 0 = smallest that fits
  // Only runQrencode reads this; libzint is always given the bytes in DATA_MODE.
  bool binary;  // peers take it as 8-bit data rather than text
};

// Label-like text: words, capitals, digits, punctuation and UTF-8 Chinese, cut to n bytes.
std::string mixedText(size_t n) {
  // Pieces are picked by a fixed-seed linear congruential generator, so the same n always gives
  // the same text, for every encoder and in every run.
  static const char* const kParts[] = {"Lot ",
                                       "2026-12-12 ",
                                       "SN:",
                                       "00042317 ",
                                       "HELLO WORLD ",
                                       "\xE6\xB5\x8B\xE8\xAF\x95 ",
                                       "qty 12 pcs, ",
                                       "A7/B9 ",
                                       "\xE5\x95\x86\xE5\x93\x81\xE7\xBC\x96\xE5\x8F\xB7 ",
                                       "https://example.com/p?id=",
                                       "314159265358979 "};
  std::string out;
  unsigned state = 12345;
  while (out.size() < n) {
    state = state * 1103515245u + 12345u;
    // Shifting by 16 takes the generator's upper bits, whose sequence is less regular than its low
    // bits.
    out += kParts[(state >> 16) % (sizeof kParts / sizeof kParts[0])];
  }
  // Cutting at exactly n bytes can end the string partway through a multi-byte UTF-8 sequence.
  out.resize(n);
  return out;
}

// Called twice, by main and by RatioReporter::Finalize. The fixed seeds give the same contents
// both times, so the names the table looks up match the registered ones.
std::vector<Input> inputs() {
  std::string digits(7089, '0');
  std::string letters(2953, 'a');
  unsigned state = 99;
  // One generator state runs through both strings, so the letters continue the sequence where the
  // digits stopped.
  for (auto& c : digits) c = static_cast<char>('0' + (state = state * 1103515245u + 12345u) % 10);
  for (auto& c : letters) c = static_cast<char>('a' + (state = state * 1103515245u + 12345u) % 26);
  return {
      {"mixed20_Q", mixedText(20), 3, 0, false},     {"mixed200_Q", mixedText(200), 3, 0, false},
      {"mixed2000_M", mixedText(2000), 2, 0, false}, {"numeric7089_L", digits, 1, 0, false},
      {"bytes2953_v40L", letters, 1, 40, true},
  };
}

// The warm-up encode outside the loop checks that the input fits (a null image means it was
// refused) for both variants. It also runs before the allocation baseline is taken, so its
// allocations are not counted. The counters are reported as averages per encode.
void runOurs(benchmark::State& state, const Input& input, bool matrixOnly) {
  lp::QrEncoder encoder;  // tables built once, outside the timed loop
  encoder.setKanjiEnabled(false);
  if (encoder.encode(input.data, input.version, input.level).isNull()) {
    state.SkipWithError("input does not fit");
    return;
  }
  const long allocationsBefore = gAllocations.load();
  const long bytesBefore = gAllocatedBytes.load();
  for (auto _ : state) {
    if (matrixOnly) {
      auto matrix = encoder.encodeMatrix(input.data, input.version, input.level);
      benchmark::DoNotOptimize(matrix);
    } else {
      QImage image = encoder.encode(input.data, input.version, input.level);
      benchmark::DoNotOptimize(image);
    }
  }
  // This is reached only after the loop has run, so the iteration count is not zero here.
  const double calls = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(gAllocations.load() - allocationsBefore) / calls;
  state.counters["bytes"] = static_cast<double>(gAllocatedBytes.load() - bytesBefore) / calls;
}

// A null result stops the loop and marks the run as failed. The reporter then drops that run, so
// its column in the table prints 0.
void runQrencode(benchmark::State& state, const Input& input) {
  const auto level = static_cast<QRecLevel>(input.level - 1);
  auto encode = [&] {
    // Binary inputs are encoded as 8-bit data with an explicit length. Text goes through
    // QRcode_encodeString with the 8-bit hint, case-sensitive, and stops at the first NUL byte.
    return input.binary
               ? QRcode_encodeData(static_cast<int>(input.data.size()),
                                   reinterpret_cast<const unsigned char*>(input.data.data()),
                                   input.version, level)
               : QRcode_encodeString(input.data.c_str(), input.version, level, QR_MODE_8, 1);
  };
  for (auto _ : state) {
    QRcode* code = encode();
    if (code == nullptr) {
      state.SkipWithError("libqrencode failed");
      break;
    }
    benchmark::DoNotOptimize(code->data);
    QRcode_free(code);
  }
}

// The symbol is created and deleted inside the loop, so that cost is timed too. It is deleted
// before rc is checked, so the failure path holds no symbol. Return codes below ZINT_ERROR
// (warnings) count as success.
void runZint(benchmark::State& state, const Input& input) {
  for (auto _ : state) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_QRCODE;
    symbol->option_1 = input.level;
    symbol->option_2 = input.version;
    symbol->input_mode = DATA_MODE;
    const int rc =
        ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(input.data.data()),
                        static_cast<int>(input.data.size()));
    benchmark::DoNotOptimize(symbol->encoded_data);
    ZBarcode_Delete(symbol);
    if (rc >= ZINT_ERROR) {
      state.SkipWithError("libzint failed");
      break;
    }
  }
}

// Prints the usual console table, then peer time / our time per input.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Stores each kept run's CPU time under its full name, such as "qr/mixed20_Q/ours", in the
  // benchmark's unit (ns here), before the usual console output. A later run with the same name
  // overwrites an earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_repetitions the median of the repetitions stands for the benchmark.
    for (const auto& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        times_[run.run_name.str()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Runs after the console table. times_[] inserts 0 for a name that never reported. A row is
  // skipped when either of our own times is missing, for example after "input does not fit", while
  // a missing peer time prints as 0. For example, qrencode at 30000 ns against ours at 10000 ns
  // gives 3.0x.
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %12s %12s %12s %12s %10s %10s %10s\n", "input", "ours ns", "matrix ns",
                "qrencode ns", "zint ns", "qre/ours", "zint/ours", "qre/matrix");
    for (const auto& input : inputs()) {
      const std::string base = "qr/" + input.name + "/";
      const double ours = times_[base + "ours"];
      const double matrix = times_[base + "ours_matrix"];
      const double qre = times_[base + "libqrencode"];
      const double zint = times_[base + "libzint"];
      if (ours <= 0 || matrix <= 0) continue;
      std::printf("%-16s %12.0f %12.0f %12.0f %12.0f %9.1fx %9.1fx %9.1fx\n", input.name.c_str(),
                  ours, matrix, qre, zint, qre / ours, zint / ours, qre / matrix);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

// all is static, so the Input references captured by the lambdas stay valid while the benchmarks
// run.
int main(int argc, char** argv) {
  static const std::vector<Input> all = inputs();
  for (const auto& input : all) {
    const std::string base = "qr/" + input.name + "/";
    benchmark::RegisterBenchmark((base + "ours").c_str(), [&input](benchmark::State& s) {
      runOurs(s, input, false);
    })->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark((base + "ours_matrix").c_str(), [&input](benchmark::State& s) {
      runOurs(s, input, true);
    })->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark((base + "libqrencode").c_str(), [&input](benchmark::State& s) {
      runQrencode(s, input);
    })->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark((base + "libzint").c_str(), [&input](benchmark::State& s) {
      runZint(s, input);
    })->Unit(benchmark::kNanosecond);
  }
  // Initialize parses flags such as --benchmark_filter, which are applied to the benchmarks
  // registered above.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
