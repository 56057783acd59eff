/*
 * Checks the decompositions of svd.h against their algebra. SVDSymm diagonalises a symmetric
 * matrix given as a packed lower triangle. SVD2 and SVD1 compute singular value decompositions
 * from packed input or from rows written into their working matrix. FallbackSVD hands back the
 * eigen form when it converges and another form otherwise. Tests rebuild the input in double from
 * u(), values() and v(), check orthonormality, and compare solve() with the minimum-norm solution
 * of rank-deficient systems. Bad sizes, a missing working matrix, non-finite input and short
 * vectors must come back as a status, false or invalid_argument, with the output untouched.
 */
#include "analysis/engine/svd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "analysis/engine/symmetric_matrix.h"

namespace orvane {
namespace {

using Matrix = std::vector<std::vector<double>>;

// Entries are drawn in [-1, 1] and rounded to float before being stored as double, so the packed
// float copy equals the double reference exactly. Writing a[i][j] and a[j][i] together keeps the
// matrix symmetric.
Matrix randomSymmetric(std::int64_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Matrix a(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
  for (std::int64_t i = 0; i < n; ++i)
    for (std::int64_t j = 0; j <= i; ++j) a[i][j] = a[j][i] = static_cast<float>(dist(rng));
  return a;
}

// Packs the lower triangle row by row, n(n+1)/2 floats: for 3x3 the order is a00, a10, a11, a20,
// a21, a22, as the diag(3, -1, 2) case {3, 0, -1, 0, 0, 2} shows.
std::vector<float> pack(const Matrix& a) {
  std::vector<float> p;
  for (std::size_t j = 0; j < a.size(); ++j)
    for (std::size_t k = 0; k <= j; ++k) p.push_back(static_cast<float>(a[j][k]));
  return p;
}

double maxAbs(const Matrix& a) {
  double m = 0;
  for (auto& r : a)
    for (double v : r) m = std::max(m, std::fabs(v));
  return m;
}

// Checks A = U diag(l) U^T and U^T U = I for a symmetric decomposition.
void expectEigenInvariants(const Matrix& a, const SVD& d, double tol) {
  const std::int64_t n = static_cast<std::int64_t>(a.size());
  // The scale never drops below 1, so the reconstruction tolerance stays absolute for small
  // entries and becomes relative for larger ones.
  const double scale = std::max(1.0, maxAbs(a));
  for (std::int64_t i = 0; i < n; ++i)
    for (std::int64_t j = 0; j < n; ++j) {
      double r = 0, g = 0;
      for (std::int64_t k = 0; k < n; ++k) {
        r += static_cast<double>(d.u(i, k)) * d.values()[k] * d.u(j, k);
        g += static_cast<double>(d.u(k, i)) * d.u(k, j);
      }
      ASSERT_NEAR(r, a[i][j], tol * scale) << "reconstruction n=" << n << " i=" << i << " j=" << j;
      ASSERT_NEAR(g, i == j ? 1.0 : 0.0, tol) << "orthonormality n=" << n;
    }
}

TEST(SVDSymm, RandomSymmetricMatricesSatisfyEigenInvariantsInAscendingOrder) {
  // The seed equals the size, so each size gets its own fixed matrix. The tolerance grows with
  // sqrt(n): 2e-5 for n = 1 and about 2.8e-4 for n = 200.
  for (std::int64_t n : {1, 2, 3, 10, 200}) {
    const Matrix a = randomSymmetric(n, static_cast<unsigned>(n));
    const std::vector<float> packed = pack(a);
    // kLeftVectors requests the eigenvectors read through u(). kWorkingMatrix provides the storage
    // decomposePacked needs; without it the status is kNoWorkingMatrix.
    SVDSymm d(n, SVD::kWorkingMatrix | SVD::kLeftVectors);
    ASSERT_EQ(d.decomposePacked(packed), SVD::kConverged);
    EXPECT_TRUE(std::is_sorted(d.values().begin(), d.values().end())) << n;
    expectEigenInvariants(a, d, 2e-5 * std::sqrt(static_cast<double>(n)));
  }
}

TEST(SVDSymm, OneByOneAndOrderingWithVectorsMovedAlike) {
  SVDSymm one(1, SVD::kWorkingMatrix | SVD::kLeftVectors);
  const std::vector<float> a{-2.5f};
  EXPECT_EQ(one.decomposePacked(a), SVD::kConverged);
  EXPECT_EQ(one.values()[0], -2.5f);
  // An eigenvector's sign is free, so only its magnitude is checked.
  EXPECT_EQ(std::fabs(one.u(0, 0)), 1.0f);

  // diag(3, -1, 2): values [-1, 2, 3]; eigenvector of -1 is e1, of 2 is e2, of 3 is e0.
  SVDSymm d(3, SVD::kWorkingMatrix | SVD::kLeftVectors);
  const std::vector<float> packed{3, 0, -1, 0, 0, 2};
  ASSERT_EQ(d.decomposePacked(packed), SVD::kConverged);
  EXPECT_FLOAT_EQ(d.values()[0], -1.0f);
  EXPECT_FLOAT_EQ(d.values()[1], 2.0f);
  EXPECT_FLOAT_EQ(d.values()[2], 3.0f);
  // u(row, k) is component row of the eigenvector for values()[k]. After sorting, column 0 belongs
  // to -1, so its 1 sits in row 1.
  EXPECT_FLOAT_EQ(std::fabs(d.u(1, 0)), 1.0f);
  EXPECT_FLOAT_EQ(std::fabs(d.u(2, 1)), 1.0f);
  EXPECT_FLOAT_EQ(std::fabs(d.u(0, 2)), 1.0f);

  // Values only: same values, ascending.
  SVDSymm valuesOnly(3, SVD::kWorkingMatrix);
  const Matrix r = randomSymmetric(3, 99);
  SVDSymm full(3, SVD::kWorkingMatrix | SVD::kLeftVectors);
  ASSERT_EQ(valuesOnly.decomposePacked(pack(r)), SVD::kConverged);
  ASSERT_EQ(full.decomposePacked(pack(r)), SVD::kConverged);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(valuesOnly.values()[i], full.values()[i], 1e-5);
}

TEST(SVD, BadSizesAndMissingWorkingMatrixAreStatusesNotExceptions) {
  const std::vector<float> none;
  SVDSymm empty(0, SVD::kWorkingMatrix | SVD::kLeftVectors);
  EXPECT_EQ(empty.decomposePacked(none), SVD::kBadSize);
  SVD2 empty2(0, 0, FLT_EPSILON, 15);
  EXPECT_EQ(empty2.decomposePacked(none), SVD::kBadSize);
  SVDSymm shortInput(3, SVD::kWorkingMatrix | SVD::kLeftVectors);
  // n = 3 needs six packed floats, so five is refused as kBadSize.
  const std::vector<float> fiveOfSix{1, 0, 1, 0, 0};
  EXPECT_EQ(shortInput.decomposePacked(fiveOfSix), SVD::kBadSize);
  SVDSymm noMatrix(2, SVD::kLeftVectors);
  const std::vector<float> p{1, 0, 1};
  EXPECT_EQ(noMatrix.decomposePacked(p), SVD::kNoWorkingMatrix);
  std::vector<float> x{7, 7};
  // solve on a decomposition that never succeeded returns false and leaves x at 7.
  EXPECT_FALSE(noMatrix.solve(p, x));
  EXPECT_EQ(x[0], 7.0f);

  FallbackSVD fallback(0, none, FLT_EPSILON, 0);
  fallback.decompose();
  EXPECT_EQ(fallback.status(), SVD::kBadSize);

  // A value that is not finite never passes for a decomposition, in any of the three forms.
  const std::vector<float> damaged{1, std::nanf(""), 1, 0.5f, 0.2f, 1};
  FallbackSVD all(3, damaged, FLT_EPSILON, 0);
  // With a NaN in the input, decompose hands back its SVD1 form, whose solve refuses and leaves
  // the output at 7.
  SVD& last = all.decompose();
  EXPECT_EQ(all.status(), 0);
  EXPECT_NE(dynamic_cast<SVD1*>(&last), nullptr);
  std::vector<float> b{1, 1, 1}, untouched{7, 7, 7};
  EXPECT_FALSE(last.solve(b, untouched));
  EXPECT_EQ(untouched[0], 7.0f);
}

// Rectangular A = U S V^T, values non-negative, for both Golub-Reinsch forms.
TEST(SVDGolubReinsch, RectangularMatricesAreReconstructedWithNonNegativeValues) {
  struct Case { std::int64_t m, n; bool svd1; };
  for (const Case c : {Case{5, 3, false}, Case{3, 5, false}, Case{6, 6, false}, Case{40, 25, false},
                       Case{5, 3, true}, Case{6, 6, true}, Case{40, 25, true}}) {
    // Seeding with m*31+n gives each shape its own matrix. a keeps a double copy of every entry
    // written to the working rows.
    std::mt19937 rng(static_cast<unsigned>(c.m * 31 + c.n));
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    Matrix a(static_cast<std::size_t>(c.m), std::vector<double>(static_cast<std::size_t>(c.n)));
    std::unique_ptr<SVD> d;
    // SVD1 runs only on shapes with at least as many rows as columns.
    if (c.svd1) d = std::make_unique<SVD1>(c.m, c.n, FLT_EPSILON, 0.0f, 15);
    else d = std::make_unique<SVD2>(c.m, c.n, FLT_EPSILON, 15);
    for (std::int64_t i = 0; i < c.m; ++i)
      for (std::int64_t j = 0; j < c.n; ++j) d->workingRow(i)[j] = static_cast<float>(a[i][j] = dist(rng));
    ASSERT_EQ(d->compute(), SVD::kConverged) << c.m << "x" << c.n;
    for (float v : d->values()) EXPECT_GE(v, 0.0f);
    // Sorted copies of the values are what callers compare; the order itself is free.
    for (std::int64_t i = 0; i < c.m; ++i)
      for (std::int64_t j = 0; j < c.n; ++j) {
        double r = 0;
        // The bound works out to n in every case: 5x3 gives min 3, and 3x5 gives 3 + 2 = 5. The
        // sum therefore covers all n values and the matching columns of U and V.
        for (std::int64_t k = 0; k < std::min(c.m, c.n) + (c.n > c.m ? c.n - c.m : 0); ++k)
          r += static_cast<double>(d->u(i, k)) * d->values()[k] * d->v(j, k);
        ASSERT_NEAR(r, a[i][j], 1e-5) << c.m << "x" << c.n << (c.svd1 ? " SVD1" : " SVD2");
      }
    // V is orthogonal.
    for (std::int64_t i = 0; i < c.n; ++i)
      for (std::int64_t j = 0; j < c.n; ++j) {
        double g = 0;
        for (std::int64_t k = 0; k < c.n; ++k) g += static_cast<double>(d->v(k, i)) * d->v(k, j);
        ASSERT_NEAR(g, i == j ? 1.0 : 0.0, 1e-5);
      }
  }
}

// A symmetric matrix's singular values are its eigenvalues' magnitudes. All three lists are sorted
// before comparing because SVD2 and SVD1 may return values in any order.
TEST(SVDGolubReinsch, SymmetricInputGivesAbsoluteEigenvalues) {
  const Matrix a = randomSymmetric(12, 5);
  SVDSymm e(12, SVD::kWorkingMatrix | SVD::kLeftVectors);
  SVD2 s2(12, 12, FLT_EPSILON, 15);
  SVD1 s1(12, 12, FLT_EPSILON, 0.0f, 15);
  ASSERT_EQ(e.decomposePacked(pack(a)), SVD::kConverged);
  ASSERT_EQ(s2.decomposePacked(pack(a)), SVD::kConverged);
  ASSERT_EQ(s1.decomposePacked(pack(a)), SVD::kConverged);
  std::vector<float> absEigen, v2(s2.values().begin(), s2.values().end()), v1(s1.values().begin(), s1.values().end());
  for (float v : e.values()) absEigen.push_back(std::fabs(v));
  std::sort(absEigen.begin(), absEigen.end());
  std::sort(v2.begin(), v2.end());
  std::sort(v1.begin(), v1.end());
  for (std::size_t i = 0; i < absEigen.size(); ++i) {
    EXPECT_NEAR(v2[i], absEigen[i], 1e-5);
    EXPECT_NEAR(v1[i], absEigen[i], 1e-5);
  }
}

// Pseudo-inverse solution of rank-deficient systems, through every decomposition form.
TEST(SVDSolve, RankDeficientSystemsGetTheMinimumNormSolution) {
  // Two identical basis events: K = [[1, 1], [1, 1]], b = [2, 2]. Minimum-norm x = [1, 1].
  const std::vector<float> twin{1, 1, 1};
  // K has eigenvalues 2 and 0. Any x with x0 + x1 = 2 solves the system, and the shortest splits
  // the sum evenly, so the expected x is [1, 1].
  const std::vector<float> b{2, 2};
  std::vector<std::unique_ptr<SVD>> forms;
  forms.push_back(std::make_unique<SVDSymm>(2, SVD::kWorkingMatrix | SVD::kLeftVectors));
  forms.push_back(std::make_unique<SVD2>(2, 2, FLT_EPSILON, 15));
  forms.push_back(std::make_unique<SVD1>(2, 2, FLT_EPSILON, 0.0f, 15));
  for (auto& d : forms) {
    ASSERT_EQ(d->decomposePacked(twin), SVD::kConverged);
    std::vector<float> x(2);
    ASSERT_TRUE(d->solve(b, x));
    EXPECT_NEAR(x[0], 1.0f, 1e-5);
    EXPECT_NEAR(x[1], 1.0f, 1e-5);
  }

  // Rank 2 in 4 dimensions: A = B B^T with B 4x2; b in the range of A. The solution must
  // satisfy A x = b and lie in the range (orthogonal to the null space).
  const Matrix B{{1, 0}, {0, 1}, {1, 1}, {2, -1}};
  Matrix A(4, std::vector<double>(4));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) A[i][j] = B[i][0] * B[j][0] + B[i][1] * B[j][1];
  std::vector<float> rhs(4);
  // Building b as A y puts it in the range of A. y itself is not the expected x: z1·y = -0.5 + 1 +
  // 2 = 2.5, so y has a null-space part.
  const double y[4] = {0.5, -1.0, 2.0, 1.0};
  for (int i = 0; i < 4; ++i) {
    double s = 0;
    for (int j = 0; j < 4; ++j) s += A[i][j] * y[j];
    rhs[i] = static_cast<float>(s);
  }
  const std::vector<float> packedA = pack(A);  // FallbackSVD borrows it
  FallbackSVD fallback(4, packedA, FLT_EPSILON, 0);
  SVD& d = fallback.decompose();
  ASSERT_EQ(fallback.status(), SVD::kConverged);
  std::vector<float> x(4);
  ASSERT_TRUE(d.solve(rhs, x));
  for (int i = 0; i < 4; ++i) {
    double s = 0;
    for (int j = 0; j < 4; ++j) s += A[i][j] * x[j];
    // Entries of A reach 5 (A33 = 2*2 + 1), against at most 1 in the random tests, and the
    // tolerance here is 1e-4.
    EXPECT_NEAR(s, rhs[i], 1e-4);
  }
  // Null space of A is that of B^T: vectors z with B^T z = 0; x must be orthogonal to it,
  // i.e. x = B c for some c. Check by projecting out the range of B.
  // z1 = (-1, -1, 1, 0), z2 = (-2, 1, 0, 1) span the null space.
  const double z1[4] = {-1, -1, 1, 0}, z2[4] = {-2, 1, 0, 1};
  // d1 and d2 are dot products of x with the two null-space vectors; both must be near zero.
  double d1 = 0, d2 = 0;
  for (int i = 0; i < 4; ++i) {
    d1 += z1[i] * x[i];
    d2 += z2[i] * x[i];
  }
  EXPECT_NEAR(d1, 0.0, 1e-4);
  EXPECT_NEAR(d2, 0.0, 1e-4);
}

// Packed {4, 1, 3} is [[4, 1], [1, 3]], which converges and solves once sizes fit. A b or x
// shorter than n throws invalid_argument before x is written.
TEST(SVDSolve, ShortRightHandSideOrSolutionIsRefusedBeforeAnyRead) {
  const std::vector<float> packed{4, 1, 3};
  SVDSymm d(2, SVD::kWorkingMatrix | SVD::kLeftVectors);
  ASSERT_EQ(d.decomposePacked(packed), SVD::kConverged);
  const std::vector<float> oneValue{1}, twoValues{1, 2};
  std::vector<float> x1(1, 7.0f), x2(2, 7.0f);
  EXPECT_THROW(d.solve(oneValue, x2), std::invalid_argument);
  EXPECT_THROW(d.solve(twoValues, x1), std::invalid_argument);
  EXPECT_EQ(x1[0], 7.0f);
  EXPECT_EQ(x2[0], 7.0f);
  EXPECT_TRUE(d.solve(twoValues, x2));
}

TEST(FallbackSVD, KeepsTheEigenDecompositionWhenItConverges) {
  const Matrix a = randomSymmetric(6, 3);
  const std::vector<float> packed = pack(a);
  // The eigen decomposition converges here, so decompose hands back the SVDSymm form itself, which
  // dynamic_cast confirms.
  FallbackSVD f(6, packed, FLT_EPSILON, 0);
  SVD& d = f.decompose();
  EXPECT_EQ(f.status(), SVD::kConverged);
  EXPECT_NE(dynamic_cast<SVDSymm*>(&d), nullptr);
}

}  // namespace
}  // namespace orvane
