/*
 * Chooses the EventSampler for a cluster's training from its stored sampling and holdout
 * fractions, counting the source's rows only for default sampling.
 */
#include "analysis/runs/training_sampler.h"

#include <cmath>

#include "analysis/store/serializer.h"

namespace orvane {

bool usesDefaultSampling(const TrainingSettings& settings) {
  return settings.samplingPercentage > 1.0f && settings.holdoutPercentage < 0.0f;
}

EventSampler trainingSampler(const TrainingSettings& settings, const std::function<std::int64_t()>& countRows) {
  // Exactly 1 and 0 take every row, which a default EventSampler does.
  if (settings.samplingPercentage == 1.0f && settings.holdoutPercentage == 0.0f) return EventSampler();
  if (usesDefaultSampling(settings)) {
    // Default sampling without a positive maximum or without a row counter takes every row.
    if (settings.maxTrainingEvents <= 0 || !countRows) return EventSampler();
    const std::int64_t rows = countRows();
    if (rows > settings.maxTrainingEvents) {
      // For example, 100 events and 10000 rows give a sampling of 0.1 and a holdout argument of
      // 0.9.
      const auto sampling =
          static_cast<float>(std::sqrt(static_cast<double>(settings.maxTrainingEvents) / static_cast<double>(rows)));
      return EventSampler(sampling, kTrainingSamplerSeed, 1.0f - sampling, kTrainingSamplerSeed);
    }
  }
  // Any other pair goes to the sampler unchanged, both draws with the same seed.
  return EventSampler(settings.samplingPercentage, kTrainingSamplerSeed, settings.holdoutPercentage,
                      kTrainingSamplerSeed);
}

}  // namespace orvane
