// Learning on a filled kernel matrix: coordinate optimisation, the basis selection of the
// chosen algorithm, pruning of negligible basis events, the quadratic form over what remains
// and the chart axes. The training run calls it once per cluster; tests and benchmarks call it
// on matrices of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/base/notificator.h"
#include "analysis/engine/learning_results.h"
#include "analysis/engine/symmetric_matrix.h"

namespace orvane {

struct TrainingSettings;

// The fixed numbers of learning, the same for every cluster.
struct LearningConstants {
  // Stopping precision of the basis selection (Fuzzy and Principal Events).
  float selectionPrecision = 0.001f;
  // The stored optimisation precision is in thousandths.
  float optimisationPrecisionScale = 0.001f;
  // Principal Events stops when a choice lowers its criterion by less than precision x factor.
  float principalEventsFactor = 0.1f;
};

struct LearningSettings {
  std::int32_t algorithm = LearningResults::kFuzzyAlgorithm;  // any other value: Principal Events
  // 0 lets the algorithm choose how many basis events it keeps.
  std::int64_t basisEventCount = 0;
  std::int32_t maxIterations = 100;
  float optimisationPrecision = 0.001f;  // as stored, scaled by the constants
  LearningConstants constants;
};

// The basis-event count chosen for a stored count of -1: fewer for larger clusters, so the
// classification cost stays bounded.
std::int32_t automaticBasisEventCount(std::int64_t compiledEvents);

// The learning settings of a cluster. A negative stored count becomes the automatic count of
// compiledEvents; no count exceeds trainingEvents (compiled events plus appended precedents).
LearningSettings learningSettingsFor(const TrainingSettings& settings, std::int64_t compiledEvents,
                                     std::int64_t trainingEvents);

// Learns on the kernel matrix of all training events; predefined holds one value per event (0:
// free, anything else fixes the event's membership). Empty when the stop request was seen.
// Errors of the algorithms propagate.
std::optional<LearningResults> learnFromKernelMatrix(const SymmetricMatrix& kernel, const std::vector<float>& predefined,
                                                     const LearningSettings& settings,
                                                     const INotificator* stop = nullptr);

}  // namespace orvane
