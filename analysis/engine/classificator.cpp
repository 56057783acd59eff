#include "analysis/engine/classificator.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"
#include "analysis/datasource/data_source.h"
#include "analysis/engine/classification_preprocessor.h"
#include "analysis/engine/classified_event_collection.h"
#include "analysis/engine/coordinate_samples.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/faster_way.h"
#include "analysis/engine/in_order_run.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/kernel_type.h"
#include "analysis/engine/learning_results.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/parallel_for.h"
#include "analysis/engine/row_coding_pool.h"
#include "analysis/engine/run_ahead.h"
#include "analysis/engine/sequence_settings.h"
#include "analysis/engine/topmost_calculator.h"
#include "analysis/engine/work_crew.h"

namespace orvane {
namespace {

// Events a thread takes at a time, and events at most scored ahead of the one handed on next:
// room for the other threads to go on for a few time slices while the system holds back the
// thread that scores it (about 250 bytes each).
constexpr std::size_t kClassifyBlock = 16;
constexpr std::size_t kClassifyWindow = 4096;
// Below this many elementary operations per thread, starting a thread costs more than it saves.
constexpr double kWorkPerThread = 2e5;
// Coding a row costs less than reading it: a few threads keep up with the reading one, and more
// would only wait, on cores the scoring threads want.
constexpr unsigned kCodingThreads = 3;

// The untrained form points at these instead of a model.
const ModelStatistics& emptyStatistics() {
  static const ModelStatistics instance;
  return instance;
}
const CompiledEventList& emptyEventList() {
  static const CompiledEventList instance;
  return instance;
}
const LearningResults& emptyLearningResults() {
  static const LearningResults instance;
  return instance;
}

}  // namespace

// One thread's tools for a classification pass.
struct Classificator::Scorer {
  Scorer(Classificator& owner, const ModelStatistics& statistics)
      : calculator(*owner.columns_, statistics, *owner.kernelType_, owner.normalised_),
        verdicts(owner.settings_, owner, *owner.columns_, *owner.basisEvents_, owner.learningResults_->memberships) {
    verdicts.beginCall(calculator);
  }
  ~Scorer() { verdicts.endCall(); }
  KernelCalculator calculator;
  DifferenceCalculator verdicts;
  std::vector<float> k;
  std::vector<float> impacts;  // of the event being prepared for the collection
};

// What one event's scoring gave, until it is handed on.
struct Classificator::Scored {
  bool stopped = false;
  std::exception_ptr error;
  bool decided = false;  // by the preprocessor, with this membership and reason
  float decidedMembership = 0.0f;
  TopmostResult reason;
  float self = 0.0f, d = 0.0f, m = 0.0f;
  EventCoordinates at;
  TopmostResult explanation;
  const TopmostResult* verdict = nullptr;  // null: ownVerdict
  TopmostResult ownVerdict;
  // What the collection made of the event on the scoring thread, when it prepares events;
  // kept with its memory when the slot is used again.
  std::unique_ptr<PreparedEvent> prepared;

