// Kernel types: how alike two compiled events are.
//
// Each row pair of two events gets a distance d, the sum over the model columns of a
// per-column share (a MathOperation, created once per kernel calculator from the columns and
// their statistics):
//   continuous column  (ca - cb)^2 x weightDivSigma
//   discrete column    ca + cb when the values differ (the two values' compiled weights), else 0
//   string column      (S(i, i') + S(j, j) - 2 S(i, j)) x weighDivNColumns for value indices
//                      i != j, S the column's string similarity matrix
// The kernel types combine exp(-d) over the rows:
//   MultiplicativeKernelType  exp(-sum of the row distances); 0 when the row counts differ, or
//                             (isSmart false) when a has fewer rows than minimalRowCount
//   AdditiveKernelType        sum over the common rows of exp(-d_r); 0 when either has no row
// Values and sums are single precision, as the trained models expect.
//
// Thread rule: kernel types and operations hold no mutable state; a KernelWorkspace (the
// operations plus the row being measured) serves one evaluation at a time. String operations
// look similarities up in a StringMatrix, which computes missing elements on demand unless it
// is complete, so they are safe on several threads only with complete matrices.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/model_statistics.h"

namespace orvane {

class StringMatrix;

// The row pair being measured: pointers to the current row of a and of b, and the distance.
struct KernelRowContext {
  const float* compiledA = nullptr;
  const float* compiledB = nullptr;
  const float* valuesA = nullptr;
  const float* valuesB = nullptr;
  float distance = 0.0f;
};

// The share of one model column in the distance of a row pair.
class MathOperation {
 public:
  explicit MathOperation(std::int32_t column) : column_(column) {}
  virtual ~MathOperation() = default;
  // Adds the column's share of the current row pair to context.distance.
  virtual void apply(KernelRowContext& context) const = 0;
  std::int32_t column() const noexcept { return column_; }

 protected:
  std::int32_t column_;
};

// The operations of a model in column order; owns them.
using MathOperationList = std::vector<std::unique_ptr<MathOperation>>;

// The operations of one calculator and the row context they work on.
struct KernelWorkspace {
  MathOperationList operations;
  KernelRowContext context;
  // Sets the distance to 0, applies every operation in order and returns the distance. The
  // caller sets the four row pointers first.
  float rowDistance() {
    context.distance = 0.0f;
    for (const auto& op : operations) op->apply(context);
    return context.distance;
  }
  // Points the context at row ra of a and row rb of b.
  void setRows(const CompiledEvent& a, std::int32_t ra, const CompiledEvent& b, std::int32_t rb) noexcept {
    context.compiledA = a.compiledValues(ra);
    context.valuesA = a.values(ra);
    context.compiledB = b.compiledValues(rb);
    context.valuesB = b.values(rb);
  }
};

class KernelType {
 public:
  virtual ~KernelType() = default;
  // Appends one operation per model column, in column order.
  virtual void createOperations(const ModelColumns& columns, const ModelStatistics& statistics,
                                MathOperationList& operations) const = 0;
  // K(a, b). In classification a is the event being scored and b a basis event.
  virtual float evaluate(KernelWorkspace& workspace, const CompiledEvent& a,
                         const CompiledEvent& b) const = 0;
  // Appends the distance of each row pair: over the rows of a when equalLength is set (nothing
  // when the row counts differ), over the common rows otherwise.
  virtual void rowDistances(KernelWorkspace& workspace, const CompiledEvent& a,
                            const CompiledEvent& b, std::vector<float>& out,
                            bool equalLength) const = 0;
};

class GaussianKernelType : public KernelType {
 public:
  class NumericOp;
  class DiscreteOp;
  class StringsOp;

  // Continuous column: NumericOp(weightDivSigma); string column: StringsOp(weighDivNColumns,
  // the column's current StringMatrix); other discrete column: DiscreteOp. The string
  // operations keep the matrix pointer: create them after the matrices are in place and do
  // not let them outlive the statistics. Throws std::invalid_argument when the statistics
  // do not describe the same number of columns.
  void createOperations(const ModelColumns& columns, const ModelStatistics& statistics,
                        MathOperationList& operations) const override;
  void rowDistances(KernelWorkspace& workspace, const CompiledEvent& a, const CompiledEvent& b,
                    std::vector<float>& out, bool equalLength) const override;
};

class GaussianKernelType::NumericOp final : public MathOperation {
 public:
  NumericOp(std::int32_t column, float weight) : MathOperation(column), weight_(weight) {}
  void apply(KernelRowContext& c) const override {
    const float delta = c.compiledA[column_] - c.compiledB[column_];
    c.distance += delta * delta * weight_;
  }
  float weight() const noexcept { return weight_; }

 private:
  float weight_;
};

class GaussianKernelType::DiscreteOp final : public MathOperation {
 public:
  explicit DiscreteOp(std::int32_t column) : MathOperation(column) {}
  void apply(KernelRowContext& c) const override {
    if (c.valuesA[column_] != c.valuesB[column_])
      c.distance += c.compiledA[column_] + c.compiledB[column_];
  }
};

class GaussianKernelType::StringsOp final : public MathOperation {
 public:
  StringsOp(std::int32_t column, float weight, StringMatrix* matrix)
      : MathOperation(column), weight_(weight), matrix_(matrix) {}
  // Throws std::runtime_error "String column has no similarity matrix" when the column's
  // statistics had none, and std::out_of_range for a value index the matrix does not know.
  void apply(KernelRowContext& c) const override;
  float weight() const noexcept { return weight_; }
  StringMatrix* matrix() const noexcept { return matrix_; }

 private:
  float weight_;
  StringMatrix* matrix_;  // not owned
};

class MultiplicativeKernelType : public GaussianKernelType {
 public:
  MultiplicativeKernelType(bool isSmart, std::int32_t minimalRowCount)
      : isSmart_(isSmart), minimalRowCount_(minimalRowCount) {}
  float evaluate(KernelWorkspace& workspace, const CompiledEvent& a,
                 const CompiledEvent& b) const override;
  bool isSmart() const noexcept { return isSmart_; }
  std::int32_t minimalRowCount() const noexcept { return minimalRowCount_; }

 private:
  bool isSmart_;
  std::int32_t minimalRowCount_;
};

class AdditiveKernelType : public GaussianKernelType {
 public:
  float evaluate(KernelWorkspace& workspace, const CompiledEvent& a,
                 const CompiledEvent& b) const override;
  // The shared instance that serves the classifier of an untrained model.
  static const AdditiveKernelType& sharedInstance();
};

}  // namespace orvane
