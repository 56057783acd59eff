// The page of one cluster in a real splitter over a custom family whose training table holds
// 90 web requests: what defines each kind of cluster and what its training found, the period a
// retraining is given, the outcome box and the page rebuilt after it, and "Clean Model" of the
// cluster's node checked against the cluster's file.
#include "console/pages/clusters/trained_cluster_page.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/filter/filter_as_text_visitor.h"
#include "console/pages/common/property_access.h"
#include "console/nodes/cluster_nodes.h"
#include "idl/orvane_gui.h"
#include "tests/console/pages/model_shape/model_shape_fixture.h"

namespace orvane {
namespace {

using TrainedClusterCfg = TrainedClusterController;

// Item ids are counted from kFirstPeriodItem: the time column is the first, the period type the
// next, and the last-days text four after the first.
constexpr std::int32_t kTimeColumnItem = TrainedClusterCfg::kFirstPeriodItem;
constexpr std::int32_t kPeriodTypeItem = TrainedClusterCfg::kFirstPeriodItem + 1;
constexpr std::int32_t kLastDaysItem = TrainedClusterCfg::kFirstPeriodItem + 4;

class TrainedClusterPage : public testing::ModelShapeTest {
 protected:
  // The events table gets 90 web events, and bytes and url are saved and committed as the model's
  // columns, so every cluster made later trains over them.
  void SetUp() override {
    ModelShapeTest::SetUp();
    useTrainingTable(L"events", L"bytes float, url varchar(200), seen datetime");
    testing::insertWebEvents(scratch.wide("events.mdb"), 90);
    document()->saveModelColumns(testing::bytesAndUrlColumns());
    document()->commit();
  }

  // createCluster returns an iterator, which is dereferenced for the new model. A trained cluster
  // is trained with no filter, and its first result must report success.
  ConcreteModelPtr makeCluster(const SingleClusterPtr& definition, const std::wstring& miscName, bool trained) {
    ConcreteModelPtr model = *family->createCluster(definition, miscName);
    if (trained) {
      std::vector<TrainResult> rows;
      trainSingleCluster({family.get(), nullptr}, *model, rows);
      EXPECT_TRUE(!rows.empty() && rows[0].successful);
    }
    return model;
  }
  static SingleClusterPtr urlCluster(const wchar_t* url) {
    auto definition = std::make_shared<SingleCluster>();
    definition->values[L"url"] = Variant(std::wstring(url));
    return definition;
  }

