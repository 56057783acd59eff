// Compiled events: the compact numeric form of events that the whole engine computes on.
//
// A CompiledEvent holds one row (plain event) or several rows (event sequence). Each row has
// `width` floats per array (one per model column, in ModelColumns order) and `rawWidth`
// doubles (one per raw column, coded by RawColumnSet::encodeValue):
//   values          the dictionary index of a discrete or string value, the number itself for
//                   a continuous column (0 for a missing one);
//   compiledValues  the value as the kernels see it (set by the data compiler);
//   rawValues       the coded unmodelled source columns.
// Row r of each array starts at r * width (r * rawWidth); each array is contiguous so a
// kernel reads a row through one pointer. Events have value semantics and move between
// lists by swapping.
//
// CompiledEventList never relocates its events when events are appended, so references
// returned by addEvent stay valid while further events are added at the end.
//
// Not thread-safe: events and lists are used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace orvane {

// A dictionary index as the float a compiled event stores. Floats hold every integer only up
// to 2^24, so a larger index (or a negative one) throws std::runtime_error "Too many distinct
// values in a column to number them exactly" instead of storing a neighbouring index.
float indexAsValue(std::int32_t index);

// One source row while it is compiled: one float per model column and one double per raw
// column, both zero-filled at construction.
struct EventRow {
  EventRow(std::int32_t width, std::int32_t rawWidth);

  std::vector<float> values;
  std::vector<double> rawValues;
};

class CompiledEvent {
 public:
  // An empty event (no rows). Negative widths throw std::invalid_argument.
  CompiledEvent(std::int32_t width = 0, std::int32_t rawWidth = 0);
  // An event of rowCount rows copied from the three arrays (rowCount * width floats,
  // rowCount * width floats, rowCount * rawWidth doubles; a null pointer means zeros).
  CompiledEvent(std::int32_t rowCount, std::int32_t width, std::int32_t rawWidth,
                const float* values, const float* compiledValues, const double* rawValues);

  std::int32_t rowCount() const noexcept { return rowCount_; }
  std::int32_t width() const noexcept { return width_; }
  std::int32_t rawWidth() const noexcept { return rawWidth_; }

  // Pointers to row r of each array. r must be below rowCount() (not checked).
  float* values(std::int32_t r) noexcept { return values_.data() + offset(r, width_); }
  const float* values(std::int32_t r) const noexcept {
    return values_.data() + offset(r, width_);
  }
  float* compiledValues(std::int32_t r) noexcept {
    return compiledValues_.data() + offset(r, width_);
  }
  const float* compiledValues(std::int32_t r) const noexcept {
    return compiledValues_.data() + offset(r, width_);
  }
  double* rawValues(std::int32_t r) noexcept { return rawValues_.data() + offset(r, rawWidth_); }
  const double* rawValues(std::int32_t r) const noexcept {
    return rawValues_.data() + offset(r, rawWidth_);
  }

  // rowCount becomes n and the arrays become n rows of zeros (old contents are discarded,
  // the memory the arrays hold is kept). A negative n throws std::invalid_argument.
  void resize(std::int32_t n);
  // Makes this an empty event of these widths (as a new one) that keeps the memory its arrays
  // hold, for events used again and again. Negative widths throw std::invalid_argument.
  void reuseAs(std::int32_t width, std::int32_t rawWidth);

  // Appends a row: row.values to values; the width floats at compiled (or zeros when
  // compiled is null) to compiledValues; row.rawValues to rawValues (zeros when the row has
  // no raw values, so rows stay aligned). A row whose widths differ from the event's throws
  // std::invalid_argument and leaves the event unchanged.
  void appendRow(const EventRow& row, const float* compiled);

  // Copies value and compiled value of row r, column c from other; true when the value
  // differed. Both events must have that cell (not checked).
  bool copyValue(std::int32_t r, std::int32_t c, const CompiledEvent& other) noexcept;

  // Ordering used for precedent lookup: the difference of the row counts when they differ;
  // otherwise -1 / +1 at the first differing element of the values arrays, 0 when all are
  // equal. Compiled and raw values take no part. NaN sorts after every number and equals NaN,
  // so the ordering stays total. Events of different widths with the same row count compare
  // their common elements first, then the shorter array is smaller.
  std::int32_t compare(const CompiledEvent& other) const noexcept;

  void swap(CompiledEvent& other) noexcept;

 private:
  static std::size_t offset(std::int32_t r, std::int32_t w) noexcept {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
  }

  std::int32_t rowCount_ = 0;
  std::int32_t width_ = 0;
  std::int32_t rawWidth_ = 0;
  std::vector<float> values_;
  std::vector<float> compiledValues_;
  std::vector<double> rawValues_;
};

inline void swap(CompiledEvent& a, CompiledEvent& b) noexcept { a.swap(b); }

// The events of a compilation, the basis events of a model or a classification batch.
//
// A list can also be emptied for reuse (recycle()): its events stay behind the end and the next
// events added take their places and their memory, so a list filled batch after batch
// allocates only while its batches grow.
class CompiledEventList {
 public:
  using iterator = std::deque<CompiledEvent>::iterator;
  using const_iterator = std::deque<CompiledEvent>::const_iterator;

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  CompiledEvent& operator[](std::size_t i) { return events_[i]; }
  const CompiledEvent& operator[](std::size_t i) const { return events_[i]; }
  iterator begin() noexcept { return events_.begin(); }
  iterator end() noexcept { return events_.begin() + static_cast<std::ptrdiff_t>(size_); }
  const_iterator begin() const noexcept { return events_.begin(); }
  const_iterator end() const noexcept { return events_.begin() + static_cast<std::ptrdiff_t>(size_); }
  // Removes every event and frees its memory.
  void clear() noexcept {
    events_.clear();
    size_ = 0;
  }
  // Removes every event but keeps them, with their memory, for the events added next.
  void recycle() noexcept { size_ = 0; }

  // Appends an empty event and returns it; the reference stays valid while events are
  // appended.
  CompiledEvent& addEvent(std::int32_t width, std::int32_t rawWidth);
  // Appends n empty events and returns the range of the new ones.
  std::pair<iterator, iterator> appendEvents(std::size_t n, std::int32_t width,
                                             std::int32_t rawWidth);
  // Appends a copy of an event.
  void push_back(const CompiledEvent& event) {
    dropRecycled();
    events_.push_back(event);
    ++size_;
  }

  // Keeps only the events at the given positions, in the order of the list; events are
  // swapped into place, not copied. An index given twice keeps a copy of the event each time.
  // An index at or beyond size() throws std::out_of_range and leaves the list unchanged.
  void selectEvents(const std::vector<std::size_t>& indices);

  void swap(CompiledEventList& other) noexcept {
    events_.swap(other.events_);
    std::swap(size_, other.size_);
  }

 private:
  // Frees the events kept behind the end by recycle().
  void dropRecycled() { events_.resize(size_); }

  std::deque<CompiledEvent> events_;  // the first size_ are the list's
  std::size_t size_ = 0;
};

// Makes the list hold exactly one copy of the event.
void assignSingleEvent(CompiledEventList& list, const CompiledEvent& event);

}  // namespace orvane
