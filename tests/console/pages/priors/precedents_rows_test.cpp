// The "Reclassified Events" list in a real chart control over a family with two cluster models
// on disk: headers from the model columns, rows with sequences and nulls, the severity images,
// the menu only while there are rows, and removals keyed by cluster and event.
#include "console/pages/priors/precedents_rows.h"

#include <gtest/gtest.h>

#include "console/pages/common/severity_images.h"
#include "tests/console/pages/priors/priors_list_fixture.h"

namespace orvane {
namespace {

using PrecedentRows = PrecedentsListCallback;

// One precedent of rows rows: the values of row r are {hostCode[r], port[r]}.
Precedent precedent(float membership, std::vector<std::pair<float, float>> codes, std::vector<Variant> literals) {
  // Each pair becomes one two-value EventRow, host first and port second, appended in the given
  // order.
  Precedent p(2, membership, true, 45000.0);
  for (const auto& [host, port] : codes) {
    EventRow row(2, 0);
    row.values = {host, port};
    p.appendRow(row, nullptr);
  }
  // literalValues is a flat list taken as given, two per event in host, port order. The list shows
  // these values rather than the float codes.
  p.literalValues = std::move(literals);
  return p;
}

class PrecedentsList : public testing::PriorsListTest {
 protected:
  // The family's model columns are host and port, so the list's headers and the two value cells of
  // each row follow them.
  void SetUp() override {
    PriorsListTest::SetUp();
    ColumnDefinition host;
    host.type = 0x108;
    host.name = L"host";
    ColumnDefinition port;
    port.type = 0x201;
    port.name = L"port";
    document()->saveModelColumns(ModelColumns({host, port}));
  }
  // Creates a cluster whose definition fixes host to the given text and stores it in the family.
  ConcreteModelPtr addCluster(const wchar_t* host) {
    auto definition = std::make_shared<SingleCluster>();
    definition->values.emplace(L"host", Variant(host));
    return *family->createCluster(definition, L"");
  }
  // Replaces the model's stored precedents with the given ones; storedCount reads them back
  // through the same serializer.
  static void store(const ConcreteModelPtr& model, std::vector<Precedent> precedents) {
    PrecedentSet set;
    for (Precedent& p : precedents) set.insert(std::move(p));
    model->serializer().savePrecedents(set);
  }
  static std::size_t storedCount(const ConcreteModelPtr& model) {
    PrecedentSet set;
    model->serializer().loadPrecedents(set);
    return set.size();
  }
  // Each call makes a new node and view, so the rows are read again from disk.
  void show() {
    node = std::make_shared<PrecedentsNode>(family);
    showList(*node);
  }
  void remove(std::int32_t r) { choose(PrecedentRows::kRemoveCommand, r); }

