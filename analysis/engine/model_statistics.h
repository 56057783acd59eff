// Column statistics: what scales each model column in the kernels.
//
//   continuous column  N, sum, sumOfSquares -> sigma and weightDivSigma
//   discrete column    value dictionary with counts -> probabilities and weightDivNStates2
//   string column      value dictionary -> similarity matrix and weighDivNColumns
//
// The data compiler accumulates the statistics while it reads the training rows and
// finalises them once; they are saved with the model and loaded again for classification,
// where the compiler extends a copy's dictionaries with values not seen in training.
//
// Sums are accumulated in double even though the model keeps single-precision figures: float
// sums lose the variance of realistic data (values near 1000 over 100 000 rows give a
// negative variance in float).
//
// A ModelStatistics points at the definitions of a ModelColumns and must not outlive it.
// Thread rule: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/datasource/value_dictionary.h"
#include "analysis/engine/string_matrix.h"

namespace orvane {

class INotificator;

struct ColumnStatistics {
  explicit ColumnStatistics(const ColumnDefinition* column_p = nullptr) : column(column_p) {}

  const ColumnDefinition* column;  // not owned

  // Continuous columns.
  std::int32_t N = 0;            // rows counted, rows with a missing value included
  float sigma = 0.0f;
  double sum = 0.0;              // sum of the values
  double sumOfSquares = 0.0;     // sum of the squared values
  float weightDivSigma = 0.0f;   // kernel scale, set by finalisation

  // Discrete and string columns.
  ValueDictionary dictionary;
  // Plain discrete columns: the probability of each value index, plus a trailing entry for
  // values not in the dictionary.
  std::vector<float> probabilities;
  float weightDivNStates2 = 0.0f;  // kernel scale, set by finalisation

  // String columns: kernel scale and similarity matrix (null until finalisation).
  StringStatistics stringStatistics;

  // The probability of a value index: probabilities[index] when the list has it, else its
  // last entry (the probability of an unseen value), or 0 when the list is empty.
  float probability(std::int32_t index) const noexcept;

  // Adds a value met in classification that the dictionary does not know: it is entered with
  // the given count (-1 for the compiler, 0 for precedents) and, for a plain discrete column,
  // the probability list grows by one entry equal to its last entry (0.5 when it is empty).
  // Returns the new index.
  std::int32_t addUnseenValue(const Variant& value, std::int32_t count);
};

class ModelStatistics {
 public:
  ModelStatistics() = default;
  // One fresh ColumnStatistics per definition, in order; longestSequence 0.
  explicit ModelStatistics(const ModelColumns& columns);

  std::size_t size() const noexcept { return columns_.size(); }
  bool empty() const noexcept { return columns_.empty(); }
  ColumnStatistics& operator[](std::size_t c) { return columns_[c]; }
  const ColumnStatistics& operator[](std::size_t c) const { return columns_[c]; }
  std::vector<ColumnStatistics>::iterator begin() noexcept { return columns_.begin(); }
  std::vector<ColumnStatistics>::iterator end() noexcept { return columns_.end(); }
  std::vector<ColumnStatistics>::const_iterator begin() const noexcept { return columns_.begin(); }
  std::vector<ColumnStatistics>::const_iterator end() const noexcept { return columns_.end(); }
  // For the model store, which reads the statistics of each column in turn.
  void push_back(ColumnStatistics column) { columns_.push_back(std::move(column)); }

  void swap(ModelStatistics& other) noexcept;

  // Finalises every column (stop request asked before each column):
  //   continuous: N += rowsRead; variance = (sumOfSquares - sum^2/N) / N (0 when N < 2, and
  //     never negative); sigma = sqrt(variance); weightDivSigma =
  //     weight*kindFactor / (applyPowerDegree(sigma, sigmaPower) * D), 0 when sigma is 0;
  //   plain discrete: probabilities[i] = count_i / total counts (0 when the total is not
  //     positive), plus the trailing 1/(k+1) for k values; weightDivNStates2 =
  //     weight*kindFactor / (applyPowerDegree(k, sigmaPower) * D), 0 when k is 0;
  //   string: weighDivNColumns = weight*kindFactor / D and the complete similarity matrix.
  // D must be positive (std::invalid_argument otherwise; nothing is changed). Returns false
  // when stopped: the columns not yet reached keep their accumulated sums.
  bool finalize(std::int32_t rowsRead, float D, const INotificator* cancel = nullptr);

  // For every string column: replaces its matrix by a classification matrix between this
  // statistics' dictionary (current) and the trained statistics' dictionary. Both must
  // describe the same columns (std::invalid_argument otherwise).
  void prepareStringMatrices(const ModelStatistics& trained);

  std::int32_t longestSequence = 0;

 private:
  std::vector<ColumnStatistics> columns_;
};

}  // namespace orvane
