// A report cluster's classification run and its results list: 1 000 000 events classified with
// a trained cluster into its results database (events/s, against the classifier-and-store
// figure of bench_classification), then the results opened as the list opens them and sorted
// by membership (time to the first screen of rows), and the report's Export of every event.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <memory>
#include <random>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/data_source.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/cluster_training.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/file_system_model_family.h"
#include "analysis/store/xml_serializer.h"
#include "bench/model_column.h"
#include "console/runs/cluster_results_export.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kEvents = 1000000;
// The rows a results list shows at once.
constexpr std::int32_t kScreenRows = 40;

const wchar_t* const kProtocols[] = {L"tcp", L"tcp", L"udp"};
const std::int32_t kPorts[] = {80, 443, 53};

FieldDescriptors trafficFields() {
  return {{L"id", FieldType::forLong()},
          {L"proto", FieldType::forText()},
          {L"port", FieldType::forLong()},
          {L"bytes", FieldType::forDouble()}};
}

// Web, secure web and name-lookup events made as they are read, so a million cost no memory.
class TrafficSource final : public DataSource {
 public:
  // Like every source, it stands on its first row when made.
  explicit TrafficSource(std::int64_t events) : events_(events), noise_(0.0, 40.0) { makeBytes(); }
  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override { return out = trafficFields(); }
  bool atEof() const override { return row_ >= events_; }
  bool moveNext(bool) override {
    if (atEof()) return false;
    ++row_;
    makeBytes();
    return !atEof();
  }
  std::int32_t fieldCount() const override { return 4; }
  std::wstring fieldName(std::int32_t index) const override { return trafficFields().at(index).name; }
  Variant getValue(const std::wstring& name) override {
    const FieldDescriptors fields = trafficFields();
    for (std::int32_t i = 0; i < 4; ++i)
      if (fields[static_cast<std::size_t>(i)].name == name) return getValueAt(i);
    throwUnknownColumn(name);
  }
  Variant getValueAt(std::int32_t index) override {
    switch (index) {
      case 0: return Variant(static_cast<std::int32_t>(row_));
      case 1: return Variant(kProtocols[row_ % 3]);
      case 2: return Variant(kPorts[row_ % 3]);
      default: return Variant(bytes_);
    }
  }
  void close() override { row_ = events_; }

 private:
  void makeBytes() { bytes_ = 500.0 + 300.0 * static_cast<double>(row_ % 3) + noise_(rng_); }

  std::int64_t events_;
  std::int64_t row_ = 0;
  double bytes_ = 0.0;
  std::mt19937 rng_{2};
  std::normal_distribution<double> noise_;
};

// A family on disk with one cluster trained on 3 000 events (12 basis events) and its first
// report, where the results go.
struct Scene {
  Scene() : folder(fs::temp_directory_path() / ("orvane-bench-cluster-results-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    const std::wstring familyFile = fromUtf8((folder / "Net1.xml").string());
    XmlSerializer(familyFile, true, true).commit();
    family = std::make_unique<FileSystemModelFamily>(familyFile);
    auto definition = std::make_shared<SingleCluster>();
    definition->values.emplace(L"proto", Variant(L"tcp"));
    model = *family->createCluster(definition, L"");
    settings.columns.push_back(bench::modelColumn(L"proto", MiningDataType::kDiscreteText));
    settings.columns.push_back(bench::modelColumn(L"port", MiningDataType::kDiscreteInteger));
    settings.columns.push_back(bench::modelColumn(L"bytes", MiningDataType::kContinuousFloat));
    settings.training.kernelAlgorithm = 1;
    settings.training.algorithmType = LearningResults::kFuzzyAlgorithm;
    settings.training.basisEventCount = 12;
    settings.training.maxIterationsNum = 100;
    settings.training.maxOptimizationPrecision = 0.001f;
    settings.training.samplingPercentage = 1.0f;
    Serializer& cluster = model->serializer();
    cluster.saveModelColumns(settings.columns);
    cluster.saveSequenceSettings(settings.sequence);
    ClusterTrainingOptions training;
    training.settings = settings;
    TrafficSource source(3000);
    trainingOutcome = trainCluster(source, cluster, training).outcome;
    // What training returns points into its options' columns: the run reads the model back
    // over the scene's own, as the console's run does.
    if (trainingOutcome == TrainingOutcome::Trained) trained = loadTrainedCluster(cluster, settings);
    Classification& report = *family->classificationsBegin()->second;
    results = std::make_unique<ClusterClassificationResults>(report, *model, settings.columns, true);
    // The report's source, a file of the events' columns: what the Export's columns follow.
    fs::create_directories(folder / "data");
    std::ofstream(folder / "data" / "traffic.csv") << "id,proto,port,bytes\n0,tcp,80,500.5\n";
    std::ofstream(folder / "data" / "Schema.ini")
        << "[traffic.csv]\nColNameHeader=True\nFormat=CSVDelimited\nCol1=id Long\nCol2=proto Text\n"
           "Col3=port Long\nCol4=bytes Double\n";
    DataSourceDescription description;
    description.variety = 1;
    auto text = std::make_shared<CsvConnString>();
    text->folder = fromUtf8((folder / "data").string());
    text->hasHeaders = true;
    description.connection = text;
    description.tableOrView = L"traffic#csv";
    family->configuration().saveDataSource(description, false, true, &report);
  }
  ~Scene() {
    results.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::int32_t classify(std::int64_t events) {
    TrafficSource source(events);
    FieldDescriptors fields;
    source.fieldDescriptors(fields);
    const ClusterClassificationOptions options;
    const RawColumnSet raw = classificationStoreColumns(fields, settings.columns, options);
    auto store = results->createEventStore(&raw, fields, false);
    return classifyCluster(source, settings, &trained, *store, options).classified;
  }

  fs::path folder;
  std::unique_ptr<FileSystemModelFamily> family;
  ConcreteModelPtr model;
  ClusterSettings settings;
  TrainingOutcome trainingOutcome = TrainingOutcome::Stopped;
  TrainedCluster trained;
  std::unique_ptr<ClusterClassificationResults> results;
};

Scene& scene() {
  static Scene shared;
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