  std::shared_ptr<PrecedentsNode> node;
};

TEST_F(PrecedentsList, RowsShowMembershipClusterAndEveryEventsValues) {
  const ConcreteModelPtr alpha = addCluster(L"alpha");
  store(alpha, {precedent(0.25f, {{1, 80}}, {Variant(L"a"), Variant(std::int32_t{80})}),
                precedent(0.9f, {{1, 80}, {2, 443}, {3, 25}},
                          {Variant(L"a"), Variant(std::int32_t{80}), Variant(L"b"), Variant(std::int32_t{443}),
                           Variant::null(), Variant(std::int32_t{25})})});
  show();
  ASSERT_EQ(rowCount(), 2);
  // A one-event precedent shows its values plainly. With three events, each column joins its
  // values with ';', and a null literal reads <NULL>.
  EXPECT_EQ(row(0), (std::vector<std::wstring>{L"0.25", alpha->displayName(), L"a", L"80"}));
  EXPECT_EQ(row(1), (std::vector<std::wstring>{L"0.9", alpha->displayName(), L"a;b;<NULL>", L"80;443;25"}));
  // Membership 0.25 maps to image 2 and 0.9 to image 3, following the thresholds tested below.
  EXPECT_EQ(toInt32(callMethod(*rows(), L"getImageIndex", {Variant(std::int32_t{0})})), 2);
  EXPECT_EQ(toInt32(callMethod(*rows(), L"getImageIndex", {Variant(std::int32_t{1})})), 3);
  EXPECT_EQ(node->GetDisplayName(0), L"Reclassified Events");
  testing::saveScreenshot(controlOf(*view)->widget(), "precedents_list.png", QSize(800, 200));
}

TEST(PrecedentSeverity, ImagesFollowTheMembershipThresholds) {
  // A Bad mark's 0.01 is below 0.01: the float nearest it lies just below.
  const std::pair<float, int> cases[] = {{0.0f, 0},    {0.0099f, 0}, {0.01f, 0},   {0.0101f, 1}, {0.2499f, 1},
                                         {0.25f, 2},   {0.4999f, 2}, {0.5f, 3},    {1.0f, 3}};
  // Up to 0.01 gives image 0 and just above it image 1. From 0.25 the image is 2, and from 0.5 it
  // is 3, one for each of the four images in the list.
  for (const auto& [membership, image] : cases) EXPECT_EQ(precedentSeverityImage(membership), image) << membership;
  EXPECT_EQ(severityImageList()->count(), 4);
}

TEST_F(PrecedentsList, TheMenuOffersRemoveAndPropertiesOnlyWhileThereAreRows) {
  addCluster(L"alpha");
  show();
  // With no rows, the right-click opens no menu at all.
  rightClickBelowTheRows();
  EXPECT_TRUE(dialogs.menus.empty()) << "no menu for an empty list";

  // A precedent is stored in the family's first model, and the list is shown again so it reads the
  // new row.
  store(*family->modelsBegin(), {precedent(0.3f, {{1, 80}}, {Variant(L"a"), Variant(std::int32_t{80})})});
  show();
  rightClickBelowTheRows();
  ASSERT_EQ(dialogs.menus.size(), 1u);
  ASSERT_EQ(dialogs.menus[0].size(), 3u);
  EXPECT_EQ(dialogs.menus[0][0].text, L"Remove");
  EXPECT_TRUE(dialogs.menus[0][1].separator);
  EXPECT_EQ(dialogs.menus[0][2].text, L"Properties");
  EXPECT_TRUE(dialogs.menus[0][2].isDefault);

  // Properties only reports that it is not implemented and leaves the row in place.
  choose(PrecedentRows::kPropertiesCommand, 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, L"Not Implemented");
  EXPECT_EQ(rowCount(), 1);
}

TEST_F(PrecedentsList, RemovingTwoRowsOfOneClusterOneAfterTheOtherHitsExactlyThose) {
  const ConcreteModelPtr alpha = addCluster(L"alpha");
  const ConcreteModelPtr beta = addCluster(L"beta");
  // The same precedent is stored in both clusters, so a removal must be keyed by cluster as well
  // as by event.
  const Precedent shared = precedent(0.1f, {{1, 80}}, {Variant(L"a"), Variant(std::int32_t{80})});
  store(alpha, {shared, precedent(0.6f, {{2, 22}}, {Variant(L"b"), Variant(std::int32_t{22})})});
  store(beta, {shared});  // the same event in another cluster
  show();
  ASSERT_EQ(rowCount(), 3);
  // Rows come in cluster order: alpha's two, then beta's one. Removing row 0 deletes alpha's copy
  // only, and alpha's second row moves up.
  remove(0);
  ASSERT_EQ(rowCount(), 2);
  EXPECT_EQ(storedCount(alpha), 1u);
  EXPECT_EQ(storedCount(beta), 1u) << "the equal event of the other cluster stays";
  EXPECT_EQ(row(0)[2], L"b");
  // The second removal empties alpha, leaving beta's copy as the only row.
  remove(0);
  ASSERT_EQ(rowCount(), 1);
  EXPECT_EQ(storedCount(alpha), 0u);
  EXPECT_EQ(storedCount(beta), 1u);
  EXPECT_EQ(row(0)[1], beta->displayName());
  remove(-1);  // needs a row
  EXPECT_EQ(rowCount(), 1);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PrecedentsList, AFamilyWithoutClustersHasNoColumns) {
  show();
  EXPECT_EQ(rowCount(), 0);
  // fetchRow still returns two cells, as many as the membership and cluster cells that lead every
  // row, with no model column cells after them.
  EXPECT_EQ(row(0).size(), 2u);
}

}  // namespace
}  // namespace orvane
