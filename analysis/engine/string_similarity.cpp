/*
 * Prepares string values and implements the four character measures that StringComparer mixes.
 * prepareStrings first normalises every value and then splits it, so parts are offsets into the
 * cut, upper-cased text. The per-part measures (ordered, unordered) pair part i of one value with
 * part i of the other through decayingPartSum. The whole measures first join all parts into member
 * scratch strings and compare once. StringComparer::similarity runs only the measures whose
 * coefficient is non-zero and adds them in double.
 */
#include "analysis/engine/string_similarity.h"

#include <algorithm>

#include "analysis/base/model_columns.h"

namespace orvane {

void normaliseStrings(std::vector<std::wstring>& values, int maxLength, bool caseSensitive) {
  for (std::wstring& value : values) {
    // maxLength 0 or below means no cut; "abcdef" with maxLength 4 becomes "abcd".
    if (maxLength > 0 && value.size() > static_cast<std::size_t>(maxLength)) {
      value.resize(static_cast<std::size_t>(maxLength));
    }
    if (!caseSensitive) {
      for (wchar_t& c : value) {
        // Only ASCII a..z changes, so a character such as L'é' keeps its case.
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
      }
    }
  }
}

std::vector<StringPart> splitString(std::wstring_view value, std::wstring_view delimiters,
                                    bool sortedParts) {
  std::vector<StringPart> parts;
  // With empty delimiters no character is a delimiter, so the whole value becomes one part.
  auto isDelimiter = [&](wchar_t c) { return delimiters.find(c) != std::wstring_view::npos; };
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && isDelimiter(value[i])) ++i;
    // Trailing delimiters end the loop here, so they never produce an empty part.
    if (i == value.size()) break;
    const std::size_t start = i;
    while (i < value.size() && !isDelimiter(value[i])) ++i;
    const StringPart part{start, i - start};
    if (sortedParts) {
      // After every part that is not greater, so equal parts keep their order.
      const std::wstring_view text = value.substr(start, part.length);
      // upper_bound with "text < part" finds the first greater part, so an equal part goes after
      // existing equals; "b/a/b" with '/' gives "a", "b", "b". Each insertion shifts the later
      // parts, so the cost grows with the square of the part count.
      auto at = std::upper_bound(parts.begin(), parts.end(), text,
                                 [&](std::wstring_view t, const StringPart& p) {
                                   return t < value.substr(p.start, p.length);
                                 });
      parts.insert(at, part);
    } else {
      parts.push_back(part);
    }
  }
  // For "" or "///" the single part {0, size} covers the whole text, delimiters included.
  if (parts.empty()) parts.push_back(StringPart{0, value.size()});
  return parts;
}

std::vector<PreparedString> prepareStrings(std::vector<std::wstring> values,
                                           std::wstring_view delimiters, bool sortedParts,
                                           int maxLength, bool caseSensitive) {
  // Normalising before splitting keeps part offsets valid: a delimiter beyond maxLength never
  // yields a part.
  normaliseStrings(values, maxLength, caseSensitive);
  std::vector<PreparedString> prepared(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    prepared[i].text = std::move(values[i]);
    prepared[i].parts = splitString(prepared[i].text, delimiters, sortedParts);
  }
  return prepared;
}

namespace {

template <class Ch>
void concatenateParts(const PreparedString& value, std::basic_string<Ch>& out) {
  // Clearing instead of replacing keeps the buffer's capacity for the next comparison.
  out.clear();
  for (std::size_t i = 0; i < value.partCount(); ++i) out.append(value.part(i));
}

// Sum over the part pairs of both values (up to the shorter list) of count(part a_i, part b_i)
// times weight^i, in double.
template <class Count>
double decayingPartSum(const PreparedString& a, const PreparedString& b, double weight,
                       Count count) {
  // Parts beyond the shorter list are ignored. With a = ["AB","CD","E"], b = ["AB","CX"] and
  // weight 0.5, ordered gives 2*1 + 1*0.5 = 2.5.
  const std::size_t m = std::min(a.partCount(), b.partCount());
  double sum = 0.0;
  // The first pair always counts fully; with weight 0 (the default comparer) only the first pair
  // counts, since factor becomes 0 after it.
  double factor = 1.0;
  for (std::size_t i = 0; i < m; ++i) {
    sum += static_cast<double>(count(a.part(i), b.part(i))) * factor;
    factor *= weight;
  }
  return sum;
}

}  // namespace

