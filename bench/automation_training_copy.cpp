// The copy of a cluster's training rows into a ClassificationTarget's store (Model's
// copyClassifiedData): rows per second with and without dictionary tokens, over an in-memory
// source of web events (two discrete columns with few values, one continuous column).
#include <benchmark/benchmark.h>

#include "analysis/datasource/stl_based_data_source.h"
#include "automation/classification_target.h"
#include "automation/model_object.h"
#include "platform/com/call_by_name.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/model_store_fixture.h"

namespace orvane {
namespace {

// Builds a family whose one cluster holds `rows` rows: 50 host names (i % 50), ports 80 to 86 (80
// + i % 7) and a continuous value i * 0.5; for example, row 57 gives host-7, port 81 and 28.5.
testing::FakeFamily eventsFamily(std::int32_t rows) {
  testing::FakeFamily family = testing::webFamily();
  family.clusters.resize(1);
  family.clusters[0].rows.clear();
  for (std::int32_t i = 0; i < rows; ++i)
    family.clusters[0].rows.push_back({Variant(i), Variant(L"host-" + std::to_wstring(i % 50)),
                                       Variant(std::int32_t{80 + i % 7}), Variant(i * 0.5)});
  return family;
}

void CopyClassifiedData(benchmark::State& state) {
  const std::int32_t rows = static_cast<std::int32_t>(state.range(0));
  // Passed unchanged as copyClassifiedData's third argument; the registrations below give 0 and
  // -1.
  const auto updateDictionaries = static_cast<std::int32_t>(state.range(1));
  testing::FakeModelStore store;
  store.families.push_back(eventsFamily(rows));
  auto model = makeCom<CModel>();
  putProperty(*model, L"modelFolder", Variant(store.modelFolder()));
  putProperty(*model, L"name", Variant(L"Web"));
  for (auto _ : state) {
    // A new target is set up and the data source fetched outside the timed region, so each
    // iteration copies into a fresh target.
    state.PauseTiming();
    auto target = makeCom<CClassificationTarget>();
    for (const wchar_t* folder : {L"modelFolder", L"targetFolder"}) putProperty(*target, folder, Variant(store.modelFolder()));
    putProperty(*target, L"modelName", Variant(L"Web"));
    putProperty(*target, L"clusterGUID", Variant(testing::kFirstCluster));
    const Variant ds = callMethod(*model, L"getDataSource", {Variant(testing::kFirstCluster)});
    callMethod(*target, L"setupSelfFor", {ds});
    state.ResumeTiming();
    callMethod(*model, L"copyClassifiedData", {ds, testing::asObject(target), Variant(updateDictionaries)});
    // The flush is timed too, so writing the rows to the store counts in the copy's cost.
    target->store().flush();
  }
  // Counts every row of each iteration, so 5 iterations of 20000 rows report 100000 items.
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(CopyClassifiedData)->Args({20000, 0})->Args({20000, -1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
