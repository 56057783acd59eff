// Similarity matrices of string columns.
//
// Similarity of two string values is costly, so it is computed once per pair of distinct
// values and kept in a StringMatrix indexed by dictionary index. Three kinds exist:
//   complete        (training) every element computed by StringStatistics::fillInMatrix;
//   classification  rows = the trained dictionary extended by values met in classification,
//                   columns = the trained values plus one extra column caching the
//                   self-similarity of new values; elements computed on demand;
//   keyed           square, over chosen value indices (used to explain a classified event);
//                   elements computed on demand.
// An element not yet computed holds -1.
//
// Thread rule: similarity() may be called from several threads at once (classification
// scores events on all cores): elements of an incomplete matrix are computed without a lock,
// by several threads at once, and stored atomically. Everything else, one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/engine/string_similarity.h"

namespace orvane {

class INotificator;
class ValueDictionary;

// Row-major rows x columns floats. Sizes are 64-bit in memory; dimensions are int32 as the
// model store saves them. Negative dimensions throw std::invalid_argument; a matrix too large
// for memory throws std::bad_alloc.
class DenseMatrix {
 public:
  DenseMatrix() = default;
  DenseMatrix(std::int32_t rowLength, std::int32_t rowCount, float fill);

  std::int32_t rowLength() const noexcept { return rowLength_; }
  std::int32_t rowCount() const noexcept { return rowCount_; }
  // Element (a, b): a < rowCount, b < rowLength (not checked).
  float& at(std::int32_t a, std::int32_t b) noexcept { return data_[index(a, b)]; }
  float at(std::int32_t a, std::int32_t b) const noexcept { return data_[index(a, b)]; }
  float* data() noexcept { return data_.data(); }
  const float* data() const noexcept { return data_.data(); }

 private:
  std::size_t index(std::int32_t a, std::int32_t b) const noexcept {
    return static_cast<std::size_t>(a) * static_cast<std::size_t>(rowLength_) +
           static_cast<std::size_t>(b);
  }
  std::int32_t rowLength_ = 0;
  std::int32_t rowCount_ = 0;
  std::vector<float> data_;
};

class StringMatrix {
 public:
  // Complete kind, n x n zeros, for fillInMatrix or for the model store to fill. Negative n
  // throws std::invalid_argument.
  StringMatrix(std::int32_t rows, std::int32_t columns);

  // Classification kind: rows are the prepared values of current (the trained dictionary
  // extended by values met in classification, same first indices), columns those of trained,
  // plus one extra column when current has more values.
  StringMatrix(std::vector<std::wstring> currentValues, std::vector<std::wstring> trainedValues,
               const std::wstring& delimiters, bool sortedParts, int maxLength,
               bool caseSensitive, const StringComparer& comparer);

  // Keyed kind over the given value indices (map from value index to text).
  StringMatrix(const std::map<std::int32_t, std::wstring>& values, const std::wstring& delimiters,
               bool sortedParts, int maxLength, bool caseSensitive, const StringComparer& comparer);

  bool complete() const noexcept { return complete_; }
  std::int32_t knownCount() const noexcept { return knownCount_; }
  // The matrix's row length, or the largest key + 1 for the keyed kind.
  std::int32_t width() const noexcept;
  std::int32_t height() const noexcept { return matrix_.rowCount(); }
  DenseMatrix& matrix() noexcept { return matrix_; }
  const DenseMatrix& matrix() const noexcept { return matrix_; }

  // Similarity of value a (the event being scored) and value b (the trained value). For the
  // classification kind b is a trained index (< knownCount) or knownCount itself (the
  // self-similarity of a). Elements not yet computed are computed and stored.
  // Indices outside the matrix (or, keyed, keys that were not given) throw std::out_of_range.
  float similarity(std::int32_t a, std::int32_t b);

 private:
  friend class StringStatistics;

  bool complete_ = true;
  std::int32_t knownCount_ = 0;
  DenseMatrix matrix_;
  StringComparer comparer_;
  std::vector<PreparedString> rows_;
  std::vector<PreparedString> columns_;
  std::map<std::int32_t, std::int32_t> keyIndex_;
};

// The string part of a column's statistics: its kernel scale and its similarity matrix.
class StringStatistics {
 public:
  StringStatistics() = default;
  StringStatistics(const StringStatistics& other);
  StringStatistics& operator=(const StringStatistics& other);
  StringStatistics(StringStatistics&&) noexcept = default;
  StringStatistics& operator=(StringStatistics&&) noexcept = default;

  float weighDivNColumns = 0.0f;

  // Null until finalisation (or until the model store sets one).
  StringMatrix* matrix() const noexcept { return matrix_.get(); }
  void setMatrix(std::unique_ptr<StringMatrix> matrix) noexcept { matrix_ = std::move(matrix); }

  // Replaces the matrix by a complete one over values (in index order), computing the
  // n(n+1)/2 similarities of the upper triangle and mirroring them. The stop request is asked
  // once per row: when it is raised, the matrix is left incomplete (remaining elements -1,
  // computed on demand later) and false is returned; true otherwise.
  bool fillInMatrix(std::vector<std::wstring> values, const std::wstring& delimiters,
                    bool sortedParts, int maxLength, bool caseSensitive,
                    const StringComparer& comparer, const INotificator* cancel = nullptr);
  bool fillInMatrix(const ValueDictionary& dictionary, const std::wstring& delimiters,
                    bool sortedParts, int maxLength, bool caseSensitive,
                    const StringComparer& comparer, const INotificator* cancel = nullptr);

  // Replaces the matrix by a classification matrix between the current (extended) and the
  // trained dictionary.
  void prepareClassificationMatrix(const ValueDictionary& current, const ValueDictionary& trained,
                                   const std::wstring& delimiters, bool sortedParts,
                                   int maxLength, bool caseSensitive,
                                   const StringComparer& comparer);

 private:
  std::unique_ptr<StringMatrix> matrix_;
};

}  // namespace orvane