  // The controller keeps the retrainer. An empty one is the default for tests that never press the
  // button.
  void show(const ConcreteModelPtr& model, ClusterRetrainer retrain = {}) {
    controller = std::make_shared<TrainedClusterCfg>(model, std::move(retrain), nullptr);
    showPage(*controller);
  }
  // Kept apart from show() so that a node's own page controller can be displayed too. shown points
  // at whichever page is on screen, and rowCount() reads through it, so that page must outlive its
  // use.
  void showPage(TrainedClusterCfg& page) {
    splitter = createControl(guidToBstr(kRichSplitterClass.clsid), &host);
    page.Populate(splitter);
    control = page.propertyList();
    categories = dispatchOf(getProperty(*control, L"categories"));
    shown = &page;
  }
  // The names and values of a category's string items, in id order (as the list shows them
  // now: a rebuilt page has new categories).
  std::vector<std::wstring> itemsOf(std::int32_t categoryId, std::int32_t first, std::int32_t count) {
    categories = dispatchOf(getProperty(*control, L"categories"));
    std::vector<std::wstring> items;
    for (std::int32_t id = first; id < first + count; ++id) {
      const ComPtr<Dispatch> item = text(categoryId, id);
      // Each entry reads "name=value", so an item with no value reads like "Global Cluster=".
      items.push_back(toText(getProperty(*item, L"name")) + L"=" + valueText(item));
    }
    return items;
  }
  std::int32_t rowCount() {
    return toInt32(getProperty(*dispatchOf(getProperty(*shown->list(), L"dataSource")), L"rowCount"));
  }
  void pressCreateBaseline() {
    // The button is pressed through the splitter's callbacks object with fixed arguments, just as
    // the splitter would report a click.
    callMethod(*dispatchOf(getProperty(*splitter, L"callbacks")), L"onButtonClicked",
               {Variant(std::int32_t{1001}), Variant(std::int32_t{1})});
    // The page is rebuilt with the outcome: its categories are new ones.
    categories = dispatchOf(getProperty(*control, L"categories"));
  }
  std::string clusterFile(const ConcreteModel& model) {
    // The test reads the cluster's whole XML file as bytes. If the file cannot be opened, the
    // result is an empty string, which the clean-model test rules out before comparing.
    std::ifstream in(toUtf8(family->folderPath() + L"/cluster-" + model.clusterGUID() + L".xml"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ComPtr<Dispatch> splitter;
  std::shared_ptr<TrainedClusterCfg> controller;
  TrainedClusterCfg* shown = nullptr;
};

TEST_F(TrainedClusterPage, ShowsWhatDefinesEachKindOfClusterAndWhatItsTrainingFound) {
  struct Case {
    const char* name;
    SingleClusterPtr definition;
    std::wstring miscName;
    std::wstring firstItem;
  };
  // A null definition with a name is the miscellaneous cluster, and with no name it is the global
  // one. The first column-values item tells the three kinds apart.
  const Case cases[] = {
      {"miscellaneous", nullptr, L"Rest", L"Miscellaneous Cluster="},
      {"one cluster for all", nullptr, L"", L"Global Cluster="},
      {"defined", urlCluster(L"/login"), L"", L"url=/login"},
  };
  // Each kind is shown untrained first and then trained, and the family is cleared before every
  // case.
  for (const bool trained : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (trained ? ", trained" : ", untrained"));
      while (!family->isEmpty()) family->deleteCluster(family->modelsBegin());
      show(makeCluster(c.definition, c.miscName, trained));
      EXPECT_EQ(toText(getProperty(*dispatchOf(getProperty(*splitter, L"upperDecorator")), L"titleText")),
                L"       Cluster Training Results");
      EXPECT_EQ(itemsOf(TrainedClusterCfg::kColumnValuesCategory, 0, 1), std::vector<std::wstring>{c.firstItem});
      if (!trained) {
        // An untrained cluster shows a single results item saying so and lists no basis events.
        EXPECT_EQ(itemsOf(TrainedClusterCfg::kResultsCategory, 1, 1), std::vector<std::wstring>{L"Cluster is not trained="});
        EXPECT_EQ(rowCount(), 0);
        continue;
      }
      const std::vector<std::wstring> results = itemsOf(TrainedClusterCfg::kResultsCategory, 1, 3);
      EXPECT_TRUE(results[0].starts_with(L"Etta=")) << toUtf8(results[0]);
      EXPECT_TRUE(results[1].starts_with(L"Quadratic Form="));
      // The third results item must equal the number of listed rows, which ties the summary to the
      // list.
      EXPECT_EQ(results[2], L"Number of Basis Events=" + std::to_wstring(rowCount()));
      ASSERT_GT(rowCount(), 0);
      const Variant first = callMethod(*dispatchOf(getProperty(*shown->list(), L"dataSource")), L"fetchRow",
                                       {Variant(std::int32_t{0})});
      // Rows are numbered from "1". For a defined cluster the url cell, the fourth, holds its
      // defining value.
      ASSERT_EQ(first.array().data().size(), 4u) << "#, membership, bytes, url";
      EXPECT_EQ(toText(first.array().data()[0]), L"1");
      if (c.definition) {
        EXPECT_EQ(toText(first.array().data()[3]), L"/login");
      }
    }
  }
  screenshot(controlOf(*splitter)->widget(), "trained_cluster_page.png", QSize(760, 560));
}

TEST_F(TrainedClusterPage, RetrainingTakesThePeriodChosenOnThePageAndTellsTheOutcome) {
  ConcreteModelPtr model = makeCluster(urlCluster(L"/index"), L"", false);
  std::vector<std::wstring> filters;
  bool succeed = false;
  // The retrainer records the filter as text, or "(none)" when there is none. It trains only once
  // succeed is true, so empty results drive the failure boxes.
  show(model, [&](QWidget*, const TrainingScope& scope, ConcreteModel& trained) {
    EXPECT_EQ(scope.family, family.get());
    filters.push_back(scope.filter ? filterToText(scope.filter) : L"(none)");
    std::vector<TrainResult> rows;
    if (succeed) trainSingleCluster(scope, trained, rows);
    return rows;
  });

  // A stored period whose column was "no filter": the period type alone filters nothing.
  setChoices(*choice(TrainedClusterCfg::kPeriodCategory, kTimeColumnItem), {kNoDateFilterText}, 0);
  // With a period type set but the time column on "no filter", the retrainer receives no filter at
  // all.
  setAndCommit(choice(TrainedClusterCfg::kPeriodCategory, kPeriodTypeItem), Variant(std::int32_t{2}));
  pressCreateBaseline();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0], L"(none)");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Training failed");
  // Empty results from the retrainer give the generic failure text with a warning icon, and the
  // list stays empty.
  EXPECT_EQ(dialogs.shown[0].text, L"Operation failed. No additional information is available.");
  EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(rowCount(), 0);