  // Back to the state of a fresh one, keeping the memory of the explanations: the slot is
  // used again and again, and freeing here what another thread allocated contends for its
  // allocator.
  void reset() {
    stopped = false;
    error = nullptr;
    decided = false;
    decidedMembership = 0.0f;
    clear(reason);
    self = d = m = 0.0f;
    at = EventCoordinates{};
    clear(explanation);
    verdict = nullptr;
    clear(ownVerdict);
  }
  static void clear(TopmostResult& result) {
    result.entries.clear();
    result.precedent = nullptr;
    result.rule = nullptr;
    result.closestBasisEvent = nullptr;
  }
};

Classificator::Classificator(Options options)
    : trained_(true), columns_(&options.columns), sequenceSettings_(&options.sequenceSettings),
      statistics_(&options.statistics), kernelType_(&options.kernelType), normalised_(options.normalised),
      basisEvents_(&options.basisEvents), learningResults_(&options.learningResults),
      ettaPlusQuadraticForm_(options.learningResults.etta + options.learningResults.quadraticForm),
      chartWeights_(std::move(options.chartWeights)), cancel_(options.cancel), preprocessor_(options.preprocessor),
      skipReasons_(options.settings.withReasons == 0), settings_(options.settings) {
  if (learningResults_->weights.size() != basisEvents_->size())
    throw std::invalid_argument("The cluster has not one weight per basis event");
  for (const CompiledEvent& b : *basisEvents_) requireModelWidth(b);
  if (normalised_) {
    KernelCalculator calculator(*columns_, *statistics_, *kernelType_, normalised_);
    basisNorms_.reserve(basisEvents_->size());
    for (const CompiledEvent& b : *basisEvents_) basisNorms_.push_back(std::sqrt(calculator.kernel(b, b)));
  }
}

Classificator::Classificator(const ModelColumns& columns, const SequenceSettings& sequenceSettings,
                             ClassificationPreprocessor* preprocessor, ChartWeights chartWeights,
                             const INotificator* cancel, const ModelStatistics* dictionaries)
    : trained_(false), columns_(&columns), sequenceSettings_(&sequenceSettings),
      statistics_(dictionaries != nullptr ? dictionaries : &emptyStatistics()), untrainedDictionaries_(dictionaries),
      kernelType_(&AdditiveKernelType::sharedInstance()),
      normalised_(false), basisEvents_(&emptyEventList()), learningResults_(&emptyLearningResults()),
      chartWeights_(std::move(chartWeights)), cancel_(cancel), preprocessor_(preprocessor),
      settings_(0, 0.0f, 0.0f) {}

Classificator::~Classificator() = default;

bool Classificator::stopRequested() const { return isAborted(cancel_); }

void Classificator::requireModelWidth(const CompiledEvent& event) const {
  // The kernel's operations and the verdict's entries index the model columns by position.
  if (static_cast<std::size_t>(event.width()) != columns_->size())
    throw std::invalid_argument("An event does not have one value per model column");
}

bool Classificator::basisKernels(const CompiledEvent& event, KernelCalculator& calculator,
                                 std::vector<float>& k) {
  const std::size_t n = basisEvents_->size();
  k.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (stopRequested()) return false;
    k[i] = calculator.kernel(event, (*basisEvents_)[i]);
  }
  return true;
}

float Classificator::distance(float selfKernel, const float* k) const noexcept {
  const std::vector<float>& w = learningResults_->weights;
  const std::size_t n = basisEvents_->size();
  float s = 0.0f;
  if (normalised_) {
    const float rootSelf = std::sqrt(selfKernel);
    // Only an event without rows has a zero self-kernel; it is taken as unlike everything
    // rather than dividing by zero.
    for (std::size_t i = 0; i < n; ++i) {
      const float norm = basisNorms_[i] * rootSelf;
      if (norm > 0.0f) s += w[i] * k[i] / norm;
    }
    return 1.0f - 2.0f * s;
  }
  for (std::size_t i = 0; i < n; ++i) s += w[i] * k[i];
  return selfKernel - 2.0f * s;
}

float Classificator::kernelMembership(float selfKernel, const float* k) const noexcept {
  return membershipFromDistance(distance(selfKernel, k));
}

float Classificator::membershipFromDistance(float d) const noexcept {
  const float etta = learningResults_->etta;
  float m;
  if (etta == 0.0f)
    m = learningResults_->quadraticForm + d <= 0.0f ? 1.0f : 0.0f;
  else
    m = etta / (ettaPlusQuadraticForm_ + d);
  if (m > 1.0f) return 1.0f;
  if (m < 0.0f) return 0.0f;
  return m;
}

float Classificator::membership(const CompiledEvent& event, KernelCalculator& calculator,
                                const ModelStatistics& statistics) {
  return membership(event, calculator, statistics, scratch_);
}

