// "Clusters" under a custom family's "Baseline Settings": one node per cluster of the family,
// and the clusters the family node makes or deletes later inserted and deleted in the scope
// tree once it has been expanded.
#include "console/nodes/cluster_nodes.h"

#include <gtest/gtest.h>

#include "analysis/store/file_system_model_tree.h"
#include "console/nodes/data_source_node.h"
#include "tests/console/shell/recording_name_space.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::RecordingNameSpace;

SingleClusterPtr portCluster(std::int32_t port) {
  auto definition = std::make_shared<SingleCluster>();
  definition->values[L"port"] = Variant(port);
  return definition;
}

TEST(ClusterizationNode, ListsTheFamilysClustersAndFollowsThoseItsFamilyNodeMakesAndDeletes) {
  testing::ScratchFolder scratch;
  auto tree = std::make_shared<FileSystemSimpleModelTree>(scratch.wide("Custom Model"));
  tree->createModel(L"Lab")->second->createCluster(portCluster(80), L"");
  auto group = std::make_shared<ModelFamilyGroupNode>(ModelTypeDescriptor{L"Custom Model", L"d", L"", L"Model"}, tree);
  auto& family = static_cast<ModelFamilyNode&>(*group->children().entries()[0].node);
  auto& baseline = static_cast<BaselineSettingsNode&>(*family.children().entries()[0].node);
  ASSERT_EQ(baseline.children().count(), 2);
  auto& clusters = dynamic_cast<ClusterizationNode&>(*baseline.children().entries()[0].node);
  EXPECT_EQ(clusters.GetDisplayName(0), L"Clusters");
  ASSERT_EQ(clusters.GetChildCount(), 1);
  EXPECT_EQ(clusters.children().entries()[0].node->GetDisplayName(0), L"port=80");

  RecordingNameSpace nameSpace;
  ASSERT_EQ(clusters.OnExpand(&nameSpace, nullptr, 7), S_OK);
  ASSERT_EQ(nameSpace.inserted.size(), 1u);

  family.CreateCluster(portCluster(443), L"");
  ASSERT_EQ(clusters.GetChildCount(), 2);
  ASSERT_EQ(nameSpace.inserted.size(), 2u) << "an expanded node shows a new cluster at once";
  EXPECT_EQ(nameSpace.inserted[1].parent, 7);
  const ScopeItem added = clusters.children().entries()[1].item;

  family.DeleteCluster(portCluster(443), L"");
  EXPECT_EQ(clusters.GetChildCount(), 1);
  EXPECT_EQ(nameSpace.deleted, std::vector<ScopeItem>{added});
  EXPECT_EQ(family.family().modelCount(), 1u);
}

TEST(ClusterizationNode, OfANewFamilyOffersToExpandAndShowsTheOneClusterItsBaselineMakes) {
  testing::ScratchFolder scratch;
  auto tree = std::make_shared<FileSystemSimpleModelTree>(scratch.wide("Custom Model"));
  tree->createModel(L"Lab");
  auto group = std::make_shared<ModelFamilyGroupNode>(ModelTypeDescriptor{L"Custom Model", L"d", L"", L"Model"}, tree);
  auto& family = static_cast<ModelFamilyNode&>(*group->children().entries()[0].node);
  auto& baseline = static_cast<BaselineSettingsNode&>(*family.children().entries()[0].node);
  auto& clusters = dynamic_cast<ClusterizationNode&>(*baseline.children().entries()[0].node);
  ASSERT_EQ(clusters.GetChildCount(), 0);

  // "Baseline Settings" expanded: its "Clusters" is inserted with no cluster yet, and the host
  // asks for the children only of an item inserted as having some.
  RecordingNameSpace nameSpace;
  ASSERT_EQ(baseline.OnExpand(&nameSpace, nullptr, 3), S_OK);
  ASSERT_EQ(nameSpace.inserted.size(), 2u);
  EXPECT_EQ(nameSpace.inserted[0].children, 1);

  // The baseline of a family without clusterization columns makes its one cluster.
  family.CreateCluster(std::make_shared<SingleCluster>(), L"");
  ASSERT_EQ(clusters.OnExpand(&nameSpace, nullptr, nameSpace.inserted[0].id), S_OK);
  ASSERT_EQ(clusters.GetChildCount(), 1);
  ASSERT_EQ(nameSpace.inserted.size(), 3u);
  EXPECT_EQ(nameSpace.inserted[2].parent, nameSpace.inserted[0].id);
  EXPECT_EQ(clusters.children().entries()[0].node->GetDisplayName(0), L"Lab");
}

}  // namespace
}  // namespace orvane
