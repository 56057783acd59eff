/*
 * Serves a vector of intervals as a three-column row stream. One position index walks the table:
 * row() returns the interval at that position, and getValue and getValueAt turn its fields into
 * Variants by name or by index. remaining() and advance() share that position with moveNext, so a
 * reader can take a run of rows at once and then skip past all of them.
 */
#include "analysis/streams/interval_table_source.h"

#include <algorithm>
#include <stdexcept>

namespace orvane {

namespace {

// The order of these names sets the column indexes that fieldName and getValueAt use, and getValue
// compares names against them.
const wchar_t* const kColumnNames[3] = {L"firstID", L"SecondID", L"Distance"};

}  // namespace

IntervalTableSource::IntervalTableSource(std::vector<IntervalInfo> table)
    : table_(std::move(table)) {}

FieldDescriptors& IntervalTableSource::fieldDescriptors(FieldDescriptors& out) const {
  out.clear();
  for (const wchar_t* name : kColumnNames) {
    out.push_back(FieldDescriptor(name, FieldType(kAdoInteger, 4, 0, 0, false)));
  }
  return out;
}

bool IntervalTableSource::atEof() const { return position_ >= table_.size(); }

bool IntervalTableSource::moveNext(bool) {
  // The position stops at the table's size, so once the end is reached atEof stays true and
  // remaining() stays empty.
  if (position_ < table_.size()) ++position_;
  return !atEof();
}

std::wstring IntervalTableSource::fieldName(std::int32_t index) const {
  if (index < 0 || index > 2) throw std::out_of_range("The interval table has three columns");
  return kColumnNames[index];
}

const IntervalInfo& IntervalTableSource::row() const {
  if (atEof()) throw std::runtime_error("No current row");
  return table_[position_];
}

std::span<const IntervalInfo> IntervalTableSource::remaining() const noexcept {
  return std::span<const IntervalInfo>(table_).subspan(std::min(position_, table_.size()));
}

void IntervalTableSource::advance(std::size_t count) noexcept {
  // The move is clamped to the rows left: with 10 rows, position 7 and count 5, the position moves
  // by 3 to 10.
  position_ += std::min(count, table_.size() - std::min(position_, table_.size()));
}

Variant IntervalTableSource::getValue(const std::wstring& name) {
  const IntervalInfo& row = this->row();
  if (name == kColumnNames[0]) return Variant(row.firstID);
  if (name == kColumnNames[1]) return Variant(row.SecondID);
  return Variant(row.Distance);
}

Variant IntervalTableSource::getValueAt(std::int32_t index) {
  const IntervalInfo& row = this->row();
  switch (index) {
    case 0: return Variant(row.firstID);
    case 1: return Variant(row.SecondID);
    case 2: return Variant(row.Distance);
    default: return Variant(std::int32_t{0});
  }
}

Variant IntervalTableSource::getRows(std::int32_t) {
  throw std::runtime_error("StlBasedDataSource<T>::getRows() not implemented");
}

}  // namespace orvane
