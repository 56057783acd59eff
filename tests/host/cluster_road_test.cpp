// The road of a family's clusters through the headless console and the built modules: two rows
// ticked on "Clusters" make two clusters (and their nodes), "Create Baseline" trains them, one
// is retrained from its own page behind the progress window, its first basis event is opened
// in "Event Properties", and "Clean Model" drops its training.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTreeWidget>

#include "tests/analysis/store/model_document_fixtures.h"
#include "tests/console/pages/common/jet_table_source.h"
#include "tests/host/page_road_fixture.h"

namespace orvane {
namespace {

constexpr std::int32_t kUrlColumnItem = 1;  // bytes, url, seen
constexpr std::int32_t kIgnoreItem = 10000;
constexpr long kCleanModelCommand = 1001;

class ClusterRoad : public testing::PageRoad {
 protected:
  // Web requests of three pages as the training source, and the model's two columns.
  void giveSourceAndColumns() {
    const std::wstring database = fromUtf8((registry_.folder().path() / "web.mdb").string());
    const DataSourceDescription source =
        testing::makeJetTableSource(database, L"events", L"bytes float, url varchar(200), seen datetime");
    testing::insertWebEvents(database, 120);

    const ModelFamilyPtr family = familyOnDisk();
    family->configuration().saveDataSource(source, true, false);
    ModelColumns columns;
    columns.push_back(store_testing::definition(L"bytes", MiningDataType::kContinuousFloat));
    columns.push_back(store_testing::definition(L"url", MiningDataType::kDiscreteText));
    const SerializerPtr document = family->configuration().document();
    document->saveModelColumns(columns);
    document->commit();
  }
  std::int32_t rowCount() const { return toInt32(getProperty(*rows(), L"rowCount")); }
  std::int32_t rowOf(const std::wstring& url) const {
    for (std::int32_t r = 0; r < rowCount(); ++r)
      if (toText(callMethod(*rows(), L"fetchRow", {Variant(r)}).array().data().at(1)) == url) return r;
    ADD_FAILURE() << "no row " << toUtf8(url);
    return -1;
  }
  void tick(const std::wstring& url, bool on) {
    callMethod(*rows(), L"onCheckItem", {Variant(rowOf(url)), Variant::fromBool(on)});
  }
  bool trained(const std::wstring& clusterName) {
    const ModelFamilyPtr family = familyOnDisk();
    for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it)
      if ((*it)->displayName() == clusterName) return (*it)->isTrained();
    ADD_FAILURE() << "no cluster " << toUtf8(clusterName);
    return false;
  }
};

TEST_F(ClusterRoad, TwoTickedClustersAreTrainedThenOneIsRetrainedShownAndCleaned) {
  start();
  ASSERT_EQ(host_.command(itemAt({L"Custom Model"}), 4), S_OK);
  giveSourceAndColumns();
  const ScopeItem clusters = itemAt({L"Custom Model", L"Model1", L"Baseline Settings", L"Clusters"});
  ASSERT_NE(clusters, 0);
  host_.expand(clusters);
  EXPECT_TRUE(childTexts(clusters).empty());
  EXPECT_EQ(childTexts(itemAt({L"Custom Model", L"Model1", L"Baseline Settings"})),
            (std::vector<std::wstring>{L"Clusters", L"Advanced"}));

  // Splitting by url lists its three pages, ticked; only the two ticked again are clusters.
  ASSERT_TRUE(show(clusters));
  commit(item(L"findBoolProperty", kUrlColumnItem), Variant(std::int32_t{1}));
  ASSERT_EQ(rowCount(), 3);
  for (const wchar_t* url : {L"/index", L"/login", L"/logout"}) tick(url, false);
  tick(L"/index", true);
  tick(L"/login", true);
  commit(item(L"findBoolProperty", kIgnoreItem), Variant(std::int32_t{1}));
  EXPECT_EQ(childTexts(clusters), (std::vector<std::wstring>{L"url=/index", L"url=/login"}));
  EXPECT_TRUE(dialogs_.shown.empty()) << "nothing was deleted, nothing asked";
  window.show();
  window.grab().save(screenshotPath(QStringLiteral("clusters-ticked.png")));

  ASSERT_TRUE(show(itemAt({L"Custom Model", L"Model1", L"Baseline Settings"})));
  createBaseline(false, QStringLiteral("clusters-trained.png"));
  EXPECT_TRUE(trained(L"url=/index"));
  EXPECT_TRUE(trained(L"url=/login"));
  EXPECT_EQ(childTexts(clusters), (std::vector<std::wstring>{L"url=/index", L"url=/login"}));

  // Retrained from its page behind the progress window; the outcome follows the window.
  const ScopeItem index = itemAt({L"Custom Model", L"Model1", L"Baseline Settings", L"Clusters", L"url=/index"});
  ASSERT_TRUE(show(index));
  createBaseline(false, QStringLiteral("cluster-retrained.png"));
  EXPECT_EQ(progressParent, &window);
  ASSERT_FALSE(dialogs_.shown.empty());
  EXPECT_EQ(dialogs_.shown.back().caption, L"Training succeeded");
  EXPECT_EQ(dialogs_.shown.back().text, L"Baseline Created");
  ASSERT_GT(rowCount(), 0);
  controlOf(*splitter)->widget()->grab().save(screenshotPath(QStringLiteral("cluster-page.png")));

  // Its first basis event.
  QString title;
  std::vector<QString> names;
  answerModal(
      QStringLiteral("Event Properties"),
      [&](QWidget& dialog) {
        title = dialog.windowTitle();
        auto* values = dialog.findChild<QTreeWidget*>();
        for (int i = 0; i < values->topLevelItemCount(); ++i) names.push_back(values->topLevelItem(i)->text(0));
        dialog.grab().save(screenshotPath(QStringLiteral("cluster-basis-event.png")));
        qobject_cast<QDialog*>(&dialog)->reject();
      },
      [&] { callMethod(*rows(), L"onDblClick", {Variant(std::int32_t{0})}); });
  EXPECT_EQ(title, QStringLiteral("Event Properties"));
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("bytes"), QStringLiteral("url")}));

  // Cleaned: asked first, then the page shows an untrained cluster.
  dialogs_.answers = {Answer::Yes};
  EXPECT_EQ(host_.command(index, kCleanModelCommand), S_OK);
  EXPECT_EQ(dialogs_.shown.back().caption, L"Clean Cluster");
  EXPECT_FALSE(trained(L"url=/index"));
  EXPECT_TRUE(trained(L"url=/login"));
  EXPECT_EQ(rowCount(), 0);
}

}  // namespace
}  // namespace orvane
