#include "analysis/engine/kernel_calculator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <typeinfo>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"
#include "analysis/engine/kernel_of_distance.h"
#include "analysis/engine/parallel_for.h"
#include "analysis/engine/string_matrix.h"

// The inner loops of the kernel-matrix fill are the hot spot of training; the default cost
// model of -O2 leaves them scalar. Not trapping changes no value; it lets the compare-and-add
// of discrete columns become a vector select.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic", "no-trapping-math")
#endif

namespace orvane {

namespace {

// The fill of the kernel matrix, column by column over many events at once.
//
// When every event has the same number of rows, the kernel is one of the two Gaussian kernel
// types and every string matrix is complete, the values of each (row, column) cell of all
// events are laid out as one array; the distances of event i to a block of events j are then
// accumulated column by column in loops the compiler vectorises. Each distance receives the
// same float operations in the same order as KernelWorkspace::rowDistance, so the matrix is
// bit for bit the one the event-by-event evaluation gives.
class ColumnarFill {
 public:
  enum class Combine { Multiplicative, Additive };
  enum class Kind { Numeric, Discrete, Strings };
  struct Column {
    Kind kind;
    std::int32_t index;
    float weight;
    const DenseMatrix* similarities;  // strings only
  };

  // Returns false (and leaves the object unusable) when the fast layout does not apply.
  bool prepare(const CompiledEventList& events, const KernelType& kernel,
               const MathOperationList& operations) {
    if (const auto* mult = dynamic_cast<const MultiplicativeKernelType*>(&kernel);
        mult && typeid(*mult) == typeid(MultiplicativeKernelType)) {
      combine_ = Combine::Multiplicative;
      isSmart_ = mult->isSmart();
      minimalRowCount_ = mult->minimalRowCount();
    } else if (typeid(kernel) == typeid(AdditiveKernelType)) {
      combine_ = Combine::Additive;
    } else {
      return false;
    }
    n_ = static_cast<std::int64_t>(events.size());
    if (n_ == 0) return false;
    rows_ = events[0].rowCount();
    for (const CompiledEvent& e : events)
      if (e.rowCount() != rows_) return false;
    for (const auto& op : operations) {
      if (const auto* num = dynamic_cast<const GaussianKernelType::NumericOp*>(op.get())) {
        columns_.push_back({Kind::Numeric, num->column(), num->weight(), nullptr});
      } else if (dynamic_cast<const GaussianKernelType::DiscreteOp*>(op.get())) {
        columns_.push_back({Kind::Discrete, op->column(), 0.0f, nullptr});
      } else if (const auto* str = dynamic_cast<const GaussianKernelType::StringsOp*>(op.get())) {
        if (!str->matrix() || !str->matrix()->complete()) return false;
        columns_.push_back({Kind::Strings, str->column(), str->weight(), &str->matrix()->matrix()});
      } else {
        return false;
      }
    }
    const std::size_t cells = static_cast<std::size_t>(rows_) * columns_.size();
    compiled_.assign(cells * static_cast<std::size_t>(n_), 0.0f);
    values_.assign(cells * static_cast<std::size_t>(n_), 0.0f);
    for (std::int64_t e = 0; e < n_; ++e) {
      const CompiledEvent& event = events[static_cast<std::size_t>(e)];
      for (std::int32_t r = 0; r < rows_; ++r) {
        const float* cv = event.compiledValues(r);
        const float* vv = event.values(r);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
          const Column& col = columns_[c];
          const float compiled = cv[col.index];
          if (col.kind == Kind::Strings) {
            // Indices outside the matrix are an error that the event-by-event path reports.
            const auto index = static_cast<std::int32_t>(compiled);
            if (index < 0 || index >= col.similarities->rowCount() ||
                index >= col.similarities->rowLength())
              return false;
          }
          const std::size_t cell = static_cast<std::size_t>(r) * columns_.size() + c;
          compiled_[cell * static_cast<std::size_t>(n_) + static_cast<std::size_t>(e)] = compiled;
          values_[cell * static_cast<std::size_t>(n_) + static_cast<std::size_t>(e)] = vv[col.index];
        }
      }
    }
    return true;
  }

