/*
 * Tests SingleCluster's display text, filter and equality, and then FileSystemModelFamily's
 * cluster ordering and lookup, its report-name rules, and when a cluster can classify. The fixture
 * commits an empty Net1.xml type document through XmlSerializer and opens a family on it. Clusters
 * are created through the family, and the rules of a cluster are written through its own
 * serializer.
 */
#include "analysis/store/model_tree.h"

#include <gtest/gtest.h>

#include "platform/oleaut/text_case.h"
#include "analysis/store/file_system_model_family.h"
#include "analysis/store/xml_serializer.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

using store_testing::clusterDefinition;
using store_testing::StoreFolderFixture;

TEST(SingleClusterTest, DisplayTextFilterAndEquality) {
  const auto tcp = clusterDefinition({{L"proto", Variant(L"tcp")}});
  // Text is name=value, and a value is cut to the length limit including the dots: workstation-17
  // has 14 characters and becomes workstati plus ..., 12 in all.
  EXPECT_EQ(tcp->displayName(L"fallback", 12), L"proto=tcp");
  EXPECT_EQ(clusterDefinition({{L"host", Variant(L"workstation-17")}})->displayName(L"", 12), L"host=workstati...");
  // Pairs are sorted by name and joined with semicolons, an empty Variant prints as nothing, and
  // -1 leaves the text uncut.
  EXPECT_EQ(clusterDefinition({{L"b", Variant(1)}, {L"a", Variant()}})->displayName(L"", -1), L"a=;b=1");
  // A cluster with no pairs shows the fallback name and builds no filter.
  EXPECT_EQ(SingleCluster().displayName(L"fallback", 12), L"fallback");
  EXPECT_EQ(SingleCluster().buildFilter(), nullptr);

  // The filter is an And group holding one Equal clause per pair.
  const EventFilterClausePtr filter = tcp->buildFilter();
  ASSERT_NE(filter, nullptr);
  auto* group = dynamic_cast<EventFilterGroupingClause<kFilterAnd>*>(filter.get());
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->childCount(), 1u);
  EXPECT_NE(dynamic_cast<EventFilterEqualClause*>(group->child(0).get()), nullptr);

  const auto a = clusterDefinition({{L"a", Variant(1)}, {L"b", Variant(L"x")}});
  // An integer 1 and a double 1.0 compare as equal values, but a different variety makes the
  // clusters unequal.
  const auto b = clusterDefinition({{L"a", Variant(1.0)}, {L"b", Variant(L"x")}});
  EXPECT_TRUE(a->equals(*b));
  b->variety = 0;
  EXPECT_FALSE(a->equals(*b));
  EXPECT_FALSE(a->equals(*clusterDefinition({{L"a", Variant(1)}})));  // shorter: never read past its end
  EXPECT_FALSE(clusterDefinition({{L"a", Variant(1)}})->equals(*a));
}

struct TreeLogicFixture : StoreFolderFixture {
  TreeLogicFixture() {
    // The type document must exist on disk before the family is opened on it.
    XmlSerializer((root / "types" / "Net1.xml").wstring(), true, true).commit();
    family = std::make_unique<FileSystemModelFamily>(typeFolder + L"/Net1.xml");
  }
  std::unique_ptr<FileSystemModelFamily> family;
};

TEST_F(TreeLogicFixture, ClustersIterateByTheirTextWithTheMiscellaneousOneLast) {
  // The null definition with a name creates the miscellaneous cluster.
  family->createCluster(nullptr, L"Other");
  family->createCluster(clusterDefinition({{L"proto", Variant(L"udp")}}), L"");
  const auto tcp = family->createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L"");
  // The definition matches an existing one when case is ignored, so the existing cluster is
  // returned and no new one is made.
  EXPECT_EQ(family->createCluster(clusterDefinition({{L"PROTO", Variant(L"TCP")}}), L""), tcp);
  std::vector<std::wstring> order;
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it) order.push_back((*it)->displayName());
  EXPECT_EQ(order, (std::vector<std::wstring>{L"proto=tcp", L"proto=udp", L"Other"}));

  const auto icmp = clusterDefinition({{L"proto", Variant(L"icmp")}});
  // No cluster matches icmp: with an empty second argument the lookup returns end, and with a
  // non-empty one it returns the miscellaneous cluster, the last one.
  EXPECT_EQ(family->findClusterForDefinition(icmp, L""), family->modelsEnd());
  EXPECT_EQ(family->findClusterForDefinition(icmp, L"misc"), std::prev(family->modelsEnd()));
  EXPECT_EQ(family->findClusterForDefinition(clusterDefinition({{L"proto", Variant(L"tcp")}}), L""), tcp);
  // The lookup still finds the cluster after its GUID has been case-folded.
  EXPECT_EQ(family->findClusterByName(foldCase((*tcp)->clusterGUID())), tcp);
  EXPECT_TRUE(family->hasClusterWithDefinition(*clusterDefinition({{L"proto", Variant(L"udp")}})));

  // The miscellaneous filter is a NotOr over one child per defined cluster, here tcp and udp.
  const EventFilterClausePtr misc = family->buildMiscClusterFilter();
  auto* notOr = dynamic_cast<EventFilterGroupingClause<kFilterNotOr>*>(misc.get());
  ASSERT_NE(notOr, nullptr);
  EXPECT_EQ(notOr->childCount(), 2u);
}

TEST_F(TreeLogicFixture, UniqueAndRenamedReportNamesIgnoreCase) {
  family->renameClassification(family->classificationsBegin(), L"Report1");
  family->createClassification(L"report2");
  // Report1 and report2 are both taken even though their case differs, so the next free name is
  // Report3.
  EXPECT_EQ(family->uniqueClassificationName(L"Report"), L"Report3");
  // Renaming to the same name in another case is allowed, but renaming onto report2 in any case is
  // refused.
  EXPECT_TRUE(family->renameClassification(family->findClassification(L"Report1"), L"REPORT1"));
  EXPECT_FALSE(family->renameClassification(family->findClassification(L"REPORT1"), L"Report2"));
  EXPECT_TRUE(family->isClassificationNameFree(L"Report3"));
}

TEST_F(TreeLogicFixture, AnUntrainedClusterClassifiesOnlyWithAnEnabledRule) {
  const auto cluster = *family->createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L"");
  EXPECT_FALSE(cluster->isTrained());
  EXPECT_FALSE(cluster->canClassify());

  FilterCondition condition;
  condition.columnName = L"port";
  condition.argument = Variant(22);
  EventRule rule;
  rule.name = L"ssh";
  rule.disabled = true;
  rule.filter = makeConditionClause(kFilterEqual, condition);
  EventRuleList rules;
  rules.insert(rule, 0);
  // A rule that is disabled, even once saved and committed, does not let an untrained cluster
  // classify.
  cluster->serializer().saveTrainingRules(rules);
  cluster->serializer().commit();
  EXPECT_FALSE(cluster->canClassify());

  rule.disabled = false;
  EventRuleList enabled;
  enabled.insert(rule, 0);
  cluster->serializer().saveTrainingRules(enabled);
  cluster->serializer().commit();
  EXPECT_TRUE(cluster->canClassify());
}

}  // namespace
}  // namespace orvane
