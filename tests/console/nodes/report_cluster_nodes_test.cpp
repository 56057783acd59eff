// The nodes under a report: one per cluster of the family, in the family's cluster order.
#include "console/nodes/report_cluster_nodes.h"

#include <gtest/gtest.h>

#include "analysis/store/file_system_model_tree.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

TEST(ReportClusterNodes, OneNodePerClusterInClusterOrderNamedByTheCluster) {
  testing::ScratchFolder scratch;
  FileSystemSimpleModelTree tree(scratch.wide("Custom Model"));
  const ModelFamilyPtr familyPtr = tree.createModel(L"Net1")->second;
  ModelFamily& family = *familyPtr;
  const ClassificationPtr report = family.createClassification(L"daily")->second;
  // The report exists but no cluster models are passed, so no nodes are made.
  EXPECT_TRUE(makeReportClusterNodes(familyPtr, report, {}).empty());

  // The null definition named after the family makes the cluster the last check calls
  // miscellaneous. It is made first yet expected last, so the family's order is not creation
  // order.
  family.createCluster(nullptr, L"Net1");
  for (const wchar_t* host : {L"web", L"mail"}) {
    auto definition = std::make_shared<SingleCluster>();
    definition->values[L"host"] = Variant(std::wstring(host));
    family.createCluster(definition, L"");
  }
  // The family's models are passed in the family's own iteration order, and the loop below walks
  // the nodes and models in step.
  const auto nodes =
      makeReportClusterNodes(familyPtr, report, std::vector<ConcreteModelPtr>(family.modelsBegin(), family.modelsEnd()));
  ASSERT_EQ(nodes.size(), 3u);
  auto model = family.modelsBegin();
  for (const auto& node : nodes) {
    EXPECT_EQ(node->GetDisplayName(0), (*model)->displayName());
    // Each node must hold the very model pointer it was made for, not a copy.
    EXPECT_EQ(dynamic_cast<const ReportClusterNode&>(*node).clusterModel(), *model++);
  }
  EXPECT_EQ(nodes.back()->GetDisplayName(0), L"Net1") << "the miscellaneous cluster comes last";
}

}  // namespace
}  // namespace orvane
