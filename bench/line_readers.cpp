// Reading a 32 MiB log of 120-byte lines through both line readers, decoding each line to wide
// text and (the rows "Bytes") taking its bytes only.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "analysis/datasource/line_reader.h"
#include "bench/line_count_limit.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/interruption.h"
#include "platform/oleaut/utf8.h"

namespace {

const std::string& logFile() {
  static const std::string path = [] {
    std::string name = "/tmp/orvane-bench-lines-XXXXXX";
    const int fd = ::mkstemp(name.data());
    std::string line = "2009-12-29 10:05:00 Built inbound TCP connection 123456 for outside:192.0.2.7/53 ";
    line += "(192.0.2.7/53) caf\xC3\xA9\r\n";
    line.insert(line.size() - 2, 120 - line.size(), 'x');
    std::string block;
    for (int i = 0; i < 1024; ++i) block += line;
    for (std::size_t written = 0; written < (std::size_t{32} << 20); written += block.size()) {
      orvane::writeAll(fd, block);
    }
    ::close(fd);
    std::atexit([] { ::unlink(logFile().c_str()); });
    return name;
  }();
  return path;
}

// Reads every line, decoded to wide text or (Decode false) as bytes only, as the readers of
// ASCII log formats take them.
template <bool Decode, class Open>
void readAll(benchmark::State& state, Open open) {
  std::size_t lines = 0;
  for (auto _ : state) {
    auto reader = open();
    if constexpr (Decode) {
      std::wstring line;
      while (reader->readLine(line)) ++lines;
      benchmark::DoNotOptimize(line.data());
    } else {
      std::string_view line;
      while (reader->readLineBytes(line)) ++lines;
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (std::int64_t{32} << 20));
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}

// The limit: the same file's LF bytes counted over 1 MiB blocks.
void BM_CountLinesMemchr(benchmark::State& state) {
  std::size_t lines = 0;
  for (auto _ : state) lines += static_cast<std::size_t>(orvane::bench::countLinesMemchr(logFile()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (std::int64_t{32} << 20));
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CountLinesMemchr)->Unit(benchmark::kMillisecond);

void BM_FgetsLineReader(benchmark::State& state) {
  readAll<true>(state, [] {
    return std::make_unique<orvane::FgetsLineReader>(std::fopen(logFile().c_str(), "r"), true);
  });
}
BENCHMARK(BM_FgetsLineReader)->Unit(benchmark::kMillisecond);

void BM_ReadFileLineReader(benchmark::State& state) {
  readAll<true>(state, [] {
    return std::make_unique<orvane::ReadFileLineReader>(
        orvane::openFileForReading(orvane::fromUtf8(logFile())), true);
  });
}
BENCHMARK(BM_ReadFileLineReader)->Unit(benchmark::kMillisecond);

FILE* openStream() { return std::fopen(logFile().c_str(), "r"); }
int openDescriptor() { return orvane::openFileForReading(orvane::fromUtf8(logFile())); }

void BM_FgetsLineReaderBytes(benchmark::State& state) {
  readAll<false>(state, [] { return std::make_unique<orvane::FgetsLineReader>(openStream(), true); });
}
BENCHMARK(BM_FgetsLineReaderBytes)->Unit(benchmark::kMillisecond);

void BM_ReadFileLineReaderBytes(benchmark::State& state) {
  readAll<false>(state, [] { return std::make_unique<orvane::ReadFileLineReader>(openDescriptor(), true); });
}
BENCHMARK(BM_ReadFileLineReaderBytes)->Unit(benchmark::kMillisecond);

// The same on a thread whose Stop reaches the reads, as a run's worker is: each block asks the
// stop, and each read is first tried without waiting (a read that would wait goes to a helper).
void BM_ReadFileLineReaderBytesStoppable(benchmark::State& state) {
  static const std::atomic<bool> never{false};
  const orvane::InterruptionScope stoppable(
      [](const void* flag) noexcept { return static_cast<const std::atomic<bool>*>(flag)->load(); }, &never);
  readAll<false>(state, [] { return std::make_unique<orvane::ReadFileLineReader>(openDescriptor(), true); });
}
BENCHMARK(BM_ReadFileLineReaderBytesStoppable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
