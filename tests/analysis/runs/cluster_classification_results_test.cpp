// Where a cluster's results live in its report's folder, and the store that writes them.
#include "analysis/runs/cluster_classification_results.h"

#include <gtest/gtest.h>

#include "analysis/runs/cluster_classification.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/concrete_model.h"
#include "tests/analysis/runs/training_fixture.h"
#include "tests/analysis/store/results_database_query.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ReportInFolder;
using testing::TrainingFolder;
using testing::trafficSource;
using testing::trainingSettings;

using ClusterResults = TrainingFolder;

// Builds one valid model's results, then five bad ones, all in an empty "report" subfolder, so
// that the checks at the end show no bad model left a file behind.
TEST_F(ClusterResults, NamesComeFromTheGuidAndTheClusterNameAndBadOnesTouchNoFile) {
  const fs::path reportFolder = folder / "report";
  fs::create_directory(reportFolder);
  const ReportInFolder report(reportFolder);
  const ClusterSettings settings = trainingSettings(5);

  const ConcreteModel web(L"web.lookups", L"6F9619FF-8B86-D011-B42D-00CF4FC964FF");
  const ClusterClassificationResults results(report, web, settings.columns, true);
  // The database path is the report folder joined with "cluster-", the model's GUID and ".mdb".
  // The model name does not appear in it.
  EXPECT_EQ(fs::path(toUtf8(results.databasePath())),
            reportFolder / "cluster-6F9619FF-8B86-D011-B42D-00CF4FC964FF.mdb");
  // The main table is "M_" followed by the model name, and the dot in the name is kept as it is.
  EXPECT_EQ(results.mainTable(), L"M_web.lookups");
  // Nothing has been classified yet, so there are no results.
  EXPECT_FALSE(results.hasResults());

  struct Case {
    const wchar_t* name;
    const wchar_t* guid;
  };
  // Brackets in the model name, and a GUID with "..", a slash or no text at all, must each throw
  // runtime_error from the constructor.
  for (const Case c : {Case{L"a]b", L"g1"}, Case{L"a[b", L"g2"}, Case{L"web", L"../x"}, Case{L"web", L"a/b"},
                       Case{L"web", L""}}) {
    SCOPED_TRACE(toUtf8(std::wstring(c.name) + L" " + c.guid));
    const ConcreteModel bad(c.name, c.guid);
    EXPECT_THROW(ClusterClassificationResults(report, bad, settings.columns, true), std::runtime_error);
  }
  // The report folder is still empty, and the test folder holds only that subfolder, so no file or
  // folder was created anywhere for a rejected model.
  EXPECT_TRUE(fs::is_empty(reportFolder));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The same results object makes a fresh store on each pass. The second pass must leave 25 rows,
// not 40 + 25 = 65, so a new store replaces the earlier results rather than adding to them.
TEST_F(ClusterResults, AStoreWritesIntoTheReportFolderAndANewOneReplacesTheResults) {
  const ReportInFolder report(folder);
  ClusterTrainingOptions training;
  training.settings = trainingSettings(5);
  auto trainingSource = trafficSource(300);
  XmlSerializer document(clusterPath(), true, false);
  // The trained model is written to the XML document at clusterPath(), next to the report's files.
  const TrainedCluster trained = trainCluster(*trainingSource, document, training);
  ASSERT_EQ(trained.outcome, TrainingOutcome::Trained);

  const ConcreteModel model(L"web", L"g-web");
  ClusterClassificationResults results(report, model, training.settings.columns, true);
  for (const int events : {40, 25}) {
    auto source = trafficSource(events, 2);
    FieldDescriptors fields;
    source->fieldDescriptors(fields);
    const ClusterClassificationOptions options;
    const RawColumnSet raw = classificationStoreColumns(fields, training.settings.columns, options);
    {
      auto store = results.createEventStore(&raw, fields, false);
      EXPECT_EQ(classifyCluster(*source, training.settings, &trained, *store, options).classified, events);
    }
    ASSERT_TRUE(results.hasResults());
    EXPECT_EQ(testing::queryResults(results.databasePath(), L"select * from [M_web]", {L"membership"}).size(),
              static_cast<std::size_t>(events));
  }
}

}  // namespace
}  // namespace orvane
