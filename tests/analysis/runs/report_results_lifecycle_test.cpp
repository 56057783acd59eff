// A cluster's results in a report of a family on disk: what "Clean Model" and deleting the
// report leave after a classification, a look at the results and a mark.
#include <gtest/gtest.h>

#include "analysis/runs/cluster_results_object.h"
#include "analysis/store/file_system_model_family.h"
#include "platform/oleaut/conversion.h"
#include "tests/analysis/runs/classified_cluster_fixture.h"
#include "tests/analysis/store/store_folder_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// SetUp builds a family document and one cluster with proto equal to tcp, and trains it on 300
// traffic events with 6 basis events. It takes the family's first classification report and
// classifies 40 events into it. Then it opens row 3 and marks it with membership 0.95. Each test
// starts from this state: results on disk, an open view and one mark.
struct ReportResultsLifecycle : store_testing::StoreFolderFixture {
  void SetUp() override {
    XmlSerializer(typeFolder + L"/Net1.xml", true, true).commit();
    family = std::make_unique<FileSystemModelFamily>(typeFolder + L"/Net1.xml");
    auto definition = std::make_shared<SingleCluster>();
    definition->values.emplace(L"proto", Variant(L"tcp"));
    model = *family->createCluster(definition, L"");
    settings = testing::trainingSettings(6);
    Serializer& cluster = model->serializer();
    cluster.saveModelColumns(settings.columns);
    cluster.saveSequenceSettings(settings.sequence);
    ClusterTrainingOptions training;
    training.settings = settings;
    auto source = testing::trafficSource(300);
    // The tests assume a trained cluster: classification needs the learned model, so a failed run
    // stops the test here.
    ASSERT_EQ(trainCluster(*source, cluster, training).outcome, TrainingOutcome::Trained);

    // The family's first classification is used as the report the results are written into.
    report = family->classificationsBegin()->second.get();
    results = std::make_unique<ClusterClassificationResults>(*report, *model, settings.columns, true);
    classify();
    // The view is open and an event marked, as an analyst leaves them.
    ASSERT_EQ(results->rowCount(), 40);
    results->fetchRow(3);
    results->openResults().markEvents({3}, 0.95f, true);
  }

  void classify() { testing::classifyTraffic(*results, model->serializer(), 40); }
  // Membership and verdict of the event with that source id, as the view shows it.
  std::pair<float, std::wstring> shown(std::int32_t id) {
    ClusterClassificationResults::impl& object = results->openResults();
    for (std::int32_t row = 0; row < results->rowCount(); ++row) {
      results->fetchRow(row);
      if (toInt32(object.field(L"id")) == id) return {*object.membership(), toText(object.field(L"orvane_TopmostVariety"))};
    }
    ADD_FAILURE() << "no event " << id;
    return {};
  }

  fs::path reportFolder() const { return fs::path(report->folderPath()); }
  fs::path database() const { return fs::path(results->databasePath()); }

  std::unique_ptr<FileSystemModelFamily> family;
  ConcreteModelPtr model;
  ClusterSettings settings;
  Classification* report = nullptr;
  std::unique_ptr<ClusterClassificationResults> results;
};

// Row 30 is marked at 0.01, on top of SetUp's 0.95 mark on row 3. After reclassifying, both events
// keep their marked memberships and show as reclassified. The last check confirms that the mark
// really changed row 30's membership.
TEST_F(ReportResultsLifecycle, AMarkedEventKeepsItsNewMembershipWhenClassifiedAgain) {
  results->fetchRow(3);
  const std::int32_t good = toInt32(results->openResults().field(L"id"));
  results->fetchRow(30);
  const std::int32_t bad = toInt32(results->openResults().field(L"id"));
  const float before = *results->openResults().membership();
  results->openResults().markEvents({30}, 0.01f, true);

  classify();
  EXPECT_EQ(shown(good), std::make_pair(0.95f, std::wstring(L"Reclassified Event")));
  EXPECT_EQ(shown(bad), std::make_pair(0.01f, std::wstring(L"Reclassified Event")));
  EXPECT_NE(before, 0.01f);
}

TEST_F(ReportResultsLifecycle, CleanModelLeavesNoResultsDatabaseAndTheOpenViewNoRows) {
  ASSERT_TRUE(fs::exists(database()));
  // The results database is named after the cluster's GUID, not its display name.
  EXPECT_EQ(database().filename().wstring(), L"cluster-" + model->clusterGUID() + L".mdb");
  // resetTraining removes the database, and the view opened before it must then report no rows and
  // a null row 0 rather than read a missing file.
  family->resetTraining();
  EXPECT_FALSE(fs::exists(database()));
  EXPECT_FALSE(results->hasResults());
  EXPECT_EQ(results->rowCount(), 0);
  EXPECT_TRUE(results->fetchRow(0).isNull());
  EXPECT_FALSE(results->resultsOpen());
  // Only the report's .clu files remain; no results file is left behind.
  for (const auto& entry : fs::directory_iterator(reportFolder()))
    EXPECT_EQ(entry.path().extension(), ".clu") << entry.path();
}

// Deleting the family's only report removes its folder; the view taken before the deletion then
// counts no rows.
TEST_F(ReportResultsLifecycle, DeletingTheReportLeavesNoReportFolder) {
  const fs::path folder = reportFolder();
  family->deleteClassification(family->classificationsBegin());
  EXPECT_TRUE(family->hasNoClassifications());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(results->rowCount(), 0);
}

}  // namespace
}  // namespace orvane
