// Saving and loading a trained cluster's document: 10 000 training events over 8 mixed columns
// (3 continuous, 2 discrete columns of 10 000 distinct values each, 2 small discrete columns,
// 1 string column of 300 values), 50 basis events. Beside them, what loading competes with:
// reading and parsing the file alone (also inside the load's benchmark, as its limit), and
// compiling the 10 000 events again. peak_MB is the resident-set high-water mark during the
// benchmark, reset when it starts (the model built once for all benchmarks is resident before
// that).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "analysis/datasource/stl_based_data_source.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/store/xml_serializer.h"
#include "bench/model_column.h"
#include "bench/peak_memory.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using bench::peakMegabytes;
using bench::resetPeak;
const auto column = bench::modelColumn;

constexpr int kEvents = 10000;
constexpr int kBasisEvents = 50;

FieldDescriptors sourceFields() {
  return {{L"bytes", FieldType::forDouble()}, {L"duration", FieldType::forDouble()},
          {L"packets", FieldType::forDouble()}, {L"src", FieldType::forText()},
          {L"session", FieldType::forText()},  {L"proto", FieldType::forText()},
          {L"port", FieldType::forLong()},      {L"url", FieldType::forText()}};
}

VariantRowSet sourceRows() {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> proto(0, 2), port(0, 20), url(0, 299);
  std::normal_distribution<double> noise(0.0, 50.0);
  static const wchar_t* const protocols[] = {L"tcp", L"udp", L"icmp"};
  VariantRowSet rows;
  for (int i = 0; i < kEvents; ++i)
    rows.insert({Variant(1000.0 + noise(rng)), Variant(noise(rng) * noise(rng)), Variant(10.0 + noise(rng) / 10),
                 Variant(L"10." + std::to_wstring(i / 65536) + L"." + std::to_wstring((i / 256) % 256) + L"." +
                         std::to_wstring(i % 256)),
                 Variant(L"session-" + std::to_wstring(i * 7919)), Variant(protocols[proto(rng)]),
                 Variant(std::int32_t{1000 + port(rng)}), Variant(L"/site/" + std::to_wstring(url(rng)) + L"/index")});
  return rows;
}

// A trained cluster: the statistics and events of a compilation, its first 50 events as the
// basis events and learning results of their size.
struct TrainedCluster {
  ModelColumns columns;
  ModelStatistics statistics;
  CompiledEventList basis;
  LearningResults results;
  std::wstring folder;

  TrainedCluster() {
    for (const wchar_t* name : {L"bytes", L"duration", L"packets"})
      columns.push_back(column(name, MiningDataType::kContinuousFloat));
    columns.push_back(column(L"src", MiningDataType::kDiscreteText));
    columns.push_back(column(L"session", MiningDataType::kDiscreteText));
    columns.push_back(column(L"proto", MiningDataType::kDiscreteText));
    columns.push_back(column(L"port", MiningDataType::kDiscreteInteger));
    ColumnDefinition url = column(L"url", MiningDataType::kDiscreteText);
    url.useSmartStrings = true;
    url.stringDelimiters = L"/";
    url.stringAlgorithmWeights[0] = url.stringAlgorithmWeights[1] = 0.5f;
    url.stringAlgorithmCoeffs[0] = 1.0f;
    columns.push_back(url);
    CompiledEventList events = compile(columns, statistics);
    for (int i = 0; i < kBasisEvents; ++i) basis.push_back(events[static_cast<std::size_t>(i)]);
    EventIndexList indices;
    std::vector<float> weights;
    for (int i = 0; i < kBasisEvents; ++i) {
      indices.push_back(i);
      weights.push_back(1.0f / static_cast<float>(i + 3));
    }
    results = LearningResults(indices, weights, 0.0123f, 0.5f, LearningResults::kFuzzyAlgorithm);
    results.memberships = results.xweights = results.yweights = results.zweights = weights;
    std::string pattern = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
    folder = fromUtf8(::mkdtemp(pattern.data()));
  }
  ~TrainedCluster() { fs::remove_all(toUtf8(folder)); }

  static CompiledEventList compile(const ModelColumns& columns, ModelStatistics& statistics) {
    statistics = ModelStatistics(columns);
    STLBasedDataSource source(sourceRows(), sourceFields());
    DataCompiler compiler(columns, statistics, EventSampler(), SequenceSettings(), nullptr);
    FieldDescriptors fields;
    compiler.setSourceColumns(source.fieldDescriptors(fields));
    CompiledEventList events;
    compiler(source, -1, events, true);
    return events;
  }

  std::wstring path() const { return folder + L"/cluster.xml"; }

  void save() const {
    XmlSerializer document(path(), true, false);
    document.saveModelStatistics(statistics);
    document.saveBasisEventsList(results, basis, statistics, results.xweights, results.yweights, results.zweights);
    document.commit();
  }
};

TrainedCluster& cluster() {
  static TrainedCluster trained;
  return trained;
}

void BM_SaveTrainedCluster(benchmark::State& state) {
  TrainedCluster& c = cluster();
  resetPeak();
  for (auto _ : state) c.save();
  state.counters["file_MB"] = static_cast<double>(fs::file_size(toUtf8(c.path()))) / 1e6;
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_SaveTrainedCluster)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration also parses the file alone (outside the timed load), so the limit a load is
// set against comes from the same moments of the same run: x_parse is the load's time over the
// parse's.
void BM_LoadTrainedCluster(benchmark::State& state) {
  TrainedCluster& c = cluster();
  c.save();
  resetPeak();
  using Clock = std::chrono::steady_clock;
  Clock::duration loading{}, parsing{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    {
      XmlSerializer document(c.path(), false, false);
      ModelStatistics statistics;
      LearningResults results;
      CompiledEventList basis;
      document.loadModelStatistics(c.columns, statistics, true);
      document.loadBasisEventsList(statistics, results, basis);
      benchmark::DoNotOptimize(basis.size());
    }
    const Clock::time_point loaded = Clock::now();
    state.PauseTiming();
    {
      XmlDocument document(c.path(), false, false, L"");
      benchmark::DoNotOptimize(document.documentElement());
    }
    parsing += Clock::now() - loaded;
    loading += loaded - start;
    state.ResumeTiming();
  }
  state.counters["parse_ms"] = benchmark::Counter(std::chrono::duration<double, std::milli>(parsing).count(),
                                                  benchmark::Counter::kAvgIterations);
  state.counters["x_parse"] = std::chrono::duration<double>(loading) / std::chrono::duration<double>(parsing);
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_LoadTrainedCluster)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading and parsing the same file, without building any record.
void BM_ParseTrainedClusterFile(benchmark::State& state) {
  TrainedCluster& c = cluster();
  c.save();
  resetPeak();
  for (auto _ : state) {
    XmlDocument document(c.path(), false, false, L"");
    benchmark::DoNotOptimize(document.documentElement());
  }
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(fs::file_size(toUtf8(c.path()))) / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_ParseTrainedClusterFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a loaded document saves: compiling the 10 000 events again with their statistics.
void BM_CompileEventsAgain(benchmark::State& state) {
  TrainedCluster& c = cluster();
  resetPeak();
  for (auto _ : state) {
    ModelStatistics statistics;
    CompiledEventList events = TrainedCluster::compile(c.columns, statistics);
    benchmark::DoNotOptimize(events.size());
  }
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_CompileEventsAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