float Classificator::membership(const CompiledEvent& event, KernelCalculator& calculator,
                                const ModelStatistics& statistics, std::vector<float>& scratch) {
  float decided = 0.0f;
  if (preprocessor_ != nullptr && preprocessor_->apply(event, statistics, decided)) return decided;
  return kernelMembership(event, calculator, scratch);
}

float Classificator::kernelMembership(const CompiledEvent& event, KernelCalculator& calculator,
                                      std::vector<float>& scratch) {
  if (!trained_) return -1.0f;
  requireModelWidth(event);
  const float self = calculator.kernel(event, event);
  if (!basisKernels(event, calculator, scratch)) return -1.0f;
  return kernelMembership(self, scratch.data());
}

std::int32_t Classificator::classifyEvents(const CompiledEventList& events,
                                           const ModelStatistics& statistics,
                                           const RawColumnSet& rawColumns,
                                           ClassifiedEventCollection& collection,
                                           CoordinateSamples* collector) {
  if (preprocessor_ != nullptr) preprocessor_->context = &rawColumns;
  if (!trained_) return classifyUntrained(events, statistics, rawColumns, collection);

  const bool coordinates = hasChartAxes();
  std::vector<float> impacts(columns_->size(), 0.0f);
  std::int32_t count = 0;

  // Events are scored on all cores, each thread with its own kernel and verdict calculators,
  // and handed on here in their order. The preprocessor runs here, ahead of the scoring (its
  // rules and precedents are not made for threads); the verdict calculators measure their
  // explanations with the kernel alone.
  const unsigned threads = scoringThreads(events.size());
  std::vector<std::unique_ptr<Scorer>> scorers(threads);
  // The calling thread's is made first: a cluster whose basis events have no memberships
  // fails before any event, as it always did.
  scorers[0] = std::make_unique<Scorer>(*this, statistics);
  const std::size_t window =
      std::min(kClassifyWindow, (events.size() + kClassifyBlock - 1) / kClassifyBlock * kClassifyBlock);
  // The ring is kept from one call to the next: made anew for every batch, its pages were
  // mapped and cleared again each time.
  std::vector<Scored>& scored = scoredRing_;
  if (scored.size() != std::max(window, kClassifyBlock)) scored.resize(std::max(window, kClassifyBlock));
  auto slot = [&](std::size_t i) -> Scored& { return scored[i % scored.size()]; };

  // A collection that can turn events into what it keeps on any thread does so on the scoring
  // threads, into the slots' buffers (kept for later calls into the same collection); here they
  // are only passed on in order. Coordinate samples take the impacts here: with them, events
  // go by add().
  const bool preparing =
      (collector == nullptr || !collector->keepCoordinates) && collection.newPrepared() != nullptr;
  if (preparing && preparedFor_ != collection.identity()) {
    for (Scored& s : scored) s.prepared.reset();
    preparedFor_ = collection.identity();
  }

  ClassificationPreprocessor* const preprocessor = preprocessor_;
  // Why the run ended before the last event, when it did.
  bool stopped = false;
  std::exception_ptr failure;

  InOrderStages stages;
  stages.prepare = [&](std::size_t i) {
    Scored& r = slot(i);
    r.reset();
    if (preparing && !r.prepared) r.prepared = collection.newPrepared();
    if (stopRequested()) {
      stopped = true;
      return false;
    }
    try {
      if (!preprocess(events[i], preprocessor, statistics, r)) {
        stopped = true;
        return false;
      }
    } catch (...) {
      failure = std::current_exception();
      return false;
    }
    return true;
  };
  stages.work = [&](std::size_t first, std::size_t end, unsigned worker) {
    std::unique_ptr<Scorer>& scorer = scorers[worker];
    if (!scorer) scorer = std::make_unique<Scorer>(*this, statistics);
    for (std::size_t i = first; i < end; ++i) {
      try {
        Scored& r = slot(i);
        score(events[i], *scorer, coordinates, r);
        if (preparing && !r.stopped) {
          scorer->impacts.resize(columns_->size());
          impactsOf(r.decided ? r.reason : r.explanation, coordinates, scorer->impacts);
          const float membership = r.decided ? r.decidedMembership : r.m;
          collection.prepare(EventAccessor(events[i], statistics, &rawColumns), membership, handedOnVerdict(r), r.at,
                             scorer->impacts.data(), *r.prepared);
          r.prepared->rated = membership >= 0.0f;
        }
      } catch (...) {
        slot(i).error = std::current_exception();
      }
    }
  };
  stages.finish = [&](std::size_t i) {
    Scored& r = slot(i);
    if (r.stopped || stopRequested()) {  // also raised by the collection or collector
      stopped = true;
      return false;
    }
    if (r.error) std::rethrow_exception(r.error);
    if (preparing)
      collection.addPrepared(*r.prepared);
    else
      handOn(r, EventAccessor(events[i], statistics, &rawColumns), coordinates, impacts, collection, collector);
    ++count;
    return true;
  };
  if (threads > 1 && (!scoringCrew_ || scoringCrewFor_ != allowedThreads())) {
    scoringCrew_.reset();
    scoringCrew_ = std::make_unique<WorkCrew>(allowedThreads() - 1);
    scoringCrewFor_ = allowedThreads();
  }
  if (threads > 1)
    runInOrder(events.size(), kClassifyBlock, scored.size(), *scoringCrew_, threads, stages);
  else
    runInOrder(events.size(), kClassifyBlock, scored.size(), 1, stages);
  if (stopped) return -1;
  if (failure) std::rethrow_exception(failure);
  return count;
}

