/*
 * Builds, compares and moves compiled events, and keeps them in reusable lists. Each CompiledEvent
 * stores three row-major arrays that grow by appendRow or are sized by resize. CompiledEventList
 * keeps its events in a deque so references survive appends. Its size_ can sit below the deque's
 * length: addEvent reuses the slots that recycle() left behind, while push_back, appendEvents and
 * selectEvents drop those slots first.
 */
#include "analysis/engine/compiled_event.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orvane {

namespace {

void requireNonNegative(std::int32_t n, const char* what) {
  if (n < 0) throw std::invalid_argument(what);
}

// -1, 0 or +1 with NaN after every number and equal to itself, so that compare() stays a
// total ordering even for values read from broken sources.
int compareFloats(float a, float b) noexcept {
  // NaN handling comes first because every ordered comparison with NaN is false and would
  // otherwise fall through to 0.
  const bool aNan = std::isnan(a);
  const bool bNan = std::isnan(b);
  if (aNan || bNan) return aNan == bNan ? 0 : (aNan ? 1 : -1);
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;
}

}  // namespace

float indexAsValue(std::int32_t index) {
  constexpr std::int32_t kLargestExactIndex = 1 << 24;
  // 2^24 itself is still exact in a float, so 16777216 passes, but 16777217 would round to a
  // neighbour and throws.
  if (index < 0 || index > kLargestExactIndex) {
    throw std::runtime_error("Too many distinct values in a column to number them exactly");
  }
  return static_cast<float>(index);
}

EventRow::EventRow(std::int32_t width, std::int32_t rawWidth) {
  requireNonNegative(width, "Negative event row width");
  requireNonNegative(rawWidth, "Negative event row width");
  values.assign(static_cast<std::size_t>(width), 0.0f);
  rawValues.assign(static_cast<std::size_t>(rawWidth), 0.0);
}

CompiledEvent::CompiledEvent(std::int32_t width, std::int32_t rawWidth)
    : width_(width), rawWidth_(rawWidth) {
  // The widths are already stored in the members by now, but a throw here means no object is ever
  // constructed.
  requireNonNegative(width, "Negative compiled event width");
  requireNonNegative(rawWidth, "Negative compiled event width");
}

CompiledEvent::CompiledEvent(std::int32_t rowCount, std::int32_t width, std::int32_t rawWidth,
                             const float* values, const float* compiledValues,
                             const double* rawValues)
    : CompiledEvent(width, rawWidth) {
  requireNonNegative(rowCount, "Negative compiled event row count");
  rowCount_ = rowCount;
  // The product is taken in size_t, so 3 rows of width 4 read exactly 12 floats from each non-null
  // pointer; callers must supply that many.
  const std::size_t cells = offset(rowCount, width);
  const std::size_t rawCells = offset(rowCount, rawWidth);
  if (values) {
    values_.assign(values, values + cells);
  } else {
    values_.assign(cells, 0.0f);
  }
  if (compiledValues) {
    compiledValues_.assign(compiledValues, compiledValues + cells);
  } else {
    compiledValues_.assign(cells, 0.0f);
  }
  if (rawValues) {
    rawValues_.assign(rawValues, rawValues + rawCells);
  } else {
    rawValues_.assign(rawCells, 0.0);
  }
}

void CompiledEvent::resize(std::int32_t n) {
  requireNonNegative(n, "Negative compiled event row count");
  // assign replaces the contents with zeros but leaves capacity alone, so shrinking and regrowing
  // does not reallocate.
  values_.assign(offset(n, width_), 0.0f);
  compiledValues_.assign(offset(n, width_), 0.0f);
  rawValues_.assign(offset(n, rawWidth_), 0.0);
  rowCount_ = n;
}

void CompiledEvent::reuseAs(std::int32_t width, std::int32_t rawWidth) {
  requireNonNegative(width, "Negative compiled event width");
  requireNonNegative(rawWidth, "Negative compiled event width");
  width_ = width;
  rawWidth_ = rawWidth;
  rowCount_ = 0;
  values_.clear();
  compiledValues_.clear();
  rawValues_.clear();
}

