// Decompositions of the small dense matrices of the learning code: the eigen decomposition of
// a symmetric matrix (SVDSymm) and two forms of the singular value decomposition (SVD2 with
// scaled Householder steps, SVD1 with unscaled ones), behind one base class, and
// FallbackSVD, which tries them in that order and keeps the first that converges.
//
// Results are stored as 32-bit floats (working matrix U, right vectors V, values, work); every
// computation runs in double precision on a working copy and is rounded once at the end.
//
// Non-convergence is a status, never an exception: kConverged (-1), kBadSize (-2),
// kNoWorkingMatrix (-4), or the 0-based index of the value that did not converge within
// maxIterations (30) sweeps. A matrix holding a value that is not finite (NaN, infinity)
// never converges: its status is 0, as is that of a result with a value or vector element that
// is not finite, so callers never mistake such a result for a decomposition. Allocation
// failures throw std::bad_alloc.
//
// Thread rule: an object is used by one thread at a time; distinct objects are independent.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvane {

class SVD {
 public:
  static constexpr std::int32_t kConverged = -1;
  static constexpr std::int32_t kBadSize = -2;
  static constexpr std::int32_t kNoWorkingMatrix = -4;

  // Flag bits.
  static constexpr std::uint16_t kWorkingMatrix = 1;  // U exists and receives the input
  static constexpr std::uint16_t kLeftVectors = 2;    // compute U (eigenvectors for SVDSymm)
  static constexpr std::uint16_t kRightVectors = 4;   // compute V (never for SVDSymm)
  static constexpr std::uint16_t kNormRelativeTest = 8;  // SVD2: |x| + norm = norm splitting

  // rows x columns input; eps: relative precision of the splitting test (scaled by the norm
  // of the bidiagonal form during compute); tol: SVD1 skips a Householder step whose sum of
  // squares is not above tol. Negative sizes count as bad sizes (status -2 on decompose).
  SVD(std::int64_t rows, std::int64_t columns, float eps, float tol, std::uint16_t flags);
  SVD(const SVD&) = delete;
  SVD& operator=(const SVD&) = delete;
  virtual ~SVD();

  // Runs the decomposition on the contents of U and returns (and stores) the status.
  virtual std::int32_t compute() = 0;

  // Copies the packed lower triangle of a symmetric rows x rows matrix (element (j, k), k <= j,
  // at j(j + 1)/2 + k; at least rows(rows + 1)/2 values) into U as a full matrix and computes.
  // Returns -2 for non-positive sizes, a packed array that is too short or fewer columns than
  // rows, and -4 without a working matrix; never throws for them.
  std::int32_t decomposePacked(std::span<const float> packed);

  // Least-squares (pseudo-inverse) solution x of A x = b through the decomposition. Values
  // whose magnitude is not above solveThreshold (50 FLT_EPSILON) count as zero. Returns false
  // and leaves x untouched unless the status is kConverged. b holds rows values, x columns:
  // shorter spans throw std::invalid_argument (after the status test).
  bool solve(std::span<const float> b, std::span<float> x) const;

  std::int32_t status() const noexcept { return status_; }
  std::int64_t rows() const noexcept { return rows_; }
  std::int64_t columns() const noexcept { return columns_; }
  std::uint16_t flags() const noexcept { return flags_; }
  float solveThreshold() const noexcept { return solveThreshold_; }

  // The singular values (eigenvalues for SVDSymm), columns() of them.
  std::span<const float> values() const noexcept { return values_; }
  // Row i of U (the left vectors / eigenvectors: column k belongs to value k). Null without a
  // working matrix.
  const float* leftVectors(std::int64_t i) const noexcept {
    return uRows_.empty() ? nullptr : uRows_[static_cast<std::size_t>(i)];
  }
  float u(std::int64_t i, std::int64_t k) const noexcept { return uRows_[static_cast<std::size_t>(i)][k]; }
  // Row i of V (flag kRightVectors only), column k belonging to value k.
  float v(std::int64_t i, std::int64_t k) const noexcept { return vRows_[static_cast<std::size_t>(i)][k]; }

  // U as a writable matrix, for callers that fill it directly before compute().
  float* workingRow(std::int64_t i) noexcept { return uRows_[static_cast<std::size_t>(i)]; }

 protected:
  // True when every element of the working matrix (rows x columns) is finite.
  bool inputFinite() const noexcept;
  // The status to keep after a compute: status itself, or 0 when it claims convergence but a
  // value or a computed vector element is not finite.
  std::int32_t checkedStatus(std::int32_t status) const noexcept;

  // Allocates U (uRowCount x uColumnCount) when flag 1 is set, V when flag 4 is set, and the
  // values and work arrays when there are columns.
  void allocate(std::int64_t uRowCount, std::int64_t uColumnCount);

  std::int32_t status_ = kConverged;
  float eps_;
  float tol_;
  float solveThreshold_;
  std::uint16_t flags_;
  std::int32_t maxIterations_ = 30;
  std::int64_t rows_;
  std::int64_t columns_;
  std::int64_t uColumns_ = 0;
  std::vector<float> uStorage_;
  std::vector<float*> uRows_;
  std::vector<float> vStorage_;
  std::vector<float*> vRows_;
  std::vector<float> values_;
  std::vector<float> work_;
};

// Eigen decomposition of a symmetric n x n matrix: Householder tridiagonalisation and the
// implicit QL method with shifts. Eigenvalues come out signed and in ascending order; with
// flag 2 the orthonormal eigenvectors are the columns of U, moved with their values.
class SVDSymm : public SVD {
 public:
  SVDSymm(std::int64_t n, std::uint16_t flags);
  std::int32_t compute() override;
};

// Golub-Reinsch singular value decomposition with scaled Householder steps. Values are
// non-negative and NOT sorted; flag 8 tests negligibility as |x| + norm = norm.
class SVD2 : public SVD {
 public:
  SVD2(std::int64_t m, std::int64_t n, float eps, std::uint16_t flags);
  std::int32_t compute() override;
};

// Golub-Reinsch singular value decomposition with unscaled Householder steps that are skipped
// when their sum of squares is not above tol; splitting test |x| <= eps x norm. Values are
// non-negative and NOT sorted. Flag 1 is forced on when n < m.
class SVD1 : public SVD {
 public:
  SVD1(std::int64_t m, std::int64_t n, float eps, float tol, std::uint16_t flags);
  std::int32_t compute() override;
};

// Tries SVDSymm (flags 1|2), then SVD2 and SVD1 (flags 15) on the packed lower triangle of a
// symmetric n x n matrix, keeping the first decomposition that converges. The packed array
// is the caller's and must stay alive while decompose() runs.
class FallbackSVD {
 public:
  FallbackSVD(std::int64_t n, std::span<const float> packed, float eps, float tol);

  // Returns the decomposition in use, whatever its final status; status() says whether any
  // of the three converged (kConverged) or why not.
  SVD& decompose();
  std::int32_t status() const noexcept { return status_; }
  SVD& current() noexcept { return *current_; }

 private:
  std::int32_t status_ = SVD::kConverged;
  std::int64_t size_;
  float eps_;
  float tol_;
  std::span<const float> packed_;
  std::unique_ptr<SVD> current_;
};

}  // namespace orvane