template <class Ch>
std::size_t ord<Ch>::samePositions(std::basic_string_view<Ch> a, std::basic_string_view<Ch> b) {
  // Positions past the shorter string count as different: "ABC" against "ABXD" gives 2.
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t count = 0;
  for (std::size_t p = 0; p < n; ++p) count += a[p] == b[p] ? 1 : 0;
  return count;
}

template <class Ch>
double ordered<Ch>::operator()(const PreparedString& a, const PreparedString& b) const {
  return decayingPartSum(a, b, weight, [](std::basic_string_view<Ch> x,
                                          std::basic_string_view<Ch> y) {
    return ord<Ch>::samePositions(x, y);
  });
}

template <class Ch>
double wholeOrdered<Ch>::operator()(const PreparedString& a, const PreparedString& b) const {
  concatenateParts(a, left_);
  concatenateParts(b, right_);
  // Delimiters are dropped by the concatenation, so "A/BC" and "AB/C" both become "ABC" and score
  // 3.
  return static_cast<double>(this->samePositions(left_, right_));
}

template <class Ch>
std::size_t unord<Ch>::commonCharacters(std::basic_string_view<Ch> a,
                                        std::basic_string_view<Ch> b) const {
  // Sorted copies turn the multiset intersection into one merge.
  sortedA_.assign(a);
  sortedB_.assign(b);
  // After sorting, one merge counts each shared character at most as often as its smaller
  // multiplicity; "AAB" and "ABB" give 2 (one A, one B).
  std::sort(sortedA_.begin(), sortedA_.end());
  std::sort(sortedB_.begin(), sortedB_.end());
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t count = 0;
  while (i < sortedA_.size() && j < sortedB_.size()) {
    if (sortedA_[i] < sortedB_[j]) {
      ++i;
    } else if (sortedB_[j] < sortedA_[i]) {
      ++j;
    } else {
      ++count;
      ++i;
      ++j;
    }
  }
  return count;
}

template <class Ch>
double unordered<Ch>::operator()(const PreparedString& a, const PreparedString& b) const {
  // The lambda captures this because commonCharacters fills this object's scratch buffers.
  return decayingPartSum(a, b, weight, [this](std::basic_string_view<Ch> x,
                                              std::basic_string_view<Ch> y) {
    return this->commonCharacters(x, y);
  });
}

template <class Ch>
double wholeUnordered<Ch>::operator()(const PreparedString& a, const PreparedString& b) const {
  concatenateParts(a, left_);
  concatenateParts(b, right_);
  return static_cast<double>(this->commonCharacters(left_, right_));
}

// The template bodies are defined only in this file, so the wchar_t forms used by StringComparer
// are instantiated here.
template class ord<wchar_t>;
template class ordered<wchar_t>;
template class wholeOrdered<wchar_t>;
template class unord<wchar_t>;
template class unordered<wchar_t>;
template class wholeUnordered<wchar_t>;

StringComparer::StringComparer(const float weights[2], const float coeffs[4])
    : ordered_(weights[0]), unordered_(weights[1]) {
  // coeffs must hold four values and weights two; the weights set the decay of the ordered and
  // unordered measures.
  std::copy(coeffs, coeffs + 4, coeffs_);
}

StringComparer::StringComparer(const ColumnDefinition& definition)
    : StringComparer(definition.stringAlgorithmWeights, definition.stringAlgorithmCoeffs) {}

float StringComparer::similarity(const PreparedString& a, const PreparedString& b) const {
  double sum = 0.0;
  // A measure is skipped when its coefficient is exactly 0. The sum stays in double and is rounded
  // to float once, at the return.
  if (coeffs_[0] != 0.0f) sum += static_cast<double>(coeffs_[0]) * ordered_(a, b);
  if (coeffs_[1] != 0.0f) sum += static_cast<double>(coeffs_[1]) * unordered_(a, b);
  if (coeffs_[2] != 0.0f) sum += static_cast<double>(coeffs_[2]) * wholeOrdered_(a, b);
  if (coeffs_[3] != 0.0f) sum += static_cast<double>(coeffs_[3]) * wholeUnordered_(a, b);
  return static_cast<float>(sum);
}

}  // namespace orvane
