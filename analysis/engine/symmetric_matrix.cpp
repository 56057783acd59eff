#include "analysis/engine/symmetric_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/text_utilities.h"
#include "analysis/engine/cpu_clones.h"
#include "analysis/engine/parallel_for.h"

namespace orvane {

// ---- MatrixRow ----

MatrixRow::MatrixRow(float* values, std::int64_t length, const SymmetricMatrix* lender,
                     std::unique_ptr<float[]> own) noexcept
    : values_(values), length_(length), lender_(lender), own_(std::move(own)) {}

MatrixRow::MatrixRow(MatrixRow&& other) noexcept
    : values_(std::exchange(other.values_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      lender_(std::exchange(other.lender_, nullptr)),
      own_(std::move(other.own_)) {}

MatrixRow& MatrixRow::operator=(MatrixRow&& other) noexcept {
  if (this != &other) {
    release();
    values_ = std::exchange(other.values_, nullptr);
    length_ = std::exchange(other.length_, 0);
    lender_ = std::exchange(other.lender_, nullptr);
    own_ = std::move(other.own_);
  }
  return *this;
}

MatrixRow::~MatrixRow() { release(); }

void MatrixRow::release() noexcept {
  if (lender_) lender_->releaseRowBuffer();
  lender_ = nullptr;
  own_.reset();
  values_ = nullptr;
  length_ = 0;
}

// ---- SymmetricMatrix ----

namespace {

std::int64_t checkedBlockLength(std::int64_t n) {
  if (n < 0) throw std::invalid_argument("SymmetricMatrix: negative size");
  // 2n + n(n - 1)/2 floats must fit the address space; otherwise it is an allocation failure.
  const double floats = 2.0 * static_cast<double>(n) +
                        static_cast<double>(n) * static_cast<double>(n - 1) / 2.0;
  if (floats * sizeof(float) > static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2))
    throw std::bad_alloc();
  return 2 * n + n * (n - 1) / 2;
}

// n, once it has passed checkedBlockLength: the derived sizes (2n, n(n - 1)/2) are computed
// from it and would overflow 64 bits for sizes that could never be allocated anyway.
std::int64_t checkedSize(std::int64_t n) {
  checkedBlockLength(n);
  return n;
}

// Large matrices are aligned to 2 MB and offered to the kernel as huge pages: the fill writes
// hundreds of megabytes once, and with 4 KB pages the page faults cost more than the kernels.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

float* allocateBlock(std::int64_t floats) {
  const std::size_t bytes = static_cast<std::size_t>(floats > 0 ? floats : 1) * sizeof(float);
  void* block = ::operator new(bytes, std::align_val_t{kHugePage});
#if defined(__linux__)
  if (bytes >= kHugePage) madvise(block, bytes, MADV_HUGEPAGE);  // a hint; failure is harmless
#endif
  return static_cast<float*>(block);
}

}  // namespace

void SymmetricMatrix::BlockDeleter::operator()(float* block) const noexcept {
  ::operator delete(block, std::align_val_t{kHugePage});
}

SymmetricMatrix::SymmetricMatrix(std::int64_t n)
    : size_(checkedSize(n)),
      twiceSize_(2 * n),
      offDiagonalCount_(n > 0 ? n * (n - 1) / 2 : 0),
      rowBufferStart_(offDiagonalCount_ + n),
      blockLength_(checkedBlockLength(n)),
      block_(allocateBlock(blockLength_)),
      offDiagonal_(block_.get()),
      diagonal_(block_.get() + offDiagonalCount_),
      rowBuffer_(block_.get() + rowBufferStart_) {}

SymmetricMatrix::~SymmetricMatrix() = default;

std::int64_t SymmetricMatrix::blockFloats(std::int64_t n) { return checkedBlockLength(n); }

MatrixRow SymmetricMatrix::row(std::int64_t r) const {
  float* out;
  std::unique_ptr<float[]> own;
  const SymmetricMatrix* lender = nullptr;
  if (!rowBufferInUse_) {
    out = rowBuffer_;
    rowBufferInUse_ = true;
    lender = this;
  } else {
    own = std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(size_ > 0 ? size_ : 1));
    out = own.get();
  }
  readRow(r, out);
  return MatrixRow(out, size_, lender, std::move(own));
}

void SymmetricMatrix::readRow(std::int64_t r, float* out) const noexcept { readRows(r, 1, out); }

void SymmetricMatrix::readRows(std::int64_t first, std::int64_t count, float* out) const noexcept {
  const std::int64_t n = size_;
  for (std::int64_t done = 0; done < count; done += kVisitRows) {
    const std::int64_t rows = std::min(kVisitRows, count - done);
    float* block = out + done * n;
    visitColumns(first + done, rows, [&](std::int64_t j, const float* values) {
      for (std::int64_t k = 0; k < rows; ++k) block[k * n + j] = values[k];
    });
  }
}

namespace {

// Rows a .. a + Rows - 1 of the product over the packed triangle: each row's dot product goes
// into p[row], its column contributions K(row, b) x[row] into p[b] for b > row. The rows of a
// group share one pass over their columns, which runs every row's dot product as its own
// chain of additions side by side, while the additions into every dot product and every
// p[b] come in the same order as row by row: for each p[b] the rows in ascending order,
// then (for b in the group) its own dot product. So the result keeps its bits.
template <int Rows>
[[gnu::always_inline]] inline void addRowGroupProduct(const SymmetricMatrix& matrix, std::int64_t a,
                                                      const double* x, double* p) noexcept {
  const std::int64_t n = matrix.size();
  const DiagonalView diagonal = matrix.diagonal();
  const float* tail[Rows];  // tail[r][t]: K(a + r, a + Rows + t)
  double xa[Rows], dot[Rows];
  for (int r = 0; r < Rows; ++r) {
    tail[r] = matrix.upperRow(a + r) + (Rows - r - 1);
    xa[r] = x[a + r];
    dot[r] = static_cast<double>(diagonal[a + r]) * xa[r];
  }
  // The triangle inside the group.
  for (int r = 0; r < Rows; ++r) {
    const float* row = matrix.upperRow(a + r);
    for (std::int64_t b = a + r + 1; b < a + Rows; ++b) {
      const double kv = row[b - a - r - 1];
      dot[r] += kv * x[b];
      p[b] += kv * xa[r];
    }
  }
  // The columns after the group, a stretch at a time: the dot products (chains the compiler
  // may not reorder) and the column contributions (independent, in vector registers) read
  // the same stretch, the second time from the cache.
  constexpr std::int64_t kStretch = 512;
  const std::int64_t len = n - a - Rows;
  const double* xt = x + a + Rows;
  double* pt = p + a + Rows;
  for (std::int64_t t0 = 0; t0 < len; t0 += kStretch) {
    const std::int64_t t1 = std::min(len, t0 + kStretch);
    for (std::int64_t t = t0; t < t1; ++t) {
      const double xb = xt[t];
      for (int r = 0; r < Rows; ++r) dot[r] += static_cast<double>(tail[r][t]) * xb;
    }
    for (std::int64_t t = t0; t < t1; ++t) {
      double sum = pt[t];
      for (int r = 0; r < Rows; ++r) sum += static_cast<double>(tail[r][t]) * xa[r];
      pt[t] = sum;
    }
  }
  for (int r = 0; r < Rows; ++r) p[a + r] += dot[r];
}

// Rows first .. last - 1 of the product into p (p[b] for b >= first), in groups of rows.
// Compiled for AVX2 too where the processor has it: the same operations in the same order,
// so the same bits, in wider registers.
ORVANE_AVX2_CLONES
void addBlockProduct(const SymmetricMatrix& matrix, std::int64_t first, std::int64_t last,
                     const double* x, double* p) noexcept {
  constexpr int kGroupRows = 8;
  std::int64_t a = first;
  for (; a + kGroupRows <= last; a += kGroupRows) addRowGroupProduct<kGroupRows>(matrix, a, x, p);
  for (; a < last; ++a) addRowGroupProduct<1>(matrix, a, x, p);
}

}  // namespace

void SymmetricMatrix::multiply(std::span<const double> x, std::span<double> y) const {
  std::vector<double> workspace;
  multiply(x, y, workspace);
}

void SymmetricMatrix::multiply(std::span<const double> x, std::span<double> y,
                               std::vector<double>& workspace) const {
  const std::int64_t n = size_;
  if (n == 0) return;
  // The rows are split into a fixed number of blocks of about equal element counts (not one
  // per thread), each block adds its column contributions into a partial vector of its own,
  // and the partials are added in block order: the sums do not depend on the thread count.
  // Many more blocks than cores, so that a core slowed down by other work holds up the end of
  // the pass by one small block only.
  const std::int64_t blockCount = std::min<std::int64_t>(n, 128);
  const std::vector<std::int64_t> starts = equalWorkRowBlocks(n, blockCount);
  const std::vector<std::span<double>> parts = rowBlockPartials(starts, n, workspace);
  const std::vector<std::span<const double>> partials(parts.begin(), parts.end());
  parallelFor(blockCount, [&](std::int64_t blk) {
    const std::int64_t first = starts[static_cast<std::size_t>(blk)];
    const std::int64_t last = starts[static_cast<std::size_t>(blk) + 1];
    if (first >= last) return;
    double* part = parts[static_cast<std::size_t>(blk)].data();
    std::fill(part, part + (n - first), 0.0);
    addBlockProduct(*this, first, last, x.data(), part - first);  // p[b] for b >= first
  }, static_cast<double>(n) * static_cast<double>(n) / 2.0);
  addPartialsInBlockOrder(starts, partials, y);
}

void SymmetricMatrix::normalise() noexcept {
  const std::int64_t n = size_;
  for (std::int64_t i = 0; i < n; ++i) diagonal_[i] = std::sqrt(diagonal_[i]);
  for (std::int64_t i = 0; i < n; ++i) {
    float* row = upperRow(i);
    const float di = diagonal_[i];
    for (std::int64_t j = i + 1; j < n; ++j) {
      const float dj = diagonal_[j];
      float& e = row[j - i - 1];
      // 2.0 marks every pair with an event whose own kernel is 0.
      e = (di == 0.0f || dj == 0.0f) ? 2.0f : e / (di * dj);
    }
  }
  for (std::int64_t i = 0; i < n; ++i) diagonal_[i] = diagonal_[i] != 0.0f ? 1.0f : 0.0f;
}

std::vector<std::span<double>> rowBlockPartials(std::span<const std::int64_t> starts, std::int64_t n,
                                                std::vector<double>& workspace) {
  const std::size_t blockCount = starts.empty() ? 0 : starts.size() - 1;
  std::vector<std::size_t> offset(blockCount + 1, 0);
  for (std::size_t b = 0; b < blockCount; ++b)
    offset[b + 1] = offset[b] + static_cast<std::size_t>(starts[b] < starts[b + 1] ? n - starts[b] : 0);
  if (workspace.size() < offset.back()) workspace.resize(offset.back());
  std::vector<std::span<double>> parts(blockCount);
  for (std::size_t b = 0; b < blockCount; ++b) parts[b] = {workspace.data() + offset[b], offset[b + 1] - offset[b]};
  return parts;
}

std::vector<std::int64_t> equalWorkRowBlocks(std::int64_t n, std::int64_t blockCount) {
  if (blockCount < 1) blockCount = 1;
  std::vector<std::int64_t> starts(static_cast<std::size_t>(blockCount) + 1, n);
  const double total = static_cast<double>(n) * static_cast<double>(n + 1) / 2.0;
  std::int64_t b = 0;
  double done = 0;
  starts[0] = 0;
  for (std::int64_t i = 0; i < n && b + 1 < blockCount; ++i) {
    done += static_cast<double>(n - i);
    if (done >= total * static_cast<double>(b + 1) / static_cast<double>(blockCount))
      starts[static_cast<std::size_t>(++b)] = i + 1;
  }
  return starts;
}

void addPartialsInBlockOrder(std::span<const std::int64_t> starts,
                             std::span<const std::span<const double>> partials, std::span<double> out) {
  const auto n = static_cast<std::int64_t>(out.size());
  const auto blockCount = static_cast<std::int64_t>(partials.size());
  if (n == 0) return;
  // Each stretch of events adds its partials in block order, the stretches on all cores.
  const std::int64_t stretches = std::min<std::int64_t>(n, 64);
  parallelFor(stretches, [&](std::int64_t stretch) {
    const std::int64_t from = n * stretch / stretches, to = n * (stretch + 1) / stretches;
    std::fill(out.begin() + from, out.begin() + to, 0.0);
    for (std::int64_t blk = 0; blk < blockCount && starts[static_cast<std::size_t>(blk)] < to; ++blk) {
      const std::span<const double> part = partials[static_cast<std::size_t>(blk)];
      const std::int64_t first = starts[static_cast<std::size_t>(blk)];
      const std::int64_t end = std::min(to, first + static_cast<std::int64_t>(part.size()));
      for (std::int64_t i = std::max(first, from); i < end; ++i)
        out[static_cast<std::size_t>(i)] += part[static_cast<std::size_t>(i - first)];
    }
  }, static_cast<double>(blockCount) * static_cast<double>(n) / 2.0);
}

// ---- operations on index lists ----

std::vector<float> packSubmatrix(std::span<const std::int64_t> indices, const SymmetricMatrix& matrix) {
  const std::int64_t m = static_cast<std::int64_t>(indices.size());
  std::vector<float> out(static_cast<std::size_t>(packedLength(m)));
  std::size_t s = 0;
  for (std::int64_t j = 0; j < m; ++j) {
    const MatrixRow row = matrix.row(indices[static_cast<std::size_t>(j)]);
    for (std::int64_t k = 0; k <= j; ++k) out[s++] = row[indices[static_cast<std::size_t>(k)]];
  }
  return out;
}

float kernelBilinearForm(std::span<const std::int64_t> indices, std::span<const float> u,
                         std::span<const float> v, const SymmetricMatrix& matrix) {
  if (u.size() < indices.size() || v.size() < indices.size())
    throw std::invalid_argument("kernelBilinearForm: fewer coefficients than events");
  double total = 0.0;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const MatrixRow row = matrix.row(indices[i]);
    double inner = 0.0;
    for (std::size_t j = 0; j < indices.size(); ++j)
      inner += static_cast<double>(v[j]) * static_cast<double>(row[indices[j]]);
    total += static_cast<double>(u[i]) * inner;
  }
  return static_cast<float>(total);
}