bool Classificator::hasChartAxes() const noexcept {
  const std::size_t n = basisEvents_->size();
  const LearningResults& lr = *learningResults_;
  return chartWeights_.x.size() == n && chartWeights_.y.size() == n && chartWeights_.z.size() == n &&
         lr.xweights.size() == n && lr.yweights.size() == n && lr.zweights.size() == n;
}

unsigned Classificator::allowedThreads() const noexcept {
  return maxThreads_ == 0 ? parallelThreadCount() : maxThreads_;
}

unsigned Classificator::scoringThreads(std::size_t events) const {
  const unsigned cores = allowedThreads();
  const double workPerEvent =
      static_cast<double>(basisEvents_->size() + 1) * static_cast<double>(columns_->size()) * 30.0;
  const double byWork = static_cast<double>(events) * workPerEvent / kWorkPerThread;
  return byWork >= cores ? cores : std::max(1u, static_cast<unsigned>(byWork));
}

bool Classificator::preprocess(const CompiledEvent& e, ClassificationPreprocessor* preprocessor,
                               const ModelStatistics& statistics, Scored& out) {
  requireModelWidth(e);
  if (preprocessor == nullptr) return true;
  out.decided = skipReasons_
                    ? preprocessor->apply(e, statistics, out.decidedMembership)
                    : preprocessor->applyWithReason(e, statistics, out.decidedMembership, out.reason);
  return !stopRequested();
}

const TopmostResult* Classificator::handedOnVerdict(const Scored& r) {
  if (r.decided) return &r.reason;
  return r.verdict == nullptr ? &r.ownVerdict : r.verdict;
}

void Classificator::handOn(Scored& r, const EventAccessor& event, bool coordinates,
                           std::vector<float>& impacts, ClassifiedEventCollection& collection,
                           CoordinateSamples* collector) const {
  if (r.decided) {
    impactsOf(r.reason, coordinates, impacts);
    collection.add(event, r.decidedMembership, handedOnVerdict(r), r.at, impacts.data());
    return;
  }
  impactsOf(r.explanation, coordinates, impacts);
  collection.add(event, r.m, handedOnVerdict(r), r.at, impacts.data());
  if (collector != nullptr && collector->keepCoordinates) keepSample(*collector, r.at, r.m, impacts);
}

