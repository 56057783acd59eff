// The comma-separated copy of a W3C log: the memory the conversion takes as the log grows (it is
// made as the log is read, so the figure should stay flat), and its speed. Logs of 32, 128 and
// 512 MB of IIS-like records are written once per run into a temporary folder, removed at exit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "analysis/datasource/w3c_log_conversion.h"
#include "bench/log_folder.h"
#include "bench/peak_memory.h"
#include "platform/oleaut/utf8.h"

namespace {

using namespace orvane;


// A log of about megabytes MB, written once.
std::filesystem::path logOf(std::int64_t megabytes) {
  static std::map<std::int64_t, std::filesystem::path> written;
  if (const auto known = written.find(megabytes); known != written.end()) return known->second;
  const std::filesystem::path path = bench::logFolder().file("ex" + std::to_string(megabytes) + ".log");
  std::ofstream out(path, std::ios::binary);
  out << "#Software: a web server\r\n#Version: 1.0\r\n"
         "#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port c-ip cs(User-Agent) sc-status "
         "time-taken\r\n";
  std::string block;
  for (int i = 0; block.size() < (std::size_t{1} << 20); ++i)
    block += "2009-01-01 10:" + std::to_string(10 + i % 50) + ":00 192.0.2.1 GET /shop/item.aspx id=" +
             std::to_string(i) + "&q=a,b 80 10.0." + std::to_string(i % 200) + "." + std::to_string(i % 250) +
             " Mozilla/4.0+(compatible;+MSIE+6.0) 200 " + std::to_string(i % 900) + "\r\n";
  for (std::int64_t written_mb = 0; written_mb < megabytes; ++written_mb) out << block;
  written[megabytes] = path;
  return path;
}

void BM_W3CConversion(benchmark::State& state) {
  const std::filesystem::path log = logOf(state.range(0));
  const std::uintmax_t bytes = std::filesystem::file_size(log);
  double growth = 0;
  for (auto _ : state) {
    bench::resetPeak();
    const double before = bench::peakMegabytes();
    benchmark::DoNotOptimize(convertW3CLog(fromUtf8(log.string())));
    growth = std::max(growth, bench::peakMegabytes() - before);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["log_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_growth_MB"] = growth;
}
BENCHMARK(BM_W3CConversion)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
