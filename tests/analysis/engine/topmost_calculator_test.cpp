/*
 * Tests the verdict calculator and its candidate set. BasisCandidates picks the basis events whose
 * stored membership reaches a threshold. DifferenceCalculator then judges one event at a time
 * against those candidates, given the membership the classifier computed for it. A verdict is
 * either one of three shared marker results (standard, basis, typical) or a result whose entries
 * share out the blame among the differing cells. The calculator needs beginCall on a kernel
 * calculator before any verdict and endCall afterwards. The last two tests check that verdicts
 * from cached row shares are exactly equal to those from evaluating a kernel whose type is hidden.
 */
#include "analysis/engine/topmost_calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "analysis/engine/classification_preprocessor.h"
#include "analysis/engine/classificator.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/engine/string_matrix.h"
#include "classification_fixtures.h"

namespace orvane {
namespace {

using testing::makeEvent;
using testing::Rows;
using testing::TinyModel;

// The verdict calculator of a model's classifier, driven directly on one event.
struct Verdicts {
  // Members are initialised in declaration order, so the classifier exists before the calculator
  // takes a reference to it. beginCall runs here and endCall runs in the destructor, so each
  // Verdicts object brackets exactly one pass.
  explicit Verdicts(TinyModel& model_p, TopmostSettings settings = TopmostSettings(1))
      : model(model_p), classificator(model.classificator(settings)),
        kernel(model.columns, model.statistics, model.kernel, false),
        calculator(settings, *classificator, model.columns, model.basis, model.results.memberships) {
    calculator.beginCall(kernel);
  }
  ~Verdicts() { calculator.endCall(); }

  const TopmostResult* operator()(const CompiledEvent& e, TopmostResult* out) {
    // The membership comes from the classifier with the same kernel calculator, then goes to the
    // verdict calculator with the event. out may be null, as some tests pass.
    return calculator(e, classificator->membership(e, kernel, model.statistics), out);
  }

