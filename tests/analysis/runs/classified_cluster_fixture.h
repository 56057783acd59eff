// A trained cluster whose events are classified into a report's results, and helpers to read
// the results back as a list and as files.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/engine/classified_event_collection.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/concrete_model.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/safe_array.h"
#include "tests/analysis/runs/training_fixture.h"
#include "tests/analysis/store/results_database_query.h"

namespace orvane::testing {

inline std::vector<Variant> cellsOf(const Variant& row) {
  if (row.vt() != (VT_ARRAY | VT_VARIANT)) return {};
  return row.array().data();
}

inline std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Keeps the membership of every event classified, in order.
struct MembershipSink : ClassifiedEventCollection {
  MembershipSink() : ClassifiedEventCollection(StandardTopmostNames{}) {}
  void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
           const EventCoordinates& coordinates, const float* impacts) override {
    ClassifiedEventCollection::add(event, membership, verdict, coordinates, impacts);
    memberships.push_back(membership);
  }
  std::vector<float> memberships;
};

// Classifies every event of source with the cluster into the results database at path (main
// table `table`, created when missing), the source's other columns stored beside the model's.
inline ClusterClassification classifyIntoDatabase(DataSource& source, const ClusterSettings& settings,
                                                  const TrainedCluster& trained, const std::wstring& path,
                                                  const std::wstring& table, const ClusterClassificationOptions& options) {
  FieldDescriptors fields;
  source.fieldDescriptors(fields);
  const RawColumnSet raw = classificationStoreColumns(fields, settings.columns, options);
  ClassifiedEventsInJetDB store({.databasePath = path,
                                 .mainTable = table,
                                 .columns = settings.columns,
                                 .omitRows = true,
                                 .rawColumns = &raw,
                                 .sourceFields = fields,
                                 .names = classificationVerdictNames()});
  return classifyCluster(source, settings, &trained, store, options);
}

// Classifies events of a second day of traffic with the cluster as the console does (its
// precedents decide first) into a new results database.
inline void classifyTraffic(ClusterClassificationResults& results, Serializer& cluster, int events) {
  const ClusterSettings settings = loadClusterSettings(cluster);
  const TrainedCluster trained = loadTrainedCluster(cluster, settings);
  PrecedentSet precedents;
  cluster.loadPrecedents(precedents);
  auto source = trafficSource(events, 2);
  FieldDescriptors fields;
  source->fieldDescriptors(fields);
  ClusterClassificationOptions options;
  options.precedents = &precedents;
  const RawColumnSet raw = classificationStoreColumns(fields, settings.columns, options);
  auto store = results.createEventStore(&raw, fields, false);
  ASSERT_EQ(classifyCluster(*source, settings, &trained, *store, options).classified, events);
}

// A trained web cluster (a model document with its columns and sequence settings) whose 25
// events of a second day are classified into a report's results.
struct ClusterResultsObject : TrainingFolder {
  void SetUp() override {
    training.settings = trainingSettings(8);
    {
      auto source = trafficSource(600);
      auto cluster = openCluster();
      cluster->saveModelColumns(training.settings.columns);
      cluster->saveSequenceSettings(training.settings.sequence);
      ASSERT_EQ(trainCluster(*source, *cluster, training).outcome, TrainingOutcome::Trained);
    }
    fs::create_directory(folder / "report");
    report = std::make_unique<ReportInFolder>(folder / "report");
    serializer = std::shared_ptr<Serializer>(openCluster());
    model = std::make_unique<ConcreteModel>(clusterName(), L"g-web", nullptr, nullptr, serializer);
    results = std::make_unique<ClusterClassificationResults>(*report, *model, training.settings.columns, true);
    classify(kEvents);
  }
  virtual std::wstring clusterName() const { return L"web"; }

  void classify(int events) { classifyTraffic(*results, *serializer, events); }

  // Changes stored rows behind the results object, as another writer would.
  void execute(const std::wstring& sql) {
    auto connection = makeCom<ado::Connection>();
    connection->open(ado::makeJetConnectionString(results->databasePath()));
    connection->execute(sql);
  }

  std::vector<std::vector<Variant>> stored(const std::wstring& sql, const std::vector<std::wstring>& names) {
    return testing::queryResults(results->databasePath(), sql, names);
  }

  static constexpr int kEvents = 25;
  ClusterTrainingOptions training;
  std::unique_ptr<ReportInFolder> report;
  std::shared_ptr<Serializer> serializer;
  std::unique_ptr<ConcreteModel> model;
  std::unique_ptr<ClusterClassificationResults> results;
};

}  // namespace orvane::testing
