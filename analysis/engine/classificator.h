// Classificator: scores events against one trained cluster.
//
// For a compiled event e, with K the model's kernel, b_1 ... b_n the basis events, w_i their
// weights, etta and Q the learning results' scaling factor and quadratic form:
//   S = sum_i w_i K(e, b_i)                   D = K(e, e) - 2 S
//   normalised model: S = sum_i w_i K(e, b_i) / (sqrt K(b_i, b_i) sqrt K(e, e)), D = 1 - 2 S
//   membership = etta / (etta + Q + D), clamped to [0, 1] (etta 0: 1 when Q + D <= 0, else 0).
// A preprocessor (precedents, rules) may decide the membership first. The chart coordinates
// are sum_i k_i xweights_i - xcenter (and y, z), with k_i the kernel values in the form the
// chart axes were computed from: normalised for a normalised model. The polar coordinates lie
// in the direction of the chart point at distance about sqrt|Q + D| from the origin.
// Every event is handed to a ClassifiedEventCollection with its membership, its verdict (from
// the DifferenceCalculator), the six coordinates and per-column impacts.
//
// The untrained form (no model yet) gives memberships only through its preprocessor; events it
// does not decide get -1.
//
// Stop requests: asked before every batch, every event and every basis event; a stopped call
// returns -1 and the events handed on before stay in the collection.
//
// Borrowed: everything given to the constructors must outlive the Classificator. A
// Classificator serves one source (operator() keeps the compiler of grouped sequences between
// calls) on one thread; only the stop flag is read across threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "analysis/engine/classified_event_collection.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/kernel_membership.h"
#include "analysis/engine/topmost_result.h"

namespace orvane {

struct ClassificationPreprocessor;
struct CoordinateSamples;
struct LearningResults;
struct SequenceSettings;
class DataCompiler;
class DataSource;
class DifferenceCalculator;
class INotificator;
class KernelCalculator;
class KernelType;
class ModelColumns;
class ModelStatistics;
class RawColumnSet;
class RowCodingPool;
class WorkCrew;

// The weights of the basis events on the three chart axes: one per basis event on each.
struct ChartWeights {
  std::vector<float> x;
  std::vector<float> y;
  std::vector<float> z;
};

class Classificator final : public KernelMembership {
 public:
  // What the trained form scores with. basisEvents are b_1 ... b_n in the order of
  // learningResults.weights; the basis memberships (learningResults.memberships) are read only
  // when events are classified, so training may compute them with membership() first.
  // Coordinates are computed only when each of the three chart weight vectors holds exactly n
  // values.
  struct Options {
    const ModelColumns& columns;
    const SequenceSettings& sequenceSettings;
    const ModelStatistics& statistics;
    const KernelType& kernelType;
    bool normalised;
    const CompiledEventList& basisEvents;
    const LearningResults& learningResults;
    TopmostSettings settings;
    ClassificationPreprocessor* preprocessor = nullptr;
    ChartWeights chartWeights = {};
    const INotificator* cancel = nullptr;
  };
  // The trained form. Throws std::invalid_argument when the weights do not match the basis
  // events or a basis event has not one value per model column.
  explicit Classificator(Options options);
  // The untrained form: memberships come from the preprocessor alone (without one, every
  // event gets -1). Events are compiled against a copy of dictionaries (those the precedents'
  // values index, so equal events compare equal), or against empty ones when it is null.
  Classificator(const ModelColumns& columns, const SequenceSettings& sequenceSettings,
                ClassificationPreprocessor* preprocessor, ChartWeights chartWeights,
                const INotificator* cancel, const ModelStatistics* dictionaries = nullptr);
  Classificator(const Classificator&) = delete;
  Classificator& operator=(const Classificator&) = delete;
  ~Classificator();

  // The membership of one event compiled with statistics (which only the preprocessor sees;
  // the kernel is the calculator's). -1 when the untrained form's preprocessor does not decide
  // or when the stop request is seen. An event the kernel must score that has not one value
  // per model column throws std::invalid_argument.
  float membership(const CompiledEvent& event, KernelCalculator& calculator,
                   const ModelStatistics& statistics);
  // The same with the caller's buffer for the basis kernel values: what threads scoring
  // events at once use, as they cannot share one.
  float membership(const CompiledEvent& event, KernelCalculator& calculator,
                   const ModelStatistics& statistics, std::vector<float>& scratch);

