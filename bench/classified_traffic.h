// A report cluster's classified events for the benchmarks of its results: generated traffic
// (web, secure web and name lookups), a family on disk with one cluster trained on 3 000 of
// those events (12 basis events) and its first report, which the events are classified into as
// the console's run does. The scene's folder goes with it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/data_source.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/cluster_training.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/file_system_model_family.h"
#include "analysis/store/xml_serializer.h"
#include "bench/model_column.h"
#include "platform/oleaut/utf8.h"

namespace orvane::bench {

inline FieldDescriptors trafficFields() {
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
    static const wchar_t* const protocols[] = {L"tcp", L"tcp", L"udp"};
    static const std::int32_t ports[] = {80, 443, 53};
    switch (index) {
      case 0: return Variant(static_cast<std::int32_t>(row_));
      case 1: return Variant(protocols[row_ % 3]);
      case 2: return Variant(ports[row_ % 3]);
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
struct ClassifiedTraffic {
  explicit ClassifiedTraffic(const char* name)
      : folder(std::filesystem::temp_directory_path() /
               (std::string("orvane-bench-") + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder);
    const std::wstring familyFile = fromUtf8((folder / "Net1.xml").string());
    XmlSerializer(familyFile, true, true).commit();
    family = std::make_unique<FileSystemModelFamily>(familyFile);
    auto definition = std::make_shared<SingleCluster>();
    definition->values.emplace(L"proto", Variant(L"tcp"));
    model = *family->createCluster(definition, L"");
    settings.columns.push_back(modelColumn(L"proto", MiningDataType::kDiscreteText));
    settings.columns.push_back(modelColumn(L"port", MiningDataType::kDiscreteInteger));
    settings.columns.push_back(modelColumn(L"bytes", MiningDataType::kContinuousFloat));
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
    report = family->classificationsBegin()->second;
    results = std::make_unique<ClusterClassificationResults>(*report, *model, settings.columns, true);
    // The report's source, a file of the events' columns: what the Export's columns follow.
    std::filesystem::create_directories(folder / "data");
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
    family->configuration().saveDataSource(description, false, true, report.get());
  }
  ~ClassifiedTraffic() {
    results.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  ClassifiedTraffic(const ClassifiedTraffic&) = delete;
  ClassifiedTraffic& operator=(const ClassifiedTraffic&) = delete;

  // Classifies that many events into the report's results, replacing any there; the events
  // classified.
  std::int32_t classify(std::int64_t events) {
    TrafficSource source(events);
    FieldDescriptors fields;
    source.fieldDescriptors(fields);
    const ClusterClassificationOptions options;
    const RawColumnSet raw = classificationStoreColumns(fields, settings.columns, options);
    auto store = results->createEventStore(&raw, fields, false);
    return classifyCluster(source, settings, &trained, *store, options).classified;
  }

  std::filesystem::path folder;
  std::unique_ptr<FileSystemModelFamily> family;
  ConcreteModelPtr model;
  ClassificationPtr report;
  ClusterSettings settings;
  TrainingOutcome trainingOutcome = TrainingOutcome::Stopped;
  TrainedCluster trained;
  std::unique_ptr<ClusterClassificationResults> results;
};

}  // namespace orvane::bench
