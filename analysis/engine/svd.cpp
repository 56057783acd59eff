/*
 * Holds the machinery shared by the decompositions: row-pointer storage for U and V, loading a
 * packed symmetric matrix into U, checking results and the least-squares solve. decomposePacked
 * fills U and then calls the derived compute(). solve reads U, the values and, when present, V,
 * and only after a converged status. FallbackSVD replaces a failed decomposition by the next kind,
 * so only one object exists at a time.
 */
#include "analysis/engine/svd.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace orvane {

SVD::SVD(std::int64_t rows, std::int64_t columns, float eps, float tol, std::uint16_t flags)
    : eps_(eps), tol_(tol), solveThreshold_(50.0f * FLT_EPSILON), flags_(flags), rows_(rows),
      columns_(columns) {}

SVD::~SVD() = default;

void SVD::allocate(std::int64_t uRowCount, std::int64_t uColumnCount) {
  // Without the flag or with a zero size, uRows_ stays empty; decomposePacked then returns
  // kNoWorkingMatrix and solve returns false.
  if ((flags_ & kWorkingMatrix) && uRowCount > 0 && uColumnCount > 0) {
    uColumns_ = uColumnCount;
    // One contiguous block with row pointers into it, rebuilt after assign: 3 x 4 gives 12 floats,
    // with rows at 0, 4 and 8.
    uStorage_.assign(static_cast<std::size_t>(uRowCount * uColumnCount), 0.0f);
    uRows_.resize(static_cast<std::size_t>(uRowCount));
    for (std::int64_t i = 0; i < uRowCount; ++i)
      uRows_[static_cast<std::size_t>(i)] = uStorage_.data() + i * uColumnCount;
  }
  if ((flags_ & kRightVectors) && columns_ > 0) {
    // V is square, columns x columns.
    vStorage_.assign(static_cast<std::size_t>(columns_ * columns_), 0.0f);
    vRows_.resize(static_cast<std::size_t>(columns_));
    for (std::int64_t i = 0; i < columns_; ++i)
      vRows_[static_cast<std::size_t>(i)] = vStorage_.data() + i * columns_;
  }
  if (columns_ > 0) {
    values_.assign(static_cast<std::size_t>(columns_), 0.0f);
    work_.assign(static_cast<std::size_t>(columns_), 0.0f);
  }
}

bool SVD::inputFinite() const noexcept {
  for (std::int64_t i = 0; i < rows_; ++i)
    for (std::int64_t j = 0; j < columns_; ++j)
      if (!std::isfinite(uRows_[static_cast<std::size_t>(i)][j])) return false;
  return true;
}

std::int32_t SVD::checkedStatus(std::int32_t status) const noexcept {
  // Failure statuses pass unchanged; only a claimed convergence can become 0.
  if (status != kConverged) return status;
  for (float v : values_)
    if (!std::isfinite(v)) return 0;
  // U elements are checked only when left vectors were requested; V storage is empty unless it was
  // allocated.
  if (flags_ & kLeftVectors)
    for (float v : uStorage_)
      if (!std::isfinite(v)) return 0;
  for (float v : vStorage_)
    if (!std::isfinite(v)) return 0;
  return status;
}

std::int32_t SVD::decomposePacked(std::span<const float> packed) {
  if (rows_ <= 0 || columns_ <= 0) return status_ = kBadSize;
  // A packed triangle needs rows(rows + 1)/2 values, e.g. 6 for rows 3.
  if (static_cast<std::int64_t>(packed.size()) < rows_ * (rows_ + 1) / 2 || columns_ < rows_)
    return status_ = kBadSize;
  if (!(flags_ & kWorkingMatrix) || uRows_.empty()) return status_ = kNoWorkingMatrix;
  std::size_t s = 0;
  // Each packed value fills (k, j) and (j, k); for rows 2, [a, b, c] gives (0,0)=a, (0,1)=(1,0)=b,
  // (1,1)=c.
  for (std::int64_t j = 0; j < rows_; ++j) {
    for (std::int64_t k = 0; k <= j; ++k) {
      const float value = packed[s++];
      uRows_[static_cast<std::size_t>(k)][j] = value;
      uRows_[static_cast<std::size_t>(j)][k] = value;
    }
  }
  return compute();
}

bool SVD::solve(std::span<const float> b, std::span<float> x) const {
  if (status_ != kConverged || uRows_.empty()) return false;
  const std::int64_t m = rows_, n = columns_;
  if (static_cast<std::int64_t>(b.size()) < m || static_cast<std::int64_t>(x.size()) < n)
    throw std::invalid_argument("SVD::solve: fewer values than the decomposition has rows or columns");
  std::vector<double> p(static_cast<std::size_t>(n), 0.0);
  // p holds the pseudo-inverse terms (U column i dotted with b) / value i.
  for (std::int64_t i = 0; i < n; ++i) {
    const float value = values_[static_cast<std::size_t>(i)];
    // NaN fails the > test, so it is dropped like a tiny value.
    if (!(std::fabs(value) > solveThreshold_)) continue;  // negligible (or NaN): dropped
    double dot = 0.0;
    for (std::int64_t j = 0; j < m; ++j)
      dot += static_cast<double>(uRows_[static_cast<std::size_t>(j)][i]) * b[static_cast<std::size_t>(j)];
    p[static_cast<std::size_t>(i)] = dot / value;
  }
  // Without V, U stands in for it: for a symmetric eigen decomposition the eigenvectors serve as
  // both sides.
  const std::vector<float*>& w = vRows_.empty() ? uRows_ : vRows_;
  for (std::int64_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (std::int64_t j = 0; j < n; ++j)
      sum += static_cast<double>(w[static_cast<std::size_t>(i)][j]) * p[static_cast<std::size_t>(j)];
    x[static_cast<std::size_t>(i)] = static_cast<float>(sum);
  }
  return true;
}

FallbackSVD::FallbackSVD(std::int64_t n, std::span<const float> packed, float eps, float tol)
    : size_(n), eps_(eps), tol_(tol), packed_(packed),
      current_(std::make_unique<SVDSymm>(n, SVD::kWorkingMatrix | SVD::kLeftVectors)) {}

SVD& FallbackSVD::decompose() {
  status_ = current_->decomposePacked(packed_);
  if (status_ != SVD::kConverged) {
    // Resetting first frees the failed object's arrays before the next kind allocates its own.
    current_.reset();
    // SVD2 and SVD1 get flags 15 (working matrix, both vector sets, norm-relative test); only SVD1
    // uses tol.
    current_ = std::make_unique<SVD2>(size_, size_, eps_, 15);
    status_ = current_->decomposePacked(packed_);
  }
  if (status_ != SVD::kConverged) {
    current_.reset();
    current_ = std::make_unique<SVD1>(size_, size_, eps_, tol_, 15);
    status_ = current_->decomposePacked(packed_);
  }
  // The last decomposition tried is returned even when it failed; callers check status().
  return *current_;
}

}  // namespace orvane
