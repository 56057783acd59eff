// Classification throughput: events per second against the number of basis events and model
// columns, with the verdict of every event computed, into a collection that only counts and
// into the cluster's results database.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/engine/classificator.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/learning_results.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/engine/sequence_settings.h"
#include "analysis/engine/string_matrix.h"
#include "analysis/store/classified_events_in_jet_db.h"

namespace orvane {
namespace {

// A real run stores millions of events in one database: 20 000 per iteration keep the
// database's creation (file, tables, indexes: a few syncs) from weighing as it never does.
constexpr int kEvents = 20000;
constexpr int kStringValues = 60;

// width columns: half continuous, then plain discrete, the last a string column over 60 values.
struct Model {
  explicit Model(int width) {
    for (int c = 0; c < width; ++c) {
      ColumnDefinition d;
      d.type = c < width / 2 ? MiningDataType::kContinuousFloat : MiningDataType::kDiscreteInteger;
      d.useSmartStrings = c == width - 1;
      if (d.useSmartStrings) d.type = MiningDataType::kDiscreteText;
      d.name = L"c" + std::to_wstring(c);
      columns.push_back(d);
      fields.push_back(FieldDescriptor(d.name, c < width / 2 ? FieldType::forDouble() : FieldType::forLong()));
    }
    statistics = ModelStatistics(columns);
    for (int c = 0; c < width; ++c) {
      if (c < width / 2) statistics[c].weightDivSigma = 0.1f;
      for (int v = 0; v < (c == width - 1 ? kStringValues : 6); ++v)
        statistics[c].dictionary.add(c == width - 1 ? Variant(L"host" + std::to_wstring(v)) : Variant(std::int32_t{v}));
    }
    statistics[width - 1].stringStatistics.weighDivNColumns = 0.05f;
    auto matrix = std::make_unique<StringMatrix>(kStringValues, kStringValues);
    for (int a = 0; a < kStringValues; ++a)
      for (int b = 0; b < kStringValues; ++b)
        matrix->matrix().at(a, b) = a == b ? 10.0f : 10.0f / (1.0f + static_cast<float>(std::abs(a - b)));
    statistics[width - 1].stringStatistics.setMatrix(std::move(matrix));
  }
  ModelColumns columns;
  ModelStatistics statistics;
  FieldDescriptors fields;
};

// Events in three groups; every tenth one is shifted away from its group.
CompiledEventList makeEvents(int n, int width, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> num(0.0f, 2.0f);
  std::uniform_int_distribution<int> disc(0, 5), str(0, kStringValues - 1);
  CompiledEventList list;
  for (int e = 0; e < n; ++e) {
    CompiledEvent& event = list.addEvent(width, 0);
    const float group = 4.0f * static_cast<float>(e % 3) + (e % 10 == 9 ? 6.0f : 0.0f);
    EventRow row(width, 0);
    std::vector<float> compiled(static_cast<std::size_t>(width));
    for (int c = 0; c < width; ++c) {
      if (c < width / 2) {
        row.values[c] = compiled[c] = num(rng) + group;
      } else if (c < width - 1) {
        const int v = disc(rng);
        row.values[c] = static_cast<float>(v);
        compiled[c] = 0.05f * static_cast<float>(v + 1);
      } else {
        row.values[c] = compiled[c] = static_cast<float>(str(rng));
      }
    }
    event.appendRow(row, compiled.data());
  }
  return list;
}

// A cluster of n basis events with equal weights, its axes spread at random, and etta set so
// that about half of the events classified are typical.
struct Cluster {
  Cluster(Model& model, int n, const CompiledEventList& events) : kernel(true, 0) {
    basis = makeEvents(n, static_cast<int>(model.columns.size()), 11);
    KernelCalculator k(model.columns, model.statistics, kernel, false);
    results.weights.assign(static_cast<std::size_t>(n), 1.0f / static_cast<float>(n));
    double q = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) q += results.weights[i] * results.weights[j] * k.kernel(basis[i], basis[j]);
    results.quadraticForm = static_cast<float>(q);
    std::vector<float> distances;
    for (const CompiledEvent& e : events) {
      float s = 0;
      for (int i = 0; i < n; ++i) s += results.weights[i] * k.kernel(e, basis[i]);
      distances.push_back(results.quadraticForm + k.kernel(e, e) - 2 * s);
    }
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    results.etta = std::max(distances[distances.size() / 2], 1e-3f);
    std::mt19937 rng(3);
    std::normal_distribution<float> axis(0.0f, 1.0f);
    for (auto* v : {&results.xweights, &results.yweights, &results.zweights})
      for (int i = 0; i < n; ++i) v->push_back(axis(rng));
    classificator = std::make_unique<Classificator>(Classificator::Options{
        .columns = model.columns,
        .sequenceSettings = sequence,
        .statistics = model.statistics,
        .kernelType = kernel,
        .normalised = false,
        .basisEvents = basis,
        .learningResults = results,
        .settings = TopmostSettings(1),
        .chartWeights = ChartWeights{results.xweights, results.yweights, results.zweights}});
    for (const CompiledEvent& b : basis) results.memberships.push_back(classificator->membership(b, k, model.statistics));
  }
  MultiplicativeKernelType kernel;
  SequenceSettings sequence;
  CompiledEventList basis;
  LearningResults results;
  std::unique_ptr<Classificator> classificator;
};

void BM_Classification(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  const bool store = state.range(2) != 0;
  Model model(width);
  const CompiledEventList events = makeEvents(kEvents, width, 5);
  Cluster cluster(model, n, events);
  const RawColumnSet raw;
  cluster.classificator->setMaxThreads(1);  // one core: the store's cost against the classifier's
  const std::wstring path = (std::filesystem::temp_directory_path() /
                             ("orvane-bench-classification-" + std::to_string(::getpid()) + ".mdb")).wstring();
  for (auto _ : state) {
    if (store) {
      ClassifiedEventsInJetDB sink({.databasePath = path,
                                    .mainTable = L"M_bench",
                                    .columns = model.columns,
                                    .omitRows = true,
                                    .rawColumns = &raw,
                                    .sourceFields = model.fields});
      benchmark::DoNotOptimize(cluster.classificator->classifyEvents(events, model.statistics, raw, sink, nullptr));
      sink.finish();
    } else {
      ClassifiedEventCollection sink{StandardTopmostNames()};
      benchmark::DoNotOptimize(cluster.classificator->classifyEvents(events, model.statistics, raw, sink, nullptr));
    }
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kEvents);
}
BENCHMARK(BM_Classification)
    ->ArgNames({"basis", "columns", "store"})
    ->ArgsProduct({{15, 40, 100}, {8}, {0, 1}})
    ->ArgsProduct({{40}, {4, 16}, {0}})
    ->ArgsProduct({{40}, {40}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double cpuSeconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The results store alone: kEvents events already classified (typical, with coordinates and
// impacts) at a time. adding_ev/s counts the calling thread's part (turning events into rows,
// waiting when the writing thread is behind), adding_cpu_ev/s the same per second of its CPU
// time, without the waits; ev/s the whole, up to the last row committed by the writing thread; writer_cpu_ev/s the
// events per second of the writing thread's CPU time.
struct StoreFixture {
  explicit StoreFixture(int width)
      : model(width),
        events(makeEvents(kEvents, width, 5)),
        impacts(static_cast<std::size_t>(width), 0.25f),
        path((std::filesystem::temp_directory_path() /
              ("orvane-bench-store-" + std::to_string(::getpid()) + ".mdb")).wstring()) {}
  ~StoreFixture() { std::filesystem::remove(path); }

  std::unique_ptr<ClassifiedEventsInJetDB> open() {
    return std::make_unique<ClassifiedEventsInJetDB>(ClassifiedEventsInJetDB::Options{.databasePath = path,
                                                                                      .mainTable = L"M_bench",
                                                                                      .columns = model.columns,
                                                                                      .omitRows = true,
                                                                                      .rawColumns = &raw,
                                                                                      .sourceFields = model.fields});
  }
  // Adds the events and commits them; with a store, into it, otherwise into a new database.
  void store(ClassifiedEventsInJetDB* into) {
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double callerStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    std::unique_ptr<ClassifiedEventsInJetDB> created = into == nullptr ? open() : nullptr;
    ClassifiedEventsInJetDB& target = into == nullptr ? *created : *into;
    const auto start = std::chrono::steady_clock::now();
    const double addingStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (const CompiledEvent& e : events)
      target.add(EventAccessor(e, model.statistics, &raw), 0.75f, &typicalEventVerdict, at, impacts.data());
    addingCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - addingStart;
    adding += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    target.finish();
    created.reset();
    // Only the calling and the writing thread run meanwhile: the process's CPU time without
    // the caller's is the writer's, a figure that a loaded machine moves far less than real time.
    writing += (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - callerStart);
  }
  void report(benchmark::State& state) const {
    const double stored = static_cast<double>(state.iterations()) * kEvents;
    state.counters["adding_ev/s"] = stored / adding;
    state.counters["adding_cpu_ev/s"] = stored / addingCpu;
    state.counters["writer_cpu_ev/s"] = stored / writing;
    state.SetItemsProcessed(static_cast<std::int64_t>(stored));
  }

  Model model;
  const CompiledEventList events;
  const RawColumnSet raw;
  const std::vector<float> impacts;
  const EventCoordinates at{1, 2, 3, 4, 5, 6};
  const std::wstring path;
  double adding = 0, addingCpu = 0, writing = 0;
};

// Each iteration into a new results database, made and closed within it.
void BM_ResultsStore(benchmark::State& state) {
  StoreFixture fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) fixture.store(nullptr);
  fixture.report(state);
}
BENCHMARK(BM_ResultsStore)->ArgName("columns")->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every iteration into the same database, as a run of millions of events writes: what the
// first events of a store pay once (its file and tables, SQLite's page cache and the writing
// thread's heap growing to their size) is left out.
void BM_ResultsStoreLongRun(benchmark::State& state) {
  StoreFixture fixture(static_cast<int>(state.range(0)));
  const std::unique_ptr<ClassifiedEventsInJetDB> store = fixture.open();
  fixture.store(store.get());
  fixture.adding = fixture.addingCpu = fixture.writing = 0;
  for (auto _ : state) fixture.store(store.get());
  fixture.report(state);
}
BENCHMARK(BM_ResultsStoreLongRun)->ArgName("columns")->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same classification (40 basis events, 8 columns, counting collection) scored on 1 to 8
// threads, over 16 000 events so that every thread has work. The CPU column is the time of
// every thread together: against the real time it shows how many cores the run had.
constexpr int kThreadEvents = 16000;

struct ThreadsFixture {
  ThreadsFixture() : model(8), events(makeEvents(kThreadEvents, 8, 5)), cluster(model, 40, events) {}
  double classify(unsigned threads) {
    cluster.classificator->setMaxThreads(threads);
    ClassifiedEventCollection sink{StandardTopmostNames()};
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(cluster.classificator->classifyEvents(events, model.statistics, raw, sink, nullptr));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Model model;
  const CompiledEventList events;
  Cluster cluster;
  const RawColumnSet raw;
};

void BM_ClassificationThreads(benchmark::State& state) {
  ThreadsFixture fixture;
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) fixture.classify(threads);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kThreadEvents);
}
BENCHMARK(BM_ClassificationThreads)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The speed-up of n threads over one, measured as a ratio inside each iteration: one run on
// one thread, then one on n, so that both see the same load of a shared machine. The time
// reported is the n-thread run's.
void BM_ClassificationSpeedUp(benchmark::State& state) {
  ThreadsFixture fixture;
  const auto threads = static_cast<unsigned>(state.range(0));
  double one = 0, many = 0;
  for (auto _ : state) {
    one += fixture.classify(1);
    const double t = fixture.classify(threads);
    many += t;
    state.SetIterationTime(t);
  }
  state.counters["one_thread_events_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kThreadEvents / one);
  state.counters["speed_up"] = benchmark::Counter(one / many);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kThreadEvents);
}
BENCHMARK(BM_ClassificationSpeedUp)->ArgName("threads")->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
