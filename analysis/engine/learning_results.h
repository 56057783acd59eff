// LearningResults: what training a cluster produces (basis events, their weights, the scaling
// factor etta, the quadratic form of the weighted centre, the chart axes and the memberships
// of the basis events), and Algorithm, the base of the two basis-selection algorithms.
//
// In the kernel feature space phi the cluster's centre is c = sum_i w_i phi(b_i); an event e
// lies at squared distance K(e, e) - 2 sum_i w_i K(e, b_i) + Q from it, Q = quadraticForm =
// sum_i sum_j w_i w_j K(b_i, b_j), and its membership is etta / (etta + distance).
//
// Plain records; one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/engine/symmetric_matrix.h"

namespace orvane {

struct LearningResults {
  // The learning algorithm of the training settings: 1 Fuzzy, anything else Principal Events;
  // 0 in an empty record.
  static constexpr std::int32_t kFuzzyAlgorithm = 1;

  LearningResults() = default;
  LearningResults(EventIndexList basisEventIndices_p, std::vector<float> weights_p,
                  float quadraticForm_p, float etta_p, std::int32_t algorithmType_p)
      : algorithmType(algorithmType_p), basisEventIndices(std::move(basisEventIndices_p)),
        etta(etta_p), quadraticForm(quadraticForm_p), weights(std::move(weights_p)) {}

  // Removes the basis events whose |weight| is not above 10 FLT_EPSILON x (etta +
  // quadraticForm) (or 10 FLT_EPSILON itself when that sum is 0), then rescales the remaining
  // weights so that the sum of their magnitudes is unchanged. Nothing is removed when no
  // weight, or every weight, is that small: a result is never pruned to nothing. memberships
  // and the chart vectors are not touched. Returns the number of basis events.
  std::int64_t trimWeights();

  // Exchanges algorithmType, etta, quadraticForm, the basis events, the weights and the
  // memberships; the chart axes and centres stay where they are.
  void swap(LearningResults& other) noexcept;

  std::int32_t algorithmType = 0;
  EventIndexList basisEventIndices;  // positions in the training event list
  float etta = 0.0f;
  float quadraticForm = 0.0f;
  float xcenter = 0.0f;
  float ycenter = 0.0f;
  float zcenter = 0.0f;
  std::vector<float> weights;  // one per basis event
  std::vector<float> xweights;
  std::vector<float> yweights;
  std::vector<float> zweights;
  std::vector<float> memberships;  // of the basis events under the trained model
};

// The state shared by Fuzzy and PrincipalEvents. The references are borrowed and must
// outlive the algorithm.
class Algorithm {
 public:
  // basisEventCount: the number of basis events asked for; 0, a negative number or a number
  // above eventCount becomes eventCount. Throws std::invalid_argument when the kernel matrix
  // does not have eventCount rows.
  Algorithm(std::int64_t eventCount, std::int64_t basisEventCount, float precision,
            const SymmetricMatrix& kernel, EventIndexList& basisOut,
            std::vector<float>& memberships, float& quadraticFormOut, float& etta);
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;
  virtual ~Algorithm() = default;

  std::int64_t eventCount() const noexcept { return eventCount_; }
  std::int64_t basisEventCount() const noexcept { return basisEventCount_; }

 protected:
  std::int64_t eventCount_;
  std::int64_t basisEventCount_;
  float precision_;
  const SymmetricMatrix& kernel_;
  EventIndexList& basisOut_;
  float& quadraticFormOut_;
  float& etta_;
  std::vector<float>& memberships_;
};

}  // namespace orvane