  // Computes K(i, i) into *diagonal and K(i, j) for j = i + 1 .. n - 1 into upper.
  void row(std::int64_t i, float* diagonal, float* upper, std::vector<float>& scratch) const {
    auto out = [&](std::int64_t j) -> float& { return j == i ? *diagonal : upper[j - i - 1]; };
    if (combine_ == Combine::Multiplicative && !isSmart_ && rows_ < minimalRowCount_) {
      for (std::int64_t j = i; j < n_; ++j) out(j) = 0.0f;
      return;
    }
    constexpr std::int64_t kBlock = 512;
    scratch.resize(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(rows_ > 0 ? rows_ : 1));
    for (std::int64_t j0 = i; j0 < n_; j0 += kBlock) {
      const std::int64_t len = std::min(kBlock, n_ - j0);
      for (std::int32_t r = 0; r < rows_; ++r) {
        float* __restrict d = scratch.data() + static_cast<std::size_t>(r) * kBlock;
        std::fill(d, d + len, 0.0f);
        for (std::size_t c = 0; c < columns_.size(); ++c) {
          const std::size_t cell = static_cast<std::size_t>(r) * columns_.size() + c;
          const float* __restrict comp = compiled_.data() + cell * static_cast<std::size_t>(n_);
          const float* __restrict vals = values_.data() + cell * static_cast<std::size_t>(n_);
          const Column& col = columns_[c];
          const float ci = comp[i];
          const float* __restrict cj = comp + j0;
          switch (col.kind) {
            case Kind::Numeric: {
              const float w = col.weight;
              for (std::int64_t k = 0; k < len; ++k) {
                const float delta = ci - cj[k];
                d[k] += delta * delta * w;
              }
              break;
            }
            case Kind::Discrete: {
              const float vi = vals[i];
              const float* __restrict vj = vals + j0;
              for (std::int64_t k = 0; k < len; ++k) {
                const float differs = ci + cj[k];
                d[k] += vi != vj[k] ? differs : 0.0f;
              }
              break;
            }
            case Kind::Strings: {
              const DenseMatrix& s = *col.similarities;
              const auto a = static_cast<std::int32_t>(ci);
              const float saa = s.at(a, a);
              for (std::int64_t k = 0; k < len; ++k) {
                const auto b = static_cast<std::int32_t>(cj[k]);
                if (a == b) continue;
                d[k] += (saa + s.at(b, b) - 2.0f * s.at(a, b)) * col.weight;
              }
              break;
            }
          }
        }
      }
      if (combine_ == Combine::Multiplicative) {
        for (std::int64_t k = 0; k < len; ++k) {
          float sum = 0.0f;
          for (std::int32_t r = 0; r < rows_; ++r) sum += scratch[static_cast<std::size_t>(r) * kBlock + static_cast<std::size_t>(k)];
          out(j0 + k) = kernelOfDistance(sum);
        }
      } else {
        for (std::int64_t k = 0; k < len; ++k) {
          float sum = 0.0f;
          for (std::int32_t r = 0; r < rows_; ++r)
            sum += kernelOfDistance(scratch[static_cast<std::size_t>(r) * kBlock + static_cast<std::size_t>(k)]);
          out(j0 + k) = sum;
        }
      }
    }
  }

 private:
  Combine combine_ = Combine::Additive;
  bool isSmart_ = true;
  std::int32_t minimalRowCount_ = 0;
  std::int64_t n_ = 0;
  std::int32_t rows_ = 0;
  std::vector<Column> columns_;
  std::vector<float> compiled_;  // [row][column][event]
  std::vector<float> values_;
};

void logProgress(std::int64_t i) {
  if (i % 1000 == 0) debugLog(L"%d rows processed\n", static_cast<int>(i));
}

// Runs fillRow(i) for every row on all cores, asking the stop request once per row; false
// when it was raised.
bool fillRowsUntilStopped(std::int64_t n, double work, const INotificator* cancel,
                          const std::function<void(std::int64_t)>& fillRow) {
  std::atomic<bool> stopped{false};
  parallelFor(n, [&](std::int64_t i) {
    if (stopped.load(std::memory_order_relaxed)) return;
    if (isAborted(cancel)) {
      stopped.store(true, std::memory_order_relaxed);
      return;
    }
    logProgress(i);
    fillRow(i);
  }, work);
  return !stopped.load();
}

}  // namespace

