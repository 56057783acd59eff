// Dispatch calls through a DataSource automation object, as scripts make them: by cached
// dispatch id, by name, and a whole walk over an in-memory source; the library call beside
// them shows what the dispatch layer adds.
#include <benchmark/benchmark.h>

#include "analysis/datasource/stl_based_data_source.h"
#include "automation/data_source_object.h"
#include "platform/com/call_by_name.h"

namespace orvane {
namespace {

std::shared_ptr<DataSource> hosts(std::int32_t rows) {
  VariantRowSet set;
  for (std::int32_t i = 0; i < rows; ++i)
    set.insert({Variant(i), Variant(L"host-" + std::to_wstring(i)), Variant(i * 0.5)});
  return std::make_shared<STLBasedDataSource>(
      std::move(set), FieldDescriptors{{L"id", FieldType::forLong()}, {L"host", FieldType::forText()},
                                       {L"load", FieldType::forDouble()}});
}

void GetValueByCachedDispId(benchmark::State& state) {
  auto object = makeCom<CDataSource>(hosts(10));
  const DispId getValue = object->idOfName(L"getValue");
  const std::vector<Variant> args{Variant(L"host")};
  for (auto _ : state) benchmark::DoNotOptimize(object->invoke(getValue, DISPATCH_METHOD, args));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GetValueByCachedDispId);

void GetValueByName(benchmark::State& state) {
  auto object = makeCom<CDataSource>(hosts(10));
  const std::vector<Variant> args{Variant(L"host")};
  for (auto _ : state) benchmark::DoNotOptimize(callMethod(*object, L"getValue", args));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GetValueByName);

void GetValueInTheLibrary(benchmark::State& state) {
  auto source = hosts(10);
  const std::wstring column = L"host";
  for (auto _ : state) benchmark::DoNotOptimize(source->getValue(column));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GetValueInTheLibrary);

// atEof, two values and moveNext per row, by cached ids, over 100 000 rows.
void WalkRowsByDispatch(benchmark::State& state) {
  const std::int32_t rows = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    auto object = makeCom<CDataSource>(hosts(rows));
    const DispId atEof = object->idOfName(L"atEof");
    const DispId moveNext = object->idOfName(L"moveNext");
    const DispId getValue = object->idOfName(L"getValue");
    const std::vector<Variant> id{Variant(L"id")}, load{Variant(L"load")};
    state.ResumeTiming();
    double sum = 0;
    while (object->invoke(atEof, DISPATCH_METHOD, {}).i4() == 0) {
      sum += object->invoke(getValue, DISPATCH_METHOD, id).i4();
      sum += object->invoke(getValue, DISPATCH_METHOD, load).r8();
      object->invoke(moveNext, DISPATCH_METHOD, {});
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(WalkRowsByDispatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
