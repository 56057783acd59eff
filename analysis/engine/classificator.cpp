#include "analysis/engine/classificator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"
#include "analysis/datasource/data_source.h"
#include "analysis/engine/classification_preprocessor.h"
#include "analysis/engine/classified_event_collection.h"
#include "analysis/engine/coordinate_samples.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/kernel_type.h"
#include "analysis/engine/learning_results.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/sequence_settings.h"
#include "analysis/engine/topmost_calculator.h"

namespace orvane {
namespace {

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

Classificator::Classificator(const ModelColumns& columns, const SequenceSettings& sequenceSettings,
                             const ModelStatistics& statistics, const KernelType& kernelType,
                             bool normalized, const CompiledEventList& basisEvents,
                             const LearningResults& learningResults, const TopmostSettings& settings,
                             ClassificationPreprocessor* preprocessor,
                             const std::vector<float>& chartXWeights,
                             const std::vector<float>& chartYWeights,
                             const std::vector<float>& chartZWeights, const INotificator* cancel)
    : trained_(true), columns_(&columns), sequenceSettings_(&sequenceSettings),
      statistics_(&statistics), kernelType_(&kernelType), normalized_(normalized),
      basisEvents_(&basisEvents), learningResults_(&learningResults),
      ettaPlusQuadraticForm_(learningResults.etta + learningResults.quadraticForm),
      chartXWeights_(chartXWeights), chartYWeights_(chartYWeights), chartZWeights_(chartZWeights),
      cancel_(cancel), preprocessor_(preprocessor), skipReasons_(settings.withReasons == 0) {
  if (learningResults.weights.size() != basisEvents.size())
    throw std::invalid_argument("The cluster has not one weight per basis event");
  for (const CompiledEvent& b : basisEvents) requireModelWidth(b);
  if (normalized_) {
    KernelCalculator calculator(columns, statistics, kernelType, normalized);
    basisNorms_.reserve(basisEvents.size());
    for (const CompiledEvent& b : basisEvents) basisNorms_.push_back(std::sqrt(calculator.kernel(b, b)));
  }
  topmostCalculator_ = std::make_unique<DifferenceCalculator>(settings, *this, basisEvents,
                                                              learningResults.memberships);
}

Classificator::Classificator(const ModelColumns& columns, const SequenceSettings& sequenceSettings,
                             ClassificationPreprocessor* preprocessor,
                             const std::vector<float>& chartXWeights,
                             const std::vector<float>& chartYWeights,
                             const std::vector<float>& chartZWeights, const INotificator* cancel)
    : trained_(false), columns_(&columns), sequenceSettings_(&sequenceSettings),
      statistics_(&emptyStatistics()), kernelType_(&AdditiveKernelType::sharedInstance()),
      normalized_(false), basisEvents_(&emptyEventList()), learningResults_(&emptyLearningResults()),
      chartXWeights_(chartXWeights), chartYWeights_(chartYWeights), chartZWeights_(chartZWeights),
      cancel_(cancel), preprocessor_(preprocessor) {}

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
  if (normalized_) {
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
  float decided = 0.0f;
  if (preprocessor_ != nullptr && preprocessor_->apply(event, statistics, decided)) return decided;
  if (!trained_) return -1.0f;
  requireModelWidth(event);
  const float self = calculator.kernel(event, event);
  if (!basisKernels(event, calculator, scratch_)) return -1.0f;
  return kernelMembership(self, scratch_.data());
}

std::int32_t Classificator::classifyEvents(const CompiledEventList& events,
                                           const ModelStatistics& statistics,
                                           const RawColumnSet& rawColumns,
                                           ClassifiedEventCollection& collection,
                                           CoordinateSamples* collector) {
  if (preprocessor_ != nullptr) preprocessor_->context = &rawColumns;
  std::int32_t count = 0;

  if (!trained_) {
    for (const CompiledEvent& e : events) {
      if (stopRequested()) return -1;
      TopmostResult reason;
      float m = -1.0f;
      bool decided = false;
      if (preprocessor_ != nullptr)
        decided = skipReasons_ ? preprocessor_->apply(e, statistics, m)
                               : preprocessor_->applyWithReason(e, statistics, m, reason);
      if (!decided) m = -1.0f;
      collection.add(EventAccessor(e, statistics, &rawColumns), m, &reason, 0, 0, 0, 0, 0, 0, nullptr);
      ++count;
    }
    return count;
  }

  KernelCalculator calculator(*columns_, statistics, *kernelType_, normalized_);
  topmostCalculator_->beginCall(calculator, statistics);
  struct EndCall {
    DifferenceCalculator& c;
    ~EndCall() { c.endCall(); }
  } endCall{*topmostCalculator_};

  const std::size_t n = basisEvents_->size();
  const bool coordinates = chartXWeights_.size() == n && chartYWeights_.size() == n &&
                           chartZWeights_.size() == n && learningResults_->xweights.size() == n &&
                           learningResults_->yweights.size() == n && learningResults_->zweights.size() == n;
  const LearningResults& lr = *learningResults_;
  const std::size_t width = columns_->size();
  std::vector<float> impacts(width, 0.0f);
  std::vector<float> k(n, 0.0f);
  const float q = lr.quadraticForm;

  // Impacts from the entries of an explanation: each column gets the share of its last entry.
  const ColumnDefinition* firstColumn = width > 0 ? &(*columns_)[0] : nullptr;
  auto fillImpacts = [&](const TopmostResult& explanation) {
    std::fill(impacts.begin(), impacts.end(), 0.0f);
    if (!coordinates) return;
    // Entries name the model's own columns; anything else is passed over (std::less orders
    // pointers that need not point into one array).
    const std::less<const ColumnDefinition*> before;
    for (const TopmostEntry& entry : explanation.entries) {
      if (firstColumn == nullptr || before(entry.column, firstColumn) ||
          !before(entry.column, firstColumn + width))
        continue;
      impacts[static_cast<std::size_t>(entry.column - firstColumn)] = entry.share;
    }
  };

  for (const CompiledEvent& e : events) {
    if (stopRequested()) return -1;
    requireModelWidth(e);
    const float self = calculator.kernel(e, e);
    if (!basisKernels(e, calculator, k)) return -1;
    const float d = distance(self, k.data());

    float chart[3] = {0.0f, 0.0f, 0.0f};
    float polar[3] = {0.0f, 0.0f, 0.0f};
    if (coordinates) {
      // The axes were computed on the kernel matrix the model was trained on: normalised
      // kernel values for a normalised model.
      const float rootSelf = normalized_ ? std::sqrt(self) : 1.0f;
      float x = 0.0f, y = 0.0f, z = 0.0f;
      for (std::size_t i = 0; i < n; ++i) {
        float ki = k[i];
        if (normalized_) {
          const float norm = basisNorms_[i] * rootSelf;
          ki = norm > 0.0f ? k[i] / norm : 0.0f;
        }
        x += ki * lr.xweights[i];
        y += ki * lr.yweights[i];
        z += ki * lr.zweights[i];
      }
      chart[0] = x - lr.xcenter;
      chart[1] = y - lr.ycenter;
      chart[2] = z - lr.zcenter;
      const double distance = std::fabs(static_cast<double>(q + d));
      const double cx = chart[0], cy = chart[1], cz = chart[2];
      const double f = std::sqrt(distance / (cx * cx + static_cast<double>(FLT_EPSILON) + cy * cy + cz * cz));
      polar[0] = static_cast<float>(cx * f);
      polar[1] = static_cast<float>(cy * f);
      polar[2] = static_cast<float>(cz * f);
    }

    if (preprocessor_ != nullptr) {
      TopmostResult reason;
      float decidedMembership = 0.0f;
      const bool decided = skipReasons_ ? preprocessor_->apply(e, statistics, decidedMembership)
                                        : preprocessor_->applyWithReason(e, statistics, decidedMembership, reason);
      if (stopRequested()) return -1;
      std::fill(impacts.begin(), impacts.end(), 0.0f);
      if (decided) {
        fillImpacts(reason);
        collection.add(EventAccessor(e, statistics, &rawColumns), decidedMembership, &reason, chart[0],
                       chart[1], chart[2], polar[0], polar[1], polar[2], impacts.data());
        ++count;
        continue;
      }
    }

    const float m = membershipFromDistance(d);
    TopmostResult explanation;
    topmostCalculator_->setEventKernels(&e, self, k.data());
    const TopmostResult* verdict = (*topmostCalculator_)(e, m, &explanation);
    topmostCalculator_->setEventKernels(nullptr, 0.0f, nullptr);
    fillImpacts(explanation);
    collection.add(EventAccessor(e, statistics, &rawColumns), m, verdict, chart[0], chart[1], chart[2],
                   polar[0], polar[1], polar[2], impacts.data());
    ++count;

    if (collector != nullptr && collector->keepCoordinates) {
      collector->chartX.push_back(chart[0]);
      collector->chartY.push_back(chart[1]);
      collector->chartZ.push_back(chart[2]);
      collector->polarX.push_back(polar[0]);
      collector->polarY.push_back(polar[1]);
      collector->polarZ.push_back(polar[2]);
      collector->membership.push_back(m);
      if (collector->keepImpacts) collector->impacts.push_back(impacts);
    }
  }
  return count;
}

std::int32_t Classificator::operator()(DataSource& source, std::int32_t maxEvents,
                                       ClassifiedEventCollection& collection,
                                       CoordinateSamples* collector) {
  debugLogText(L"Classificator::operator() entered\n");
  if (stopRequested()) return -1;
  const EventSampler everyRow;
  FieldDescriptors fields;
  CompiledEventList events;

  const bool grouping = !sequenceSettings_->isTrivial && !sequenceSettings_->useDataSorting;
  if (grouping) {
    if (!batchCompiler_) {
      // The untrained form has no model statistics to copy: it starts from fresh ones.
      batchStatistics_ = trained_ ? std::make_unique<ModelStatistics>(*statistics_)
                                  : std::make_unique<ModelStatistics>(*columns_);
      batchCompiler_ = std::make_unique<DataCompiler>(*columns_, *batchStatistics_, everyRow,
                                                      *sequenceSettings_, nullptr);
      batchCompiler_->closesSource = false;
      batchCompiler_->setSourceColumns(source.fieldDescriptors(fields));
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

  ModelStatistics copy = trained_ ? ModelStatistics(*statistics_) : ModelStatistics(*columns_);
  DataCompiler compiler(*columns_, copy, everyRow, *sequenceSettings_, cancel_);
  compiler.closesSource = false;
  compiler.setSourceColumns(source.fieldDescriptors(fields));
  const CompilationCounts counts = compiler(source, maxEvents, events, false);
  if (stopRequested()) return -1;
  if (counts.eventCount == 0 || events.empty()) return 0;
  if (trained_) copy.prepareStringMatrices(*statistics_);
  debugLogText(L"Events for classification compiled\n");
  return classifyEvents(events, copy, compiler.sourceColumns(), collection, collector);
}

}  // namespace orvane
