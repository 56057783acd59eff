// The analyst's job end to end: a generated day of Cisco ASA traffic (Built and Teardown
// messages of every connection, a few thousand connections open at any time) read, classified
// against a baseline trained on a short log of the same traffic, and stored in the cluster's
// results database. Each stage is timed on its own over the whole day:
//   read      the source's rows with three columns asked per row;
//   classify  the events scored on all cores into a collection that only counts them;
//   store     the same classification written to the results database: the whole job, from
//             the log's lines to the stored rows.
// *_peak_MB is the process's resident-set high-water mark during each stage: it must not grow
// with the length of the day; store_writer_cpu_us/ev the CPU of the results store's writing
// thread an event, store_staging_cpu_us/ev that of its threads that build the rows in memory
// before the writing thread copies them into the file. BM_CiscoDayWholeJob times the whole job alone on a busy
// firewall's day of 25 000 000 connections; BM_TableDay classifies and stores a day of rows of
// a 40-column database table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "analysis/datasource/ado_db_source.h"
#include "analysis/datasource/data_source_description.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/filter/event_rule.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_training.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/family_settings.h"
#include "analysis/store/unfinished_results.h"
#include "analysis/store/xml_serializer.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/row_coding_pool.h"
#include "bench/cisco_day_log.h"
#include "bench/cpu_time.h"
#include "bench/event_table.h"
#include "bench/model_column.h"
#include "bench/peak_memory.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using bench::peakMegabytes;
using bench::resetPeak;
const auto column = bench::modelColumn;

constexpr int kTrainingConnections = 4000;
using bench::ciscoDayLog;

// The day's log as the console's run of a report opens it: through the source factory, with
// the report's filter (a report with the default settings has none) and no row limit, so every
// stage measures the path the product takes.
std::shared_ptr<DataSource> openDay(const fs::path& path) {
  DataSourceDescription day;
  day.variety = kSourceCiscoPix;
  day.tableOrView = fromUtf8(path.string());
  return openDataSource(day, nullptr, nullptr, EventFilterClausePtr(), nullptr, -1);
}

// The model columns of the Cisco day.
ModelColumns ciscoColumns() {
  ModelColumns columns;
  columns.push_back(column(L"Protocol", MiningDataType::kDiscreteText));
  columns.push_back(column(L"FaddrPort", MiningDataType::kDiscreteInteger));
  columns.push_back(column(L"TrafficType", MiningDataType::kDiscreteInteger));
  columns.push_back(column(L"Bytes", MiningDataType::kContinuousFloat));
  columns.push_back(column(L"Duration", MiningDataType::kContinuousFloat));
  columns.push_back(column(L"Hours", MiningDataType::kDiscreteInteger));
  return columns;
}

