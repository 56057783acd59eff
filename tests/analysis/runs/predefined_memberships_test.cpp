// Which memberships precedents and rules fix before learning.
#include <gtest/gtest.h>

#include "analysis/engine/data_compiler.h"
#include "analysis/filter/event_filter_clause.h"
#include "analysis/runs/predefined_memberships.h"

namespace orvane {
namespace {

// One continuous model column "port"; events and precedents of one row holding the value given.
struct PortModel {
  // One continuous column, so each event row holds exactly one value, the port.
  PortModel() {
    ColumnDefinition d;
    d.name = L"port";
    d.type = MiningDataType::kContinuousInteger;
    columns.push_back(d);
    statistics = ModelStatistics(columns);
    // The compiler's source has the same single column, as a long, so rule filters on "port"
    // resolve against it.
    compiler.setSourceColumns(FieldDescriptors{{L"port", FieldType::forLong()}});
  }
  static void fill(CompiledEvent& e, float port) {
    EventRow row(1, 0);
    row.values = {port};
    e.appendRow(row, nullptr);
  }
  static Precedent precedent(float port, float membership, bool included) {
    // Weight 1 and a last argument of 0.0; membership and the included flag decide how it counts
    // when memberships are applied.
    Precedent p(1, membership, included, 0.0);
    fill(p, port);
    return p;
  }
  static EventRule rule(const wchar_t* name, float port, float membership, bool disabled = false) {
    EventRule r;
    r.name = name;
    r.membership = membership;
    r.disabled = disabled;
    // The port is compared as a 32-bit integer, so 53.0f becomes 53 and equals the events' float
    // 53.
    r.filter = makeConditionClause(kFilterEqual, FilterCondition{false, 0, 0, L"port", Variant(std::int32_t(port))});
    return r;
  }

  ModelColumns columns;
  ModelStatistics statistics;
  DataCompiler compiler{columns, statistics, EventSampler(), SequenceSettings(), nullptr};
};

// Four events on ports 80, 443, 53 and 25, plus a fifth appended for the unmatched 8080 precedent.
// Port 80 takes the included precedent's 0.9 over rule a. The 443 precedent is not included, so
// rule e gives 0.6. On 53, rule b is disabled, so c (inserted before d) gives 0.4 rather than 0.5.
// Port 25 matches nothing and stays 0. The appended event carries 0.7.
TEST(PredefinedMemberships, IncludedPrecedentsWinOverRulesAndTheFirstEnabledRuleWins) {
  PortModel model;
  CompiledEventList events;
  for (float port : {80.0f, 443.0f, 53.0f, 25.0f}) PortModel::fill(events.addEvent(1, 0), port);
  PrecedentSet precedents;
  precedents.insert(PortModel::precedent(80, 0.9f, true));
  precedents.insert(PortModel::precedent(443, 0.2f, false));  // not for training: ignored
  precedents.insert(PortModel::precedent(8080, 0.7f, true));  // equals no event: joins them
  EventRuleList rules;
  rules.insert(PortModel::rule(L"a", 80, 0.1f), 0);
  rules.insert(PortModel::rule(L"b", 53, 0.3f, true), 1);
  rules.insert(PortModel::rule(L"c", 53, 0.4f), 2);
  rules.insert(PortModel::rule(L"d", 53, 0.5f), 3);
  rules.insert(PortModel::rule(L"e", 443, 0.6f), 4);

  // Only the 8080 precedent is appended, since no event equals it; the excluded 443 precedent and
  // the matched 80 one add nothing.
  std::optional<std::vector<float>> predefined = appendUnmatchedPrecedents(events, precedents, model.compiler, nullptr);
  ASSERT_TRUE(predefined.has_value());
  ASSERT_EQ(events.size(), 5u);
  // The appended fifth event compares equal to the precedent the set finds for it.
  EXPECT_EQ(events[4].compare(*precedents.find(events[4])), 0);
  // The 4 is the number of events filled before the append; the vector must already hold one entry
  // per event, five here.
  ASSERT_TRUE(applyPrecedentsAndRules(events, 4, precedents, rules, model.statistics, model.compiler, *predefined,
                                      nullptr));
  EXPECT_EQ(*predefined, (std::vector<float>{0.9f, 0.6f, 0.4f, 0.0f, 0.7f}));
}

// A stop requested before either call makes the append return no vector and the apply step return
// false.
TEST(PredefinedMemberships, AStopLeavesNothingDecided) {
  PortModel model;
  CompiledEventList events;
  PortModel::fill(events.addEvent(1, 0), 80);
  PrecedentSet precedents;
  StopFlagNotificator stop;
  stop.requestStop();
  EXPECT_FALSE(appendUnmatchedPrecedents(events, precedents, model.compiler, &stop).has_value());
  std::vector<float> predefined(1, 0.0f);
  EXPECT_FALSE(applyPrecedentsAndRules(events, 1, precedents, EventRuleList(), model.statistics, model.compiler,
                                       predefined, &stop));
}

}  // namespace
}  // namespace orvane