  // Classifies every event of the list (compiled with statistics, raw columns coded by
  // rawColumns) into the collection and, when given, the collector. Returns the number of
  // events handed on, or -1 when stopped. Errors of the kernel, the preprocessor or the
  // collection propagate; so does std::runtime_error when the basis events have no memberships,
  // and std::invalid_argument (trained form) for an event without one value per model column.
  std::int32_t classifyEvents(const CompiledEventList& events, const ModelStatistics& statistics,
                              const RawColumnSet& rawColumns, ClassifiedEventCollection& collection,
                              CoordinateSamples* collector);
  // The trained form scores events on up to this many threads (0, the default: every core).
  // The preprocessor, the collection and the collector are called on the calling thread only,
  // in the order of the events, and the results do not depend on the number of threads.
  void setMaxThreads(unsigned threads) noexcept { maxThreads_ = threads; }

  // Compiles up to maxEvents further events of the source and classifies them. Returns their
  // number, 0 when the source yielded none, -1 when stopped. Errors of the source and the
  // compiler propagate.
  std::int32_t operator()(DataSource& source, std::int32_t maxEvents,
                          ClassifiedEventCollection& collection, CoordinateSamples* collector);

  // Classifies the source batch after batch of batchEvents events (at least 1) until it is
  // exhausted or, when limit > 0, until limit events are classified (the last batch asks only
  // for what the limit leaves); progress, when given, gets the running total after each batch.
  // Returns the events handed on, or -1 when stopped. The results are those of calling
  // operator() batch after batch, but outside grouped sequences the next batch is read and
  // compiled on a thread of its own while the current one is scored and handed on: the source
  // is read there, one batch ahead at most, and its errors and the compiler's reach the caller
  // once every batch before them is handed on. Single rows are coded there, on up to three
  // threads in all (no more than setMaxThreads allows) for the batches where that was faster
  // in this run than the producing thread alone (FasterWay), with the same codes either way.
  std::int64_t classifyAll(DataSource& source, std::int32_t batchEvents, std::int64_t limit,
                           ClassifiedEventCollection& collection,
                           const std::function<void(std::int64_t)>& progress);

  // The membership the kernel gives an event, the preprocessor passed over: membership()
  // without it (-1 in the untrained form).
  float kernelMembership(const CompiledEvent& event, KernelCalculator& calculator,
                         std::vector<float>& scratch) override;
  // The membership of an event from K(e, e) and its kernel values with the n basis events (in
  // basis order), by the same arithmetic as membership(). Trained form only.
  float kernelMembership(float selfKernel, const float* k) const noexcept override;

  bool trained() const noexcept { return trained_; }
  bool normalised() const noexcept { return normalised_; }
  const CompiledEventList& basisEvents() const noexcept { return *basisEvents_; }
  const ModelColumns& columns() const noexcept { return *columns_; }
  ClassificationPreprocessor* preprocessor() const noexcept { return preprocessor_; }
  void setPreprocessor(ClassificationPreprocessor* preprocessor) noexcept { preprocessor_ = preprocessor; }

 private:
  // K(e, b_i) for every basis event into k; false when stopped.
  bool basisKernels(const CompiledEvent& event, KernelCalculator& calculator, std::vector<float>& k);
  // D of an event from K(e, e) and its basis kernel values.
  float distance(float selfKernel, const float* k) const noexcept;
  float membershipFromDistance(float d) const noexcept;
  // The classification of the untrained form: the preprocessor's memberships, else -1.
  std::int32_t classifyUntrained(const CompiledEventList& events, const ModelStatistics& statistics,
                                 const RawColumnSet& rawColumns, ClassifiedEventCollection& collection);
  // The chart and polar point of an event from K(e, e), its basis kernel values and D; the
  // model must have chart axes for every basis event.
  EventCoordinates placeOnChart(float selfKernel, const float* k, float d) const;
  // One impact per model column from the entries of an explanation (all 0 without axes).
  void impactsOf(const TopmostResult& explanation, bool withAxes, std::vector<float>& impacts) const;
  static void keepSample(CoordinateSamples& collector, const EventCoordinates& at, float membership,
                         const std::vector<float>& impacts);
  bool stopRequested() const;
  // Throws std::invalid_argument "An event does not have one value per model column".
  void requireModelWidth(const CompiledEvent& event) const;