KernelCalculator::KernelCalculator(const ModelColumns& columns, const ModelStatistics& statistics,
                                   const KernelType& kernel, bool normalise)
    : kernel_(&kernel), columns_(&columns), statistics_(&statistics), normalise_(normalise) {
  kernel.createOperations(columns, statistics, workspace_.operations);
}

bool KernelCalculator::canShareAcrossThreads() const {
  for (const auto& op : workspace_.operations)
    if (const auto* str = dynamic_cast<const GaussianKernelType::StringsOp*>(op.get()))
      if (!str->matrix() || !str->matrix()->complete()) return false;
  return true;
}

bool KernelCalculator::fillMatrix(const CompiledEventList& events, SymmetricMatrix& matrix,
                                  const INotificator* cancel) {
  const auto n = static_cast<std::int64_t>(events.size());
  if (matrix.size() != n)
    throw std::invalid_argument("The kernel matrix size differs from the number of events");
  for (const CompiledEvent& e : events)
    if (static_cast<std::size_t>(e.width()) != workspace_.operations.size())
      throw std::invalid_argument("An event does not have one value per model column");
  debugLog(L"KernelCalculator::operator() enter\n");
  bool complete;
  ColumnarFill columnar;
  const double work = static_cast<double>(n) * static_cast<double>(n + 1) / 2.0 *
                      static_cast<double>(workspace_.operations.size() + 1);
  if (columnar.prepare(events, *kernel_, workspace_.operations)) {
    complete = fillRowsUntilStopped(n, work, cancel, [&](std::int64_t i) {
      thread_local std::vector<float> scratch;
      columnar.row(i, matrix.diagonalData() + i, matrix.upperRow(i), scratch);
    });
  } else {
    complete = fillGeneric(events, matrix, cancel, work);
  }
  if (complete && normalise_) matrix.normalise();
  debugLog(L"KernelCalculator::operator() leave\n");
  return complete;
}

bool KernelCalculator::fillGeneric(const CompiledEventList& events, SymmetricMatrix& matrix,
                                   const INotificator* cancel, double work) {
  const auto n = static_cast<std::int64_t>(events.size());
  auto fillRow = [&](KernelWorkspace& workspace, std::int64_t i) {
    const CompiledEvent& a = events[static_cast<std::size_t>(i)];
    matrix.diagonalData()[i] = kernel_->evaluate(workspace, a, a);
    float* upper = matrix.upperRow(i);
    for (std::int64_t j = i + 1; j < n; ++j)
      upper[j - i - 1] = kernel_->evaluate(workspace, a, events[static_cast<std::size_t>(j)]);
  };
  if (!canShareAcrossThreads()) {
    // Incomplete string matrices compute their elements on demand: one thread only.
    for (std::int64_t i = 0; i < n; ++i) {
      if (isAborted(cancel)) return false;
      logProgress(i);
      fillRow(workspace_, i);
    }
    return true;
  }
  return fillRowsUntilStopped(n, work, cancel, [&](std::int64_t i) {
    KernelWorkspace workspace;
    kernel_->createOperations(*columns_, *statistics_, workspace.operations);
    fillRow(workspace, i);
  });
}

float KernelDistance::kernelDistance(const CompiledEvent& a, const CompiledEvent& b) {
  if (&a == &b) return 0.0f;
  const float kaa = calculator_->kernel(a, a);
  const float kab = calculator_->kernel(a, b);
  const float kbb = calculator_->kernel(b, b);
  return kaa - 2.0f * kab + kbb;
}

float KernelDistance::rowDistance(const CompiledEvent& a, const CompiledEvent& b) {
  std::vector<float> distances;
  calculator_->kernelType().rowDistances(calculator_->workspace(), a, b, distances, false);
  if (distances.empty()) return 0.0f;
  return std::fabs(reduce_(distances));
}

}  // namespace orvane
