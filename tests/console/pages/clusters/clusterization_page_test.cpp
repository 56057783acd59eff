// The "Clusters" page in a real splitter over a custom family whose training table holds a few
// hosts and services: the combinations listed and ticked, clusters made and deleted through a
// spy of the family's node as rows are ticked and unticked (deleting only after a Yes), the
// miscellaneous cluster's settings, the thousand-row limit and the read-only column items of a
// family that holds clusters.
#include "console/pages/clusters/clusterization_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/pages/common/property_access.h"
#include "idl/orvane_gui.h"
#include "tests/console/pages/model_shape/model_shape_fixture.h"

namespace orvane {
namespace {

using ClusterizationCfg = ClusterizationController;

// Source columns, as the page numbers their items.
constexpr std::int32_t kHostItem = 0, kServiceItem = 1;

class ClusterizationPage : public testing::ModelShapeTest {
 protected:
  void SetUp() override {
    ModelShapeTest::SetUp();
    useTrainingTable(L"events", L"host varchar(40), service varchar(40), bytes float");
  }

  // Adds rows (host, service) to the training table in one statement.
  void addRows(const std::vector<std::pair<std::wstring, std::wstring>>& rows) {
    // Builds a single multi-row insert, putting a comma only before the second and later rows. For
    // two rows the statement ends in ('alpha','web',1),('alpha','mail',1), and every row gets
    // bytes 1.
    std::wstring sql = L"insert into events (host, service, bytes) values ";
    for (std::size_t i = 0; i < rows.size(); ++i)
      sql += (i ? L"," : L"") + (L"('" + rows[i].first + L"','" + rows[i].second + L"',1)");
    // The statement runs against the scratch events.mdb, the database whose events table SetUp
    // made the training table, so rows added before show() are what the page lists.
    testing::executeOnJet(scratch.wide("events.mdb"), sql);
  }
  void addHostsAndServices() {
    // Five rows give three distinct hosts (alpha, beta, gamma) and four distinct host/service
    // pairs, because beta/web appears twice. The tests' counts of 3 rows for host alone and 4 rows
    // for host plus service come from this.
    addRows({{L"alpha", L"web"}, {L"alpha", L"mail"}, {L"beta", L"web"}, {L"beta", L"web"}, {L"gamma", L"dns"}});
  }

  void show() {
    // A new splitter, controller and property list are made on each call, so a test that calls
    // show() again inside a loop gets a page over the family's current state.
    splitter = createControl(guidToBstr(kRichSplitterClass.clsid), &host);
    ClusterEditing editing;
    // The page makes and deletes clusters only through these two callbacks. Each one records
    // "create " or "delete " plus the cluster's name and misc name in calls before it acts on the
    // family, so tests compare the exact requests with what the family then holds.
    editing.create = [this](const SingleClusterPtr& definition, const std::wstring& miscName) {
      calls.push_back(L"create " + family->clusterName(definition) + miscName);
      family->createCluster(definition, miscName);
    };
    // The callback deletes only when the family finds a cluster for the definition, so a removal
    // asked for a missing cluster is recorded but leaves the family unchanged.
    editing.remove = [this](const SingleClusterPtr& definition, const std::wstring& miscName) {
      calls.push_back(L"delete " + family->clusterName(definition) + miscName);
      const auto found = family->findClusterForDefinition(definition, miscName);
      if (found != family->modelsEnd()) family->deleteCluster(found);
    };
    // Populate fills the splitter first. The property list and its categories are read only
    // afterwards, and the check() and text() lookups in the tests go through them.
    controller = std::make_shared<ClusterizationCfg>(family, editing);
    controller->Populate(splitter);
    control = controller->propertyList();
    categories = dispatchOf(getProperty(*control, L"categories"));
  }

