// SymmetricMatrix: the kernel (Gram) matrix of the training events of one cluster, stored as
// one triangle of 32-bit floats, plus the row views and the two read-only operations the
// learning code performs on it for a list of event indices.
//
// Thread rule: one thread at a time. The row buffer and its flag are plain fields, so even
// const operations that hand out rows (row(), packSubmatrix, kernelBilinearForm) must not run
// concurrently on one matrix. The exceptions are the pointer accessors upperRow() and
// multiply(), which touch no shared state: different threads may write different upper rows
// at once (the kernel fill does), and multiply() may be called while nothing writes.
//
// Sizes and positions are 64-bit: n(n - 1)/2 overflows 32 bits from n = 65 536 on and the
// index product a(2n - a - 1) from n = 46 341 on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/oleaut/assertion.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace orvane {

class SymmetricMatrix;

// One row of a SymmetricMatrix, copied out. Move-only; it lives for one step of an algorithm
// and must be destroyed before its matrix. When it was built in the matrix's shared row
// buffer, destroying it frees that buffer for the next row; otherwise it owns its array.
class MatrixRow {
 public:
  MatrixRow(MatrixRow&& other) noexcept;
  MatrixRow& operator=(MatrixRow&& other) noexcept;
  MatrixRow(const MatrixRow&) = delete;
  MatrixRow& operator=(const MatrixRow&) = delete;
  ~MatrixRow();

  float at(std::int64_t i) const noexcept {
    ORVANE_ASSERT(i >= 0 && i < length_);
    return values_[i];
  }
  float operator[](std::int64_t i) const noexcept {
    ORVANE_ASSERT(i >= 0 && i < length_);
    return values_[i];
  }
  const float* data() const noexcept { return values_; }
  std::int64_t length() const noexcept { return length_; }
  // True when the row lives in the matrix's shared buffer (no allocation was made).
  bool borrowed() const noexcept { return lender_ != nullptr; }

 private:
  friend class SymmetricMatrix;
  MatrixRow(float* values, std::int64_t length, const SymmetricMatrix* lender,
            std::unique_ptr<float[]> own) noexcept;
  void release() noexcept;

  float* values_ = nullptr;
  std::int64_t length_ = 0;
  const SymmetricMatrix* lender_ = nullptr;
  std::unique_ptr<float[]> own_;
};

// Read-only view of the diagonal: element i is K(i, i).
struct DiagonalView {
  std::int64_t size = 0;
  const float* values = nullptr;
  float operator[](std::int64_t i) const noexcept { return values[i]; }
};

class SymmetricMatrix {
 public:
  // Allocates the storage for n events: n(n - 1)/2 off-diagonal floats, n diagonal floats
  // and an n-float row buffer, in one block. The elements are NOT initialised: whoever fills
  // the matrix writes every element. Throws std::invalid_argument for a negative n and
  // std::bad_alloc when the block cannot be allocated (or its size overflows).
  explicit SymmetricMatrix(std::int64_t n);
  // The floats the block of n events holds: n(n - 1)/2 + 2n. Throws as the constructor does for
  // a negative n or a size that overflows.
  static std::int64_t blockFloats(std::int64_t n);
  SymmetricMatrix(const SymmetricMatrix&) = delete;
  SymmetricMatrix& operator=(const SymmetricMatrix&) = delete;
  ~SymmetricMatrix();

  std::int64_t size() const noexcept { return size_; }

  // K(i, j) = K(j, i), writable. Indices are not validated.
  float& element(std::int64_t i, std::int64_t j) noexcept {
    if (i == j) return diagonal_[i];
    return i < j ? offDiagonal_[offDiagonalIndex(i, j)] : offDiagonal_[offDiagonalIndex(j, i)];
  }
  float element(std::int64_t i, std::int64_t j) const noexcept {
    return const_cast<SymmetricMatrix*>(this)->element(i, j);
  }

  // Row r, K(r, 0) ... K(r, n - 1). Built in the shared row buffer when it is free (no
  // allocation); otherwise the row gets an array of its own (std::bad_alloc on failure).
  MatrixRow row(std::int64_t r) const;
  // Copies row r into out (n floats) without touching the shared row buffer, so several
  // threads may read rows at once while nothing writes the matrix.
  void readRow(std::int64_t r, float* out) const noexcept;
  // Copies the count consecutive rows first .. first + count - 1 into out (count x n floats,
  // row after row), touching no shared state. Reading neighbouring rows together reads each
  // cache line of the scattered part of a row once for all of them.
  void readRows(std::int64_t first, std::int64_t count, float* out) const noexcept;
  // Visits the rows first .. first + count - 1 column by column: visit(j, values) for every
  // column j = 0 .. n - 1 in ascending order, where values[k] = K(first + k, j) for k < count
  // (1 <= count <= kVisitRows). Every stored element of those rows is read once and no row is
  // expanded: the columns before the block lie side by side in the packed triangle and are
  // handed out in place; the others are gathered a tile of columns at a time. values is valid
  // during the call only. Touches no shared state (several threads may visit at once while
  // nothing writes the matrix).
  static constexpr std::int64_t kVisitRows = 64;
  template <class Visit>
  [[gnu::always_inline]] inline void visitColumns(std::int64_t first, std::int64_t count,
                                                  Visit&& visit) const;
  // Whether the shared row buffer is lent to a live MatrixRow.
  bool rowBufferInUse() const noexcept { return rowBufferInUse_; }