  // Choosing "seen" with the last 30 days puts that column into the filter. Training then finds no
  // rows and reports "No data found".
  setChoices(*choice(TrainedClusterCfg::kPeriodCategory, kTimeColumnItem), {L"bytes", L"url", L"seen"}, 2);
  putProperty(*text(TrainedClusterCfg::kPeriodCategory, kLastDaysItem), L"value", Variant(L"30"));
  succeed = true;
  pressCreateBaseline();
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_NE(filters[1].find(L"seen"), std::wstring::npos) << toUtf8(filters[1]);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].caption, L"Training failed") << "no event of the last 30 days";
  EXPECT_EQ(dialogs.shown[1].text, L"Process failed. No data found.");

  // Setting the period type to 0 lets training succeed. The page is rebuilt, and its basis count
  // matches the new rows.
  setAndCommit(choice(TrainedClusterCfg::kPeriodCategory, kPeriodTypeItem), Variant(std::int32_t{0}));
  pressCreateBaseline();
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[2].caption, L"Training succeeded");
  EXPECT_EQ(dialogs.shown[2].text, L"Baseline Created");
  EXPECT_EQ(dialogs.shown[2].icon, MessageIcon::Information);
  EXPECT_GT(rowCount(), 0) << "the page shows the new basis events";
  EXPECT_EQ(itemsOf(TrainedClusterCfg::kResultsCategory, 1, 3)[2], L"Number of Basis Events=" + std::to_wstring(rowCount()));
}

TEST_F(TrainedClusterPage, CleanModelDropsTheTrainingOnlyAfterYes) {
  ConcreteModelPtr model = makeCluster(urlCluster(L"/logout"), L"", true);
  TrainedClusterNode node(model);
  ContextMenuItem added;
  struct Menu : IContextMenuCallback {
    ContextMenuItem* item;
    HRESULT AddItem(const ContextMenuItem& i) override {
      *item = i;
      return S_OK;
    }
  } menu;
  menu.item = &added;
  // CCM_INSERTIONALLOWED_TASK is passed as the allowed mask, and the node adds "Clean Model" with
  // its command id.
  long allowed = CCM_INSERTIONALLOWED_TASK;
  node.OnAddMenuItems(&menu, &allowed);
  EXPECT_EQ(added.name, L"Clean Model");
  EXPECT_EQ(added.commandId, TrainedClusterNode::kCleanModelCommand);

  // A page never shown: cleaning rebuilds nothing and fails nothing.
  const std::string trainedFile = clusterFile(*model);
  ASSERT_FALSE(trainedFile.empty());
  dialogs.answers = {Answer::No};
  // A No returns S_FALSE and leaves the trained file and the model untouched. The question names
  // the cluster by its definition.
  EXPECT_EQ(node.OnMenuCommand(nullptr, nullptr, TrainedClusterNode::kCleanModelCommand, nullptr), S_FALSE);
  EXPECT_EQ(clusterFile(*model), trainedFile);
  EXPECT_TRUE(model->isTrained());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Clean Cluster");
  EXPECT_EQ(dialogs.shown[0].text,
            L"Do you wish to discard all training and classification results for the cluster url=/logout?");

  showPage(*node.pageController());
  EXPECT_GT(rowCount(), 0);
  dialogs.answers = {Answer::Yes};
  // A Yes returns S_OK, rewrites the cluster's file and leaves the model untrained. The page on
  // screen is rebuilt empty with its not-trained item.
  EXPECT_EQ(node.OnMenuCommand(nullptr, nullptr, TrainedClusterNode::kCleanModelCommand, nullptr), S_OK);
  EXPECT_NE(clusterFile(*model), trainedFile);
  EXPECT_FALSE(model->isTrained());
  EXPECT_EQ(rowCount(), 0);
  EXPECT_EQ(itemsOf(TrainedClusterCfg::kResultsCategory, 1, 1), std::vector<std::wstring>{L"Cluster is not trained="});

  TrainedClusterNode neverShown(model);
  dialogs.answers = {Answer::Yes};
  // A second node whose page was never shown still cleans after a Yes and returns S_OK.
  EXPECT_EQ(neverShown.OnMenuCommand(nullptr, nullptr, TrainedClusterNode::kCleanModelCommand, nullptr), S_OK);
}

}  // namespace
}  // namespace orvane