  // Rows are fetched through the list's dataSource on every call and never cached, so each read
  // reflects the ticks and refills the page has made since.
  ComPtr<Dispatch> rows() { return dispatchOf(getProperty(*controller->list(), L"dataSource")); }
  std::int32_t rowCount() { return toInt32(getProperty(*rows(), L"rowCount")); }
  // fetchRow returns a variant array, and each cell is turned to text. With only host used, a row
  // reads {"", "beta"}: the first cell is empty and the value comes second.
  std::vector<std::wstring> row(std::int32_t r) {
    std::vector<std::wstring> cells;
    const Variant fetched = callMethod(*rows(), L"fetchRow", {Variant(r)});
    for (const Variant& cell : fetched.array().data()) cells.push_back(toText(cell));
    return cells;
  }
  bool ticked(std::int32_t r) { return toInt32(callMethod(*rows(), L"isItemChecked", {Variant(r)})) != 0; }
  void tickRow(std::int32_t r, bool on) { callMethod(*rows(), L"onCheckItem", {Variant(r), Variant::fromBool(on)}); }
  // The row whose first value is text.
  std::int32_t rowOf(const std::wstring& text) {
    // The test matches the second cell, the first value column, and calls rowCount() again on each
    // pass. If no row matches, the test is marked failed and -1 is returned.
    for (std::int32_t r = 0; r < rowCount(); ++r)
      if (row(r).at(1) == text) return r;
    ADD_FAILURE() << "no row " << toUtf8(text);
    return -1;
  }
  bool useColumn(std::int32_t item, bool on) {
    // The item is set to 1 or 0 and committed, and the test returns setAndCommit's result. Using a
    // column is expected to return false here, while the miscellaneous items are expected to
    // return true.
    return setAndCommit(check(ClusterizationCfg::kColumnsCategory, item), Variant(std::int32_t{on ? 1 : 0}));
  }
  bool setMisc(std::int32_t item, bool on) {
    return setAndCommit(check(ClusterizationCfg::kMiscCategory, item), Variant(std::int32_t{on ? 1 : 0}));
  }
  Clusterization saved() {
    // The test loads the settings the page wrote to the family's configuration, not what the page
    // shows, so checks against saved() confirm that a change was stored.
    Clusterization settings;
    family->configuration().loadClusterization(settings);
    return settings;
  }
  std::vector<std::wstring> clusterNames() {
    std::vector<std::wstring> names;
    for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it) names.push_back((*it)->displayName());
    return names;
  }
  // The files of the family's clusters.
  std::size_t clusterFiles() {
    std::size_t count = 0;
    // directory_iterator does not recurse, so only .clu files directly in the family's folder are
    // counted.
    for (const auto& entry : std::filesystem::directory_iterator(toUtf8(family->folderPath())))
      if (entry.path().extension() == ".clu") ++count;
    return count;
  }
  static SingleClusterPtr hostCluster(const wchar_t* host) {
    // The definition names only the host column. The tests both store it in the saved settings and
    // pass it to createCluster, so the two refer to the same cluster.
    auto definition = std::make_shared<SingleCluster>();
    definition->values[L"host"] = Variant(std::wstring(host));
    return definition;
  }

