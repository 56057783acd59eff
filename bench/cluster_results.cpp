// A report cluster's classification run and its results list: 1 000 000 events classified with
// a trained cluster into its results database (events/s, against the classifier-and-store
// figure of bench_classification), then the results opened as the list opens them and sorted
// by membership (time to the first screen of rows), and the report's Export of every event.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench/classified_traffic.h"
#include "console/runs/cluster_results_export.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

constexpr std::int64_t kEvents = 1000000;
// The rows a results list shows at once.
constexpr std::int32_t kScreenRows = 40;

// The family, its trained cluster and its report, shared by the benchmarks.
using Scene = bench::ClassifiedTraffic;

Scene& scene() {
  static Scene shared("cluster-results");
  return shared;
}

// The whole run as the console makes it (every core scores; the store writes on the run's
// thread): compiling, classifying and storing.
void BM_ClusterClassificationRun(benchmark::State& state) {
  Scene& s = scene();
  if (s.trainingOutcome != TrainingOutcome::Trained) return state.SkipWithError("the cluster did not train");
  for (auto _ : state)
    if (s.classify(kEvents) != kEvents) return state.SkipWithError("not every event was classified");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEvents);
}
BENCHMARK(BM_ClusterClassificationRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void firstScreen(ClusterClassificationResults& results) {
  for (std::int32_t row = 0; row < kScreenRows; ++row) {
    benchmark::DoNotOptimize(results.fetchRow(row));
    benchmark::DoNotOptimize(results.imageIndex(row));
  }
}

// Opening the results of a million events as the list does, up to its first screen: the first
// opening after a run (it also makes the membership index), then later ones.
void BM_ClusterResultsFirstOpening(benchmark::State& state) {
  Scene& s = scene();
  s.results->setColumns({L"proto", L"port", L"bytes", L"id"}, true);
  for (auto _ : state) {
    state.PauseTiming();
    s.classify(kEvents);
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.results->rowCount());
    firstScreen(*s.results);
  }
}
BENCHMARK(BM_ClusterResultsFirstOpening)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClusterResultsFirstScreen(benchmark::State& state) {
  Scene& s = scene();
  if (!s.results->hasResults()) s.classify(kEvents);
  s.results->setColumns({L"proto", L"port", L"bytes", L"id"}, true);
  s.results->rowCount();
  for (auto _ : state) {
    s.results->releaseResults();
    benchmark::DoNotOptimize(s.results->rowCount());
    firstScreen(*s.results);
  }
}
BENCHMARK(BM_ClusterResultsFirstScreen)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on the membership header of the open list (descending, then ascending again), up to
// the first screen of the new order; the first click of a column also makes its index.
void BM_ClusterResultsSortByMembership(benchmark::State& state) {
  Scene& s = scene();
  if (!s.results->hasResults()) s.classify(kEvents);
  s.results->setColumns({L"proto", L"port", L"bytes", L"id"}, true);
  s.results->rowCount();
  s.results->sortByColumn(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.results->sortByColumn(0));
    firstScreen(*s.results);
  }
}
BENCHMARK(BM_ClusterResultsSortByMembership)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on a data column's header: its index is made by the first click.
void BM_ClusterResultsSortByBytes(benchmark::State& state) {
  Scene& s = scene();
  if (!s.results->hasResults()) s.classify(kEvents);
  s.results->setColumns({L"proto", L"port", L"bytes", L"id"}, true);
  s.results->rowCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.results->sortByColumn(3));
    firstScreen(*s.results);
  }
}
BENCHMARK(BM_ClusterResultsSortByBytes)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scrolling the open list page after page, as the list repaints each page: every row's cells and
// severity image (a row operation each, reading one event from the database).
void BM_ClusterResultsScrollPages(benchmark::State& state) {
  Scene& s = scene();
  if (!s.results->hasResults()) s.classify(kEvents);
  s.results->setColumns({L"proto", L"port", L"bytes", L"id"}, true);
  const std::int32_t rows = s.results->rowCount();
  std::int32_t top = 0;
  for (auto _ : state) {
    for (std::int32_t row = top; row < top + kScreenRows; ++row) {
      benchmark::DoNotOptimize(s.results->fetchRow(row));
      benchmark::DoNotOptimize(s.results->imageIndex(row));
    }
    top = top + 2 * kScreenRows > rows ? 0 : top + kScreenRows;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kScreenRows);
}
BENCHMARK(BM_ClusterResultsScrollPages)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The report's Export of every event of the cluster (exportClusterResults without a limit): the
// rows read in membership order and written as CSV into a file that takes its name once whole.
void BM_ClusterResultsExport(benchmark::State& state) {
  Scene& s = scene();
  if (!s.results->hasResults()) s.classify(kEvents);
  const std::wstring file = fromUtf8((s.folder / "export.csv").string());
  ExportedRows written;
  for (auto _ : state)
    if (!exportClusterResults(*s.family->classificationsBegin()->second, *s.model, file, 0, &written))
      return state.SkipWithError("the export was not written");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * written.written);
}
BENCHMARK(BM_ClusterResultsExport)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
