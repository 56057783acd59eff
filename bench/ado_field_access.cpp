// Reading a large SQLite table row by row through the database source, each value by column
// name (the way the data compiler reads training rows). The name lookup is served by the
// recordset's table built once, so the per-value cost is a hash lookup and a copy.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/datasource/ado_db_source.h"
#include "event_table.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/utf8.h"

namespace {

// Every benchmark checks or scales by this count, so it must match the rows the table is built
// with.
constexpr std::int64_t kRows = 1000000;

// Builds the table once per process in a temporary folder.
const std::wstring& databaseString() {
  // The static makes the table get built once and shared by all three benchmarks.
  static const std::wstring cs =
      orvane::bench::makeEventTable(L"id int, src varchar(20), port int, bytes float, at datetime", 5, kRows,
                                    [](std::int64_t i, std::vector<orvane::ado::Parameter>& p) {
                                      p[0].value = orvane::Variant(static_cast<std::int32_t>(i));
                                      // The address text repeats with a period of 1792 rows,
                                      // because 256 and 7 share no factor.
                                      p[1].value = orvane::Variant(L"10.0." + std::to_wstring(i % 256) + L"." +
                                                                   std::to_wstring(i % 7));
                                      p[2].value = orvane::Variant(static_cast<std::int32_t>(i % 1024));
                                      p[3].value = orvane::Variant(static_cast<double>(i) * 1.5);
                                      // Dates are day numbers, so adding i/86400 places each row
                                      // one second after the one before.
                                      p[4].value = orvane::Variant::fromDate(38000.0 + static_cast<double>(i) / 86400.0);
                                    })
          .connection;
  return cs;
}

void BM_ReadByName(benchmark::State& state) {
  const std::wstring& cs = databaseString();
  // Five names for the five columns. "SRC" differs in case from the created column src.
  const std::wstring names[] = {L"id", L"SRC", L"port", L"bytes", L"at"};
  for (auto _ : state) {
    // The source is opened inside the loop so that each iteration reads the whole table from its
    // first row, forward only.
    orvane::AdoDbSource source(cs, L"select * from ev", orvane::ado::adOpenForwardOnly, L"", L"");
    std::int64_t rows = 0;
    for (; !source.atEof(); source.moveNext(false), ++rows)
      for (const auto& name : names) benchmark::DoNotOptimize(source.getValue(name));
    // A short read is reported as an error instead of being timed as a fast run.
    if (rows != kRows) state.SkipWithError("wrong row count");
  }
  // Items counts values, five per row, while the rows/s counter counts rows.
  state.SetItemsProcessed(state.iterations() * kRows * 5);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kRows),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadByName)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadByIndex(benchmark::State& state) {
  const std::wstring& cs = databaseString();
  for (auto _ : state) {
    orvane::AdoDbSource source(cs, L"select * from ev", orvane::ado::adOpenForwardOnly, L"", L"");
    // Reads the same five columns by position, skipping the name lookup.
    for (; !source.atEof(); source.moveNext(false))
      for (std::int32_t i = 0; i < 5; ++i) benchmark::DoNotOptimize(source.getValueAt(i));
  }
  state.SetItemsProcessed(state.iterations() * kRows * 5);
}
BENCHMARK(BM_ReadByIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GetRowsBlocks(benchmark::State& state) {
  const std::wstring& cs = databaseString();
  for (auto _ : state) {
    orvane::AdoDbSource source(cs, L"select * from ev", orvane::ado::adOpenForwardOnly, L"", L"");
    while (!source.atEof()) benchmark::DoNotOptimize(source.getRows(1000));
  }
  state.SetItemsProcessed(state.iterations() * kRows * 5);
}
BENCHMARK(BM_GetRowsBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