  // Position of the stored element (a, b), a < b, of a matrix of n = twiceSize/2 events in the
  // strict upper triangle row by row; a(2n - a - 1) is always even, so the division is exact.
  static constexpr std::int64_t offDiagonalPosition(std::int64_t twiceSize, std::int64_t a,
                                                    std::int64_t b) noexcept {
    return a * (twiceSize - a - 1) / 2 + b - a - 1;
  }

  DiagonalView diagonal() const noexcept { return {size_, diagonal_}; }

  // The stored elements K(i, i + 1) ... K(i, n - 1), contiguous (n - i - 1 floats). Lets a
  // filler write one upper row at a time; distinct rows may be written from distinct threads.
  float* upperRow(std::int64_t i) noexcept { return offDiagonal_ + offDiagonalIndex(i, i + 1); }
  const float* upperRow(std::int64_t i) const noexcept {
    return offDiagonal_ + offDiagonalIndex(i, i + 1);
  }
  float* diagonalData() noexcept { return diagonal_; }

  // y = K x over all n events, summed in double precision in a fixed order (so the result does
  // not depend on the thread count). x and y hold n values each. The second form keeps its
  // partial vectors in workspace, which a caller that multiplies many times passes again so
  // that they are not allocated (and their pages faulted in) on every call; a workspace
  // serves one call at a time.
  void multiply(std::span<const double> x, std::span<double> y) const;
  void multiply(std::span<const double> x, std::span<double> y, std::vector<double>& workspace) const;

  // Turns K into the cosine form K(i, j)/sqrt(K(i, i) K(j, j)). A pair that involves an event
  // whose own kernel is 0 gets the marker value 2.0 (never a division by zero); the diagonal
  // becomes 1.0, or 0.0 for such an event.
  void normalise() noexcept;

 private:
  friend class MatrixRow;
  std::int64_t offDiagonalIndex(std::int64_t a, std::int64_t b) const noexcept {
    return offDiagonalPosition(twiceSize_, a, b);
  }
  void releaseRowBuffer() const noexcept { rowBufferInUse_ = false; }

  std::int64_t size_;
  std::int64_t twiceSize_;
  std::int64_t offDiagonalCount_;
  std::int64_t rowBufferStart_;
  std::int64_t blockLength_;
  struct BlockDeleter {
    void operator()(float* block) const noexcept;
  };
  std::unique_ptr<float, BlockDeleter> block_;
  float* offDiagonal_;
  float* diagonal_;
  float* rowBuffer_;
  mutable bool rowBufferInUse_ = false;
};

template <class Visit>
inline void SymmetricMatrix::visitColumns(std::int64_t first, std::int64_t count, Visit&& visit) const {
  const std::int64_t n = size_;
  if (first > 0) {
    // Column j < first is the run of elements (j, first .. first + count - 1) of row j. The
    // runs are a shrinking stride apart, which the hardware prefetcher does not follow: the
    // run kAhead columns further on is prefetched explicitly.
    constexpr std::int64_t kAhead = 8;
    std::int64_t pos = offDiagonalIndex(0, first);
    std::int64_t stride = n - 2;
    std::int64_t ahead = pos, aheadStride = stride;
    for (std::int64_t j = 0; j < kAhead && j < first; ++j) ahead += aheadStride--;
    for (std::int64_t j = 0; j < first; ++j) {
      if (j + kAhead < first) {
        const char* line = reinterpret_cast<const char*>(offDiagonal_ + ahead);
        const char* end = reinterpret_cast<const char*>(offDiagonal_ + ahead + count - 1);
        for (; line <= end; line += 64) __builtin_prefetch(line);
        __builtin_prefetch(end);
        ahead += aheadStride--;
      }
      visit(j, static_cast<const float*>(offDiagonal_ + pos));
      pos += stride--;
    }
  }
  // Columns from first on: each row's stored part is copied into a tile a stretch at a time.
  constexpr std::int64_t kTileColumns = 64;
  alignas(64) float tile[kTileColumns][kVisitRows];
  for (std::int64_t j0 = first; j0 < n; j0 += kTileColumns) {
    const std::int64_t width = std::min(kTileColumns, n - j0);
    std::int64_t k = 0;
#if defined(__SSE2__)
    // Past the block's own columns, four rows by four columns at a time, transposed in
    // registers.
    if (j0 >= first + count && width == kTileColumns) {
      for (; k + 4 <= count; k += 4) {
        const float* source[4];
        for (std::int64_t q = 0; q < 4; ++q) {
          const std::int64_t r = first + k + q;
          source[q] = upperRow(r) + (j0 - r - 1);
          // Two tiles ahead (a prefetch past the end of the matrix does no harm).
          for (std::int64_t line = 0; line < kTileColumns; line += 16)
            __builtin_prefetch(source[q] + 2 * kTileColumns + line);
        }
        for (std::int64_t t = 0; t < kTileColumns; t += 4) {
          __m128 a = _mm_loadu_ps(source[0] + t), b = _mm_loadu_ps(source[1] + t);
          __m128 c = _mm_loadu_ps(source[2] + t), d = _mm_loadu_ps(source[3] + t);
          _MM_TRANSPOSE4_PS(a, b, c, d);
          _mm_store_ps(&tile[t][k], a);
          _mm_store_ps(&tile[t + 1][k], b);
          _mm_store_ps(&tile[t + 2][k], c);
          _mm_store_ps(&tile[t + 3][k], d);
        }
      }
    }
#endif
    for (; k < count; ++k) {
      const std::int64_t r = first + k;
      std::int64_t t = 0;
      for (; t < width && j0 + t <= r; ++t)
        tile[t][k] = j0 + t == r ? diagonal_[r] : offDiagonal_[offDiagonalIndex(j0 + t, r)];
      const float* source = upperRow(r) + (j0 - r - 1);
      for (std::int64_t line = 0; line < kTileColumns; line += 16)
        __builtin_prefetch(source + 2 * kTileColumns + line);
      for (; t < width; ++t) tile[t][k] = source[t];
    }
    for (std::int64_t t = 0; t < width; ++t) visit(j0 + t, static_cast<const float*>(tile[t]));
  }
}