  ComPtr<Dispatch> splitter;
  std::shared_ptr<ClusterizationCfg> controller;
  std::vector<std::wstring> calls;
};

TEST_F(ClusterizationPage, UsingAColumnListsItsDistinctValuesTickedAndSavesThem) {
  addHostsAndServices();
  show();
  EXPECT_FALSE(controller->readOnly());
  EXPECT_EQ(toText(getProperty(*dispatchOf(getProperty(*splitter, L"upperDecorator")), L"titleText")),
            L"          Specify Clusterization settings");
  EXPECT_EQ(toText(getProperty(*check(ClusterizationCfg::kColumnsCategory, kHostItem), L"name")), L"host");
  EXPECT_EQ(rowCount(), 0) << "no clusterization column yet";

  // Using host lists alpha, beta and gamma, all ticked, and saves three cluster definitions. Yet
  // calls stays empty: choosing columns stores definitions without creating clusters.
  EXPECT_FALSE(useColumn(kHostItem, true));
  ASSERT_EQ(rowCount(), 3);
  for (std::int32_t r = 0; r < 3; ++r) EXPECT_TRUE(ticked(r));
  EXPECT_EQ(row(rowOf(L"beta")), (std::vector<std::wstring>{L"", L"beta"}));
  Clusterization settings = saved();
  EXPECT_EQ(settings.columnNames, std::vector<std::wstring>{L"host"});
  EXPECT_EQ(settings.clusters.size(), 3u);
  EXPECT_TRUE(calls.empty()) << "switching columns makes no clusters";

  // Adding service widens each row to three cells and lists the four distinct host/service pairs.
  EXPECT_FALSE(useColumn(kServiceItem, true));
  EXPECT_EQ(rowCount(), 4);
  EXPECT_EQ(row(0).size(), 3u);

  // Once both columns are dropped, the list, the saved column names and the saved clusters are all
  // empty.
  useColumn(kHostItem, false);
  useColumn(kServiceItem, false);
  EXPECT_EQ(rowCount(), 0);
  EXPECT_TRUE(saved().columnNames.empty());
  EXPECT_TRUE(saved().clusters.empty());
}

TEST_F(ClusterizationPage, AFamilyWithClustersListsAtMostAThousandRowsWithItsStoredDefinitionsTicked) {
  std::vector<std::pair<std::wstring, std::wstring>> many;
  // The loop makes 1005 distinct hosts, h1000 to h2004, which is five more than the page lists.
  // Both h1003 and h1500 fall among the first thousand.
  for (int i = 0; i < 1005; ++i) many.emplace_back(L"h" + std::to_wstring(1000 + i), L"web");
  addRows(many);
  Clusterization settings;
  settings.columnNames = {L"host"};
  // Only h1003 gets an actual cluster, yet both rows are expected ticked. The ticks follow the
  // stored definitions, not the clusters that exist.
  settings.clusters = {hostCluster(L"h1003"), hostCluster(L"h1500")};
  family->configuration().saveClusterization(settings);
  family->createCluster(hostCluster(L"h1003"), L"");
  show();

  EXPECT_EQ(rowCount(), 1000);
  std::vector<std::wstring> tickedHosts;
  for (std::int32_t r = 0; r < rowCount(); ++r)
    if (ticked(r)) tickedHosts.push_back(row(r).at(1));
  // The test sorts the ticked hosts so the check does not depend on the order the page lists rows
  // in.
  std::sort(tickedHosts.begin(), tickedHosts.end());
  EXPECT_EQ(tickedHosts, (std::vector<std::wstring>{L"h1003", L"h1500"}));

  EXPECT_TRUE(controller->readOnly());
  EXPECT_EQ(toText(getProperty(*dispatchOf(getProperty(*splitter, L"upperDecorator")), L"titleText")),
            L"     Clusterization settings for models that are already trained are read-only");
  // Once the family holds a cluster, the column items become read-only while the miscellaneous
  // settings stay editable.
  EXPECT_TRUE(toBool(getProperty(*check(ClusterizationCfg::kColumnsCategory, kHostItem), L"isReadonly")));
  EXPECT_FALSE(toBool(getProperty(*check(ClusterizationCfg::kMiscCategory, ClusterizationCfg::kIgnoreItem), L"isReadonly")))
      << "the miscellaneous settings stay editable";
  screenshot(controlOf(*splitter)->widget(), "clusters_page.png", QSize(760, 560));
}

TEST_F(ClusterizationPage, TickingAndUntickingRowsMakesAndDeletesClustersThroughTheFamilysNode) {
  struct Case {
    const char* name;
    bool clusterExists;
    bool tick;
    Answer answer;
    std::vector<std::wstring> calls;
    bool tickedAfter;
    std::size_t filesAfter;
  };
  // Only unticking a row whose cluster exists asks a question. A No keeps the row ticked and the
  // file in place. Ticking a row whose cluster already exists, and unticking one with no cluster,
  // make no call at all.
  const Case cases[] = {
      {"tick existing", true, true, Answer::Yes, {}, true, 1},
      {"tick new", false, true, Answer::Yes, {L"create host=beta"}, true, 1},
      {"untick existing, yes", true, false, Answer::Yes, {L"delete host=beta"}, false, 0},
      {"untick existing, no", true, false, Answer::No, {}, true, 1},
      {"untick missing", false, false, Answer::Yes, {}, false, 0},
  };
  addHostsAndServices();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (!family->isEmpty()) family->deleteCluster(family->modelsBegin());
    Clusterization settings;
    settings.columnNames = {L"host"};
    settings.clusters = {hostCluster(L"beta")};
    // Beta is stored as a definition in every case, so its row starts out ticked whether or not
    // its cluster exists.
    family->configuration().saveClusterization(settings);
    if (c.clusterExists) family->createCluster(hostCluster(L"beta"), L"");
    show();
    // The calls and dialog records are cleared after show(), so only the effects of the tick are
    // counted. A single answer is queued for the one question that can come.
    calls.clear();
    dialogs.shown.clear();
    dialogs.answers = {c.answer};
    const std::int32_t beta = rowOf(L"beta");
    tickRow(beta, c.tick);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(ticked(beta), c.tickedAfter);
    EXPECT_EQ(clusterFiles(), c.filesAfter);
    // A question is expected exactly when an existing cluster is unticked, and then the caption
    // must be "Delete Cluster".
    const bool asked = c.clusterExists && !c.tick;
    ASSERT_EQ(dialogs.shown.size(), asked ? 1u : 0u);
    if (asked) {
      EXPECT_EQ(dialogs.shown[0].caption, L"Delete Cluster");
    }
    // The saved settings must contain beta exactly when the row ends up ticked, so a refused
    // deletion also leaves the definition stored.
    EXPECT_EQ(saved().containsCluster(*hostCluster(L"beta")), c.tickedAfter);
  }
}

