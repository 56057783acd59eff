/*
 * Computes and caches string similarities in a DenseMatrix of floats. A StringMatrix is either
 * complete, filled ahead by fillInMatrix, or lazy, with elements marked not computed and filled on
 * first lookup: current values against trained ones, or keyed texts against each other.
 * StringStatistics owns one matrix and rebuilds it through fillInMatrix or
 * prepareClassificationMatrix. Lazy lookups go through similarity, which threads may call
 * together.
 */
#include "analysis/engine/string_matrix.h"

#include <atomic>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/notificator.h"
#include "analysis/datasource/value_dictionary.h"

namespace orvane {

namespace {

// Marker of a lazy element not yet computed; similarity takes any element of 0 or more as
// computed.
constexpr float kNotComputed = -1.0f;

// Counts beyond int32 throw before any memory is allocated.
std::int32_t checkedCount(std::size_t n) {
  if (n > static_cast<std::size_t>(INT32_MAX)) {
    throw std::length_error("Too many values for a string similarity matrix");
  }
  return static_cast<std::int32_t>(n);
}

}  // namespace

DenseMatrix::DenseMatrix(std::int32_t rowLength, std::int32_t rowCount, float fill)
    : rowLength_(rowLength), rowCount_(rowCount) {
  if (rowLength < 0 || rowCount < 0) throw std::invalid_argument("Negative matrix size");
  // The element count is multiplied in size_t, so 50000 by 50000 does not overflow int32.
  data_.assign(static_cast<std::size_t>(rowLength) * static_cast<std::size_t>(rowCount), fill);
}

// A complete matrix of zeros; fillInMatrix overwrites every element it computes.
StringMatrix::StringMatrix(std::int32_t rows, std::int32_t columns)
    : complete_(true), knownCount_(rows), matrix_(columns, rows, 0.0f) {}

StringMatrix::StringMatrix(std::vector<std::wstring> currentValues,
                           std::vector<std::wstring> trainedValues,
                           const std::wstring& delimiters, bool sortedParts, int maxLength,
                           bool caseSensitive, const StringComparer& comparer)
    : complete_(false), comparer_(comparer) {
  const std::int32_t rowCount = checkedCount(currentValues.size());
  knownCount_ = checkedCount(trainedValues.size());
  // One more column than trained values when there are more current values, e.g. 5 current and 3
  // trained give 4 columns; column 3 compares a row with itself.
  const std::int32_t rowLength = rowCount > knownCount_ ? knownCount_ + 1 : knownCount_;
  matrix_ = DenseMatrix(rowLength, rowCount, kNotComputed);
  rows_ = prepareStrings(std::move(currentValues), delimiters, sortedParts, maxLength,
                         caseSensitive);
  columns_ = prepareStrings(std::move(trainedValues), delimiters, sortedParts, maxLength,
                            caseSensitive);
}

StringMatrix::StringMatrix(const std::map<std::int32_t, std::wstring>& values,
                           const std::wstring& delimiters, bool sortedParts, int maxLength,
                           bool caseSensitive, const StringComparer& comparer)
    : complete_(false), comparer_(comparer) {
  knownCount_ = checkedCount(values.size());
  matrix_ = DenseMatrix(knownCount_, knownCount_, kNotComputed);
  std::vector<std::wstring> texts;
  texts.reserve(values.size());
  // Map keys ascend, so each key maps to its rank: keys 2, 5 and 9 become positions 0, 1 and 2.
  for (const auto& [key, text] : values) {
    keyIndex_.emplace(key, static_cast<std::int32_t>(texts.size()));
    texts.push_back(text);
  }
  rows_ = prepareStrings(std::move(texts), delimiters, sortedParts, maxLength, caseSensitive);
}

std::int32_t StringMatrix::width() const noexcept {
  if (keyIndex_.empty()) return matrix_.rowLength();
  // With keys, width is the largest key plus one: keys 2, 5 and 9 give 10.
  return keyIndex_.rbegin()->first + 1;
}

float StringMatrix::similarity(std::int32_t a, std::int32_t b) {
  // Keyed matrices take keys, which are translated to positions before the range test.
  if (!keyIndex_.empty()) {
    const auto ia = keyIndex_.find(a);
    const auto ib = keyIndex_.find(b);
    if (ia == keyIndex_.end() || ib == keyIndex_.end()) {
      throw std::out_of_range("String value index out of range");
    }
    a = ia->second;
    b = ib->second;
  }
  if (a < 0 || b < 0 || a >= matrix_.rowCount() || b >= matrix_.rowLength()) {
    throw std::out_of_range("String value index out of range");
  }
  float& element = matrix_.at(a, b);
  // A complete matrix is only read, so it needs no atomic access.
  if (complete_) return element;
  // Classification threads share the matrix and compute elements at once, each with its own
  // copy of the comparer (its scratch buffers cannot be shared; the copy of one never used is
  // cheap). An element comes out the same whichever thread computes it, so the first store
  // wins and a thread that lost the race returns the same bits.
  std::atomic_ref<float> shared(element);
  if (const float known = shared.load(std::memory_order_acquire); known >= 0.0f) return known;
  const StringComparer comparer = comparer_;
  float v;
  if (!keyIndex_.empty()) {
    v = comparer.similarity(rows_[a], rows_[b]);
  } else if (b < knownCount_) {
    v = comparer.similarity(rows_[a], columns_[b]);
  } else {
    v = comparer.similarity(rows_[a], rows_[a]);
  }
  float expected = kNotComputed;
  // Only the first store replaces the marker; a later one finds a value and leaves it.
  shared.compare_exchange_strong(expected, v, std::memory_order_acq_rel, std::memory_order_acquire);
  return v;
}

StringStatistics::StringStatistics(const StringStatistics& other)
    : weighDivNColumns(other.weighDivNColumns),
      matrix_(other.matrix_ ? std::make_unique<StringMatrix>(*other.matrix_) : nullptr) {}

StringStatistics& StringStatistics::operator=(const StringStatistics& other) {
  if (this != &other) {
    StringStatistics copy(other);
    *this = std::move(copy);
  }
  return *this;
}

bool StringStatistics::fillInMatrix(std::vector<std::wstring> values,
                                    const std::wstring& delimiters, bool sortedParts,
                                    int maxLength, bool caseSensitive,
                                    const StringComparer& comparer, const INotificator* cancel) {
  // The old matrix goes first, so a throw below leaves none rather than a stale one.
  matrix_.reset();
  const std::int32_t n = checkedCount(values.size());
  auto matrix = std::make_unique<StringMatrix>(n, n);
  std::vector<PreparedString> prepared =
      prepareStrings(std::move(values), delimiters, sortedParts, maxLength, caseSensitive);
  DenseMatrix& m = matrix->matrix_;
  debugLog(L"StringStatistics::fillInMatrix(%d) starts calculating Matrix values\n", n);
  for (std::int32_t d = 0; d < n; ++d) {
    if (d % 32 == 0) debugLog(L"%d rows processed\n", d);
    if (isAborted(cancel)) {
      // Keep what was computed and let the rest be computed on demand, so a stopped
      // finalisation still leaves a matrix whose every lookup is right.
      for (std::int32_t r = d; r < n; ++r) {
        // The constructor filled zeros, which lookups would take as computed, so the block of rows
        // and columns from d on is marked again; elements with row or column before d were already
        // stored symmetrically.
        for (std::int32_t h = d; h < n; ++h) m.at(r, h) = kNotComputed;
      }
      matrix->complete_ = false;
      matrix->comparer_ = comparer;
      // rows_ and columns_ need separate copies because prepared is moved into rows_ next.
      matrix->columns_ = prepared;
      matrix->rows_ = std::move(prepared);
      matrix_ = std::move(matrix);
      return false;
    }
    // Only the upper triangle is compared and mirrored: n = 4 takes 10 comparisons instead of 16.
    for (std::int32_t h = d; h < n; ++h) {
      const float s = comparer.similarity(prepared[d], prepared[h]);
      m.at(d, h) = s;
      m.at(h, d) = s;
    }
  }
  debugLog(L"StringStatistics::fillInMatrix() finished calculating Matrix values\n");
  matrix_ = std::move(matrix);
  return true;
}

bool StringStatistics::fillInMatrix(const ValueDictionary& dictionary,
                                    const std::wstring& delimiters, bool sortedParts,
                                    int maxLength, bool caseSensitive,
                                    const StringComparer& comparer, const INotificator* cancel) {
  // The dictionary's values are turned into strings and handled by the overload above.
  return fillInMatrix(variantsToStrings(dictionary), delimiters, sortedParts, maxLength,
                      caseSensitive, comparer, cancel);
}

void StringStatistics::prepareClassificationMatrix(const ValueDictionary& current,
                                                   const ValueDictionary& trained,
                                                   const std::wstring& delimiters,
                                                   bool sortedParts, int maxLength,
                                                   bool caseSensitive,
                                                   const StringComparer& comparer) {
  matrix_.reset();
  matrix_ = std::make_unique<StringMatrix>(variantsToStrings(current), variantsToStrings(trained),
                                           delimiters, sortedParts, maxLength, caseSensitive,
                                           comparer);
}

}  // namespace orvane
