#include "analysis/engine/symmetric_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <random>
#include <stdexcept>
#include <vector>

#include "analysis/engine/parallel_for.h"
#include "mixed_kernel_fixture.h"

namespace orvane {
namespace {

// Fills K(i, j) = 100 i + j for i <= j (mirrored), so every stored element is distinguishable.
void fillDistinct(SymmetricMatrix& m) {
  for (std::int64_t i = 0; i < m.size(); ++i)
    for (std::int64_t j = i; j < m.size(); ++j) m.element(i, j) = static_cast<float>(100 * i + j);
}

TEST(SymmetricMatrix, SingleEventHasOnlyTheDiagonal) {
  SymmetricMatrix m(1);
  m.element(0, 0) = 2.5f;
  const MatrixRow row = m.row(0);
  ASSERT_EQ(row.length(), 1);
  EXPECT_EQ(row.at(0), 2.5f);
  EXPECT_TRUE(row.borrowed());
}

TEST(SymmetricMatrix, MirroredElementsShareStorageAndRowsAgree) {
  for (std::int64_t n : {2, 3, 5, 17}) {
    SymmetricMatrix m(n);
    fillDistinct(m);
    if (n > 3) {
      m.element(3, 1) = -7.0f;
      EXPECT_EQ(m.element(1, 3), -7.0f);
      EXPECT_EQ(m.row(3).at(1), -7.0f);
      EXPECT_EQ(m.row(1).at(3), -7.0f);
      m.element(1, 3) = 103.0f;
    }
    for (std::int64_t r = 0; r < n; ++r) {
      const MatrixRow row = m.row(r);
      for (std::int64_t c = 0; c < n; ++c) {
        const std::int64_t lo = std::min(r, c), hi = std::max(r, c);
        EXPECT_EQ(row[c], static_cast<float>(100 * lo + hi)) << "n=" << n << " r=" << r << " c=" << c;
      }
    }
    // The last stored element is the last float of the strict upper triangle.
    EXPECT_EQ(m.upperRow(n - 2) + 1, m.upperRow(0) + n * (n - 1) / 2);
  }
}

TEST(SymmetricMatrix, IndexFormulaHasNoOverflowAboveFortySixThousandEvents) {
  // a(2n - a - 1) exceeds 32 bits from n = 46 341 on; the formula must stay exact and the last
  // element must land on the last stored position.
  for (std::int64_t n : {46341LL, 65537LL, 200000LL}) {
    const std::int64_t count = n * (n - 1) / 2;
    EXPECT_EQ(SymmetricMatrix::offDiagonalPosition(2 * n, n - 2, n - 1), count - 1);
    EXPECT_EQ(SymmetricMatrix::offDiagonalPosition(2 * n, 0, 1), 0);
    EXPECT_EQ(SymmetricMatrix::offDiagonalPosition(2 * n, 0, n - 1), n - 2);
    EXPECT_EQ(SymmetricMatrix::offDiagonalPosition(2 * n, 1, 2), n - 1);
    const std::int64_t a = n / 2;
    // Row a starts right after rows 0..a-1, which hold (n-1) + ... + (n-a) elements.
    EXPECT_EQ(SymmetricMatrix::offDiagonalPosition(2 * n, a, a + 1), a * (2 * n - a - 1) / 2);
  }
}

TEST(SymmetricMatrix, BlocksOfRowsMatchSingleRows) {
  SymmetricMatrix m(37);
  fillDistinct(m);
  for (auto [first, count] : {std::pair{0LL, 1LL}, {0LL, 16LL}, {5LL, 16LL}, {30LL, 7LL}, {36LL, 1LL}}) {
    std::vector<float> block(static_cast<std::size_t>(count * 37));
    m.readRows(first, count, block.data());
    for (std::int64_t k = 0; k < count; ++k) {
      const MatrixRow row = m.row(first + k);
      for (std::int64_t c = 0; c < 37; ++c) ASSERT_EQ(block[k * 37 + c], row[c]) << first << "+" << k << "," << c;
    }
  }
}

// Blocks at the start, inside and at the end of the matrix, one row and the widest block,
// row counts that are and are not multiples of four, and columns past the block that fill
// whole tiles and part of one.
TEST(SymmetricMatrix, VisitColumnsHandsOutEveryColumnOfABlockInOrder) {
  struct Case {
    std::int64_t n, first, count;
  };
  for (const Case c : {Case{1, 0, 1}, {37, 0, 1}, {37, 5, 16}, {37, 30, 7}, {37, 0, 37}, {300, 0, 64},
                       {300, 100, 64}, {300, 236, 64}, {300, 299, 1}, {300, 130, 5}, {300, 64, 61}}) {
    SymmetricMatrix m(c.n);
    fillDistinct(m);
    std::int64_t next = 0;
    m.visitColumns(c.first, c.count, [&](std::int64_t j, const float* values) {
      ASSERT_EQ(j, next) << c.n << " " << c.first << " " << c.count;
      ++next;
      for (std::int64_t k = 0; k < c.count; ++k)
        ASSERT_EQ(values[k], m.element(c.first + k, j)) << c.n << " " << c.first << "+" << k << ", " << j;
    });
    EXPECT_EQ(next, c.n);
  }
}

TEST(SymmetricMatrix, SecondLiveRowGetsItsOwnArrayAndBufferIsFreedInAnyOrder) {
  SymmetricMatrix m(4);
  fillDistinct(m);
  for (bool firstReleasedFirst : {true, false}) {
    auto a = std::make_unique<MatrixRow>(m.row(1));
    auto b = std::make_unique<MatrixRow>(m.row(2));
    EXPECT_TRUE(a->borrowed());
    EXPECT_FALSE(b->borrowed());
    EXPECT_EQ(a->at(3), 103.0f);
    EXPECT_EQ(b->at(0), 2.0f);
    if (firstReleasedFirst) {
      a.reset();
      EXPECT_FALSE(m.rowBufferInUse());
      b.reset();
    } else {
      b.reset();
      EXPECT_TRUE(m.rowBufferInUse());
      a.reset();
    }
    EXPECT_FALSE(m.rowBufferInUse());
  }
  // A moved row keeps the buffer until the new owner goes.
  MatrixRow r = m.row(0);
  MatrixRow moved = std::move(r);
  EXPECT_TRUE(m.rowBufferInUse());
  EXPECT_EQ(moved.at(2), 2.0f);
}

TEST(SymmetricMatrix, EmptyMatrixIsValidAndNegativeSizeIsRefused) {
  SymmetricMatrix m(0);
  EXPECT_EQ(m.size(), 0);
  std::vector<double> x, y;
  m.multiply(x, y);
  EXPECT_THROW(SymmetricMatrix(-1), std::invalid_argument);
}

TEST(SymmetricMatrix, SizesBeyondTheAddressSpaceAreAnAllocationFailure) {
  // n(n - 1)/2 of these sizes does not fit 64 bits; the size is refused before it is computed.
  for (std::int64_t n : {std::int64_t{1} << 40, std::numeric_limits<std::int64_t>::max() / 2,
                         std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_THROW(SymmetricMatrix{n}, std::bad_alloc) << n;
  }
}

TEST(SymmetricMatrix, MultiplyMatchesRowByRowProductInDouble) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (std::int64_t n : {1, 2, 33, 300}) {
    SymmetricMatrix m(n);
    for (std::int64_t i = 0; i < n; ++i)
      for (std::int64_t j = i; j < n; ++j) m.element(i, j) = dist(rng);
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (auto& v : x) v = dist(rng);
    m.multiply(x, y);
    for (std::int64_t i = 0; i < n; ++i) {
      const MatrixRow row = m.row(i);
      double expected = 0;
      for (std::int64_t j = 0; j < n; ++j) expected += row[j] * x[static_cast<std::size_t>(j)];
      EXPECT_NEAR(y[static_cast<std::size_t>(i)], expected, 1e-9) << n;
    }
    std::vector<double> again(y.size());
    m.multiply(x, again);
    EXPECT_EQ(again, y);  // same order of sums every time
  }
}

// A workspace passed again keeps the values of the previous product (another matrix, other x):
// none of them may leak into the next one.
TEST(SymmetricMatrix, MultiplyWithAReusedWorkspaceGivesTheSameBits) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<double> workspace;
  for (std::int64_t n : {300, 33, 300, 1}) {
    SymmetricMatrix m(n);
    for (std::int64_t i = 0; i < n; ++i)
      for (std::int64_t j = i; j < n; ++j) m.element(i, j) = dist(rng);
    std::vector<double> x(static_cast<std::size_t>(n)), fresh(x.size()), reused(x.size());
    for (auto& v : x) v = dist(rng);
    m.multiply(x, fresh);
    m.multiply(x, reused, workspace);
    EXPECT_EQ(reused, fresh) << n;
  }
}

// A kernel matrix of mixed columns and weights like squared memberships: the product (rows in
// groups, blocks on all cores) agrees with the plain row-by-row sum to 1e-12 of the sum of
// the terms' magnitudes, and gives the same bits on one thread as on all.
TEST(SymmetricMatrix, MultiplyOfAMixedColumnKernelAgreesWithThePlainSumOnAnyThreadCount) {
  const std::int64_t n = 2500;
  SymmetricMatrix m(n);
  testing::fillMixedColumnKernel(m, 5);
  std::vector<double> x(static_cast<std::size_t>(n)), y(x.size()), single(x.size());
  for (std::int64_t i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = 0.05 + 0.9 * static_cast<double>((i * 37) % 101) / 100.0;
  m.multiply(x, y);
  {
    const ParallelThreadLimit oneThread(1);
    m.multiply(x, single);
  }
  EXPECT_EQ(single, y);
  for (std::int64_t i = 0; i < n; ++i) {
    double plain = 0.0, magnitude = 0.0;
    for (std::int64_t j = 0; j < n; ++j) {
      const double term = static_cast<double>(m.element(i, j)) * x[static_cast<std::size_t>(j)];
      plain += term;
      magnitude += std::fabs(term);
    }
    ASSERT_LE(std::fabs(y[static_cast<std::size_t>(i)] - plain), 1e-12 * magnitude) << i;
  }
}

// Partials of row blocks cover the events from their block's first row on (a shorter one
// ends early, an empty one adds nothing); every event gets the sum in block order, on any
// number of cores, including events no partial reaches.
TEST(SymmetricMatrix, PartialsOfRowBlocksAddUpPerEventInBlockOrder) {
  const std::int64_t n = 300;
  const std::vector<std::int64_t> starts = {0, 0, 7, 150, 299, 300};
  std::vector<std::vector<double>> partials = {
      std::vector<double>(300, 1.0), {}, std::vector<double>(100, 0.5), std::vector<double>(150, 1e-17),
      std::vector<double>(1, 4.0)};
  const std::vector<std::span<const double>> views(partials.begin(), partials.end());
  std::vector<double> out(static_cast<std::size_t>(n), -1.0), single(out.size(), -1.0);
  addPartialsInBlockOrder(starts, views, out);
  {
    const ParallelThreadLimit oneThread(1);
    addPartialsInBlockOrder(starts, views, single);
  }
  EXPECT_EQ(single, out);
  for (std::int64_t i = 0; i < n; ++i) {
    double expected = 1.0;
    if (i >= 7 && i < 107) expected += 0.5;
    if (i >= 150) expected += 1e-17;  // in block order: lost against 1.0, as a sequential sum
    if (i == 299) expected += 4.0;
    EXPECT_EQ(out[static_cast<std::size_t>(i)], expected) << i;
  }
}

TEST(SymmetricMatrix, NormaliseGivesCosineFormAndMarksZeroSelfKernels) {
  SymmetricMatrix m(3);
  m.element(0, 0) = 4.0f;
  m.element(1, 1) = 1.0f;
  m.element(2, 2) = 0.0f;  // an event unlike everything, even itself
  m.element(0, 1) = 1.0f;
  m.element(0, 2) = 0.0f;
  m.element(1, 2) = 0.0f;
  m.normalise();
  EXPECT_FLOAT_EQ(m.element(0, 1), 0.5f);
  EXPECT_EQ(m.element(0, 0), 1.0f);
  EXPECT_EQ(m.element(1, 1), 1.0f);
  EXPECT_EQ(m.element(2, 2), 0.0f);
  EXPECT_EQ(m.element(0, 2), 2.0f);
  EXPECT_EQ(m.element(2, 1), 2.0f);
  for (std::int64_t i = 0; i < 3; ++i)
    for (std::int64_t j = 0; j < 3; ++j) EXPECT_FALSE(std::isnan(m.element(i, j)));
}

TEST(SymmetricMatrix, PackSubmatrixAndBilinearForm) {
  SymmetricMatrix m(5);
  fillDistinct(m);
  const std::vector<std::int64_t> idx{4, 1, 3};
  const std::vector<float> packed = packSubmatrix(idx, m);
  // (4,4) | (1,4) (1,1) | (3,4) (3,1) (3,3)
  EXPECT_EQ(packed, (std::vector<float>{404, 104, 101, 304, 103, 303}));
  EXPECT_FALSE(m.rowBufferInUse());
  const std::vector<float> u{1, 0, 2}, v{0, 1, 1};
  // sum_i u_i sum_j v_j K(b_i, b_j) = 1*(104 + 304) + 2*(103 + 303)
  EXPECT_FLOAT_EQ(kernelBilinearForm(idx, u, v, m), 408.0f + 812.0f);
  EXPECT_EQ(packSubmatrix({}, m).size(), 0u);
  EXPECT_THROW(kernelBilinearForm(idx, u, std::vector<float>{1, 1}, m), std::invalid_argument);
}

TEST(SymmetricMatrix, DumpTextShowsLowerTriangleOrTopLeftSquare) {
  SymmetricMatrix m(3);
  fillDistinct(m);
  const std::wstring lower = symmetricMatrixDumpText(m, L"Kernel matrix", 100, true);
  EXPECT_EQ(lower.find(L"Symmetric Matrix Kernel matrix[3, 3] dump follows:\n\n"), 0u);
  EXPECT_NE(lower.find(L"    2   2.00000000   102.00000000   202.00000000\n\n"), std::wstring::npos);
  EXPECT_NE(lower.find(L"///////////////////// Symmetric Matrix end ///////////////////////\n\n"),
            std::wstring::npos);
  const std::wstring square = symmetricMatrixDumpText(m, L"K", 2, false);
  EXPECT_NE(square.find(L"    0   0.00000000   1.00000000\n\n    1   1.00000000   101.00000000\n\n"),
            std::wstring::npos);
  EXPECT_EQ(square.find(L"    2 "), std::wstring::npos);
}

}  // namespace
}  // namespace orvane
