/*
 * Turns the sums and counts the compiler accumulated into the kernel scales, and keeps a discrete
 * column's probability list in step when classification meets new values. finalize checks its
 * divisor and every column's definition before changing anything, then sends each column to the
 * continuous, discrete or string routine by its definition; prepareStringMatrices pairs each
 * string column with the trained statistics at the same position.
 */
#include "analysis/engine/model_statistics.h"

#include <cmath>
#include <stdexcept>

#include "analysis/base/notificator.h"

namespace orvane {

float ColumnStatistics::probability(std::int32_t index) const noexcept {
  // An index outside the list, a negative one included, is read as an unseen value and gets the
  // trailing entry.
  if (probabilities.empty()) return 0.0f;
  if (index >= 0 && static_cast<std::size_t>(index) < probabilities.size()) {
    return probabilities[static_cast<std::size_t>(index)];
  }
  return probabilities.back();
}

std::int32_t ColumnStatistics::addUnseenValue(const Variant& value, std::int32_t count) {
  const std::int32_t index = dictionary.setCount(value, count)->second.index;
  // String columns are compared by similarity; their probability list stays unused (and
  // would otherwise only grow batch after batch).
  if (column == nullptr || !column->useSmartStrings) {
    // Example: {0.5, 0.25, 0.25, 0.25} becomes {0.5, 0.25, 0.25, 0.25, 0.25}, so the new value
    // takes the probability of an unseen one.
    probabilities.push_back(probabilities.empty() ? 0.5f : probabilities.back());
  }
  return index;
}

ModelStatistics::ModelStatistics(const ModelColumns& columns) {
  columns_.reserve(columns.size());
  for (const ColumnDefinition& definition : columns) columns_.emplace_back(&definition);
}

void ModelStatistics::swap(ModelStatistics& other) noexcept {
  columns_.swap(other.columns_);
  std::swap(longestSequence, other.longestSequence);
}

namespace {

void finalizeContinuous(ColumnStatistics& s, std::int32_t rowsRead, float w, float D) {
  const std::int64_t n64 = static_cast<std::int64_t>(s.N) + rowsRead;
  // N saturates at INT32_MAX instead of wrapping. Example: N 0, rowsRead 3, values 1, 2, 3: sum 6,
  // sumOfSquares 14, variance (14 - 36/3) / 3 = 2/3, sigma about 0.816.
  s.N = n64 > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n64);
  const long double n = static_cast<long double>(s.N);
  long double variance = 0.0L;
  if (s.N >= 2) {
    const long double sum = s.sum;
    variance = (static_cast<long double>(s.sumOfSquares) - sum * sum / n) / n;
  }
  // Rounding can leave a tiny negative variance for constant columns: that is 0.
  const float varianceF = static_cast<float>(variance);
  // The test is made on the float value, so a variance too small to be positive as a float also
  // gives sigma 0.
  s.sigma = varianceF > 0.0f ? static_cast<float>(std::sqrt(variance)) : 0.0f;
  s.weightDivSigma = 0.0f;
  if (s.sigma != 0.0f) {
    const float scale = applyPowerDegree(s.sigma, s.column->sigmaPower) * D;
    // A zero or non-finite scale leaves weightDivSigma at 0 instead of being divided by.
    if (scale != 0.0f && std::isfinite(scale)) s.weightDivSigma = w / scale;
  }
}

void finalizeDiscrete(ColumnStatistics& s, float w, float D) {
  const std::int32_t k = s.dictionary.size();
  double total = 0.0;
  for (std::int32_t i = 0; i < k; ++i) total += s.dictionary.entryAt(i).count;
  s.probabilities.assign(static_cast<std::size_t>(k) + 1, 0.0f);
  if (total > 0.0) {
    for (std::int32_t i = 0; i < k; ++i) {
      s.probabilities[static_cast<std::size_t>(i)] =
          static_cast<float>(s.dictionary.entryAt(i).count / total);
    }
  }
  // Example: counts 2, 1, 1 (total 4) give {0.5, 0.25, 0.25} plus the unseen entry 1/4; with no
  // values the list is just {1}.
  s.probabilities[static_cast<std::size_t>(k)] = 1.0f / static_cast<float>(k + 1);
  s.weightDivNStates2 = 0.0f;
  const float scale = applyPowerDegree(static_cast<float>(k), s.column->sigmaPower) * D;
  if (k > 0 && scale != 0.0f && std::isfinite(scale)) s.weightDivNStates2 = w / scale;
}

void finalizeString(ColumnStatistics& s, float w, float D, const INotificator* cancel) {
  const ColumnDefinition& d = *s.column;
  s.stringStatistics.weighDivNColumns = w / D;
  s.stringStatistics.fillInMatrix(s.dictionary, d.stringDelimiters, d.sortedParts, d.maxLength,
                                  d.caseSensitive, StringComparer(d), cancel);
}

}  // namespace

bool ModelStatistics::finalize(std::int32_t rowsRead, float D, const INotificator* cancel) {
  // Written as !(D > 0) so that NaN is refused as well.
  if (!(D > 0.0f) || !std::isfinite(D)) {
    throw std::invalid_argument("Statistics divisor must be a positive number");
  }
  // This first pass throws before any column is changed, so a missing definition never leaves the
  // statistics half finalised.
  for (ColumnStatistics& s : columns_) {
    if (s.column == nullptr) throw std::logic_error("Column statistics without a definition");
  }
  for (ColumnStatistics& s : columns_) {
    if (isAborted(cancel)) return false;
    const ColumnDefinition& d = *s.column;
    const float w = d.weight * d.kindFactor;
    if (!d.isDiscrete()) {
      finalizeContinuous(s, rowsRead, w, D);
    } else if (!d.useSmartStrings) {
      finalizeDiscrete(s, w, D);
    } else {
      finalizeString(s, w, D, cancel);
    }
  }
  // Asked again after the loop so that a stop during the last column's string matrix is reported
  // as false.
  return !isAborted(cancel);
}

void ModelStatistics::prepareStringMatrices(const ModelStatistics& trained) {
  if (trained.size() != size()) {
    throw std::invalid_argument("Statistics of different models");
  }
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    ColumnStatistics& s = columns_[c];
    // Columns are paired by position with trained[c], which the size check above keeps in range.
    if (s.column == nullptr || !s.column->isStringColumn()) continue;
    const ColumnDefinition& d = *s.column;
    s.stringStatistics.prepareClassificationMatrix(s.dictionary, trained[c].dictionary,
                                                   d.stringDelimiters, d.sortedParts,
                                                   d.maxLength, d.caseSensitive,
                                                   StringComparer(d));
  }
}

}  // namespace orvane
