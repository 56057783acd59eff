/*
 * Builds a trained cluster's three chart axes. buildChartAxes packs the kernel submatrix of the
 * basis events, centerPackedMatrix centres it on the weighted cluster centre, a FallbackSVD
 * decomposes it, and computeChartAxes turns its three leading components into coefficient vectors.
 * Each axis's centre is then computed from those coefficients. With zero or one basis event, fixed
 * axes are returned before any matrix is built.
 */
#include "analysis/engine/chart_axes.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace orvane {

void centerPackedMatrix(float quadraticForm, std::span<const float> weights, std::span<float> packed) {
  const std::size_t m = weights.size();
  if (packed.size() < static_cast<std::size_t>(packedLength(static_cast<std::int64_t>(m))))
    throw std::invalid_argument("centerPackedMatrix: the packed matrix is smaller than the weights need");
  // v accumulates v = K w in double. Each stored off-diagonal value stands for both (j,k) and
  // (k,j), so it adds to both v[j] and v[k].
  std::vector<double> v(m, 0.0);
  std::size_t s = 0;
  // Row j of the packed triangle holds columns 0..j, so s walks the m(m+1)/2 values in order; for
  // m = 2 they are (0,0), (1,0), (1,1).
  for (std::size_t j = 0; j < m; ++j) {
    for (std::size_t k = 0; k < j; ++k, ++s) {
      const double a = packed[s];
      v[j] += a * weights[k];
      v[k] += a * weights[j];
    }
    // The diagonal value is counted once, for its own row only.
    v[j] += static_cast<double>(packed[s++]) * weights[j];
  }
  s = 0;
  // This second pass uses the same order. Each value becomes Q - v_j - v_l + K_jl, which needs v
  // finished from the uncentred matrix before any value is overwritten.
  for (std::size_t j = 0; j < m; ++j)
    for (std::size_t l = 0; l <= j; ++l, ++s)
      packed[s] = static_cast<float>((quadraticForm - v[j]) - v[l] + packed[s]);
}

namespace {

// Index of the largest value not excluded; ties go to the lower index; -1 when none is left.
std::int64_t largestValue(std::span<const float> values, std::int64_t skip1, std::int64_t skip2) {
  std::int64_t best = -1;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(values.size()); ++i) {
    if (i == skip1 || i == skip2) continue;
    if (best < 0 || values[static_cast<std::size_t>(i)] > values[static_cast<std::size_t>(best)]) best = i;
  }
  return best;
}

}  // namespace

void computeChartAxes(std::int32_t status, const SVD& decomposition, std::span<const float> weights,
                      std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) {
  const auto m = static_cast<std::int64_t>(weights.size());
  x.assign(static_cast<std::size_t>(m), 0.0f);
  y.assign(static_cast<std::size_t>(m), 0.0f);
  z.assign(static_cast<std::size_t>(m), 0.0f);
  // A decomposition that did not converge, has no left vectors or holds fewer values than there
  // are weights gets the unit fallback axes.
  if (status != SVD::kConverged || decomposition.leftVectors(0) == nullptr ||
      static_cast<std::int64_t>(decomposition.values().size()) < m) {
    if (m >= 1) x[static_cast<std::size_t>(m - 1)] = 1.0f;
    if (m >= 2) y[static_cast<std::size_t>(m - 2)] = 1.0f;
    if (m >= 3) z[static_cast<std::size_t>(m - 3)] = 1.0f;
    return;
  }
  const std::span<const float> lambda = decomposition.values().first(static_cast<std::size_t>(m));
  // These are three distinct indices by decreasing value. With m = 2 the third axis is skipped;
  // with m = 1 the second and third searches find nothing left, so i2 and i3 are -1 and their axes
  // stay zero.
  const std::int64_t i1 = largestValue(lambda, -1, -1);
  const std::int64_t i2 = largestValue(lambda, i1, -1);
  const std::int64_t i3 = m == 2 ? -1 : largestValue(lambda, i1, i2);
  auto scale = [&](std::int64_t i) {
    // Dividing by sqrt(|lambda|) gives the axis unit length; FLT_EPSILON keeps a zero value from
    // dividing by zero. For example, lambda = 4 gives about 0.5, and an excluded index (-1) gives
    // 0.
    return i < 0 ? 0.0 : 1.0 / std::sqrt(std::fabs(static_cast<double>(lambda[static_cast<std::size_t>(i)])) + FLT_EPSILON);
  };
  const double s1 = scale(i1), s2 = scale(i2), s3 = scale(i3);
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (std::int64_t p = 0; p < m; ++p) {
    const auto q = static_cast<std::size_t>(p);
    x[q] = i1 < 0 ? 0.0f : static_cast<float>(decomposition.u(p, i1) * s1);
    y[q] = i2 < 0 ? 0.0f : static_cast<float>(decomposition.u(p, i2) * s2);
    z[q] = i3 < 0 ? 0.0f : static_cast<float>(decomposition.u(p, i3) * s3);
    // These coefficient sums feed the centring loop below.
    sx += x[q];
    sy += y[q];
    sz += z[q];
  }
  // Removing w x (sum of the coefficients) makes sum_p x_p K(e, b_p) the projection of
  // phi(e) - c up to a constant, which the centre removes.
  for (std::size_t p = 0; p < static_cast<std::size_t>(m); ++p) {
    x[p] = static_cast<float>(x[p] - weights[p] * sx);
    y[p] = static_cast<float>(y[p] - weights[p] * sy);
    z[p] = static_cast<float>(z[p] - weights[p] * sz);
  }
}

void buildChartAxes(LearningResults& r, const SymmetricMatrix& kernel) {
  const std::size_t m = r.basisEventIndices.size();
  if (m == 0) {
    r.xweights.clear();
    r.yweights.clear();
    r.zweights.clear();
    r.xcenter = r.ycenter = r.zcenter = 0.0f;
    return;
  }
  if (m == 1) {
    r.xweights = {1.0f};
    r.yweights = {0.0f};
    r.zweights = {0.0f};
    r.xcenter = 1.0f;
    r.ycenter = r.zcenter = 0.0f;
    return;
  }
  std::vector<float> packed = packSubmatrix(r.basisEventIndices, kernel);
  // Only as many basis events as there are weights take part, and the basis span below is cut to
  // the same length.
  const std::span<const float> weights(r.weights.data(), std::min(m, r.weights.size()));
  centerPackedMatrix(r.quadraticForm, weights, packed);
  FallbackSVD fallback(static_cast<std::int64_t>(weights.size()), packed, FLT_EPSILON, 0.0f);
  const SVD& decomposition = fallback.decompose();
  computeChartAxes(fallback.status(), decomposition, weights, r.xweights, r.yweights, r.zweights);
  const std::span<const std::int64_t> basis(r.basisEventIndices.data(), weights.size());
  // Each centre comes from kernelBilinearForm over the basis events, using the weights and that
  // axis's new coefficients.
  r.xcenter = kernelBilinearForm(basis, weights, r.xweights, kernel);
  r.ycenter = kernelBilinearForm(basis, weights, r.yweights, kernel);
  r.zcenter = kernelBilinearForm(basis, weights, r.zweights, kernel);
}

}  // namespace orvane
