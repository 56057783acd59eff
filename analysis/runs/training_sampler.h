// Which rows of a cluster's training data become training events. The stored sampling
// percentage and holdout percentage are fractions; 1 and 0 take every row, and a sampling
// above 1 with a holdout below 0 asks for the default: enough rows that about
// maxTrainingEvents events pass.
#pragma once

#include <cstdint>
#include <functional>

#include "analysis/engine/event_sampler.h"

namespace orvane {

struct TrainingSettings;

// Both generators start from this seed, so a run repeated on the same data picks the same rows.
inline constexpr std::uint32_t kTrainingSamplerSeed = 1;

// True for the stored pair that asks for default sampling.
bool usesDefaultSampling(const TrainingSettings& settings);

// The sampler of a cluster. countRows is called only for default sampling with a positive
// maxTrainingEvents (counting the rows may cost a pass over the source); with more rows than
// that, an event passes both draws with probability maxTrainingEvents / rows.
EventSampler trainingSampler(const TrainingSettings& settings, const std::function<std::int64_t()>& countRows);

}  // namespace orvane
