// KernelCalculator: a kernel type bound to the columns and statistics of one model. It answers
// K(a, b) for compiled events and fills the kernel (Gram) matrix of a cluster's training
// events, normalising it for the "Normalized Additive" kernel.
//
// Lifetimes: the kernel type, the columns and the statistics (with their string matrices in
// place before construction) must outlive the calculator.
//
// Thread rule: kernel() and KernelDistance use the calculator's one workspace, so one thread
// at a time. fillMatrix() spreads its rows over all cores itself (each worker with a
// workspace of its own) when the string similarity matrices are complete, and gives the same
// matrix whatever the number of cores.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/kernel_type.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/symmetric_matrix.h"

namespace orvane {

class INotificator;

class KernelCalculator {
 public:
  // normalise: the runs set it only for the "Normalized Additive" kernel (code 3). Throws
  // std::invalid_argument when the statistics do not match the columns.
  KernelCalculator(const ModelColumns& columns, const ModelStatistics& statistics,
                   const KernelType& kernel, bool normalise);
  KernelCalculator(const KernelCalculator&) = delete;
  KernelCalculator& operator=(const KernelCalculator&) = delete;

  // K(a, b); in classification a is the event being scored and b a basis event.
  float kernel(const CompiledEvent& a, const CompiledEvent& b) {
    return kernel_->evaluate(workspace_, a, b);
  }

  // Fills matrix (of events.size() events) with K(i, j) for every pair, computing only
  // j >= i, then normalises it when the calculator normalises. The stop request is asked once
  // per row: when it is raised the fill ends early and false is returned (the matrix is then
  // partly written and must be discarded); true otherwise. Throws std::invalid_argument when
  // the matrix size differs from the event count or an event's width from the column count.
  bool fillMatrix(const CompiledEventList& events, SymmetricMatrix& matrix,
                  const INotificator* cancel = nullptr);
  bool operator()(const CompiledEventList& events, SymmetricMatrix& matrix,
                  const INotificator* cancel = nullptr) {
    return fillMatrix(events, matrix, cancel);
  }

  const KernelType& kernelType() const noexcept { return *kernel_; }
  KernelWorkspace& workspace() noexcept { return workspace_; }
  bool normalises() const noexcept { return normalise_; }

 private:
  bool fillGeneric(const CompiledEventList& events, SymmetricMatrix& matrix,
                   const INotificator* cancel, double work);
  bool canShareAcrossThreads() const;

  const KernelType* kernel_;
  const ModelColumns* columns_;
  const ModelStatistics* statistics_;
  KernelWorkspace workspace_;
  bool normalise_;
};

// Distances between two compiled events, for the difference calculator.
class KernelDistance {
 public:
  using Reduce = std::function<float(const std::vector<float>&)>;
  KernelDistance(KernelCalculator& calculator, Reduce reduce)
      : calculator_(&calculator), reduce_(std::move(reduce)) {}

  // 0 when a and b are the same object (no kernel is evaluated); otherwise
  // K(a, a) - 2 K(a, b) + K(b, b) in single precision.
  float kernelDistance(const CompiledEvent& a, const CompiledEvent& b);
  // |reduce(row distances over the common rows)|; 0 when the events have no common row
  // (reduce is not called on an empty list).
  float rowDistance(const CompiledEvent& a, const CompiledEvent& b);

 private:
  KernelCalculator* calculator_;
  Reduce reduce_;
};

}  // namespace orvane
