// A CSV table read the way a training reads its source: the rows counted (countDataSourceRows),
// then every value of every row read through the source (openDataSource), in the file's order or
// sorted by a column as a training of sequences asks. The memory it takes as the file grows (the
// text back end reads the file as a stream, so the figure should stay flat), and its speed. Files
// of 32, 128 and 512 MB of firewall-like events are written once per run into a temporary folder,
// removed at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/source_factory.h"
#include "bench/log_folder.h"
#include "bench/peak_memory.h"
#include "platform/oleaut/utf8.h"

namespace {

using namespace orvane;

// A table of about megabytes MB, written once.
std::filesystem::path tableOf(std::int64_t megabytes) {
  static std::map<std::int64_t, std::filesystem::path> written;
  if (const auto known = written.find(megabytes); known != written.end()) return known->second;
  const std::filesystem::path path = bench::logFolder().file("events" + std::to_string(megabytes) + ".csv");
  std::ofstream out(path, std::ios::binary);
  out << "Time,Source,Destination,Port,Action,Bytes,Note\r\n";
  std::string block;
  for (int i = 0; block.size() < (std::size_t{1} << 20); ++i)
    block += "2009-01-01 10:" + std::to_string(10 + i % 50) + ":00,10.0." + std::to_string(i % 200) + "." +
             std::to_string(i % 250) + ",192.0.2." + std::to_string(i % 20) + "," + std::to_string(i % 1024) +
             (i % 7 ? ",accept," : ",drop,") + std::to_string(i * 37 % 100000) + ",\"rule " +
             std::to_string(i % 40) + ", outbound\"\r\n";
  for (std::int64_t written_mb = 0; written_mb < megabytes; ++written_mb) out << block;
  written[megabytes] = path;
  return path;
}

void BM_TextTableTrainingScan(benchmark::State& state) {
  const std::filesystem::path table = tableOf(state.range(0));
  const std::uintmax_t bytes = std::filesystem::file_size(table);
  auto connection = std::make_shared<CsvConnString>();
  connection->folder = fromUtf8(table.parent_path().string());
  connection->hasHeaders = true;
  DataSourceDescription description;
  description.variety = kSourceDatabase;
  description.connection = connection;
  description.tableOrView = fromUtf8(table.filename().string());
  std::replace(description.tableOrView.begin(), description.tableOrView.end(), L'.', L'#');
  const std::vector<OrderItem> order{{L"Time", true}, {L"Bytes", true}};
  const bool ordered = state.range(1) != 0;
  double growth = 0;
  std::int64_t rows = 0;
  for (auto _ : state) {
    bench::resetPeak();
    const double before = bench::peakMegabytes();
    rows = countDataSourceRows(description, L"Bytes", nullptr, nullptr);
    const std::shared_ptr<DataSource> source = openDataSource(description, nullptr, nullptr, nullptr, ordered ? &order : nullptr, 0);
    const std::int32_t columns = source->fieldCount();
    for (; !source->atEof(); source->moveNext(false))
      for (std::int32_t c = 0; c < columns; ++c) benchmark::DoNotOptimize(source->getValueAt(c));
    growth = std::max(growth, bench::peakMegabytes() - before);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["table_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_growth_MB"] = growth;
}
BENCHMARK(BM_TextTableTrainingScan)
    ->ArgsProduct({{32, 128, 512}, {0, 1}})
    ->ArgNames({"MB", "ordered"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
