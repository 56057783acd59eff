/*
 * Trims and exchanges trained cluster results and sets up the state the basis-selection algorithms
 * share: trimWeights drops near-zero weights with their basis events, swap exchanges the fields of
 * the trained centre, and the Algorithm constructor binds the caller's kernel and outputs after
 * checking their sizes.
 */
#include "analysis/engine/learning_results.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace orvane {

std::int64_t LearningResults::trimWeights() {
  float threshold = 10.0f * FLT_EPSILON;
  const float scale = etta + quadraticForm;
  if (scale != 0.0f) threshold *= scale;
  double oldSum = 0.0;
  for (float w : weights) oldSum += std::fabs(static_cast<double>(w));
  std::vector<std::size_t> negligible;
  for (std::size_t i = 0; i < weights.size(); ++i)
    if (std::fabs(weights[i]) <= threshold) negligible.push_back(i);
  if (negligible.empty() || negligible.size() == weights.size())
    return static_cast<std::int64_t>(basisEventIndices.size());
  // Erasing from the highest index down keeps the lower positions still to be erased valid.
  for (auto it = negligible.rbegin(); it != negligible.rend(); ++it) {
    weights.erase(weights.begin() + static_cast<std::ptrdiff_t>(*it));
    if (*it < basisEventIndices.size())
      basisEventIndices.erase(basisEventIndices.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  double newSum = 0.0;
  for (float w : weights) newSum += std::fabs(static_cast<double>(w));
  // Example: weights {0.5, 1e-9, 0.5} lose the middle one; oldSum 1.000000001 over newSum 1.0
  // scales the remaining weights by about 1.000000001.
  if (newSum != 0.0) {
    const double factor = oldSum / newSum;
    for (float& w : weights) w = static_cast<float>(w * factor);
  }
  return static_cast<std::int64_t>(basisEventIndices.size());
}

void LearningResults::swap(LearningResults& other) noexcept {
  std::swap(algorithmType, other.algorithmType);
  std::swap(etta, other.etta);
  std::swap(quadraticForm, other.quadraticForm);
  basisEventIndices.swap(other.basisEventIndices);
  weights.swap(other.weights);
  memberships.swap(other.memberships);
}

// Example: with eventCount 100, a basisEventCount of 0 or 150 becomes 100, and 40 stays 40.
Algorithm::Algorithm(std::int64_t eventCount, std::int64_t basisEventCount, float precision,
                     const SymmetricMatrix& kernel, EventIndexList& basisOut,
                     std::vector<float>& memberships, float& quadraticFormOut, float& etta)
    : eventCount_(eventCount),
      basisEventCount_(basisEventCount <= 0 || basisEventCount > eventCount ? eventCount
                                                                            : basisEventCount),
      precision_(precision), kernel_(kernel), basisOut_(basisOut),
      quadraticFormOut_(quadraticFormOut), etta_(etta), memberships_(memberships) {
  // The constructor writes nothing to the borrowed outputs, so a throw leaves them as they were.
  if (eventCount < 0 || kernel.size() != eventCount)
    throw std::invalid_argument("The kernel matrix does not match the number of training events");
}

}  // namespace orvane
