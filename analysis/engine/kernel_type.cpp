/*
 * Implements the Gaussian kernel types. createOperations turns each model column into a numeric,
 * discrete or string operation that adds its share to a row pair's distance. The workspace's
 * rowDistance applies those operations to one row pair at a time. The multiplicative kernel sums
 * the row distances and takes kernelOfDistance once, the additive kernel takes it per common row
 * and sums, and rowDistances returns the raw per-row distances.
 */
#include "analysis/engine/kernel_type.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/engine/kernel_of_distance.h"
#include "analysis/engine/string_matrix.h"

namespace orvane {

void GaussianKernelType::createOperations(const ModelColumns& columns,
                                          const ModelStatistics& statistics,
                                          MathOperationList& operations) const {
  // Checked before anything is appended, so a mismatch leaves operations unchanged.
  if (statistics.size() != columns.size())
    throw std::invalid_argument("The column statistics do not match the model columns");
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnDefinition& column = columns[c];
    const ColumnStatistics& stats = statistics[c];
    const auto index = static_cast<std::int32_t>(c);
    // useSmartStrings is consulted only for discrete columns; a continuous column is always
    // numeric.
    if (!column.isDiscrete()) {
      operations.push_back(std::make_unique<NumericOp>(index, stats.weightDivSigma));
    } else if (column.useSmartStrings) {
      operations.push_back(std::make_unique<StringsOp>(index, stats.stringStatistics.weighDivNColumns,
                                                       stats.stringStatistics.matrix()));
    } else {
      operations.push_back(std::make_unique<DiscreteOp>(index));
    }
  }
}

void GaussianKernelType::StringsOp::apply(KernelRowContext& c) const {
  const auto i = static_cast<std::int32_t>(c.compiledA[column_]);
  const auto j = static_cast<std::int32_t>(c.compiledB[column_]);
  // Equal indices add nothing and never touch the matrix, so a null matrix throws only when the
  // values differ.
  if (i == j) return;
  if (!matrix_) throw std::runtime_error("String column has no similarity matrix");
  const float sab = matrix_->similarity(i, j);
  // A value met only in classification lies beyond the trained columns; its self-similarity
  // is cached in the last column.
  const std::int32_t width = matrix_->width();
  // For example, with width 10 and i = 12, iSelf is 9, so sii is read from similarity(12, 9).
  const std::int32_t iSelf = i >= width ? width - 1 : i;
  const float sii = matrix_->similarity(i, iSelf);
  const float sjj = matrix_->similarity(j, j);
  c.distance += (sii + sjj - 2.0f * sab) * weight_;
}

void GaussianKernelType::rowDistances(KernelWorkspace& workspace, const CompiledEvent& a,
                                      const CompiledEvent& b, std::vector<float>& out,
                                      bool equalLength) const {
  if (equalLength && a.rowCount() != b.rowCount()) return;
  // out is appended to, not cleared; rows 3 and 5 without equalLength give 3 distances.
  const std::int32_t n = equalLength ? a.rowCount() : std::min(a.rowCount(), b.rowCount());
  for (std::int32_t r = 0; r < n; ++r) {
    workspace.setRows(a, r, b, r);
    out.push_back(workspace.rowDistance());
  }
}

float MultiplicativeKernelType::evaluate(KernelWorkspace& workspace, const CompiledEvent& a,
                                         const CompiledEvent& b) const {
  if (a.rowCount() != b.rowCount()) return 0.0f;
  // After the check above, a's row count equals b's.
  if (!isSmart_ && a.rowCount() < minimalRowCount_) return 0.0f;
  float sum = 0.0f;
  for (std::int32_t r = 0; r < a.rowCount(); ++r) {
    workspace.setRows(a, r, b, r);
    sum += workspace.rowDistance();
  }
  // The exponential is taken once, of the summed distance.
  return kernelOfDistance(sum);
}

float AdditiveKernelType::evaluate(KernelWorkspace& workspace, const CompiledEvent& a,
                                   const CompiledEvent& b) const {
  const std::int32_t n = std::min(a.rowCount(), b.rowCount());
  float sum = 0.0f;
  for (std::int32_t r = 0; r < n; ++r) {
    workspace.setRows(a, r, b, r);
    // Each row takes its own exponential; with no common row the result is 0.
    sum += kernelOfDistance(workspace.rowDistance());
  }
  return sum;
}

const AdditiveKernelType& AdditiveKernelType::sharedInstance() {
  // The function-local static is built once on first use; since C++11 that initialisation is
  // thread-safe.
  static const AdditiveKernelType instance;
  return instance;
}

}  // namespace orvane
