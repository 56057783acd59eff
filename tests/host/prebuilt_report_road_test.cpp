// A built-in analysis type's report in the headless console: its one page (data source, the
// settings of the family's first cluster, mail) made as the console shows the report, let go
// when another item is shown, and kept through a rename.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/host/page_road_fixture.h"

namespace orvane {
namespace {

class PrebuiltReportRoad : public testing::PageRoad {
 protected:
  // A family of the firewall analysis type as its type file makes it (its source names no table
  // yet, which the data-source part reports), with a cluster when clusterName is given.
  void firewallFamily(const wchar_t* clusterName) const {
    FileSystemSimpleModelTree tree(fromUtf8((models() / "Firewall Traffic").string()));
    const auto family = tree.createModelFromFile(
        L"Edge", fromUtf8(ORVANE_SOURCE_DIR) + L"/resources/BuiltinModelTypes/FirewallTraffic.xml");
    if (clusterName) family->second->createCluster(nullptr, clusterName);
  }
  std::vector<std::int32_t> categoryIds() const {
    const ComPtr<Dispatch> categories = dispatchOf(getProperty(*list(), L"categories"));
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 0; i < toInt32(getProperty(*categories, L"Count")); ++i)
      ids.push_back(toInt32(getProperty(*dispatchOf(callMethod(*categories, L"getItemAt", {Variant(i)})), L"UniqueID")));
    return ids;
  }
  std::wstring title(const wchar_t* decorator) const {
    return toText(getProperty(*dispatchOf(getProperty(*splitter, decorator)), L"titleText"));
  }
  static bool has(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
};

TEST_F(PrebuiltReportRoad, TheReportShowsItsFirstClustersPageEachTimeItIsShown) {
  firewallFamily(L"Edge");
  start();
  const ScopeItem reports = itemAt({L"Firewall Traffic", L"Edge", L"Reports"});
  const ScopeItem report = itemAt({L"Firewall Traffic", L"Edge", L"Reports", L"Report1"});
  ASSERT_NE(report, 0);

  ASSERT_TRUE(show(report));
  std::vector<std::int32_t> ids = categoryIds();
  ASSERT_FALSE(ids.empty());
  EXPECT_LT(ids.front(), 1000) << "the data source first";
  EXPECT_EQ(ids.back(), 3000) << "the mail category last";
  EXPECT_EQ(title(L"upperDecorator"), L"          Report Settings: Edge");
  window.show();
  window.grab().save(screenshotPath(QStringLiteral("prebuilt-report-page.png")));

  // Another item shown and this one again: a new page each time, nothing left of the old one.
  host_.select(reports);
  ASSERT_TRUE(show(report));
  EXPECT_EQ(categoryIds(), ids);

  // A rename lets go of the results and shows them again on the page shown.
  ASSERT_TRUE(host_.rename(report, L"Daily"));
  EXPECT_EQ(title(L"upperDecorator"), L"          Report Settings: Edge");
  host_.select(reports);
  const ScopeItem daily = host_.childNamed(reports, L"Daily");
  host_.select(daily);  // before its control is made: no page yet
  ASSERT_TRUE(host_.rename(daily, L"Weekly"));
}

TEST_F(PrebuiltReportRoad, AFamilyWithoutAClusterShowsTheSourceAndMailPartsAndSaysWhy) {
  firewallFamily(nullptr);
  start();
  const ScopeItem report = itemAt({L"Firewall Traffic", L"Edge", L"Reports", L"Report1"});
  ASSERT_NE(report, 0);
  ASSERT_TRUE(show(report));
  const std::vector<std::int32_t> ids = categoryIds();
  EXPECT_TRUE(has(ids, 3000));
  EXPECT_FALSE(has(ids, 1001)) << "no cluster settings";
  EXPECT_EQ(title(L"lowerDecorator"),
            L"         The model has no clusters. Create a baseline first; then this report can be analyzed.");
  window.show();
  window.grab().save(screenshotPath(QStringLiteral("prebuilt-report-page-no-cluster.png")));
}

}  // namespace
}  // namespace orvane