TEST_F(ClusterizationPage, TheMiscellaneousClusterFollowsItsSettings) {
  addHostsAndServices();
  struct Case {
    const char* name;
    bool miscExists;
    std::wstring miscName;
    std::int32_t item;
    bool value;
    Answer answer;
    std::vector<std::wstring> calls;
    bool miscAfter;
  };
  const Case cases[] = {
      {"ignore deletes it after a yes", true, L"Rest", ClusterizationCfg::kIgnoreItem, true, Answer::Yes, {L"delete Model1Rest"}, false},
      {"ignore keeps it after a no", true, L"Rest", ClusterizationCfg::kIgnoreItem, true, Answer::No, {}, true},
      {"process with a name makes it", false, L"Rest", ClusterizationCfg::kIgnoreItem, false, Answer::Yes, {L"create Model1Rest"}, true},
      {"yes with a name makes it", false, L"Rest", ClusterizationCfg::kMiscClusterItem, true, Answer::Yes, {L"create Model1Rest"}, true},
      {"no deletes it", true, L"Rest", ClusterizationCfg::kMiscClusterItem, false, Answer::Yes, {L"delete Model1Rest"}, false},
      {"an empty name makes nothing", false, L"", ClusterizationCfg::kMiscClusterItem, true, Answer::Yes, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (!family->isEmpty()) family->deleteCluster(family->modelsBegin());
    Clusterization settings;
    settings.columnNames = {L"host"};
    // Each case starts the settings opposite to the change it makes. For example, "no deletes it"
    // uses the misc item with false, so createMiscCluster starts true and setting it false must
    // delete Model1Rest. For the ignore item, noMissedClusters starts as the opposite of the value
    // and createMiscCluster starts true.
    settings.noMissedClusters = c.item == ClusterizationCfg::kIgnoreItem && !c.value;
    settings.createMiscCluster = c.item == ClusterizationCfg::kIgnoreItem || !c.value;
    settings.miscClusterName = c.miscName;
    family->configuration().saveClusterization(settings);
    // A null definition together with the misc name is what makes the family's miscellaneous
    // cluster, and hasMiscCluster reports it later.
    if (c.miscExists) family->createCluster(nullptr, c.miscName);
    show();
    // In the empty-name case the page's name item is cleared as well, so the page holds no name to
    // create a cluster with.
    if (c.miscName.empty()) putProperty(*text(ClusterizationCfg::kMiscCategory, ClusterizationCfg::kMiscNameItem), L"value", Variant(L""));
    calls.clear();
    dialogs.answers = {c.answer};
    EXPECT_TRUE(setMisc(c.item, c.value));
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(family->hasMiscCluster(), c.miscAfter);
    // The name item is read-only exactly when the miscellaneous cluster exists after the change.
    EXPECT_EQ(toBool(getProperty(*text(ClusterizationCfg::kMiscCategory, ClusterizationCfg::kMiscNameItem), L"isReadonly")), c.miscAfter);
    const bool kept = c.answer == Answer::No;
    // After a No, the check item must show the old value, the opposite of the one set; otherwise
    // it shows the new value.
    EXPECT_EQ(toInt32(getProperty(*check(ClusterizationCfg::kMiscCategory, c.item), L"value")) != 0, kept ? !c.value : c.value);
    if (c.miscAfter && !kept) {
      callMethod(*control, L"RefreshNow");  // the grid rebuilds its rows after a change it commits itself
      screenshot(controlOf(*splitter)->widget(), "clusters_page_miscellaneous.png");
    }
    // The saved flag is checked only when the change was accepted. The ignore item stores
    // noMissedClusters and the misc item stores createMiscCluster.
    if (!kept) {
      const Clusterization after = saved();
      EXPECT_EQ(c.item == ClusterizationCfg::kIgnoreItem ? after.noMissedClusters : after.createMiscCluster, c.value);
    }
  }
}

TEST_F(ClusterizationPage, AFamilyNotSplitListsItsOneClusterAndNoChangeHereDeletesIt) {
  addHostsAndServices();
  // What "Create Baseline" makes of a family without clusterization columns.
  family->createCluster(std::make_shared<SingleCluster>(), L"");
  ASSERT_TRUE(family->hasMiscCluster()) << "stored as the miscellaneous cluster";
  show();
  EXPECT_TRUE(controller->readOnly());
  // Four Yes answers are queued even though none should be used, so any question the page asked
  // would not block the test and would show up in captions().
  dialogs.answers = {Answer::Yes, Answer::Yes, Answer::Yes, Answer::Yes};
  const std::pair<std::int32_t, bool> changes[] = {{ClusterizationCfg::kIgnoreItem, true},
                                                   {ClusterizationCfg::kIgnoreItem, false},
                                                   {ClusterizationCfg::kMiscClusterItem, true},
                                                   {ClusterizationCfg::kMiscClusterItem, false},
                                                   {ClusterizationCfg::kMiscClusterItem, true}};
  // Five changes flip both miscellaneous settings back and forth. None of them may ask a question,
  // call the spy, or remove Model1 or its file.
  for (const auto& [item, value] : changes) setMisc(item, value);
  EXPECT_TRUE(captions().empty()) << "no question about deleting it";
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(clusterNames(), std::vector<std::wstring>{L"Model1"});
  EXPECT_EQ(clusterFiles(), 1u);
  EXPECT_TRUE(saved().createMiscCluster) << "the settings themselves are kept";

  // The one cluster is listed as a single ticked row named Model1. Unticking it is refused: the
  // row stays ticked and its file remains.
  ASSERT_EQ(rowCount(), 1);
  EXPECT_EQ(row(0), (std::vector<std::wstring>{L"", L"Model1"}));
  EXPECT_TRUE(ticked(0));
  tickRow(0, false);
  EXPECT_TRUE(ticked(0));
  EXPECT_EQ(clusterFiles(), 1u);
  callMethod(*control, L"RefreshNow");
  screenshot(controlOf(*splitter)->widget(), "clusters_page_one_cluster.png");
}

}  // namespace
}  // namespace orvane