void Classificator::score(const CompiledEvent& e, Scorer& scorer, bool coordinates, Scored& out) {
  out.self = scorer.calculator.kernel(e, e);
  if (!basisKernels(e, scorer.calculator, scorer.k)) {
    out.stopped = true;
    return;
  }
  out.d = distance(out.self, scorer.k.data());
  out.at = coordinates ? placeOnChart(out.self, scorer.k.data(), out.d) : EventCoordinates{};
  if (out.decided) return;
  out.m = membershipFromDistance(out.d);
  scorer.verdicts.setEventKernels(&e, out.self, scorer.k.data());
  const TopmostResult* verdict = scorer.verdicts(e, out.m, &out.explanation);
  scorer.verdicts.setEventKernels(nullptr, 0.0f, nullptr);
  // The fixed verdicts are kept by address (collections tell them apart so); any other is
  // the calculator's own, overwritten by its next event: a copy goes on.
  if (verdict == &typicalEventVerdict || verdict == &standardEventVerdict || verdict == &basisEventVerdict) {
    out.verdict = verdict;
  } else if (verdict == &out.explanation) {
    out.verdict = &out.explanation;
  } else if (verdict != nullptr) {
    out.ownVerdict = *verdict;
  }
}

std::int32_t Classificator::classifyUntrained(const CompiledEventList& events,
                                              const ModelStatistics& statistics,
                                              const RawColumnSet& rawColumns,
                                              ClassifiedEventCollection& collection) {
  std::int32_t count = 0;
  for (const CompiledEvent& e : events) {
    if (stopRequested()) return -1;
    TopmostResult reason;
    float m = -1.0f;
    bool decided = false;
    if (preprocessor_ != nullptr)
      decided = skipReasons_ ? preprocessor_->apply(e, statistics, m)
                             : preprocessor_->applyWithReason(e, statistics, m, reason);
    if (!decided) m = -1.0f;
    collection.add(EventAccessor(e, statistics, &rawColumns), m, &reason, EventCoordinates{}, nullptr);
    ++count;
  }
  return count;
}

EventCoordinates Classificator::placeOnChart(float selfKernel, const float* k, float d) const {
  // The axes were computed on the kernel matrix the model was trained on: normalised kernel
  // values for a normalised model.
  const LearningResults& lr = *learningResults_;
  const std::size_t n = basisEvents_->size();
  const float rootSelf = normalised_ ? std::sqrt(selfKernel) : 1.0f;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float ki = k[i];
    if (normalised_) {
      const float norm = basisNorms_[i] * rootSelf;
      ki = norm > 0.0f ? k[i] / norm : 0.0f;
    }
    x += ki * lr.xweights[i];
    y += ki * lr.yweights[i];
    z += ki * lr.zweights[i];
  }
  EventCoordinates at;
  at.chartX = x - lr.xcenter;
  at.chartY = y - lr.ycenter;
  at.chartZ = z - lr.zcenter;
  const double distance = std::fabs(static_cast<double>(lr.quadraticForm + d));
  const double cx = at.chartX, cy = at.chartY, cz = at.chartZ;
  const double f = std::sqrt(distance / (cx * cx + static_cast<double>(FLT_EPSILON) + cy * cy + cz * cz));
  at.polarX = static_cast<float>(cx * f);
  at.polarY = static_cast<float>(cy * f);
  at.polarZ = static_cast<float>(cz * f);
  return at;
}

void Classificator::impactsOf(const TopmostResult& explanation, bool withAxes,
                              std::vector<float>& impacts) const {
  std::fill(impacts.begin(), impacts.end(), 0.0f);
  if (!withAxes || impacts.empty()) return;
  // Each column gets the share of its last entry. Entries name the model's own columns;
  // anything else is passed over (std::less orders pointers that need not point into one
  // array).
  const ColumnDefinition* firstColumn = &(*columns_)[0];
  const std::size_t width = impacts.size();
  const std::less<const ColumnDefinition*> before;
  for (const TopmostEntry& entry : explanation.entries) {
    if (before(entry.column, firstColumn) || !before(entry.column, firstColumn + width)) continue;
    impacts[static_cast<std::size_t>(entry.column - firstColumn)] = entry.share;
  }
}

