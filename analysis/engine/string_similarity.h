// Similarity of two string values (URLs, file paths ...) of a string column.
//
// A value is first prepared: normaliseStrings cuts it to maxLength characters and, unless the
// column is case-sensitive, upper-cases a..z; splitString cuts it into parts at delimiter
// characters. The similarity of two prepared values is a weighted mix of four
// character-level measures (StringComparer::similarity):
//   O   ordered:        per part pair i, the positions holding the same character, times wo^i
//   U   unordered:      per part pair i, the characters in common (with multiplicity), times wu^i
//   WO  whole ordered:  same-character positions of the concatenated parts
//   WU  whole unordered: characters in common of the concatenated parts
// similarity = c0*O + c1*U + c2*WO + c3*WU, summed in double and returned as float; a measure
// whose coefficient is exactly 0 is not computed. Characters compare by code point.
//
// Thread rule: a measure object (and so a StringComparer) keeps scratch buffers that every
// comparison fills; one comparison at a time per object. Copies are independent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct ColumnDefinition;

// One part of a prepared value: a range of its characters.
struct StringPart {
  std::size_t start = 0;
  std::size_t length = 0;
  friend bool operator==(const StringPart&, const StringPart&) = default;
};

// A prepared value with its parts. Parts are offsets, so copies stay valid.
struct PreparedString {
  std::wstring text;
  std::vector<StringPart> parts;

  std::size_t partCount() const noexcept { return parts.size(); }
  std::wstring_view part(std::size_t i) const noexcept {
    return std::wstring_view(text).substr(parts[i].start, parts[i].length);
  }
};

// Cuts each value longer than maxLength (when maxLength > 0) to its first maxLength
// characters and, when caseSensitive is false, upper-cases the letters a..z (and no other
// character, so the result does not depend on the process locale).
void normaliseStrings(std::vector<std::wstring>& values, int maxLength, bool caseSensitive);

// The parts of value: split at every delimiter character, runs of delimiters giving no empty
// part. A value holding only delimiters (or nothing) is its own single part. With sortedParts
// the parts are in ascending order of their characters (stable for equal parts).
std::vector<StringPart> splitString(std::wstring_view value, std::wstring_view delimiters,
                                    bool sortedParts);

// Normalises and splits every value.
std::vector<PreparedString> prepareStrings(std::vector<std::wstring> values,
                                           std::wstring_view delimiters, bool sortedParts,
                                           int maxLength, bool caseSensitive);

// Base of the ordered measures: counts positions holding the same character.
template <class Ch>
class ord {
 public:
  virtual ~ord() = default;

 protected:
  static std::size_t samePositions(std::basic_string_view<Ch> a, std::basic_string_view<Ch> b);
};

// Ordered per-part measure; weight is the decay from one part to the next.
template <class Ch>
class ordered : public ord<Ch> {
 public:
  explicit ordered(double weight_p = 0.0) : weight(weight_p) {}
  double operator()(const PreparedString& a, const PreparedString& b) const;
  double weight;
};

// Ordered measure of the concatenated parts.
template <class Ch>
class wholeOrdered : public ord<Ch> {
 public:
  double operator()(const PreparedString& a, const PreparedString& b) const;

 private:
  mutable std::basic_string<Ch> left_;
  mutable std::basic_string<Ch> right_;
};

// Base of the unordered measures: counts characters in common, with multiplicity.
template <class Ch>
class unord {
 public:
  virtual ~unord() = default;

 protected:
  std::size_t commonCharacters(std::basic_string_view<Ch> a, std::basic_string_view<Ch> b) const;

 private:
  mutable std::basic_string<Ch> sortedA_;
  mutable std::basic_string<Ch> sortedB_;
};

// Unordered per-part measure; weight is the decay from one part to the next.
template <class Ch>
class unordered : public unord<Ch> {
 public:
  explicit unordered(double weight_p = 0.0) : weight(weight_p) {}
  double operator()(const PreparedString& a, const PreparedString& b) const;
  double weight;
};

// Unordered measure of the concatenated parts.
template <class Ch>
class wholeUnordered : public unord<Ch> {
 public:
  double operator()(const PreparedString& a, const PreparedString& b) const;

 private:
  mutable std::basic_string<Ch> left_;
  mutable std::basic_string<Ch> right_;
};

// The four measures of one column with their coefficients.
class StringComparer {
 public:
  // Both weights 0 and all coefficients 0: a comparer that gives 0 for every pair.
  StringComparer() = default;
  // weights: stringAlgorithmWeights (ordered, unordered); coeffs: stringAlgorithmCoeffs
  // (ordered, unordered, whole ordered, whole unordered).
  StringComparer(const float weights[2], const float coeffs[4]);
  explicit StringComparer(const ColumnDefinition& definition);

  float similarity(const PreparedString& a, const PreparedString& b) const;

  const float* coefficients() const noexcept { return coeffs_; }

 private:
  ordered<wchar_t> ordered_;
  unordered<wchar_t> unordered_;
  wholeOrdered<wchar_t> wholeOrdered_;
  wholeUnordered<wchar_t> wholeUnordered_;
  float coeffs_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace orvane
