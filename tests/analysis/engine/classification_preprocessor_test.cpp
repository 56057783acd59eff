/*
 * Tests RPBasedPreprocessor, which decides an event's membership from precedents and event rules
 * ahead of any kernel scoring. Without either it decides nothing. A matching precedent beats a
 * matching rule, and among rules the first enabled match by list position decides. Every event
 * here is a single row holding one port value, built by the fixture.
 */
#include "analysis/engine/classification_preprocessor.h"

#include <gtest/gtest.h>

#include "analysis/base/model_columns.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/filter/event_rule.h"

namespace orvane {
namespace {

// One continuous model column "port"; events of one row holding the value given.
struct PreprocessorFixture {
  ModelColumns columns;
  ModelStatistics statistics;
  RawColumnSet raw;

  PreprocessorFixture() {
    ColumnDefinition d;
    d.name = L"port";
    d.type = MiningDataType::kContinuousInteger;
    columns.push_back(d);
    statistics = ModelStatistics(columns);
  }
  static CompiledEvent event(float port) {
    CompiledEvent e(1, 0);
    EventRow row(1, 0);
    row.values = {port};
    e.appendRow(row, nullptr);
    return e;
  }
  static Precedent precedent(float port, float membership) {
    Precedent p(1, membership, false, 0.0);
    EventRow row(1, 0);
    row.values = {port};
    p.appendRow(row, nullptr);
    return p;
  }
  static EventRule rule(const wchar_t* name, float port, float membership, bool disabled) {
    EventRule r;
    r.name = name;
    r.membership = membership;
    r.disabled = disabled;
    // The filter compares column port for equality with the value taken as a 32-bit integer.
    r.filter = makeConditionClause(kFilterEqual, FilterCondition{false, 0, 0, L"port", Variant(std::int32_t(port))});
    return r;
  }
};

TEST(RPBasedPreprocessor, WithoutPrecedentsAndRulesDecidesNothing) {
  PreprocessorFixture f;
  RPBasedPreprocessor none;
  // The preset membership shows that a preprocessor which decides nothing leaves the output
  // untouched.
  float m = 0.25f;
  TopmostResult reason;
  EXPECT_FALSE(none.applyWithReason(PreprocessorFixture::event(80), f.statistics, m, reason));
  EXPECT_FALSE(none.apply(PreprocessorFixture::event(80), f.statistics, m));
  EXPECT_EQ(m, 0.25f);
  EXPECT_EQ(reason.precedent, nullptr);
  EXPECT_EQ(reason.rule, nullptr);
}

TEST(RPBasedPreprocessor, PrecedentWinsOverAMatchingRule) {
  PreprocessorFixture f;
  PrecedentSet precedents;
  precedents.insert(PreprocessorFixture::precedent(80, 0.9f));
  EventRuleList rules;
  rules.insert(PreprocessorFixture::rule(L"web", 80, 0.1f, false), 0);
  // The precedent's 0.9 must come out rather than the rule's 0.1. The reason points at the
  // precedent stored in the set, not at a copy of it.
  RPBasedPreprocessor p(&precedents, &rules, &f.raw);
  float m = 0;
  TopmostResult reason;
  ASSERT_TRUE(p.applyWithReason(PreprocessorFixture::event(80), f.statistics, m, reason));
  EXPECT_EQ(m, 0.9f);
  EXPECT_EQ(reason.precedent, &*precedents.begin());
  EXPECT_EQ(reason.rule, nullptr);
}

TEST(RPBasedPreprocessor, FirstEnabledMatchingRuleInListOrderDecides) {
  PreprocessorFixture f;
  EventRuleList rules;
  rules.insert(PreprocessorFixture::rule(L"a disabled", 443, 0.7f, true), 0);
  // Positions 0, 1, 2 differ from the names' alphabetical order, so list position and name order
  // can be told apart. The disabled rule at position 0 is skipped.
  rules.insert(PreprocessorFixture::rule(L"z first", 443, 0.2f, false), 1);
  rules.insert(PreprocessorFixture::rule(L"b second", 443, 0.3f, false), 2);
  RPBasedPreprocessor p(&rules, &f.raw);
  float m = 0;
  TopmostResult reason;
  ASSERT_TRUE(p.applyWithReason(PreprocessorFixture::event(443), f.statistics, m, reason));
  EXPECT_EQ(m, 0.2f);
  ASSERT_NE(reason.rule, nullptr);
  EXPECT_EQ(reason.rule->name, L"z first");
  // Port 22 matches no rule, so apply returns false.
  EXPECT_FALSE(p.apply(PreprocessorFixture::event(22), f.statistics, m));
}

TEST(RPBasedPreprocessor, DisabledRuleNeverDecides) {
  PreprocessorFixture f;
  EventRuleList rules;
  rules.insert(PreprocessorFixture::rule(L"off", 443, 0.7f, true), 0);
  RPBasedPreprocessor p(&rules, &f.raw);
  float m = 0;
  // The only rule matches but is disabled, so nothing decides.
  EXPECT_FALSE(p.apply(PreprocessorFixture::event(443), f.statistics, m));
}

}  // namespace
}  // namespace orvane
