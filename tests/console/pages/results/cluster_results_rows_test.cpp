// The pop-up commands of a report cluster's results rows: marking the selected rows or the
// clicked one, a severity chosen or cancelled, and the properties of a row.
#include "console/pages/results/cluster_results_rows.h"

#include <gtest/gtest.h>

#include "analysis/runs/cluster_results_object.h"
#include "platform/oleaut/conversion.h"
#include "tests/analysis/runs/classified_cluster_fixture.h"

namespace orvane {
namespace {

using testing::fileBytes;

// Fixture that stands in for the pop-up's dialogs: the hooks report the rows in selected, record
// the thresholds offered in asked and return answer (empty means cancelled), and record the row a
// properties dialog opened on in shownRow.
struct ClusterResultsRowsTest : testing::ClusterResultsObject {
  void SetUp() override {
    ClusterResultsObject::SetUp();
    ClusterResultsRowsHooks hooks;
    hooks.selectedRows = [this] { return selected; };
    hooks.chooseSeverity = [this](const std::array<float, 3>& thresholds, QWidget*) {
      asked = thresholds;
      return answer;
    };
    hooks.showProperties = [this](ClusterClassificationResults::impl& object, QWidget*) {
      shownRow = object.dialogRow();
    };
    // The results must be in a shared pointer before the rows are built on them.
    shared = std::shared_ptr<ClusterClassificationResults>(std::move(results));
    list = std::make_unique<ClusterResultsRows>(shared, nullptr, std::move(hooks));
    list->setListRefresher([this] { ++redraws; });
    // Set after the rows exist; the severity test expects exactly these thresholds to be offered.
    shared->setThresholds({0.1f, 0.3f, 0.5f});
  }
  // Memberships of the rows marked as reclassified, in id order, so tests can compare both count
  // and value.
  std::vector<float> markedMemberships() {
    std::vector<float> out;
    for (const auto& row : testing::queryResults(shared->databasePath(),
                                                 L"select membership from [M_web] where "
                                                 L"orvane_TopmostVariety='Reclassified Event' order by id",
                                                 {L"membership"}))
      out.push_back(static_cast<float>(toDouble(row[0])));
    return out;
  }

  std::vector<std::int32_t> selected;
  std::optional<ChosenSeverity> answer;
  std::array<float, 3> asked{};
  std::int32_t shownRow = -1;
  int redraws = 0;
  std::shared_ptr<ClusterClassificationResults> shared;
  std::unique_ptr<ClusterResultsRows> list;
};

// With rows 2 and 4 selected, a click on row 9 marks only those two; once the selection is
// cleared, the clicked row is marked, giving a third.
TEST_F(ClusterResultsRowsTest, GoodAndBadMarkTheSelectedRowsOrElseTheClickedOne) {
  selected = {2, 4};
  list->handleMenuCommand(kMarkAsGoodCommand, 9);
  EXPECT_EQ(markedMemberships(), (std::vector<float>{0.95f, 0.95f}));
  EXPECT_EQ(shared->openResults().precedents().size(), 2u);
  EXPECT_EQ(redraws, 1);

  selected.clear();
  list->handleMenuCommand(kMarkAsBadCommand, 9);
  EXPECT_EQ(markedMemberships().size(), 3u);
  EXPECT_EQ(shared->openResults().precedents().size(), 3u);
  // Row -1 with nothing selected: nothing is marked and no redraw happens, so the count stays at
  // 2.
  list->handleMenuCommand(kMarkAsBadCommand, -1);
  EXPECT_EQ(redraws, 2) << "a click on no row with nothing selected marks nothing";
}

TEST_F(ClusterResultsRowsTest, ACancelledSeverityLeavesTheFilesByteIdentical) {
  const std::string database = fileBytes(toUtf8(shared->databasePath()));
  const std::string model = fileBytes(folder / "cluster.xml");
  selected = {0, 1};
  // answer is still empty, so the chooser behaves as if cancelled.
  list->handleMenuCommand(kAssignSeverityCommand, 0);
  EXPECT_EQ(asked, (std::array<float, 3>{0.1f, 0.3f, 0.5f}));
  // The results are released before the files are read back and compared with their earlier bytes.
  shared->releaseResults();
  EXPECT_EQ(fileBytes(toUtf8(shared->databasePath())), database);
  EXPECT_EQ(fileBytes(folder / "cluster.xml"), model);
  EXPECT_EQ(redraws, 0);

  // A chosen membership of 0.27 that is excluded from training.
  answer = ChosenSeverity{0.27f, false};
  list->handleMenuCommand(kAssignSeverityCommand, 0);
  EXPECT_EQ(markedMemberships(), (std::vector<float>{0.27f, 0.27f}));
  for (const Precedent& p : shared->openResults().precedents()) EXPECT_FALSE(p.includeInTraining);
}

TEST_F(ClusterResultsRowsTest, PropertiesOpenOnTheRowClickedWithinTheList) {
  list->onDblClick(3);
  EXPECT_EQ(shownRow, 3);
  // From row 3, stepping forward moves the dialog to row 4 and reports both steps as possible.
  std::pair<bool, bool> steps = shared->openResults().moveToEvent(true, false);
  EXPECT_EQ(shared->openResults().dialogRow(), 4);
  EXPECT_EQ(steps, (std::pair<bool, bool>{true, true}));

  shared->openResults().showProperties(5);
  EXPECT_EQ(shownRow, 5) << "the charts open the dialog through the results object";

  shownRow = -1;
  // An index past the end, and -1, leave shownRow at -1.
  list->onDblClick(kEvents);
  list->handleMenuCommand(kPropertiesCommand, -1);
  EXPECT_EQ(shownRow, -1);
  list->handleMenuCommand(kPropertiesCommand, kEvents - 1);
  steps = shared->openResults().moveToEvent(true, false);
  EXPECT_EQ(steps, (std::pair<bool, bool>{true, false})) << "the last row has no next";
}

}  // namespace
}  // namespace orvane