// The baseline: a Fuzzy cluster of up to 30 basis events over a short stretch of the same
// traffic, trained as the console trains a cluster (its model document is written, too).
struct Baseline {
  Baseline(const ModelColumns& columns, DataSource& training) {
    ClusterSettings& settings = options.settings;
    settings.columns = columns;
    settings.training.kernelAlgorithm = 1;
    settings.training.algorithmType = LearningResults::kFuzzyAlgorithm;
    settings.training.basisEventCount = 30;
    settings.training.maxIterationsNum = 100;
    settings.training.maxOptimizationPrecision = 0.001f;
    settings.training.samplingPercentage = 1.0f;
    settings.training.holdoutPercentage = 0.0f;
    XmlSerializer document(fromUtf8(bench::logFolder().file("baseline.xml").string()), true, false);
    trained = trainCluster(training, document, options);
  }
  // Classifies the whole source into the collection as the console's run of a report with the
  // default settings does: its batch size, its verdict settings, the cluster's (empty) precedents
  // and rules asked first, and a stop flag asked throughout.
  std::int64_t classify(DataSource& source, ClassifiedEventCollection& collection) const {
    ClusterClassificationOptions run;
    run.topmost = classificationTopmostSettings(ClassificationSettings{}.topmostMode);
    run.precedents = &precedents;
    run.rules = &rules;
    run.stop = &stop;
    run.threads = threads;
    return classifyCluster(source, options.settings, &trained, collection, run).classified;
  }
  const ModelColumns& columns() const { return options.settings.columns; }
  ClusterTrainingOptions options;  // the statistics point into its columns
  TrainedCluster trained;
  PrecedentSet precedents;
  EventRuleList rules;
  StopFlagNotificator stop;
  unsigned threads = 0;  // scoring (and coding) threads; 0: every core
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The whole job: the source read, classified and stored in the cluster's results database.
// Returns the events stored; adds the CPU time of the store's writing thread to writerCpu, and
// that of its threads that build the rows in memory first to stagingCpu.
double writerCpu = 0;
double stagingCpu = 0;
std::int64_t storeAll(const Baseline& baseline, DataSource& source) {
  FieldDescriptors fields;
  source.fieldDescriptors(fields);
  const RawColumnSet raw = classificationStoreColumns(fields, baseline.columns(), ClusterClassificationOptions{});
  // As the console's run: beside the results, put over them at the end.
  UnfinishedResults unfinished(bench::logFolder().file("cluster-day.mdb").wstring());
  std::int64_t classified = 0;
  {
    ClassifiedEventsInJetDB store({.databasePath = unfinished.path(),
                                   .mainTable = L"M_day",
                                   .columns = baseline.columns(),
                                   .omitRows = true,
                                   .rawColumns = &raw,
                                   .sourceFields = fields,
                                   .unfinished = true,
                                   .names = classificationVerdictNames()});
    classified = baseline.classify(source, store);
    writerCpu += store.writingCpuSeconds();
    stagingCpu += store.stagingCpuSeconds();
  }
  unfinished.publish();
  return classified;
}

// The stages of a day: reading (when given), classifying into a counting collection and the
// whole job, each over the whole day, with their speeds and peaks as counters.
struct DayStages {
  void read(const std::function<std::int64_t()>& stage) { time(stage, rows, readSeconds, readPeak, readCpu); }
  void classify(const std::function<std::int64_t()>& stage) {
    time(stage, events, classifySeconds, classifyPeak, classifyCpu);
  }
  void store(const std::function<std::int64_t()>& stage) {
    const double writerBefore = writerCpu, stagingBefore = stagingCpu;
    time(stage, stored, storeSeconds, storePeak, storeCpu);
    storeWriterCpu += writerCpu - writerBefore;
    storeStagingCpu += stagingCpu - stagingBefore;
  }
  // Classifying into a counting collection, then the whole job, each on a new source.
  template <typename Open>
  void classifyAndStore(const Baseline& baseline, const Open& open) {
    classify([&] {
      ClassifiedEventCollection counting(classificationVerdictNames());
      return baseline.classify(*open(), counting);
    });
    store([&] { return storeAll(baseline, *open()); });
  }
  void report(benchmark::State& state) const {
    if (readSeconds > 0) {
      state.counters["read_peak_MB"] = readPeak;
      state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
      state.counters["read_rows/s"] = static_cast<double>(rows) / readSeconds;
    }
    if (classifySeconds > 0) {
      state.counters["classify_peak_MB"] = classifyPeak;
      state.counters["classify_ev/s"] = static_cast<double>(events) / classifySeconds;
      state.counters["classify_cpu_us/ev"] = classifyCpu * 1e6 / static_cast<double>(events);
    }
    state.counters["store_peak_MB"] = storePeak;
    state.counters["store_ev/s"] = static_cast<double>(stored) / storeSeconds;
    state.counters["store_cpu_us/ev"] = storeCpu * 1e6 / static_cast<double>(stored);
    state.counters["store_writer_cpu_us/ev"] = storeWriterCpu * 1e6 / static_cast<double>(stored);
    state.counters["store_staging_cpu_us/ev"] = storeStagingCpu * 1e6 / static_cast<double>(stored);
  }

