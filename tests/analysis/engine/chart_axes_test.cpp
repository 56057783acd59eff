/*
 * Checks how chart axes are built. buildChartAxes turns a learning result's basis events, weights
 * and quadratic form into three coefficient vectors with their centres. computeChartAxes does the
 * same from a finished symmetric decomposition, and centerPackedMatrix centres a packed kernel
 * submatrix. The first test derives the expected axes itself, by centring and decomposing the
 * packed basis submatrix, and compares the two. The other tests cover tiny bases, failed or
 * non-converged decompositions, a packed matrix that is too short and tied eigenvalues.
 */
#include "analysis/engine/chart_axes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "learning_fixtures.h"

namespace orvane {
namespace {

using testing::clusteredPoints;
using testing::fillGaussian;

// Accumulates u^T K v over the basis in double. Two axis vectors are orthonormal in the kernel's
// feature space exactly when this gives 1 for a vector with itself and 0 for two different
// vectors.
double bilinear(const SymmetricMatrix& k, const EventIndexList& b, const std::vector<float>& u,
                const std::vector<float>& v) {
  double s = 0;
  for (std::size_t i = 0; i < b.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) s += static_cast<double>(u[i]) * v[j] * k.element(b[i], b[j]);
  return s;
}

// Coordinate of event e on an axis: sum_p a_p K(e, b_p) - centre.
double coordinate(const SymmetricMatrix& k, const EventIndexList& b, const std::vector<float>& a,
                  float centre, std::int64_t e) {
  double s = 0;
  for (std::size_t p = 0; p < b.size(); ++p) s += static_cast<double>(a[p]) * k.element(e, b[p]);
  return s - centre;
}

TEST(ChartAxes, AxesAreOrthonormalCentredPrincipalComponents) {
  const auto points = clusteredPoints({{0, 0}, {2, 1}, {0.5, 2.5}}, 10, 0.6, 17);
  const auto n = static_cast<std::int64_t>(points.size());
  SymmetricMatrix k(n);
  fillGaussian(k, points, 2.0);
  LearningResults r;
  // Every third event becomes a basis event (0, 3, 6, ...), so the kernel covers all points while
  // the axes are built from a third of them.
  for (std::int64_t i = 0; i < n; i += 3) r.basisEventIndices.push_back(i);
  const std::size_t m = r.basisEventIndices.size();
  r.weights.assign(m, 1.0f / static_cast<float>(m));
  // Q = w^T K w over the basis, which the centring in buildChartAxes and in the reference below
  // both use.
  r.quadraticForm = kernelBilinearForm(r.basisEventIndices, r.weights, r.weights, k);
  buildChartAxes(r, k);
  ASSERT_EQ(r.xweights.size(), m);
  const std::vector<float>* axes[3] = {&r.xweights, &r.yweights, &r.zweights};
  const float centres[3] = {r.xcenter, r.ycenter, r.zcenter};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      EXPECT_NEAR(bilinear(k, r.basisEventIndices, *axes[a], *axes[b]), a == b ? 1.0 : 0.0, 2e-3) << a << b;

  // The eigenvalues of the centred matrix: the basis coordinates on axis a are sqrt(lambda) u.
  std::vector<float> packed = packSubmatrix(r.basisEventIndices, k);
  centerPackedMatrix(r.quadraticForm, r.weights, packed);
  SVDSymm eigen(static_cast<std::int64_t>(m), SVD::kWorkingMatrix | SVD::kLeftVectors);
  ASSERT_EQ(eigen.decomposePacked(packed), SVD::kConverged);
  for (int a = 0; a < 3; ++a) {
    const std::int64_t component = static_cast<std::int64_t>(m) - 1 - a;  // ascending order
    const double lambda = eigen.values()[component];
    // Each of the three leading eigenvalues has to be clearly positive before its axis can be
    // compared.
    ASSERT_GT(lambda, 1e-3);
    double sign = 0, weightedSum = 0;
    for (std::size_t q = 0; q < m; ++q) {
      const double c = coordinate(k, r.basisEventIndices, *axes[a], centres[a], r.basisEventIndices[q]);
      const double expected = std::sqrt(lambda) * eigen.u(static_cast<std::int64_t>(q), component);
      // An eigenvector's sign is arbitrary. The sign is fixed once per axis, from the first basis
      // event whose expected coordinate exceeds 1e-2 in size, and then applied to the rest of that
      // axis.
      if (sign == 0 && std::fabs(expected) > 1e-2) sign = (c > 0) == (expected > 0) ? 1 : -1;
      EXPECT_NEAR(c, sign * expected, 2e-3) << "axis " << a << " basis " << q;
      weightedSum += r.weights[q] * c;
    }
    // Centred coordinates have a weighted mean of zero.
    EXPECT_NEAR(weightedSum, 0.0, 1e-4);
  }
}

TEST(ChartAxes, FewBasisEventsAndFailedDecompositionsStayInsideTheArrays) {
  SymmetricMatrix k(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) k.element(i, j) = i == j ? 1.0f : 0.3f;
  // One basis event of weight 1 with K(2,2) = 1 gets the unit x coefficient and centre 1, so the
  // event itself sits at 1·1 − 1 = 0. The y and z axes have nothing left to span.
  LearningResults one({2}, {1.0f}, 1.0f, 0.1f, 1);
  buildChartAxes(one, k);
  EXPECT_EQ(one.xweights, std::vector<float>{1.0f});
  EXPECT_EQ(one.yweights, std::vector<float>{0.0f});
  EXPECT_EQ(one.zweights, std::vector<float>{0.0f});
  EXPECT_EQ(one.xcenter, 1.0f);
  EXPECT_EQ(one.ycenter, 0.0f);

  LearningResults two({0, 1}, {0.5f, 0.5f}, 0.65f, 0.1f, 1);
  buildChartAxes(two, k);
  // Two basis events give at most two axes, so z keeps one zero per basis event rather than being
  // empty.
  ASSERT_EQ(two.zweights.size(), 2u);
  EXPECT_EQ(two.zweights, (std::vector<float>{0.0f, 0.0f}));

  // No basis events give empty coefficient vectors rather than an error.
  LearningResults none;
  buildChartAxes(none, k);
  EXPECT_TRUE(none.xweights.empty());

  // A damaged kernel makes every decomposition fail: the axes fall back to the last events.
  SymmetricMatrix damaged(4);
  for (int i = 0; i < 4; ++i)
    for (int j = i; j < 4; ++j) damaged.element(i, j) = i == j ? 1.0f : 0.2f;
  // One NaN off-diagonal element is enough to make the decomposition fail.
  damaged.element(1, 2) = std::nanf("");
  LearningResults four({0, 1, 2, 3}, {0.25f, 0.25f, 0.25f, 0.25f}, 0.4f, 0.1f, 1);
  buildChartAxes(four, damaged);
  EXPECT_EQ(four.xweights, (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(four.yweights, (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(four.zweights, (std::vector<float>{0, 1, 0, 0}));

  // A decomposition that did not converge: unit coefficients on the last basis events, only
  // as far as there are any.
  SVDSymm unused(2, SVD::kWorkingMatrix | SVD::kLeftVectors);
  // A status of 0 means the decomposition did not converge. The sizes 1, 2, 3 and 5 cover fewer
  // basis events than axes, exactly as many, and more.
  for (std::size_t m : {1u, 2u, 3u, 5u}) {
    std::vector<float> w(m, 1.0f / static_cast<float>(m)), x, y, z;
    computeChartAxes(0, unused, w, x, y, z);
    ASSERT_EQ(x.size(), m);
    ASSERT_EQ(y.size(), m);
    ASSERT_EQ(z.size(), m);
    EXPECT_EQ(x[m - 1], 1.0f);
    if (m >= 2) {
      EXPECT_EQ(y[m - 2], 1.0f);
    }
    if (m >= 3) {
      EXPECT_EQ(z[m - 3], 1.0f);
    }
    float total = 0;
    for (float v : z) total += v;
    // z sums to 1 only when it holds a unit coefficient, that is from three basis events on.
    // Otherwise it is all zeros.
    EXPECT_EQ(total, m >= 3 ? 1.0f : 0.0f);
  }
}

TEST(ChartAxes, CentringRefusesAPackedMatrixShorterThanItsWeights) {
  std::vector<float> fiveOfSix{1, 0.5f, 1, 0.2f, 0.3f};
  const std::vector<float> weights{0.2f, 0.3f, 0.5f};
  // Three weights need 3·4/2 = 6 packed elements. Five are refused with invalid_argument before
  // anything is written, as the unchanged first element shows.
  EXPECT_THROW(centerPackedMatrix(1.0f, weights, fiveOfSix), std::invalid_argument);
  EXPECT_EQ(fiveOfSix[0], 1.0f);
  // Two identical events of weight 1/2 each: the centre is the event itself, so every
  // centred element is 0.
  std::vector<float> twins{1, 1, 1};
  const std::vector<float> halves{0.5f, 0.5f};
  // Each event's weighted kernel sum is 0.5 + 0.5 = 1, so the weighted centring K_ij − (Kw)_i −
  // (Kw)_j + Q gives 1 − 1 − 1 + 1 = 0.
  centerPackedMatrix(1.0f, halves, twins);
  for (float v : twins) EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST(ChartAxes, EqualLeadingEigenvaluesGoToTheLowerIndex) {
  // diag(2, 2, 1): i1 = 0, i2 = 1, i3 = 2.
  SVD2 d(3, 3, FLT_EPSILON, 15);
  // The lower triangle is packed by rows: (0,0)=2, (1,0)=0, (1,1)=2, (2,0)=0, (2,1)=0, (2,2)=1.
  const std::vector<float> packed{2, 0, 2, 0, 0, 1};
  ASSERT_EQ(d.decomposePacked(packed), SVD::kConverged);
  std::vector<float> w{0, 0, 0}, x, y, z;  // zero weights: no centring shift
  computeChartAxes(d.status(), d, w, x, y, z);
  // Each axis uses the column of its value: x from value 0, y from value 1, z from value 2.
  const float s2 = static_cast<float>(1.0 / std::sqrt(2.0 + FLT_EPSILON));
  EXPECT_NEAR(std::fabs(x[0]) + std::fabs(x[1]), s2, 1e-5);
  EXPECT_NEAR(std::fabs(z[2]), static_cast<float>(1.0 / std::sqrt(1.0 + FLT_EPSILON)), 1e-5);
}

}  // namespace
}  // namespace orvane