  bool trained_;
  const ModelColumns* columns_;
  const SequenceSettings* sequenceSettings_;
  const ModelStatistics* statistics_;
  // The untrained form's dictionaries to compile against; null: empty ones.
  const ModelStatistics* untrainedDictionaries_ = nullptr;
  const KernelType* kernelType_;
  bool normalised_;
  const CompiledEventList* basisEvents_;
  const LearningResults* learningResults_;
  struct Scorer;
  struct Scored;
  struct CompiledBatch;
  // Reads and compiles up to maxEvents events of the source into a batch of its own, from a
  // copy of the model statistics; false when stopped. Touches nothing of this object but what
  // it only reads, so it may run beside the scoring of an earlier batch.
  // coding: where single rows are coded, null for the calling thread alone.
  bool compileBatch(DataSource& source, std::int32_t maxEvents, CompiledBatch& batch, RowCodingPool* coding) const;
  std::int32_t classifyBatch(CompiledBatch& batch, ClassifiedEventCollection& collection,
                             CoordinateSamples* collector);
  bool groupsSequences() const noexcept;
  std::unique_ptr<ModelStatistics> freshStatistics() const;
  std::unique_ptr<DataCompiler> newCompiler(DataSource& source, ModelStatistics& statistics,
                                            const INotificator* cancel) const;
  // Scores one event (kernels, distance, coordinates, membership and, unless the preprocessor
  // decided it, the verdict) with one thread's tools.
  void score(const CompiledEvent& event, Scorer& scorer, bool coordinates, Scored& out);
  // Whether the model has chart axes for every basis event, so that events get coordinates.
  bool hasChartAxes() const noexcept;
  // The threads setMaxThreads allows: every core when it set none.
  unsigned allowedThreads() const noexcept;
  // Threads worth starting for this many events: fewer than one thread's share of work stays
  // on one thread.
  unsigned scoringThreads(std::size_t events) const;
  // Checks an event's width and lets the preprocessor decide it ahead of the scoring; false
  // when the stop request is seen after the preprocessor.
  bool preprocess(const CompiledEvent& event, ClassificationPreprocessor* preprocessor,
                  const ModelStatistics& statistics, Scored& out);
  // The verdict a scored event is handed on with.
  static const TopmostResult* handedOnVerdict(const Scored& scored);
  // Adds a scored event to the collection and, when it keeps coordinates, to the collector.
  void handOn(Scored& scored, const EventAccessor& event, bool coordinates, std::vector<float>& impacts,
              ClassifiedEventCollection& collection, CoordinateSamples* collector) const;
  float ettaPlusQuadraticForm_ = 0.0f;
  std::vector<float> basisNorms_;
  ChartWeights chartWeights_;
  const INotificator* cancel_;
  ClassificationPreprocessor* preprocessor_;
  bool skipReasons_ = false;
  TopmostSettings settings_;
  unsigned maxThreads_ = 0;
  std::vector<float> scratch_;  // basis kernel values of membership()
  std::vector<Scored> scoredRing_;  // classifyEvents' results between scoring and hand-on
  std::uint64_t preparedFor_ = 0;   // the identity of the collection the ring's prepared events are of
  std::unique_ptr<ModelStatistics> batchStatistics_;
  std::unique_ptr<DataCompiler> batchCompiler_;
  // The scoring threads besides the calling one, started at the first batch that needs them and
  // kept (asleep between batches) while the classifier lives.
  std::unique_ptr<WorkCrew> scoringCrew_;
  unsigned scoringCrewFor_ = 0;  // the allowed threads the crew was started for
};

}  // namespace orvane
