// IntervalTableSource: a sorted table of intervals offered as a row stream with the columns
// "firstID", "SecondID" and "Distance" (32-bit integers), so that the sequence recogniser reads
// it like any other source.
//
// Thread rules: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/streams/interval_grouper.h"

namespace orvane {

class IntervalTableSource final : public DataSource {
 public:
  // Takes over the table (in the order of IntervalInfo's operator<=>, as appendSortedByDistance
  // lays it out); positioned on its first interval.
  explicit IntervalTableSource(std::vector<IntervalInfo> table);

  // Three columns of ADO type 3 (adInteger), size 4, precision 0, scale 0.
  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override;
  bool atEof() const override;
  // Advances by one whatever first says (never back to the first row); returns whether a row is
  // current. At the end it stays there.
  bool moveNext(bool first) override;
  std::int32_t fieldCount() const override { return 3; }
  // "firstID", "SecondID", "Distance"; another index throws std::out_of_range.
  std::wstring fieldName(std::int32_t index) const override;
  // Exact names: "firstID" and "SecondID" give those fields, any other name gives Distance.
  // Reading with no current row throws std::runtime_error "No current row".
  Variant getValue(const std::wstring& name) override;
  // 0 firstID, 1 SecondID, 2 Distance, any other index the integer 0.
  Variant getValueAt(std::int32_t index) override;
  // Throws std::runtime_error "StlBasedDataSource<T>::getRows() not implemented".
  Variant getRows(std::int32_t count) override;
  // Nothing: the table stays readable.
  void close() override {}
  // The current interval; throws std::runtime_error "No current row" at the end.
  const IntervalInfo& row() const;
  // The rows from the current one to the end, for a reader that takes a period at once, and
  // the move past count of them (at most to the end).
  std::span<const IntervalInfo> remaining() const noexcept;
  void advance(std::size_t count) noexcept;

 private:

  std::vector<IntervalInfo> table_;
  std::size_t position_ = 0;
};

}  // namespace orvane
