/*
 * Implements the result record's helpers. The three marker verdicts are separate empty objects,
 * told apart by address alone. find scans the entries in order by row and by column name, ignoring
 * case. toPercentages and summaryText turn fractional shares into whole percentages and a short
 * text, and summaryText rounds a copy, so the stored shares remain fractions.
 */
#include "analysis/engine/topmost_result.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/base/model_columns.h"
#include "platform/oleaut/text_case.h"

namespace orvane {
namespace {

// The digits of std::to_wstring, without the wide formatting it goes through for each call:
// a summary is written for every stored event.
void appendDecimal(int value, std::wstring& out) {
  // Sixteen chars hold any int with its sign, so to_chars always has room here.
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

}  // namespace

const TopmostResult typicalEventVerdict;
const TopmostResult standardEventVerdict;
const TopmostResult basisEventVerdict;

const TopmostResult* verdictMarker(const TopmostResult* result) noexcept {
  if (result == &typicalEventVerdict || result == &standardEventVerdict ||
      result == &basisEventVerdict)
    return result;
  return nullptr;
}

std::vector<TopmostEntry>::const_iterator TopmostResult::find(const std::wstring& name,
                                                              std::int32_t row) const {
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->row == row && it->column != nullptr && equalNoCase(it->column->name, name)) return it;
  return entries.end();
}

void TopmostResult::toPercentages(std::int32_t total) {
  if (precedent != nullptr || rule != nullptr) return;
  float sum = 0.0f;
  std::size_t smallest = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Rounds half up: with total 100 and shares 0.625 and 0.375 the values become 63 and 38,
    // summing to 101.
    const float x = static_cast<float>(total) * entries[i].share + 0.5f;
    const float v = std::floor(x);
    entries[i].share = v;
    sum += v;
    // Compares against values already rounded, and the strict less-than keeps the earlier entry on
    // ties; in the example the 38 is the smallest.
    if (v < entries[smallest].share) smallest = i;
  }
  // The difference may be negative: 100 - 101 moves the 38 to 37. An empty list has no entry to
  // adjust.
  if (!entries.empty() && sum != static_cast<float>(total))
    entries[smallest].share += static_cast<float>(total) - sum;
}

std::wstring TopmostResult::summaryText(std::int32_t maxEntries, bool omitRows,
                                        const std::wstring& separator) const {
  TopmostResult used;
  // Compared in 64 bits, so a negative maxEntries takes this branch and, clamped to 0, yields no
  // entries.
  if (static_cast<std::int64_t>(entries.size()) > maxEntries) {
    used.entries.assign(entries.begin(), entries.begin() + std::max<std::int32_t>(maxEntries, 0));
    for (TopmostEntry& e : used.entries) e.share = std::floor(100.0f * e.share + 0.5f);
  } else {
    used = *this;
    used.toPercentages(100);
  }
  std::wstring text;
  bool first = true;
  for (const TopmostEntry& e : used.entries) {
    const int percent = static_cast<int>(e.share);
    if (percent == 0) continue;
    if (!first) text += separator;
    first = false;
    text += e.column != nullptr ? e.column->name : std::wstring();
    if (!omitRows) {
      text += L'.';
      appendDecimal(e.row + 1, text);
    }
    text += L'(';
    appendDecimal(percent, text);
    text += L"%)";
  }
  return text;
}

}  // namespace orvane
