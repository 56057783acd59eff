// The report's own "Analyze" over every cluster of its family.
#include "console/runs/report_classification.h"

#include <gtest/gtest.h>

#include "tests/console/runs/cluster_results_fixture.h"

namespace orvane {
namespace {

using testing::RecordingNotificator;

// Two trained clusters (one per host) and a third that was never trained.
struct ReportOfThreeClusters : testing::TrainedReport {
  void SetUp() override {
    trainClusters(120, 2);
    untrained = family->createCluster(nullptr, L"rest")->get();
    ASSERT_EQ(family->modelCount(), 3u);
    ASSERT_FALSE(untrained->isTrained());
  }

  ConcreteModel* untrained = nullptr;
};

TEST_F(ReportOfThreeClusters, GivesARowPerClusterAndTheUntrainedOneFails) {
  RecordingNotificator notificator;
  const auto rows = classifyAllClusters({*report, *family, notificator});
  ASSERT_EQ(rows.size(), 3u);
  std::size_t row = 0;
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it, ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(rows[row].name, (*it)->displayName());
    if (it->get() == untrained) {
      EXPECT_FALSE(rows[row].successful);
      EXPECT_EQ(rows[row].details, L"Cluster is not trained");
    } else {
      EXPECT_TRUE(rows[row].successful);
      EXPECT_EQ(rows[row].details, L"Analysis Completed");
    }
  }
  EXPECT_EQ(notificator.lines.front(), L"Start classification");
  EXPECT_EQ(notificator.lines.back(), L"End classification");
  EXPECT_EQ(notificator.finished, 0) << "the report's run ends once, after its last cluster";
}

TEST_F(ReportOfThreeClusters, AStopLeavesTheRemainingClustersWithoutRowsAndWithoutTheEndLine) {
  // The first check passes; the run stops at the second (inside the first cluster).
  RecordingNotificator notificator(2);
  const auto rows = classifyAllClusters({*report, *family, notificator});
  EXPECT_LT(rows.size(), 3u);
  EXPECT_FALSE(notificator.has(L"End classification"));
}

}  // namespace
}  // namespace orvane