void CompiledEvent::appendRow(const EventRow& row, const float* compiled) {
  // Every check runs before any insert, so a mismatched row is rejected before anything is
  // appended. An empty rawValues is accepted and is padded below.
  if (row.values.size() != static_cast<std::size_t>(width_) ||
      (!row.rawValues.empty() && row.rawValues.size() != static_cast<std::size_t>(rawWidth_))) {
    throw std::invalid_argument("Event row does not match the event's columns");
  }
  values_.insert(values_.end(), row.values.begin(), row.values.end());
  if (compiled) {
    compiledValues_.insert(compiledValues_.end(), compiled, compiled + width_);
  } else {
    compiledValues_.insert(compiledValues_.end(), static_cast<std::size_t>(width_), 0.0f);
  }
  if (row.rawValues.empty()) {
    rawValues_.insert(rawValues_.end(), static_cast<std::size_t>(rawWidth_), 0.0);
  } else {
    rawValues_.insert(rawValues_.end(), row.rawValues.begin(), row.rawValues.end());
  }
  ++rowCount_;
}

bool CompiledEvent::copyValue(std::int32_t r, std::int32_t c,
                              const CompiledEvent& other) noexcept {
  float& mine = values(r)[c];
  const float theirs = other.values(r)[c];
  // compareFloats treats NaN as equal to NaN and -0 as equal to +0, so copying either of those
  // reports no difference.
  const bool differed = compareFloats(mine, theirs) != 0;
  mine = theirs;
  compiledValues(r)[c] = other.compiledValues(r)[c];
  return differed;
}

std::int32_t CompiledEvent::compare(const CompiledEvent& other) const noexcept {
  // Example: 2 rows against 5 rows returns -3, and the values are never looked at.
  if (rowCount_ != other.rowCount_) return rowCount_ - other.rowCount_;
  const std::size_t common = std::min(values_.size(), other.values_.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int order = compareFloats(values_[i], other.values_[i]);
    if (order != 0) return order;
  }
  // This is reached only when the row counts match but the widths differ.
  if (values_.size() != other.values_.size()) return values_.size() < other.values_.size() ? -1 : 1;
  return 0;
}

void CompiledEvent::swap(CompiledEvent& other) noexcept {
  std::swap(rowCount_, other.rowCount_);
  std::swap(width_, other.width_);
  std::swap(rawWidth_, other.rawWidth_);
  values_.swap(other.values_);
  compiledValues_.swap(other.compiledValues_);
  rawValues_.swap(other.rawValues_);
}

CompiledEvent& CompiledEventList::addEvent(std::int32_t width, std::int32_t rawWidth) {
  // A slot kept by recycle() is reset in place, so it keeps its array memory. Otherwise
  // emplace_back on the deque leaves references to earlier events intact.
  if (size_ < events_.size()) {
    CompiledEvent& reused = events_[size_];
    reused.reuseAs(width, rawWidth);
    ++size_;
    return reused;
  }
  events_.emplace_back(width, rawWidth);
  ++size_;
  return events_.back();
}

std::pair<CompiledEventList::iterator, CompiledEventList::iterator>
CompiledEventList::appendEvents(std::size_t n, std::int32_t width, std::int32_t rawWidth) {
  // Recycled slots are dropped first so that the new events come directly after the list's current
  // end.
  dropRecycled();
  const std::size_t first = events_.size();
  const CompiledEvent empty(width, rawWidth);
  events_.insert(events_.end(), n, empty);
  size_ = events_.size();
  return {events_.begin() + static_cast<std::ptrdiff_t>(first), events_.end()};
}

// All indices are validated before anything moves, which keeps the list unchanged when one is out
// of range.
void CompiledEventList::selectEvents(const std::vector<std::size_t>& indices) {
  for (std::size_t index : indices) {
    if (index >= size_) throw std::out_of_range("Event index out of range");
  }
  dropRecycled();
  constexpr std::size_t kNotTaken = static_cast<std::size_t>(-1);
  // takenTo maps an original index to the first slot of kept that received it.
  std::vector<std::size_t> takenTo(events_.size(), kNotTaken);
  std::deque<CompiledEvent> kept(indices.size());
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const std::size_t index = indices[k];
    if (takenTo[index] == kNotTaken) {
      // Example with indices {2,0,2}: kept[0] swaps with event 2, and kept[1] swaps with event 0.
      kept[k].swap(events_[index]);
      takenTo[index] = k;
    } else {
      // The original has already been swapped out, so a repeated index copies its first kept slot;
      // in the example, kept[2] copies kept[0].
      kept[k] = kept[takenTo[index]];
    }
  }
  events_.swap(kept);
  size_ = events_.size();
}

void assignSingleEvent(CompiledEventList& list, const CompiledEvent& event) {
  // The copy is made in a separate list before the swap, so event may even be an element of list
  // itself.
  CompiledEventList single;
  single.push_back(event);
  list.swap(single);
}

}  // namespace orvane