// Splits the rows of an n-event matrix into blockCount (at least 1) blocks of consecutive rows
// with about equal numbers of stored elements (row i holds n - i): block b is the rows
// starts[b] .. starts[b + 1] - 1, possibly none. Depends on n and blockCount only, so sums
// combined block by block in block order do not depend on the thread count.
std::vector<std::int64_t> equalWorkRowBlocks(std::int64_t n, std::int64_t blockCount);

// The partial vectors of the row blocks starts[b] .. starts[b + 1] - 1 of an n-event matrix
// (block b's covers the events from its first row on, n - starts[b] values; an empty block's
// none), one after another in workspace, which grows when it is too small. A caller that
// makes many passes keeps workspace, so that its pages are faulted in once.
std::vector<std::span<double>> rowBlockPartials(std::span<const std::int64_t> starts, std::int64_t n,
                                                std::vector<double>& workspace);

// out[i] = the sum, in block order, of partials[b][i - starts[b]] over the blocks b with
// starts[b] <= i < starts[b] + partials[b].size() (0.0 where there is none): the partial
// vectors of row blocks combined into one result. Stretches of out are filled on all cores;
// the order of the additions does not depend on the thread count. starts holds at least
// partials.size() ascending values.
void addPartialsInBlockOrder(std::span<const std::int64_t> starts,
                             std::span<const std::span<const double>> partials, std::span<double> out);

// Event positions in a kernel matrix (basis events and the like).
using EventIndexList = std::vector<std::int64_t>;

// Number of floats of the packed lower triangle of an m x m matrix: m(m + 1)/2.
inline std::int64_t packedLength(std::int64_t m) noexcept { return m * (m + 1) / 2; }

// The packed lower triangle of the m x m matrix K(b_j, b_k) for the index list b: row 0
// element 0, row 1 elements 0..1, ... (element (j, k), k <= j, at j(j + 1)/2 + k). Reads each
// row b_j once through the row buffer.
std::vector<float> packSubmatrix(std::span<const std::int64_t> indices, const SymmetricMatrix& matrix);

// sum_i u_i sum_j v_j K(b_i, b_j) over i, j < indices.size(); u and v hold at least that many
// values (std::invalid_argument otherwise). Accumulated in double precision and returned as a
// float. With u = v = weights it is the quadratic form of the weighted centre.
float kernelBilinearForm(std::span<const std::int64_t> indices, std::span<const float> u,
                         std::span<const float> v, const SymmetricMatrix& matrix);

// The text of the matrix dump: a header naming the title and size, rows 0 .. min(maxRows,
// n) - 1 with columns 0..r (lowerOnly) or the top-left min(maxRows, n) square, and an end line.
std::wstring symmetricMatrixDumpText(const SymmetricMatrix& matrix, const std::wstring& title,
                                     std::int64_t maxRows, bool lowerOnly);

// Writes symmetricMatrixDumpText to the diagnostic log (nothing when the log is off). The
// training run dumps the kernel matrix with the title "Kernel matrix", 100 rows, lower only.
void dumpSymmetricMatrix(const SymmetricMatrix& matrix, const std::wstring& title,
                         std::int64_t maxRows, bool lowerOnly);

}  // namespace orvane