void Classificator::keepSample(CoordinateSamples& collector, const EventCoordinates& at, float membership,
                               const std::vector<float>& impacts) {
  collector.chartX.push_back(at.chartX);
  collector.chartY.push_back(at.chartY);
  collector.chartZ.push_back(at.chartZ);
  collector.polarX.push_back(at.polarX);
  collector.polarY.push_back(at.polarY);
  collector.polarZ.push_back(at.polarZ);
  collector.membership.push_back(membership);
  if (collector.keepImpacts) collector.impacts.push_back(impacts);
}

// One batch outside grouped sequences: its events with the statistics and raw columns they
// were compiled with, which the scoring and the hand-on read.
struct Classificator::CompiledBatch {
  // The compiler points at the statistics: it goes first. The events keep their memory for
  // the next batch made in this one's place.
  void clear() {
    events.recycle();
    compiler.reset();
    statistics.reset();
  }
  std::unique_ptr<ModelStatistics> statistics;
  std::unique_ptr<DataCompiler> compiler;
  CompiledEventList events;
};

bool Classificator::groupsSequences() const noexcept {
  return !sequenceSettings_->isTrivial && !sequenceSettings_->useDataSorting;
}

// The untrained form has no model statistics to copy: it starts from the dictionaries it was
// given, or from fresh ones.
std::unique_ptr<ModelStatistics> Classificator::freshStatistics() const {
  if (trained_ || untrainedDictionaries_ != nullptr) return std::make_unique<ModelStatistics>(*statistics_);
  return std::make_unique<ModelStatistics>(*columns_);
}

// A compiler of every row of the source into statistics, which it leaves the source open for.
std::unique_ptr<DataCompiler> Classificator::newCompiler(DataSource& source, ModelStatistics& statistics,
                                                         const INotificator* cancel) const {
  const EventSampler everyRow;  // copied by the compiler
  FieldDescriptors fields;
  auto compiler = std::make_unique<DataCompiler>(*columns_, statistics, everyRow, *sequenceSettings_, cancel);
  compiler->closesSource = false;
  compiler->setSourceColumns(source.fieldDescriptors(fields));
  return compiler;
}

bool Classificator::compileBatch(DataSource& source, std::int32_t maxEvents, CompiledBatch& batch,
                                 RowCodingPool* coding) const {
  if (stopRequested()) return false;
  batch.clear();
  batch.statistics = freshStatistics();
  batch.compiler = newCompiler(source, *batch.statistics, cancel_);
  batch.compiler->codeRowsOn(coding);
  const CompilationCounts counts = (*batch.compiler)(source, maxEvents, batch.events, false);
  if (stopRequested()) return false;
  if (counts.eventCount == 0) batch.events.clear();
  if (trained_ && !batch.events.empty()) batch.statistics->prepareStringMatrices(*statistics_);
  return true;
}

std::int32_t Classificator::classifyBatch(CompiledBatch& batch, ClassifiedEventCollection& collection,
                                          CoordinateSamples* collector) {
  if (batch.events.empty()) return 0;
  debugLogText(L"Events for classification compiled\n");
  return classifyEvents(batch.events, *batch.statistics, batch.compiler->sourceColumns(), collection, collector);
}

