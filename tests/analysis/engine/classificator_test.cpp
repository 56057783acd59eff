/*
 * Tests Classificator, which scores compiled events against learned basis events with an additive
 * kernel. It hands each event, with its membership, verdict, chart and polar coordinates and
 * column impacts, to a ClassifiedEventCollection. The early tests pin down the membership etta /
 * (etta + Q + D) on one-basis models, where D = K(e,e) − 2 K(e,b) for one basis event of weight 1,
 * along with the axes and the normalised kernel. Later tests cover width checks, preprocessors,
 * untrained classificators, stop requests and reading a data source in batches. The last groups
 * compare threaded scoring, prepared collections and classifyAll bit for bit with single-threaded
 * or batch-by-batch runs.
 */
#include "analysis/engine/classificator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "analysis/base/notificator.h"
#include "analysis/datasource/stl_based_data_source.h"
#include "analysis/engine/classification_preprocessor.h"
#include "analysis/engine/coordinate_samples.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/filter/event_rule.h"
#include "platform/oleaut/com_error.h"
#include "tests/support/rows_in_order_source.h"
#include "classification_fixtures.h"

namespace orvane {
namespace {

using testing::makeEvent;
using testing::RecordingCollection;
using testing::Rows;
using testing::TinyModel;

// Argument 1 makes verdicts carry their reason, as the test that switches reasons on and off
// shows.
const TopmostSettings kRunSettings(1);

// One basis event (0) of weight 1 on one column: K(e, b) = exp(-e^2), Q = 1.
void oneBasisModel(TinyModel& model, float etta, float q) {
  // At value 0 this basis event gives K(e,b) = K(e,e) = 1, so D = −1. Far away D = 1.
  model.addBasis({{0}}, 1.0f, 1.0f);
  model.results.etta = etta;
  model.results.quadraticForm = q;
}

float membershipOf(TinyModel& model, Classificator& c, float value) {
  KernelCalculator kernel(model.columns, model.statistics, model.kernel, model.normalised);
  // membership asks the preprocessor first and returns the kernel score only when the preprocessor
  // decides nothing.
  return c.membership(makeEvent({{value}}), kernel, model.statistics);
}

TEST(Classificator, MembershipWithEttaZeroIsOneExactlyWhenQPlusDIsNotPositive) {
  TinyModel atCentre(1);
  oneBasisModel(atCentre, 0.0f, 1.0f);  // e = b: D = 1 - 2 = -1 = -Q
  // Q + D = 0 counts as not positive, so the membership is exactly 1.
  EXPECT_EQ(membershipOf(atCentre, *atCentre.classificator(kRunSettings), 0), 1.0f);
  TinyModel beyond(1);
  oneBasisModel(beyond, 0.0f, 1.001f);
  // Q + D = 0.001 gives 0 / 0.001 = 0.
  EXPECT_EQ(membershipOf(beyond, *beyond.classificator(kRunSettings), 0), 0.0f);
}

TEST(Classificator, MembershipIsEttaOverEttaPlusQPlusDClampedToOne) {
  TinyModel model(1);
  oneBasisModel(model, 0.5f, 1.0f);
  auto c = model.classificator(kRunSettings);
  // Far away K(e, b) = 0 and K(e, e) = 1: D = 1, membership 0.5 / (0.5 + 1 + 1).
  EXPECT_FLOAT_EQ(membershipOf(model, *c, 100), 0.2f);
  EXPECT_FLOAT_EQ(membershipOf(model, *c, 0), 1.0f);  // at the centre D = -Q
  const float m = membershipOf(model, *c, 1);
  // At distance 1, K(e,b) = exp(−1), so D = 1 − 2 exp(−1) ≈ 0.264 and the membership ≈ 0.5 / 1.764
  // ≈ 0.283.
  EXPECT_FLOAT_EQ(m, 0.5f / (0.5f + 1.0f + 1.0f - 2.0f * std::exp(-1.0f)));
  TinyModel inside(1);
  oneBasisModel(inside, 0.5f, 0.5f);  // etta + Q + D = 0 at the basis event
  // The denominator reaches 0 with a positive etta, and the result is still clamped to 1.
  EXPECT_EQ(membershipOf(inside, *inside.classificator(kRunSettings), 0), 1.0f);
}

TEST(Classificator, ChartAndPolarCoordinatesFromTheAxes) {
  TinyModel model(1);
  oneBasisModel(model, 0.5f, 1.0f);
  model.results.xweights = {2.0f};
  model.results.yweights = {0.0f};
  model.results.zweights = {0.0f};
  // x = 2 K(e,b) − 1, which is 1 at the basis event and −1 far away.
  model.results.xcenter = 1.0f;
  auto c = model.classificator(kRunSettings);
  CompiledEventList events;
  events.push_back(makeEvent({{0}}));
  events.push_back(makeEvent({{100}}));
  RecordingCollection sink;
  // Samples gather each event's chart coordinate and membership. No impacts are sampled in this
  // run.
  CoordinateSamples samples(true);
  ASSERT_EQ(c->classifyEvents(events, model.statistics, RawColumnSet(), sink, &samples), 2);
  // At the centre: x = 2 - 1, and |Q + D| = 0 puts the polar point at the origin.
  EXPECT_FLOAT_EQ(sink.received[0].coordinates[0], 1.0f);
  EXPECT_FLOAT_EQ(sink.received[0].coordinates[3], 0.0f);
  // Far away: x = -1 and |Q + D| = 2, so the polar point lies at distance sqrt(2).
  EXPECT_FLOAT_EQ(sink.received[1].coordinates[0], -1.0f);
  // The polar x is negative here, with magnitude sqrt(2 / (1 + FLT_EPSILON)) from |Q + D| = 2.
  EXPECT_NEAR(sink.received[1].coordinates[3], -std::sqrt(2.0 / (1.0 + FLT_EPSILON)), 1e-6);
  EXPECT_EQ(samples.chartX, (std::vector<float>{1.0f, -1.0f}));
  EXPECT_EQ(samples.membership.size(), 2u);
  EXPECT_TRUE(samples.impacts.empty());
}

TEST(Classificator, NormalisedModelPlacesEventsWithNormalisedKernelValues) {
  TinyModel model(1);
  model.normalised = true;
  oneBasisModel(model, 0.5f, 1.0f);
  model.results.xweights = {1.0f};
  model.results.yweights = {0.0f};
  model.results.zweights = {0.0f};
  auto c = model.classificator(kRunSettings);
  CompiledEventList events;
  events.push_back(makeEvent({{0}, {0}}));  // K(e, e) = 2, K(e, b) = 1
  RecordingCollection sink;
  ASSERT_EQ(c->classifyEvents(events, model.statistics, RawColumnSet(), sink, nullptr), 1);
  // The normalised value is S = 1 / sqrt(2 · 1), and with coefficient 1 the chart x is S itself.
  EXPECT_FLOAT_EQ(sink.received[0].coordinates[0], 1.0f / std::sqrt(2.0f));
  // S = 1 / sqrt 2, D = 1 - 2 S.
  EXPECT_FLOAT_EQ(sink.received[0].membership, 0.5f / (1.5f + 1.0f - 2.0f / std::sqrt(2.0f)));
}

TEST(Classificator, NormalisedModelTakesAnEventWithoutRowsAsUnlikeEverything) {
  TinyModel model(1);
  model.normalised = true;
  oneBasisModel(model, 0.5f, 1.0f);
  model.results.xweights = {1.0f};
  model.results.yweights = {0.0f};
  model.results.zweights = {0.0f};
  auto c = model.classificator(kRunSettings);
  CompiledEventList events;
  // An event without rows has K(e,e) = 0. The expected values show it is taken as S = 0 rather
  // than as a quotient by zero.
  events.push_back(CompiledEvent(1, 0));
  RecordingCollection sink;
  ASSERT_EQ(c->classifyEvents(events, model.statistics, RawColumnSet(), sink, nullptr), 1);
  EXPECT_FLOAT_EQ(sink.received[0].membership, 0.5f / 2.5f);  // S = 0, D = 1
  // Finite values show that no 0/0 reaches the chart or polar position.
  for (float x : sink.received[0].coordinates) EXPECT_TRUE(std::isfinite(x));
}

TEST(Classificator, WithoutAxesForEveryBasisEventCoordinatesAndImpactsAreZero) {
  TinyModel model(2);
  model.addBasis({{0, 0}}, 0.5f, 0.9f);
  model.addBasis({{10, 10}}, 0.5f, 0.9f);
  model.results.etta = 0.2f;
  model.results.quadraticForm = 0.5f;
  model.results.xweights = {1.0f};  // fewer values than basis events
  model.results.yweights = {1.0f};
  model.results.zweights = {1.0f};
  auto c = model.classificator(kRunSettings);
  CompiledEventList events;
  events.push_back(makeEvent({{0, 3}}));
  RecordingCollection sink;
  ASSERT_EQ(c->classifyEvents(events, model.statistics, RawColumnSet(), sink, nullptr), 1);
  // Axes shorter than the basis are not used at all. Every coordinate is 0, and each of the two
  // columns gets impact 0.
  for (float x : sink.received[0].coordinates) EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(sink.received[0].impacts, (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(sink.received[0].verdict.entries.size(), 1u);  // the verdict is still explained

  // With axes, the explaining column gets its share as impact.
  model.results.xweights = {1.0f, 0.0f};
  model.results.yweights = {0.0f, 1.0f};
  model.results.zweights = {0.0f, 0.0f};
  auto withAxes = model.classificator(kRunSettings);
  RecordingCollection sink2;
  ASSERT_EQ(withAxes->classifyEvents(events, model.statistics, RawColumnSet(), sink2, nullptr), 1);
  // The event (0, 3) differs from the basis event (0, 0) only in c1, and c1 takes the whole
  // impact.
  EXPECT_EQ(sink2.received[0].impacts, (std::vector<float>{0.0f, 1.0f}));
}

// The kernel and the verdict index the model columns by position: an event or a basis event
// of another width is refused before anything reads past its values.
TEST(Classificator, EventsWithoutOneValuePerModelColumnAreRefused) {
  TinyModel model(2);
  model.addBasis({{0, 0}}, 1.0f, 1.0f);
  model.results.etta = 0.5f;
  model.results.quadraticForm = 1.0f;
  auto c = model.classificator(kRunSettings);
  // One value too few and one too many against the model's two columns.
  for (const Rows& rows : {Rows{{1}}, Rows{{1, 2, 3}}}) {
    CompiledEventList events;
    events.push_back(makeEvent({{0, 1}}));
    events.push_back(makeEvent(rows));
    RecordingCollection sink;
    EXPECT_THROW(c->classifyEvents(events, model.statistics, RawColumnSet(), sink, nullptr), std::invalid_argument);
    // The valid first event was already handed on when the second one is refused.
    EXPECT_EQ(sink.count, 1);
    KernelCalculator kernel(model.columns, model.statistics, model.kernel, false);
    EXPECT_THROW(c->membership(makeEvent(rows), kernel, model.statistics), std::invalid_argument);
  }
  TinyModel narrow(2);
  narrow.addBasis({{0}}, 1.0f, 1.0f);
  // A basis event of the wrong width is refused as soon as the classificator is built.
  EXPECT_THROW(narrow.classificator(kRunSettings), std::invalid_argument);
}

// Rules over column c0 of the model: c0 = 5 gets membership 0.75.
struct RuleFixture {
  RuleFixture() {
    EventRule rule;
    rule.name = L"five";
    rule.membership = 0.75f;
    // The double 5.0 is compared with column c0, so only events with c0 = 5 match.
    rule.filter = makeConditionClause(kFilterEqual, FilterCondition{false, 0, 0, L"c0", Variant(5.0)});
    rules.insert(rule, 0);
  }
  EventRuleList rules;
  RPBasedPreprocessor preprocessor{&rules, nullptr};
};

TEST(Classificator, UntrainedFormHandsUndecidedEventsOnWithMinusOneAndAnEmptyVerdict) {
  TinyModel model(1);
  RuleFixture rules;
  // This form gets no basis events or learning results, so the kernel cannot score and only the
  // preprocessor can decide.
  Classificator c(model.columns, model.sequence, &rules.preprocessor, ChartWeights{}, nullptr);
  CompiledEventList events;
  events.push_back(makeEvent({{5}}));
  events.push_back(makeEvent({{6}}));
  RecordingCollection sink;
  ASSERT_EQ(c.classifyEvents(events, model.statistics, RawColumnSet(), sink, nullptr), 2);
  EXPECT_EQ(sink.received[0].membership, 0.75f);
  ASSERT_NE(sink.received[0].verdict.rule, nullptr);
  // An event that nothing decides gets −1, no marker, an empty verdict and no impacts.
  EXPECT_EQ(sink.received[1].membership, -1.0f);
  EXPECT_EQ(sink.received[1].marker, nullptr);
  EXPECT_TRUE(sink.received[1].verdict.entries.empty());
  EXPECT_EQ(sink.received[1].verdict.rule, nullptr);
  EXPECT_TRUE(sink.received[1].impacts.empty());
  KernelCalculator kernel(model.columns, model.statistics, model.kernel, false);
  EXPECT_EQ(c.membership(makeEvent({{6}}), kernel, model.statistics), -1.0f);
  Classificator bare(model.columns, model.sequence, nullptr, ChartWeights{}, nullptr);
  // Without a preprocessor nothing decides, not even the event the rule would match.
  EXPECT_EQ(bare.membership(makeEvent({{5}}), kernel, model.statistics), -1.0f);
}

TEST(Classificator, KernelMembershipPassesThePreprocessorOver) {
  testing::DecidesEveryEvent decidesAll(0.25f);
  TinyModel model(1);
  oneBasisModel(model, 0.5f, 1.0f);
  auto decided = model.classificator(kRunSettings, &decidesAll);
  KernelCalculator kernel(model.columns, model.statistics, model.kernel, false);
  std::vector<float> scratch;
  EXPECT_EQ(decided->membership(makeEvent({{1}}), kernel, model.statistics), 0.25f);
  // kernelMembership skips the preprocessor and returns the score a classificator without one
  // gives.
  EXPECT_EQ(decided->kernelMembership(makeEvent({{1}}), kernel, scratch),
            membershipOf(model, *model.classificator(kRunSettings), 1));
  Classificator untrained(model.columns, model.sequence, &decidesAll, ChartWeights{}, nullptr);
  // Untrained, the kernel score is −1 even though the preprocessor would decide.
  EXPECT_EQ(untrained.kernelMembership(makeEvent({{1}}), kernel, scratch), -1.0f);
}

TEST(Classificator, PreprocessorDecisionCarriesItsReasonOnlyWithReasons) {
  for (std::int32_t withReasons : {1, 0}) {
    TinyModel model(1);
    oneBasisModel(model, 0.5f, 1.0f);
    RuleFixture rules;
    auto c = model.classificator(TopmostSettings(withReasons), &rules.preprocessor);
    CompiledEventList events;
    events.push_back(makeEvent({{5}}));
    RecordingCollection sink;
    ASSERT_EQ(c->classifyEvents(events, model.statistics, RawColumnSet(), sink, nullptr), 1);
    EXPECT_EQ(sink.received[0].membership, 0.75f);
    EXPECT_EQ(sink.received[0].marker, nullptr);
    // The rule reaches the verdict only when reasons are asked for. The membership of 0.75 comes
    // either way and is never a marker.
    EXPECT_EQ(sink.received[0].verdict.rule != nullptr, withReasons == 1);
    EXPECT_EQ(sink.received[0].verdict.precedent, nullptr);
  }
}

TEST(Classificator, StopRequestEndsTheLoopAndKeepsWhatWasHandedOn) {
  TinyModel model(1);
  oneBasisModel(model, 0.5f, 1.0f);
  StopFlagNotificator stop;
  auto c = model.classificator(kRunSettings, nullptr, &stop);
  CompiledEventList events;
  for (int i = 0; i < 5; ++i) events.push_back(makeEvent({{static_cast<float>(i)}}));
  RecordingCollection sink;
  sink.onAdd = [&] {
    // The stop is raised during the second add, so exactly two events are handed on and the call
    // returns −1.
    if (sink.count == 2) stop.requestStop();
  };
  EXPECT_EQ(c->classifyEvents(events, model.statistics, RawColumnSet(), sink, nullptr), -1);
  EXPECT_EQ(sink.count, 2);
  KernelCalculator kernel(model.columns, model.statistics, model.kernel, false);
  // The flag stays raised, so later single-event calls also return −1.
  EXPECT_EQ(c->membership(makeEvent({{0}}), kernel, model.statistics), -1.0f);
}

TEST(Classificator, ClassifiesADataSourceInBatchesUntilItIsExhausted) {
  TinyModel model(2);
  model.addBasis({{0, 0}}, 1.0f, 1.0f);
  model.results.etta = 0.5f;
  model.results.quadraticForm = 1.0f;
  VariantRowSet rows;
  // Row i has c0 = i and c1 = 0. Column note is in the source but not in the model.
  for (int i = 0; i < 5; ++i) rows.insert({Variant(double(i)), Variant(0.0), Variant(std::wstring(L"r") + std::to_wstring(i))});
  STLBasedDataSource source(std::move(rows), FieldDescriptors{{L"c0", FieldType::forDouble()},
                                                             {L"c1", FieldType::forDouble()},
                                                             {L"note", FieldType::forText()}});
  StopFlagNotificator stop;
  auto c = model.classificator(kRunSettings, nullptr, &stop);
  RecordingCollection sink;
  EXPECT_EQ((*c)(source, 2, sink, nullptr), 2);
  EXPECT_EQ((*c)(source, 2, sink, nullptr), 2);
  stop.requestStop();
  // Stopped before reading, the fifth row stays in the source for the next classificator.
  EXPECT_EQ((*c)(source, 2, sink, nullptr), -1);  // asked before the batch is read
  auto resumed = model.classificator(kRunSettings);
  EXPECT_EQ((*resumed)(source, 2, sink, nullptr), 1);
  // A return of 0 marks the exhausted source, distinct from −1 for a stop.
  EXPECT_EQ((*resumed)(source, 2, sink, nullptr), 0);
  ASSERT_EQ(sink.received.size(), 5u);
  EXPECT_FLOAT_EQ(sink.received[0].membership, 1.0f);
  // Row 4 lies at squared distance 16 from the basis event, so K = exp(−16) and the membership is
  // 0.5 / (2.5 − 2 exp(−16)).
  EXPECT_FLOAT_EQ(sink.received[4].membership, 0.5f / (2.5f - 2.0f * std::exp(-16.0f)));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(Classificator, GroupedSequencesAreCompiledAcrossBatchesByOneCompiler) {
  testing::TinyModel model(2);
  model.addBasis({{0, 0}}, 1.0f, 1.0f);
  model.results.etta = 0.5f;
  model.results.quadraticForm = 1.0f;
  model.sequence.isTrivial = false;
  model.sequence.groupingColumns = {L"g"};
  model.sequence.maxLength = 3;
  VariantRowSet rows;
  // The group g = i % 3 cycles through the source, so each group's rows are spread over several
  // batches of five.
  for (int i = 0; i < 12; ++i) rows.insert({Variant(double(i % 4)), Variant(double(i)), Variant(std::int32_t{i % 3})});
  STLBasedDataSource source(std::move(rows), FieldDescriptors{{L"c0", FieldType::forDouble()},
                                                             {L"c1", FieldType::forDouble()},
                                                             {L"g", FieldType::forLong()}});
  auto c = model.classificator(kRunSettings);
  testing::RecordingCollection sink;
  std::int32_t total = 0, got = 0;
  int calls = 0;
  // Calls repeat until a return of 0 marks the exhausted source.
  while ((got = (*c)(source, 5, sink, nullptr)) > 0) {
    total += got;
    ++calls;
  }
  EXPECT_EQ(got, 0);
  EXPECT_GT(calls, 1);
  // Every counted event reached the collection.
  EXPECT_EQ(total, sink.count);
  EXPECT_GE(total, 12);  // every row starts an event
  for (const auto& r : sink.received) {
    EXPECT_GE(r.membership, 0.0f);
    EXPECT_LE(r.membership, 1.0f);
  }

  // The untrained form compiles with fresh statistics and decides nothing without a preprocessor.
  VariantRowSet more;
  for (int i = 0; i < 4; ++i) more.insert({Variant(double(i)), Variant(0.0), Variant(std::int32_t{i % 2})});
  STLBasedDataSource source2(std::move(more), FieldDescriptors{{L"c0", FieldType::forDouble()},
                                                              {L"c1", FieldType::forDouble()},
                                                              {L"g", FieldType::forLong()}});
  // Untrained and without a preprocessor, every event gets −1.
  Classificator untrained(model.columns, model.sequence, nullptr, ChartWeights{}, nullptr);
  testing::RecordingCollection sink2;
  while (untrained(source2, 10, sink2, nullptr) > 0) {
  }
  ASSERT_GE(sink2.count, 4);
  for (const auto& r : sink2.received) EXPECT_EQ(r.membership, -1.0f);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A cluster of 24 basis events over four columns and events to classify: sequences of one to
// three rows, basis events above and below the candidate threshold and events equal to basis
// events.
struct ManyEvents {
  explicit ManyEvents(int count = 9000) {
    // The fixed seed makes the basis and the events the same in every run, so the threaded and
    // single-threaded runs score the same data.
    std::mt19937 rng(7);
    std::normal_distribution<float> value(0.0f, 1.5f);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    auto randomRows = [&](int rows) {
      Rows r(static_cast<std::size_t>(rows));
      for (auto& row : r)
        for (int c = 0; c < 4; ++c) row.push_back(value(rng) + static_cast<float>(c % 2) * 3.0f);
      return r;
    };
    constexpr int kBasis = 24;
    for (int b = 0; b < kBasis; ++b) {
      // Basis events alternate between one and two rows, each of weight 1/24, with a random
      // membership in [0, 1). Their axis coefficients lie in [−0.5, 0.5).
      model.addBasis(randomRows(1 + b % 2), 1.0f / kBasis, share(rng));
      for (auto* axis : {&model.results.xweights, &model.results.yweights, &model.results.zweights})
        axis->push_back(share(rng) - 0.5f);
    }
    model.results.etta = 2.0f;  // one-row events are mostly typical, longer ones not
    model.results.quadraticForm = 0.2f;
    for (int e = 0; e < count; ++e)
      events.push_back(e % 97 == 0 ? model.basis[static_cast<std::size_t>(e % kBasis)] : makeEvent(randomRows(1 + e % 3)));
  }

  testing::TinyModel model{4};
  CompiledEventList events;
};

// Every field of the first n results, to the bit.
void expectSameResults(const std::vector<testing::Received>& one, const std::vector<testing::Received>& many,
                       std::size_t n) {
  ASSERT_GE(one.size(), n);
  ASSERT_GE(many.size(), n);
  // Comparing bit patterns tells apart values that compare equal, such as 0 and −0, and treats a
  // NaN as equal to itself.
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const auto& a = one[i];
    const auto& b = many[i];
    // Values are asserted first, because differing values mean the events are out of order and the
    // other fields would not be worth comparing.
    ASSERT_EQ(a.values, b.values);
    EXPECT_EQ(bits(a.membership), bits(b.membership));
    EXPECT_EQ(a.marker, b.marker);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(bits(a.coordinates[k]), bits(b.coordinates[k]));
    ASSERT_EQ(a.impacts.size(), b.impacts.size());
    for (std::size_t k = 0; k < a.impacts.size(); ++k) EXPECT_EQ(bits(a.impacts[k]), bits(b.impacts[k]));
    EXPECT_EQ(a.verdict.closestBasisEvent, b.verdict.closestBasisEvent);
    EXPECT_EQ(a.verdict.rule, b.verdict.rule);
    ASSERT_EQ(a.verdict.entries.size(), b.verdict.entries.size());
    for (std::size_t k = 0; k < a.verdict.entries.size(); ++k) {
      EXPECT_EQ(a.verdict.entries[k].column, b.verdict.entries[k].column);
      EXPECT_EQ(a.verdict.entries[k].row, b.verdict.entries[k].row);
      EXPECT_EQ(bits(a.verdict.entries[k].share), bits(b.verdict.entries[k].share));
    }
  }
}

// Scoring on many threads must give, event for event and in input order, exactly what one
// thread gives: memberships, verdicts, explanations, coordinates and impacts to the bit.
TEST(Classificator, ManyThreadsHandOnWhatOneThreadDoesInTheSameOrder) {
  ManyEvents fixture;
  auto classify = [&](unsigned threads) {
    auto c = fixture.model.classificator(kRunSettings);
    c->setMaxThreads(threads);
    RecordingCollection sink;
    CoordinateSamples samples(true);
    // Sampling is on, so it is checked under threads too, with one membership sample per event
    // handed on.
    EXPECT_EQ(c->classifyEvents(fixture.events, fixture.model.statistics, RawColumnSet(), sink, &samples), 9000);
    EXPECT_EQ(samples.membership.size(), sink.received.size());
    return sink.received;
  };
  // Each call builds a fresh classificator and collection, one run with one thread and one with
  // eight.
  const auto one = classify(1);
  const auto many = classify(8);
  ASSERT_EQ(one.size(), many.size());
  expectSameResults(one, many, one.size());
  // The fixture exercises every kind of verdict.
  EXPECT_GT(std::count_if(one.begin(), one.end(), [](const auto& r) { return !r.verdict.entries.empty(); }), 100);
  // typicalEventVerdict is one marker, and any other non-null marker is another kind. Both kinds
  // must occur.
  EXPECT_TRUE(std::any_of(one.begin(), one.end(), [](const auto& r) { return r.marker == &typicalEventVerdict; }));
  EXPECT_TRUE(std::any_of(one.begin(), one.end(), [](const auto& r) { return r.marker != nullptr && r.marker != &typicalEventVerdict; }));
}

// Records as RecordingCollection does, but each record is made by prepare() on the scoring
// threads and only passed on by addPrepared(); preparing the event failOn throws.
struct PreparingCollection : RecordingCollection {
  struct Prepared : PreparedEvent {
    testing::Received received;
  };
  // Each prepared event gets its own Prepared object to fill.
  std::unique_ptr<PreparedEvent> newPrepared() const override { return std::make_unique<Prepared>(); }
  void prepare(const EventAccessor& event, float membership, const TopmostResult* verdict,
               const EventCoordinates& at, const float* impacts, PreparedEvent& out) const override {
    // The address comparison matches only the element of the list being classified, so exactly
    // that event fails.
    if (&event.event() == failOn) throw std::runtime_error("cannot be kept");
    static_cast<Prepared&>(out).received = testing::record(event, membership, verdict, at, impacts);
  }
  void addPrepared(PreparedEvent& prepared) override {
    ClassifiedEventCollection::addPrepared(prepared);
    // The record is appended only when it is handed on, so received follows hand-on order rather
    // than preparation order.
    received.push_back(static_cast<Prepared&>(prepared).received);
  }
  const CompiledEvent* failOn = nullptr;
};

// Decides the events whose first value is above 2.5, and checks that it is asked on one thread,
// about every event once, in input order.
struct OrderCheckingPreprocessor : ClassificationPreprocessor {
  explicit OrderCheckingPreprocessor(const CompiledEventList& events_p) : events(events_p) {}
  bool applyWithReason(const CompiledEvent& event, const ModelStatistics&, float& membership,
                       TopmostResult& reason) override {
    // caller was captured when the preprocessor was built, on the test's thread.
    EXPECT_EQ(std::this_thread::get_id(), caller);
    // asked indexes the event expected next, so any skip, repeat or reordering fails here.
    EXPECT_EQ(&event, &events[asked]) << "asked out of order";
    // The stop is raised from inside the preprocessor once stopAfter events have been asked about.
    if (++asked == stopAfter && stop != nullptr) stop->requestStop();
    // With decides false it never decides, and the results equal those of a run without a
    // preprocessor.
    if (!decides || event.values(0)[0] <= 2.5f) return false;
    membership = 0.25f;
    reason.rule = &rule;
    return true;
  }
  bool apply(const CompiledEvent& event, const ModelStatistics& statistics, float& membership) override {
    TopmostResult ignored;
    return applyWithReason(event, statistics, membership, ignored);
  }
  const CompiledEventList& events;
  std::thread::id caller = std::this_thread::get_id();
  std::size_t asked = 0;
  bool decides = true;
  std::size_t stopAfter = 0;
  StopFlagNotificator* stop = nullptr;
  EventRule rule;
};

TEST(Classificator, ManyThreadsAskThePreprocessorOnTheCallingThreadInOrder) {
  ManyEvents fixture(20000);  // more than the events scored ahead of the one handed on next
  auto classify = [&](unsigned threads) {
    OrderCheckingPreprocessor preprocessor(fixture.events);
    auto c = fixture.model.classificator(kRunSettings, &preprocessor);
    c->setMaxThreads(threads);
    RecordingCollection sink;
    EXPECT_EQ(c->classifyEvents(fixture.events, fixture.model.statistics, RawColumnSet(), sink, nullptr), 20000);
    // Every event is asked about exactly once, with eight threads as well as with one.
    EXPECT_EQ(preprocessor.asked, 20000u);
    EXPECT_EQ(c->preprocessor(), &preprocessor);  // back after the run
    return sink.received;
  };
  const auto one = classify(1);
  const auto many = classify(8);
  ASSERT_EQ(one.size(), many.size());
  expectSameResults(one, many, one.size());
  const auto decided = std::count_if(one.begin(), one.end(), [](const auto& r) { return r.verdict.rule != nullptr; });
  // Decided events must be a real share but far from all, so both the decided and the scored paths
  // are exercised.
  EXPECT_GT(decided, 100);
  EXPECT_LT(decided, 18000);
}

// A collection that prepares its events on the scoring threads is handed, in input order, what
// one added to on one thread is handed, decided events included; a preparation that fails ends
// the run with its error after exactly the events before it.
TEST(Classificator, PreparedEventsAreHandedOnAsAddedOnesAndTheirFailuresInTheirPlace) {
  ManyEvents fixture(20000);
  OrderCheckingPreprocessor preprocessor(fixture.events);  // one: its rule is the decided events' verdict
  auto c = fixture.model.classificator(kRunSettings, &preprocessor);
  RecordingCollection added;
  // The reference run adds each event on one thread, and the prepared runs must match it.
  ASSERT_EQ(c->classifyEvents(fixture.events, fixture.model.statistics, RawColumnSet(), added, nullptr), 20000);
  for (const unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    // asked is reset because the preprocessor expects to be asked from event 0 on.
    preprocessor.asked = 0;
    auto p = fixture.model.classificator(kRunSettings, &preprocessor);
    p->setMaxThreads(threads);
    PreparingCollection prepared;
    EXPECT_EQ(p->classifyEvents(fixture.events, fixture.model.statistics, RawColumnSet(), prepared, nullptr), 20000);
    ASSERT_EQ(prepared.received.size(), added.received.size());
    expectSameResults(added.received, prepared.received, added.received.size());
    EXPECT_EQ(prepared.count, 20000);

    prepared.received.clear();
    preprocessor.asked = 0;
    // Preparing event 7000 throws, so the run must end with that runtime_error after exactly the
    // 7000 events before it.
    prepared.failOn = &fixture.events[7000];
    EXPECT_THROW(p->classifyEvents(fixture.events, fixture.model.statistics, RawColumnSet(), prepared, nullptr),
                 std::runtime_error);
    EXPECT_EQ(prepared.received.size(), 7000u);
    expectSameResults(added.received, prepared.received, prepared.received.size());
  }
}

// A stop in mid-run, from the collection or while events are still being prepared, and an
// event that cannot be scored end the run with exactly a prefix of the events handed on.
TEST(Classificator, ManyThreadsEndingEarlyHandOnExactlyAPrefix) {
  ManyEvents fixture;
  RecordingCollection all;
  // A complete run gives the reference that every early end must be a prefix of.
  fixture.model.classificator(kRunSettings)->classifyEvents(fixture.events, fixture.model.statistics,
                                                            RawColumnSet(), all, nullptr);
  for (const char* what : {"collection", "preprocessor"}) {
    SCOPED_TRACE(what);
    StopFlagNotificator stop;
    OrderCheckingPreprocessor preprocessor(fixture.events);
    preprocessor.decides = false;  // so that the results are those of the run without it
    preprocessor.stop = &stop;
    auto c = fixture.model.classificator(kRunSettings, nullptr, &stop);
    c->setMaxThreads(8);
    RecordingCollection sink;
    if (std::string(what) == "collection") {
      sink.onAdd = [&] {
        // The stop comes during the 5000th add, and exactly 5000 events are kept even though the
        // threads had scored further ahead.
        if (sink.count == 5000) stop.requestStop();
      };
    } else {
      c->setPreprocessor(&preprocessor);
      // The preprocessor raises the stop when asked about the 3000th event. Events are asked about
      // before they are handed on, so not even the 3000th reaches the collection.
      preprocessor.stopAfter = 3000;
    }
    EXPECT_EQ(c->classifyEvents(fixture.events, fixture.model.statistics, RawColumnSet(), sink, nullptr), -1);
    if (std::string(what) == "collection") {
      EXPECT_EQ(sink.received.size(), 5000u);
    } else {
      EXPECT_EQ(preprocessor.asked, 3000u);
      EXPECT_LT(sink.received.size(), 3000u);
    }
    expectSameResults(all.received, sink.received, sink.received.size());
  }

  CompiledEventList damaged;
  for (std::size_t e = 0; e < fixture.events.size(); ++e)
    damaged.push_back(e == 7000 ? makeEvent({{1, 2, 3}}) : fixture.events[e]);
  auto c = fixture.model.classificator(kRunSettings);
  c->setMaxThreads(8);
  RecordingCollection sink;
  EXPECT_THROW(c->classifyEvents(damaged, fixture.model.statistics, RawColumnSet(), sink, nullptr),
               std::invalid_argument);
  // The 7000 events before the bad one are handed on, and no more.
  EXPECT_EQ(sink.received.size(), 7000u);
  expectSameResults(all.received, sink.received, sink.received.size());
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Records, besides what the recording collection keeps, the first row's raw values as the
// store would read them.
struct RawRecording : testing::RecordingCollection {
  void add(const EventAccessor& event, float membership, const TopmostResult* verdict, const EventCoordinates& at,
           const float* impacts) override {
    std::vector<std::wstring> row;
    for (std::int32_t j = 0; j < event.rawColumnCount(); ++j) {
      const Variant v = event.rawValue(0, j);
      // Text values are kept as they are, null text becomes <null text>, and anything else becomes
      // its variant type number in angle brackets.
      row.push_back(v.vt() == VT_BSTR ? (v.isNullText() ? L"<null text>" : v.bstr()) : L"<" + std::to_wstring(v.vt()) + L">");
    }
    raws.push_back(std::move(row));
    RecordingCollection::add(event, membership, verdict, at, impacts);
  }
  std::vector<std::vector<std::wstring>> raws;
};

// 60 rows of two model columns, a group column (runs of five rows) and a raw text column with
// repeated, empty and null values; row `bad` (when given) has a first value that is no number.
testing::RowsInOrderSource classifiedRows(std::size_t bad = SIZE_MAX) {
  std::vector<std::vector<Variant>> rows;
  for (std::size_t i = 0; i < 60; ++i) {
    // Row 0 and every 7th row get a null, other multiples of 5 get null text, and the rest get one
    // of four host names.
    const Variant note = i % 7 == 0 ? Variant::null() : i % 5 == 0 ? Variant::nullText()
                                                                   : Variant(L"host" + std::to_wstring(i % 4));
    // All values are text, with c0 = (i % 9) · 0.3, c1 = i % 4 and g = i / 5. Row bad gets a c0 of
    // x, which cannot be read as a number.
    rows.push_back({Variant(i == bad ? std::wstring(L"x") : std::to_wstring(static_cast<double>(i % 9) * 0.3)),
                    Variant(std::to_wstring(static_cast<double>(i % 4))), Variant(std::to_wstring(i / 5)), note});
  }
  return testing::RowsInOrderSource({L"c0", L"c1", L"g", L"note"}, std::move(rows));
}

struct SourceRun {
  explicit SourceRun(const char* mode) {
    model.addBasis({{0, 0}}, 1.0f, 1.0f);
    model.addBasis({{1.5f, 2}}, 0.5f, 0.4f);
    model.results.etta = 0.5f;
    model.results.quadraticForm = 1.0f;
    // Sorted and grouped sequences differ only in useDataSorting. Both group on g with at most
    // three rows.
    if (std::string(mode) != "single rows") {
      model.sequence.isTrivial = false;
      model.sequence.groupingColumns = {L"g"};
      model.sequence.maxLength = 3;
      model.sequence.useDataSorting = std::string(mode) == "sorted sequences";
    }
  }
  testing::TinyModel model{2};
};

// However the batches are read and compiled, the collection gets what calling the classificator
// batch after batch gives: the same events, values, raw values and results, in the same order.
TEST(Classificator, ClassifyingAWholeSourceHandsOnWhatBatchAfterBatchDoes) {
  for (const char* mode : {"single rows", "sorted sequences", "grouped sequences"}) {
    // Limit 0 reads the whole source, while 23 ends part way.
    for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{23}}) {
      SCOPED_TRACE(std::string(mode) + ", limit " + std::to_string(limit));
      SourceRun run(mode);
      testing::RowsInOrderSource one = classifiedRows();
      auto byBatch = run.model.classificator(kRunSettings);
      RawRecording expected;
      std::vector<std::int64_t> expectedTotals;
      for (std::int64_t total = 0, got = 0; limit == 0 || total < limit; total += got) {
        // Each batch asks for at most 7 and never more than the limit leaves. For single rows with
        // limit 23 that is 7, 7, 7, 2.
        got = (*byBatch)(one, static_cast<std::int32_t>(limit > 0 ? std::min<std::int64_t>(7, limit - total) : 7),
                         expected, nullptr);
        if (got <= 0) break;
        // These are the running totals after each batch, which classifyAll's callback must report
        // alike.
        expectedTotals.push_back(total + got);
      }

      testing::RowsInOrderSource whole = classifiedRows();
      auto all = run.model.classificator(kRunSettings);
      all->setMaxThreads(4);
      RawRecording got;
      std::vector<std::int64_t> totals;
      // classifyAll reads batches of 7 up to the limit, scores them on four threads and reports
      // each running total.
      const std::int64_t count = all->classifyAll(whole, 7, limit, got, [&](std::int64_t t) { totals.push_back(t); });
      EXPECT_EQ(count, static_cast<std::int64_t>(expected.received.size()));
      EXPECT_EQ(totals, expectedTotals);
      ASSERT_EQ(got.received.size(), expected.received.size());
      expectSameResults(expected.received, got.received, got.received.size());
      EXPECT_EQ(got.raws, expected.raws);
      // At least 23 events make sure the limit of 23 actually cuts the run short.
      EXPECT_GE(expected.received.size(), 23u);
    }
  }
}

// A batch that fails to compile, or a stop, ends the run with exactly the batches before it
// handed on, though the next batch was already being read.
TEST(Classificator, ClassifyingAWholeSourceEndsWithTheBatchesBeforeAFailureHandedOn) {
  SourceRun run("single rows");
  testing::RowsInOrderSource reference = classifiedRows();
  RawRecording all;
  // Batches of five over 60 single rows give 60 events.
  ASSERT_EQ(run.model.classificator(kRunSettings)->classifyAll(reference, 5, 0, all, nullptr), 60);

  testing::RowsInOrderSource damaged = classifiedRows(17);
  RawRecording beforeFailure;
  EXPECT_THROW(run.model.classificator(kRunSettings)->classifyAll(damaged, 5, 0, beforeFailure, nullptr), ComError);
  // Row 17 falls in the fourth batch of five (rows 15 to 19), so the three batches before it, 15
  // events, are handed on before the ComError.
  EXPECT_EQ(beforeFailure.received.size(), 15u);
  expectSameResults(all.received, beforeFailure.received, 15);

  StopFlagNotificator stop;
  testing::RowsInOrderSource stopped = classifiedRows();
  RawRecording beforeStop;
  beforeStop.onAdd = [&] {
    // The stop comes during the eighth add, so the run returns −1 with exactly eight events and
    // their raw values kept.
    if (beforeStop.count == 8) stop.requestStop();
  };
  EXPECT_EQ(run.model.classificator(kRunSettings, nullptr, &stop)->classifyAll(stopped, 5, 0, beforeStop, nullptr), -1);
  EXPECT_EQ(beforeStop.received.size(), 8u);
  EXPECT_EQ(beforeStop.raws, std::vector<std::vector<std::wstring>>(all.raws.begin(), all.raws.begin() + 8));
}

}  // namespace
}  // namespace orvane