std::wstring symmetricMatrixDumpText(const SymmetricMatrix& matrix, const std::wstring& title,
                                     std::int64_t maxRows, bool lowerOnly) {
  const std::int64_t n = matrix.size();
  const std::int64_t rows = std::max<std::int64_t>(0, std::min(maxRows, n));
  std::wstring text;
  // formatString writes the numbers in the C locale's form, whatever locale the host took.
  text += L"Symmetric Matrix " + title;
  text += formatString(L"[%lld, %lld] dump follows:\n\n", static_cast<long long>(n), static_cast<long long>(n));
  for (std::int64_t r = 0; r < rows; ++r) {
    text += formatString(L"%5lld", static_cast<long long>(r));
    const std::int64_t columns = lowerOnly ? r + 1 : rows;
    for (std::int64_t c = 0; c < columns; ++c)
      text += formatString(L"  % 11.8f", static_cast<double>(matrix.element(r, c)));
    text += L"\n\n";
  }
  text += L"///////////////////// Symmetric Matrix end ///////////////////////\n\n";
  return text;
}

void dumpSymmetricMatrix(const SymmetricMatrix& matrix, const std::wstring& title,
                         std::int64_t maxRows, bool lowerOnly) {
  if (!diagnosticsEnabled()) return;  // the dump of a large matrix is costly to format
  debugLogText(symmetricMatrixDumpText(matrix, title, maxRows, lowerOnly));
}

}  // namespace orvane