std::int32_t Classificator::operator()(DataSource& source, std::int32_t maxEvents,
                                       ClassifiedEventCollection& collection,
                                       CoordinateSamples* collector) {
  debugLogText(L"Classificator::operator() entered\n");
  if (stopRequested()) return -1;
  CompiledEventList events;

  if (groupsSequences()) {
    if (!batchCompiler_) {
      batchStatistics_ = freshStatistics();
      batchCompiler_ = newCompiler(source, *batchStatistics_, nullptr);
    }
    const CompilationCounts counts = (*batchCompiler_)(source, maxEvents, events, false);
    if (stopRequested()) return -1;
    if (counts.eventCount == 0 || events.empty()) return 0;
    if (trained_) batchStatistics_->prepareStringMatrices(*statistics_);
    debugLogText(L"Events for classification compiled\n");
    const std::int32_t count = classifyEvents(events, *batchStatistics_, batchCompiler_->sourceColumns(),
                                              collection, collector);
    if (count < 0) return -1;
    if (trained_ && !batchCompiler_->compactDictionaries(*batchStatistics_, *statistics_)) return -1;
    return count;
  }

  CompiledBatch batch;
  if (!compileBatch(source, maxEvents, batch, nullptr)) return -1;
  return classifyBatch(batch, collection, collector);
}

std::int64_t Classificator::classifyAll(DataSource& source, std::int32_t batchEvents, std::int64_t limit,
                                        ClassifiedEventCollection& collection,
                                        const std::function<void(std::int64_t)>& progress) {
  const std::int64_t batchSize = std::max(batchEvents, 1);
  auto nextBatch = [&](std::int64_t total) {
    return static_cast<std::int32_t>(limit > 0 ? std::min(batchSize, limit - total) : batchSize);
  };
  std::int64_t total = 0;
  if (groupsSequences()) {
    // The compiler of grouped sequences carries open sequences and dictionary entries from one
    // batch to the next, compacted after each batch is handed on: batches follow one another.
    for (;;) {
      const std::int32_t got = (*this)(source, nextBatch(total), collection, nullptr);
      if (got < 0) return -1;
      if (got == 0) return total;
      total += got;
      if (progress) progress(total);
      if (limit > 0 && total >= limit) return total;
    }
  }

  // Each batch is compiled from its own copy of the model statistics, so batch k + 1 can be
  // compiled while batch k is scored: nothing but the source passes from one to the next, and
  // the source is read on the producing thread alone. Two batches live at once.
  constexpr std::size_t kBatchesAlive = 2;
  CompiledBatch batches[kBatchesAlive];
  // Single rows are read on the producing thread and coded on a few, against the model's own
  // statistics, which every batch starts from.
  // Whether the pool codes faster than the producing thread alone depends on the machine and its
  // load: each batch goes the way that was faster in this run (FasterWay).
  std::optional<RowCodingPool> coding;
  if (sequenceSettings_->isTrivial && std::min(allowedThreads(), kCodingThreads) > 1)
    coding.emplace(*columns_, trained_ ? statistics_ : nullptr, std::min(allowedThreads(), kCodingThreads));
  FasterWay codingWay;
  std::int64_t compiled = 0;
  bool compilingStopped = false, classifyingStopped = false;
  AheadStages stages;
  stages.produce = [&](std::size_t k) {
    if (limit > 0 && compiled >= limit) return false;
    CompiledBatch& batch = batches[k % kBatchesAlive];
    const bool pooled = coding && codingWay.other();
    const auto start = std::chrono::steady_clock::now();
    if (!compileBatch(source, nextBatch(compiled), batch, pooled ? &*coding : nullptr)) {
      compilingStopped = true;
      return false;
    }
    if (coding)
      codingWay.took(pooled, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     batch.events.size());
    compiled += static_cast<std::int64_t>(batch.events.size());
    return !batch.events.empty();
  };
  stages.consume = [&](std::size_t k) {
    CompiledBatch& batch = batches[k % kBatchesAlive];
    // The producing thread frees the batch when it makes the next one in its place.
    const std::int32_t got = classifyBatch(batch, collection, nullptr);
    if (got < 0) {
      classifyingStopped = true;
      return false;
    }
    total += got;
    if (progress) progress(total);
    return true;
  };
  runAhead(kBatchesAlive, stages);
  return compilingStopped || classifyingStopped ? -1 : total;
}

}  // namespace orvane