  TinyModel& model;
  // Owned here because the calculator keeps a reference to it for the whole pass.
  std::unique_ptr<Classificator> classificator;
  KernelCalculator kernel;
  DifferenceCalculator calculator;
};

// Two basis events far apart, weight 1/2 each: Q = 1/2, and an event on a basis event has
// membership etta / (etta + 1/2).
void twoBasisModel(TinyModel& model, float etta, float m0, float m1) {
  // Each call adds one basis event with its rows, weight and stored membership. With etta 0.2 an
  // event on a basis event has membership 0.2 / 0.7 ≈ 0.2857.
  model.addBasis({{0, 0}}, 0.5f, m0);
  model.addBasis({{10, 10}}, 0.5f, m1);
  model.results.etta = etta;
  model.results.quadraticForm = 0.5f;
}

// Stored memberships are 0.9, 0.1 and 0.495. The expected threshold 0.495 equals 0.5 × 0.99, and
// the third event sits exactly on it yet is kept, so the comparison includes equality.
TEST(BasisCandidates, AreTheBasisEventsAtOrAboveTheCandidateThreshold) {
  TinyModel model(2);
  twoBasisModel(model, 0.2f, 0.9f, 0.1f);
  model.addBasis({{5, 5}}, 0.0f, 0.495f);
  Verdicts v(model);
  EXPECT_EQ(v.calculator.candidateSet().candidates(), (std::vector<std::int32_t>{0, 2}));
  EXPECT_FLOAT_EQ(v.calculator.candidateSet().candidateThreshold(), 0.495f);
}

TEST(BasisCandidates, AllBelowThresholdGivesTheLargestAndTheClosestIsAlwaysTheFirst) {
  TinyModel model(2);
  twoBasisModel(model, 0.2f, 0.3f, 0.3f);
  model.addBasis({{5, 5}}, 0.0f, 0.1f);
  Verdicts v(model);
  EXPECT_EQ(v.calculator.candidateSet().candidates(), (std::vector<std::int32_t>{0, 1}));
  // A separate candidate set with the same threshold arguments, queried directly after its own
  // beginCall.
  BasisCandidates candidates(0.5f, 0.99f, model.basis, model.results.memberships);
  candidates.beginCall(v.kernel);
  // Here no candidate reaches the threshold, and both queries expect index 0. That holds even for
  // the event lying on basis event 1.
  EXPECT_EQ(candidates.closest(makeEvent({{10, 10}})), 0);
  EXPECT_EQ(candidates.farthest(makeEvent({{0, 0}})), 0);
}

// Both memberships reach the threshold, so closest and farthest truly follow kernel distance.
// (9,9) is near basis event 1, and (1,0) is near basis event 0.
TEST(BasisCandidates, ClosestAndFarthestByKernelDistance) {
  TinyModel model(2);
  twoBasisModel(model, 0.2f, 0.9f, 0.9f);
  Verdicts v(model);
  BasisCandidates candidates(0.5f, 0.99f, model.basis, model.results.memberships);
  candidates.beginCall(v.kernel);
  EXPECT_EQ(candidates.closest(makeEvent({{9, 9}})), 1);
  EXPECT_EQ(candidates.farthest(makeEvent({{9, 9}})), 0);
  EXPECT_EQ(candidates.closest(makeEvent({{1, 0}})), 0);
  EXPECT_TRUE(candidates.isBasisEvent(makeEvent({{10, 10}})));
  // Only an exact copy of a basis event counts; one differing cell is enough to refuse it.
  EXPECT_FALSE(candidates.isBasisEvent(makeEvent({{10, 9}})));
}

TEST(BasisCandidates, ReadNoMembershipsBeforeAPassAndRefuseAPassWithoutThem) {
  TinyModel model(1);
  model.basis.push_back(makeEvent({{0}}));
  model.results.weights = {1.0f};
  model.results.etta = 1.0f;
  model.results.quadraticForm = 1.0f;
  // Training builds the classifier before the basis memberships exist, then computes them.
  auto classificator = model.classificator(TopmostSettings(1));
  KernelCalculator kernel(model.columns, model.statistics, model.kernel, false);
  EXPECT_FLOAT_EQ(classificator->membership(model.basis[0], kernel, model.statistics), 1.0f);
  BasisCandidates candidates(0.5f, 0.99f, model.basis, model.results.memberships);
  // The memberships vector is still empty at this point, so starting a pass must throw rather than
  // read past it.
  EXPECT_THROW(candidates.beginCall(kernel), std::runtime_error);
  model.results.memberships = {1.0f};
  candidates.beginCall(kernel);
  // Once the single membership is filled in, the same object accepts a pass and lists the one
  // basis event.
  EXPECT_EQ(candidates.candidates(), (std::vector<std::int32_t>{0}));
}

TEST(DifferenceCalculator, EventEqualToACandidateIsStandardWithoutExplanation) {
  TinyModel model(2);
  twoBasisModel(model, 0.2f, 0.9f, 0.1f);
  Verdicts v(model);
  TopmostResult out;
  // (0,0) is basis event 0, which is a candidate at 0.9. The standard marker comes back by
  // address, and nothing is written to out.
  EXPECT_EQ(v(makeEvent({{0, 0}}), &out), &standardEventVerdict);
  EXPECT_TRUE(out.entries.empty());
}

TEST(DifferenceCalculator, BasisEventOutsideTheCandidatesWithoutExplainingCellIsBasisEvent) {
  // The only candidate has a membership below any the exchanged cells give, so no cell lowers
  // anything.
  TinyModel model(2);
  twoBasisModel(model, 0.2f, 0.1f, 0.05f);
  Verdicts v(model);
  TopmostResult out;
  // Membership 0.1 is below the threshold, so basis event 0 is kept as the largest. The event
  // equals basis event 1, which is not a candidate, so it gets the basis-event marker.
  EXPECT_EQ(v(makeEvent({{10, 10}}), &out), &basisEventVerdict);
  EXPECT_TRUE(out.entries.empty());
}

TEST(DifferenceCalculator, TypicalEventReturnsTheMarkerButOutHoldsItsExplanation) {
  TinyModel model(2);
  // etta 10 makes the membership of any nearby event high enough to be typical.
  twoBasisModel(model, 10.0f, 0.9f, 0.9f);
  Verdicts v(model);
  TopmostResult out;
  // A typical event returns the marker, but out still holds the explanation against the closest
  // candidate. Column 0 is the only one that differs from (0,0), so it takes all of the share.
  EXPECT_EQ(v(makeEvent({{3, 0}}), &out), &typicalEventVerdict);
  ASSERT_EQ(out.entries.size(), 1u);
  EXPECT_EQ(out.entries[0].column, &model.columns[0]);
  EXPECT_FLOAT_EQ(out.entries[0].share, 1.0f);
  EXPECT_EQ(out.closestBasisEvent, &model.basis[0]);
}

TEST(DifferenceCalculator, OneDifferingColumnGetsTheWholeShare) {
  TinyModel model(2);
  twoBasisModel(model, 0.2f, 0.9f, 0.9f);
  Verdicts v(model);
  TopmostResult out;
  // The event differs from basis event 0 only in column 1, so the verdict is a real result with
  // one entry in row 0. The same explanation is also written to out.
  const TopmostResult* verdict = v(makeEvent({{0, 3}}), &out);
  ASSERT_EQ(verdictMarker(verdict), nullptr);
  ASSERT_EQ(verdict->entries.size(), 1u);
  EXPECT_EQ(verdict->entries[0].column, &model.columns[1]);
  EXPECT_EQ(verdict->entries[0].row, 0);
  EXPECT_FLOAT_EQ(verdict->entries[0].share, 1.0f);
  EXPECT_EQ(verdict->closestBasisEvent, &model.basis[0]);
  EXPECT_EQ(out.entries.size(), 1u);
}

TEST(DifferenceCalculator, CellsOfLargerChangeComeFirst) {
  TinyModel model(2);
  twoBasisModel(model, 0.2f, 0.9f, 0.9f);
  Verdicts v(model);
  // out may be null; the returned verdict still carries the entries.
  const TopmostResult* verdict = v(makeEvent({{0.5f, 2}}), nullptr);
  ASSERT_EQ(verdict->entries.size(), 2u);
  // Column 1 changes by 2 and column 0 by 0.5, so column 1 comes first. Shares are normalised to a
  // total of 1.
  EXPECT_EQ(verdict->entries[0].column, &model.columns[1]);
  EXPECT_GT(verdict->entries[0].share, verdict->entries[1].share);
  EXPECT_FLOAT_EQ(verdict->entries[0].share + verdict->entries[1].share, 1.0f);
}

TEST(DifferenceCalculator, NoCellReachingTheThresholdEmptiesTheResultAndExplainsAgainstTheFarthest) {
  // Both basis events have their true membership 0.2 / 0.7, just above the candidate threshold
  // and just below the typical one, so an event next to one of them is atypical.
  TinyModel model(2);
  // 0.2 / 0.7 ≈ 0.2857. With typical threshold 0.2865 and factor 0.99, the candidate threshold is
  // about 0.2836, so both basis events are candidates but neither is typical.
  const float onBasis = 0.2f / 0.7f;
  twoBasisModel(model, 0.2f, onBasis, onBasis);
  Verdicts v(model, TopmostSettings(1, 0.2865f, 0.99f));
  TopmostResult out;
  // Moving 0.0001 off basis event 0 lowers the membership just below the basis value. No single
  // exchanged cell lifts it to the threshold.
  const TopmostResult* verdict = v(makeEvent({{0.0001f, 0}}), &out);
  ASSERT_EQ(verdictMarker(verdict), nullptr);
  EXPECT_TRUE(verdict->entries.empty());
  // The returned verdict names the closest basis event and has no entries.
  EXPECT_EQ(verdict->closestBasisEvent, &model.basis[0]);
  // out instead explains the event against the farthest basis event, basis event 1. It differs
  // from the event by about 10 in both columns, so the share is split 0.5 and 0.5.
  EXPECT_EQ(out.closestBasisEvent, &model.basis[1]);
  ASSERT_EQ(out.entries.size(), 2u);
  EXPECT_FLOAT_EQ(out.entries[0].share, 0.5f);
  EXPECT_FLOAT_EQ(out.entries[1].share, 0.5f);
}

// Basis of two rows; the event has a third row and differs in one cell of its first row.
void sequenceModel(TinyModel& model, const Rows& basis) {
  // One basis event made of all the given rows, with weight 1 and membership 1. The quadratic form
  // equals its row count.
  model.addBasis(basis, 1.0f, 1.0f);
  model.results.etta = 1.0f;
  model.results.quadraticForm = static_cast<float>(basis.size());
}

TEST(DifferenceCalculator, ExtraRowsOfTheEventShareWhatTheMatchedRowsDoNot) {
  TinyModel model(2);
    sequenceModel(model, {{0, 0}, {0, 0}});
  Verdicts v(model);
  // Row 0 differs in column 0, row 1 matches, and row 2 has no partner in the two-row basis event.
  const TopmostResult* verdict = v(makeEvent({{5, 0}, {0, 0}, {7, 7}}), nullptr);
  ASSERT_EQ(verdict->entries.size(), 3u);
  EXPECT_EQ(verdict->entries[0].row, 0);
  EXPECT_EQ(verdict->entries[0].column, &model.columns[0]);
  // The matched cell takes 2/3, and the unmatched row's two columns take 1/6 each, for a total of
  // 1.
  EXPECT_NEAR(verdict->entries[0].share, 2.0f / 3.0f, 1e-6);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(verdict->entries[i].row, 2);
    EXPECT_EQ(verdict->entries[i].column, &model.columns[i - 1]);
    EXPECT_NEAR(verdict->entries[i].share, 1.0f / 6.0f, 1e-6);
  }
}

TEST(DifferenceCalculator, SubstitutingIntoTheEventExplainsOnlyRowsTheBasisEventHas) {
  TopmostSettings intoEvent(1);
  // With substitution into the event, only cells of rows present in both events are exchanged.
  intoEvent.substituteIntoBasis = false;
  {
    TinyModel model(2);
    sequenceModel(model, {{0, 0}, {0, 0}});
    Verdicts v(model, intoEvent);
    // The extra row 2 of the event cannot be substituted, so only row 0's cell is explained and
    // takes the whole share.
    const TopmostResult* verdict = v(makeEvent({{5, 0}, {0, 0}, {7, 7}}), nullptr);
    ASSERT_EQ(verdict->entries.size(), 1u);
    EXPECT_EQ(verdict->entries[0].row, 0);
    EXPECT_FLOAT_EQ(verdict->entries[0].share, 1.0f);
  }
  {
    TinyModel model(2);
    sequenceModel(model, {{0, 0}, {0, 0}, {0, 0}});
    Verdicts v(model, intoEvent);
    // Here it is the basis event that has the extra row. Its row 2 is explained in two entries
    // after row 0's cell at 2/3.
    const TopmostResult* verdict = v(makeEvent({{5, 0}, {0, 0}}), nullptr);
    ASSERT_EQ(verdict->entries.size(), 3u);
    EXPECT_EQ(verdict->entries[0].row, 0);
    EXPECT_NEAR(verdict->entries[0].share, 2.0f / 3.0f, 1e-6);
    EXPECT_EQ(verdict->entries[1].row, 2);
    EXPECT_EQ(verdict->entries[2].row, 2);
  }
}

TEST(DifferenceCalculator, MeasuresKernelMembershipsAndLeavesThePreprocessorAlone) {
  // A preprocessor that decides everything would make every change 0.
  testing::DecidesEveryEvent all(0.9f);
  TinyModel model(2);
  twoBasisModel(model, 0.2f, 0.9f, 0.9f);
  Verdicts v(model);
  v.classificator->setPreprocessor(&all);
  // The calculator is called directly with a given membership of 0.1. One entry must still appear,
  // which shows the exchanged cells are scored by the kernel and not by the preprocessor.
  const TopmostResult* verdict = v.calculator(makeEvent({{0, 3}}), 0.1f, nullptr);
  EXPECT_EQ(verdict->entries.size(), 1u);
  // The preprocessor set on the classifier must still be in place after the verdict.
  EXPECT_EQ(v.classificator->preprocessor(), &all);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// Hides the kernel's type, so the verdicts are measured by evaluating the kernel on every
// exchanged cell rather than from cached row shares.
class OpaqueKernel final : public KernelType {
 public:
  // Keeps only a reference, so the wrapped kernel must outlive this object. Every method forwards
  // unchanged, so results differ only in which code path the engine takes.
  explicit OpaqueKernel(const KernelType& inner) : inner_(inner) {}
  void createOperations(const ModelColumns& columns, const ModelStatistics& statistics,
                        MathOperationList& operations) const override {
    inner_.createOperations(columns, statistics, operations);
  }
  float evaluate(KernelWorkspace& workspace, const CompiledEvent& a, const CompiledEvent& b) const override {
    return inner_.evaluate(workspace, a, b);
  }
  void rowDistances(KernelWorkspace& workspace, const CompiledEvent& a, const CompiledEvent& b,
                    std::vector<float>& out, bool equalLength) const override {
    inner_.rowDistances(workspace, a, b, out, equalLength);
  }

 private:
  const KernelType& inner_;
};

// Continuous, discrete and string columns; events of one to three rows in two groups.
struct MixedModel {
  // Columns 0 and 1 are continuous, and columns 2 to 4 are discrete text; only column 4 uses smart
  // strings. The string matrix scores equal values 4 and others 4 / (1 + |a − b|), so values 0 and
  // 2 score 4/3.
  MixedModel() {
    for (int c = 0; c < 5; ++c) {
      ColumnDefinition d;
      d.name = L"m" + std::to_wstring(c);
      d.type = c < 2 ? MiningDataType::kContinuousFloat : MiningDataType::kDiscreteText;
      d.useSmartStrings = c == 4;
      columns.push_back(d);
    }
    statistics = ModelStatistics(columns);
    statistics[0].weightDivSigma = 0.3f;
    statistics[1].weightDivSigma = 0.7f;
    statistics[4].stringStatistics.weighDivNColumns = 0.1f;
    auto matrix = std::make_unique<StringMatrix>(6, 6);
    for (int a = 0; a < 6; ++a)
      for (int b = 0; b < 6; ++b) matrix->matrix().at(a, b) = a == b ? 4.0f : 4.0f / (1.0f + std::abs(a - b));
    statistics[4].stringStatistics.setMatrix(std::move(matrix));
  }
  // The same seed always gives the same events. Odd-numbered events have their continuous values
  // shifted by 3, which forms the two groups.
  CompiledEventList events(int count, unsigned seed, bool sequences) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> num(0.0f, 1.0f);
    std::uniform_int_distribution<int> disc(0, 5), rowCount(1, 3);
    CompiledEventList list;
    for (int e = 0; e < count; ++e) {
      CompiledEvent& event = list.addEvent(5, 0);
      // Sequences get one to three rows per event, and other events get exactly one.
      const int rows = sequences ? rowCount(rng) : 1;
      for (int r = 0; r < rows; ++r) {
        EventRow row(5, 0);
        float compiled[5];
        for (int c = 0; c < 5; ++c) {
          const float v = c < 2 ? num(rng) + 3.0f * static_cast<float>(e % 2) : static_cast<float>(disc(rng));
          row.values[c] = v;
          // Continuous and smart-string cells keep their raw value as the compiled value. The
          // other discrete cells become 0.1 × (v + 1), so 5 becomes 0.6.
          compiled[c] = c < 2 || c == 4 ? v : 0.1f * (v + 1.0f);
        }
        event.appendRow(row, compiled);
      }
    }
    return list;
  }
  ModelColumns columns;
  ModelStatistics statistics;
};

// A classifier of the model's events with the verdict settings given.
Classificator::Options classifierOptions(MixedModel& model, const SequenceSettings& sequence, const KernelType& kernel,
                                         bool normalised, const CompiledEventList& basis,
                                         const LearningResults& results, const TopmostSettings& settings) {
  // Designated initialisers must follow the declaration order of Classificator::Options. The chart
  // weights are taken from the learning results.
  return {.columns = model.columns,
          .sequenceSettings = sequence,
          .statistics = model.statistics,
          .kernelType = kernel,
          .normalised = normalised,
          .basisEvents = basis,
          .learningResults = results,
          .settings = settings,
          .chartWeights = ChartWeights{results.xweights, results.yweights, results.zweights}};
}

std::vector<testing::Received> classifyWith(MixedModel& model, const KernelType& kernel, const CompiledEventList& basis,
                                            const LearningResults& results, const CompiledEventList& events,
                                            bool substituteIntoBasis, bool normalised = false) {
  SequenceSettings sequence;
  TopmostSettings settings(1);
  settings.substituteIntoBasis = substituteIntoBasis;
  Classificator c(classifierOptions(model, sequence, kernel, normalised, basis, results, settings));
  testing::RecordingCollection sink;
  // Every event must reach the recording sink; the returned count must equal the number of events.
  EXPECT_EQ(c.classifyEvents(events, model.statistics, RawColumnSet(), sink, nullptr),
            static_cast<std::int32_t>(events.size()));
  return sink.received;
}

// The verdicts asked for one event at a time, without the classifier's kernel values, on a
// kernel whose type is hidden: every distance and membership is evaluated in full.
std::vector<testing::Received> judgeOneByOne(MixedModel& model, const KernelType& kernel,
                                             const CompiledEventList& basis, const LearningResults& results,
                                             const CompiledEventList& events, bool substituteIntoBasis) {
  SequenceSettings sequence;
  TopmostSettings settings(1);
  settings.substituteIntoBasis = substituteIntoBasis;
  const OpaqueKernel opaque(kernel);
  // The classifier gets the opaque kernel too, so neither the membership nor the verdict can use
  // type-specific shortcuts.
  Classificator c(classifierOptions(model, sequence, opaque, false, basis, results, settings));
  KernelCalculator calculator(model.columns, model.statistics, opaque, false);
  DifferenceCalculator verdicts(settings, c, model.columns, basis, results.memberships);
  // One pass spans all events, closed by endCall after the loop.
  verdicts.beginCall(calculator);
  std::vector<testing::Received> out;
  for (const CompiledEvent& e : events) {
    testing::Received r;
    r.membership = c.membership(e, calculator, model.statistics);
    TopmostResult explanation;
    const TopmostResult* verdict = verdicts(e, r.membership, &explanation);
    r.marker = verdictMarker(verdict);
    // The explanation written to the out parameter is recorded, whether or not the returned
    // pointer is a marker.
    r.verdict = explanation;
    out.push_back(r);
  }
  verdicts.endCall();
  return out;
}

TEST(DifferenceCalculator, CachedRowSharesGiveExactlyTheVerdictsOfFullKernelEvaluations) {
  const MultiplicativeKernelType multiplicative(true, 0);
  const AdditiveKernelType additive;
  // The multiplicative kernel runs on single-row events and the additive kernel on sequences, each
  // with both substitution directions.
  for (const KernelType* kernel : {static_cast<const KernelType*>(&multiplicative),
                                   static_cast<const KernelType*>(&additive)}) {
    for (bool substitute : {true, false}) {
      MixedModel model;
      const bool sequences = kernel == &additive;
      const CompiledEventList basis = model.events(6, 1, sequences);
      LearningResults results;
      results.weights.assign(6, 1.0f / 6.0f);
      results.etta = 0.3f;
      results.quadraticForm = 0.4f;
      results.xweights = results.yweights = results.zweights = std::vector<float>(6, 0.5f);
      results.memberships = {0.9f, 0.2f, 0.7f, 0.6f, 0.1f, 0.8f};
      const CompiledEventList events = model.events(60, 2, sequences);
      const auto fast = classifyWith(model, *kernel, basis, results, events, substitute);
      const OpaqueKernel opaque(*kernel);
      const auto slow = classifyWith(model, opaque, basis, results, events, substitute);
      const auto single = judgeOneByOne(model, *kernel, basis, results, events, substitute);
      ASSERT_EQ(fast.size(), slow.size());
      std::size_t explained = 0;
      for (std::size_t i = 0; i < fast.size(); ++i) {
        // Floats are compared with exact equality, not a tolerance: cached shares must give
        // bit-identical results.
        EXPECT_EQ(fast[i].membership, slow[i].membership) << i;
        EXPECT_EQ(fast[i].marker, slow[i].marker) << i;
        EXPECT_EQ(fast[i].impacts, slow[i].impacts) << i;
        ASSERT_EQ(fast[i].verdict.entries.size(), slow[i].verdict.entries.size()) << i;
        for (std::size_t k = 0; k < fast[i].verdict.entries.size(); ++k) {
          EXPECT_EQ(fast[i].verdict.entries[k].column, slow[i].verdict.entries[k].column);
          EXPECT_EQ(fast[i].verdict.entries[k].row, slow[i].verdict.entries[k].row);
          EXPECT_EQ(fast[i].verdict.entries[k].share, slow[i].verdict.entries[k].share);
        }
        // The one-by-one results carry no impacts, so only membership, marker, columns and shares
        // are compared.
        EXPECT_EQ(fast[i].membership, single[i].membership) << i;
        EXPECT_EQ(fast[i].marker, single[i].marker) << i;
        ASSERT_EQ(fast[i].verdict.entries.size(), single[i].verdict.entries.size()) << i;
        for (std::size_t k = 0; k < fast[i].verdict.entries.size(); ++k) {
          EXPECT_EQ(fast[i].verdict.entries[k].column, single[i].verdict.entries[k].column);
          EXPECT_EQ(fast[i].verdict.entries[k].share, single[i].verdict.entries[k].share);
        }
        explained += fast[i].verdict.entries.empty() ? 0 : 1;
      }
      // Guards against a pass where every verdict is a marker, which would make the comparison
      // trivial.
      EXPECT_GT(explained, 10u);  // the comparison covers real explanations
    }
  }
}

// A normalised model scores the exchanged cells with the basis norms too: the cached row
// shares must still give the memberships and verdicts of full kernel evaluations.
TEST(DifferenceCalculator, CachedRowSharesMatchFullEvaluationsOnANormalisedModel) {
  const AdditiveKernelType additive;
  const OpaqueKernel opaque(additive);
  for (bool substitute : {true, false}) {
    MixedModel model;
    const CompiledEventList basis = model.events(5, 3, true);
    LearningResults results;
    results.weights.assign(5, 0.2f);
    results.etta = 0.05f;
    results.quadraticForm = 0.3f;
    results.memberships = {0.9f, 0.6f, 0.3f, 0.8f, 0.55f};
    const CompiledEventList events = model.events(40, 4, true);
    // The final true makes the model normalised. The one-by-one path is not compared here.
    const auto fast = classifyWith(model, additive, basis, results, events, substitute, true);
    const auto slow = classifyWith(model, opaque, basis, results, events, substitute, true);
    ASSERT_EQ(fast.size(), slow.size());
    std::size_t explained = 0;
    for (std::size_t i = 0; i < fast.size(); ++i) {
      EXPECT_EQ(fast[i].membership, slow[i].membership) << i;
      EXPECT_EQ(fast[i].marker, slow[i].marker) << i;
      ASSERT_EQ(fast[i].verdict.entries.size(), slow[i].verdict.entries.size()) << i;
      for (std::size_t k = 0; k < fast[i].verdict.entries.size(); ++k) {
        EXPECT_EQ(fast[i].verdict.entries[k].column, slow[i].verdict.entries[k].column);
        EXPECT_EQ(fast[i].verdict.entries[k].row, slow[i].verdict.entries[k].row);
        EXPECT_EQ(fast[i].verdict.entries[k].share, slow[i].verdict.entries[k].share);
      }
      explained += fast[i].verdict.entries.empty() ? 0 : 1;
    }
    EXPECT_GT(explained, 5u);
  }
}

}  // namespace
}  // namespace orvane
