// Chart axes of a trained cluster: the three leading kernel principal components of the basis
// events, centred on the cluster centre, each a direction of unit length in the kernel
// feature space (coefficients u / sqrt(lambda)). With them an event's chart coordinate is
// sum_p xweights_p K(e, b_p) - xcenter (and likewise y, z): the projection of phi(e) - c on the
// axis, where c = sum_p w_p phi(b_p).
//
// Plain functions; one thread at a time per result.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/engine/learning_results.h"
#include "analysis/engine/svd.h"
#include "analysis/engine/symmetric_matrix.h"

namespace orvane {

// Centres, in place, the packed lower-triangle kernel matrix of the m basis events on the
// weighted centre: K~ = K - v 1^T - 1 v^T + Q 1 1^T with v = K w. packed holds m(m + 1)/2
// values for the m weights (std::invalid_argument when it holds fewer; extra values are left
// as they are).
void centerPackedMatrix(float quadraticForm, std::span<const float> weights, std::span<float> packed);

// Fills the three coefficient vectors (m = weights.size() values each) from a decomposition of
// the centred matrix. When status is not SVD::kConverged the axes fall back to unit
// coefficients on the last three basis events (x on the last, y on the one before, z on the
// one before that), as far as there are basis events; nothing is written outside the vectors.
void computeChartAxes(std::int32_t status, const SVD& decomposition, std::span<const float> weights,
                      std::vector<float>& xweights, std::vector<float>& yweights,
                      std::vector<float>& zweights);

// The training run's step after pruning: sets xweights, yweights, zweights and the three
// centres of results from its basis events, weights and quadraticForm on the kernel matrix.
// One basis event: axes [1], [0], [0] and centres 1, 0, 0. No basis event: empty axes and
// centres 0.
void buildChartAxes(LearningResults& results, const SymmetricMatrix& kernel);

}  // namespace orvane