 private:
  // cpu: the process's CPU-seconds in the stage, every thread's.
  static void time(const std::function<std::int64_t()>& stage, std::int64_t& count, double& seconds, double& peak,
                   double& cpu) {
    resetPeak();
    const double cpuBefore = bench::processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    count += stage();
    seconds += secondsSince(start);
    cpu += bench::processCpuSeconds() - cpuBefore;
    peak = std::max(peak, peakMegabytes());
  }
  double readSeconds = 0, classifySeconds = 0, storeSeconds = 0;
  double readCpu = 0, classifyCpu = 0, storeCpu = 0, storeWriterCpu = 0, storeStagingCpu = 0;
  double readPeak = 0, classifyPeak = 0, storePeak = 0;
  std::int64_t rows = 0, events = 0, stored = 0;
};

void BM_CiscoDay(benchmark::State& state) {
  const std::int64_t connections = state.range(0);
  Baseline baseline(ciscoColumns(), *openDay(ciscoDayLog(kTrainingConnections, 1)));
  baseline.threads = static_cast<unsigned>(state.range(1));
  const fs::path day = ciscoDayLog(connections, 2);
  DayStages stages;
  for (auto _ : state) {
    stages.read([&] {
      auto source = openDay(day);
      FieldDescriptors fields;
      const int bytes = source->fieldDescriptors(fields).indexOf(L"Bytes");
      const int port = fields.indexOf(L"FaddrPort");
      std::int64_t rows = 0;
      for (; !source->atEof(); source->moveNext(false), ++rows) {
        benchmark::DoNotOptimize(source->getValueAt(0));
        benchmark::DoNotOptimize(source->getValueAt(port));
        benchmark::DoNotOptimize(source->getValueAt(bytes));
      }
      return rows;
    });
    stages.classifyAndStore(baseline, [&] { return openDay(day); });
  }
  stages.report(state);
  state.counters["basis"] = static_cast<double>(baseline.trained.basis.size());
}
// threads 1: the same job on one thread, which all cores are measured against.
BENCHMARK(BM_CiscoDay)->ArgNames({"connections", "threads"})->Args({200000, 0})->Args({1000000, 0})
    ->Args({2000000, 0})->Args({2000000, 1})->Iterations(1)
    ->Unit(benchmark::kSecond)->UseRealTime();

// A busy firewall's whole day, 25 000 000 connections: only the whole job, timed once. Its log
// (about 7 GB) is written to the temporary folder first and removed afterwards.
void BM_CiscoDayWholeJob(benchmark::State& state) {
  Baseline baseline(ciscoColumns(), *openDay(ciscoDayLog(kTrainingConnections, 1)));
  const fs::path day = ciscoDayLog(state.range(0), 2);
  DayStages stages;
  for (auto _ : state) stages.store([&] { return storeAll(baseline, *openDay(day)); });
  std::error_code ignored;
  fs::remove(day, ignored);
  stages.report(state);
}
// The 2 000 000-connection day alone, for profiles of the whole job; 100 000 for those under an
// instruction counter.
BENCHMARK(BM_CiscoDayWholeJob)->ArgName("connections")->Arg(100000)->Arg(2000000)->Arg(25000000)->Iterations(1)
    ->Unit(benchmark::kSecond)->UseRealTime();

// The parts of the job on every core against one thread, each pair in the same iteration:
//   compile   the day read and compiled in the classification's batches, as its producing
//             thread does: the rows coded on the coding pool's threads, and on that thread alone;
//   classify  classified into a counting collection, on every core and on one thread;
//   store     the whole job, on every core and on one thread.
// Each stage has its speed, its CPU per event (the whole process's CPU-seconds in the stage, every
// thread's) and the ratio of every core to one thread.
// The compile stages also give the CPU per event of the calling thread alone: the thread that
// reads the source, whose rate bounds the compiling when the others keep up; the store stages
// that of the results store's writing thread alone.
struct CoreStage {
  std::int64_t count = 0;
  double seconds = 0, cpu = 0, callerCpu = 0, writer = 0, staging = 0;
  void time(const std::function<std::int64_t()>& stage) {
    const double writerBefore = writerCpu, stagingBefore = stagingCpu;
    const double cpuBefore = bench::processCpuSeconds();
    const double callerBefore = bench::threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    count += stage();
    seconds += secondsSince(start);
    cpu += bench::processCpuSeconds() - cpuBefore;
    callerCpu += bench::threadCpuSeconds() - callerBefore;
    writer += writerCpu - writerBefore;
    staging += stagingCpu - stagingBefore;
  }
  double rate() const { return static_cast<double>(count) / seconds; }
  void report(benchmark::State& state, const std::string& name, bool caller = false) const {
    state.counters[name + "_ev/s"] = rate();
    state.counters[name + "_cpu_us/ev"] = cpu * 1e6 / static_cast<double>(count);
    if (caller) state.counters[name + "_caller_cpu_us/ev"] = callerCpu * 1e6 / static_cast<double>(count);
    if (writer > 0) state.counters[name + "_writer_cpu_us/ev"] = writer * 1e6 / static_cast<double>(count);
    if (staging > 0) state.counters[name + "_staging_cpu_us/ev"] = staging * 1e6 / static_cast<double>(count);
  }
};

// The day compiled batch by batch as classification compiles it: each batch from its own copy of
// the trained statistics, the rows coded on the pool when one is given.
std::int64_t compileDay(const Baseline& baseline, DataSource& source, RowCodingPool* pool) {
  FieldDescriptors fields;
  source.fieldDescriptors(fields);
  CompiledEventList events;
  std::int64_t compiled = 0;
  for (;;) {
    ModelStatistics statistics(baseline.trained.statistics);
    DataCompiler compiler(baseline.columns(), statistics, EventSampler{}, SequenceSettings{}, nullptr);
    compiler.closesSource = false;
    compiler.setSourceColumns(fields);
    compiler.codeRowsOn(pool);
    events.recycle();
    const std::int64_t got = compiler(source, kClassificationBatch, events, false).eventCount;
    if (got == 0) return compiled;
    compiled += got;
    benchmark::DoNotOptimize(events.size());
  }
}

void BM_CiscoDayCores(benchmark::State& state) {
  Baseline baseline(ciscoColumns(), *openDay(ciscoDayLog(kTrainingConnections, 1)));
  const fs::path day = ciscoDayLog(state.range(0), 2);
  CoreStage compileOne, compilePool, classifyOne, classifyAll, jobOne, jobAll;
  auto classify = [&](unsigned threads) {
    baseline.threads = threads;
    ClassifiedEventCollection counting(classificationVerdictNames());
    return baseline.classify(*openDay(day), counting);
  };
  auto store = [&](unsigned threads) {
    baseline.threads = threads;
    return storeAll(baseline, *openDay(day));
  };
  for (auto _ : state) {
    compileOne.time([&] { return compileDay(baseline, *openDay(day), nullptr); });
    compilePool.time([&] {
      RowCodingPool pool(baseline.columns(), &baseline.trained.statistics, 3);
      return compileDay(baseline, *openDay(day), &pool);
    });
    classifyOne.time([&] { return classify(1); });
    classifyAll.time([&] { return classify(0); });
    jobOne.time([&] { return store(1); });
    jobAll.time([&] { return store(0); });
  }
  compileOne.report(state, "compile_1", true);
  compilePool.report(state, "compile_pool", true);
  state.counters["compile_x"] = compilePool.rate() / compileOne.rate();
  classifyOne.report(state, "classify_1");
  classifyAll.report(state, "classify_all");
  state.counters["classify_x"] = classifyAll.rate() / classifyOne.rate();
  jobOne.report(state, "store_1");
  jobAll.report(state, "store_all");
  state.counters["store_x"] = jobAll.rate() / jobOne.rate();
}
BENCHMARK(BM_CiscoDayCores)->ArgName("connections")->Arg(500000)->Iterations(1)->Unit(benchmark::kSecond)
    ->UseRealTime();

// The compile stage alone, for profiles: threads 1 compiles on the calling thread, more on the
// coding pool with that many threads.
void BM_CiscoDayCompile(benchmark::State& state) {
  Baseline baseline(ciscoColumns(), *openDay(ciscoDayLog(kTrainingConnections, 1)));
  const fs::path day = ciscoDayLog(state.range(0), 2);
  const auto threads = static_cast<unsigned>(state.range(1));
  CoreStage compile;
  for (auto _ : state) {
    compile.time([&] {
      std::optional<RowCodingPool> pool;
      if (threads > 1) pool.emplace(baseline.columns(), &baseline.trained.statistics, threads);
      return compileDay(baseline, *openDay(day), pool ? &*pool : nullptr);
    });
  }
  compile.report(state, "compile", true);
}
BENCHMARK(BM_CiscoDayCompile)->ArgNames({"connections", "threads"})->Args({500000, 1})->Args({500000, 3})
    ->Args({50000, 1})->Args({50000, 3})->Iterations(6)->Unit(benchmark::kSecond)->UseRealTime();


// The same job on a table of 40 columns, as a database source delivers a day of events: 10
// model columns (protocol, action, service, port, zone and hour discrete; bytes, packets,
// duration and rate continuous) and 30 raw ones (host names, addresses, counters), read through
// the database source. The table is generated once per process in the temporary folder.
constexpr int kTableTrainingRows = 4000;
constexpr int kTableRawColumns = 30;

ModelColumns tableColumns() {
  ModelColumns columns;
  for (const wchar_t* name : {L"proto", L"action"}) columns.push_back(column(name, MiningDataType::kDiscreteText));
  for (const wchar_t* name : {L"service", L"port", L"zone", L"hour"})
    columns.push_back(column(name, MiningDataType::kDiscreteInteger));
  for (const wchar_t* name : {L"bytes", L"packets", L"duration", L"rate"})
    columns.push_back(column(name, MiningDataType::kContinuousFloat));
  return columns;
}

const std::wstring& tableDay(std::int64_t rows, unsigned seed) {
  static std::map<std::pair<std::int64_t, unsigned>, std::wstring> made;
  std::wstring& connection = made[{rows, seed}];
  if (!connection.empty()) return connection;
  std::wstring definition =
      L"proto varchar(10), action varchar(10), service int, port int, zone int, hour int, bytes float, packets "
      L"float, duration float, rate float";
  for (int j = 0; j < kTableRawColumns; ++j)
    definition += L", r" + std::to_wstring(j) + (j % 3 == 0 ? L" int" : L" varchar(20)");
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 300.0);
  static const wchar_t* const protocols[] = {L"tcp", L"tcp", L"udp"};
  static const int ports[] = {80, 443, 53};
  connection = bench::makeEventTable(definition, 10 + kTableRawColumns, rows,
                                     [&](std::int64_t i, std::vector<ado::Parameter>& p) {
                                       const int kind = static_cast<int>(i % 3);
                                       p[0].value = Variant(protocols[kind]);
                                       p[1].value = Variant(i % 50 == 0 ? L"drop" : L"accept");
                                       p[2].value = Variant(std::int32_t{kind});
                                       p[3].value = Variant(std::int32_t{ports[kind]});
                                       p[4].value = Variant(static_cast<std::int32_t>(i % 4));
                                       p[5].value = Variant(static_cast<std::int32_t>(i * 24 / (rows + 1)));
                                       const double bytes = std::max(0.0, 4000.0 * (kind + 1) + noise(rng));
                                       p[6].value = Variant(bytes);
                                       p[7].value = Variant(std::floor(bytes / 1400.0) + 1.0);
                                       p[8].value = Variant(static_cast<double>(10 + i % 50));
                                       p[9].value = Variant(bytes / static_cast<double>(10 + i % 50));
                                       for (int j = 0; j < kTableRawColumns; ++j) {
                                         const std::int64_t v = (i * (j + 7)) % (700 + 13 * j);
                                         p[static_cast<std::size_t>(10 + j)].value =
                                             j % 3 == 0 ? Variant(static_cast<std::int32_t>(v))
                                                        : Variant(L"10." + std::to_wstring(j) + L"." +
                                                                  std::to_wstring(v / 250) + L"." +
                                                                  std::to_wstring(v % 250));
                                       }
                                     })
                   .connection;
  return connection;
}

std::unique_ptr<AdoDbSource> openTable(const std::wstring& connection) {
  return std::make_unique<AdoDbSource>(connection, L"select * from ev", ado::adOpenForwardOnly, L"", L"");
}

void BM_TableDay(benchmark::State& state) {
  Baseline baseline(tableColumns(), *openTable(tableDay(kTableTrainingRows, 1)));
  const std::wstring& day = tableDay(state.range(0), 2);
  DayStages stages;
  for (auto _ : state) {
    stages.classifyAndStore(baseline, [&] { return openTable(day); });
  }
  stages.report(state);
  state.counters["basis"] = static_cast<double>(baseline.trained.basis.size());
}
BENCHMARK(BM_TableDay)->ArgName("rows")->Arg(200000)->Arg(2000000)->Iterations(1)->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
