// FilteredDataSource: the rows of another source that satisfy a filter, optionally no more
// than a given number of them; countFilteredRows, which counts such rows and can be stopped;
// and columnIndexOf, a column's position by name.
//
// The filter is evaluated in memory on each row, through the row's named values. Errors of the
// wrapped source and of the evaluation (a filter naming a column the source lacks) pass
// through unchanged, from the constructor as from moveNext; so does the ComError E_ABORT of a
// stop asked for while many rows in a row fail the filter (interruption.h).
//
// Rows are kept for other threads (keepRows) as the wrapped source keeps them: the rows this
// source stands on are those that passed, so only passing rows are ever kept.
//
// Thread rules: one thread at a time, like every source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/base/notificator.h"
#include "analysis/datasource/data_source.h"
#include "analysis/filter/event_filter_clause.h"

namespace orvane {

class FilteredDataSource final : public DataSource {
 public:
  // source: positioned on its first row (never null; std::invalid_argument otherwise).
  // filter: empty means every row passes. rowLimit: above 0, the greatest number of rows
  // presented; 0 or below, no limit. With a filter the source is advanced at once to its
  // first passing row (or to its end).
  FilteredDataSource(std::shared_ptr<DataSource> source, EventFilterClausePtr filter,
                     std::int32_t rowLimit);
  // Releases the filter, then the wrapped source.
  ~FilteredDataSource() override;

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override;
  // True when the wrapped source is at its end or the row limit has been reached.
  bool atEof() const override;
  // Advances to the next passing row (first is ignored: a filtered source cannot go back).
  // Returns false, without reading further, once the row limit is reached; at the end it
  // stays there and returns false.
  bool moveNext(bool first) override;
  std::int32_t fieldCount() const override;
  std::wstring fieldName(std::int32_t index) const override;
  Variant getValue(const std::wstring& name) override;
  Variant getValueAt(std::int32_t index) override;
  void close() override;
  // The wrapped source's kept rows (null when it cannot keep them): the columns are its own.
  std::unique_ptr<KeptRows> keepRows(std::size_t places) override;
  // The wrapped source's: the rows the filter passes over were read, not left out.
  LinesLeftOut linesLeftOut() const override { return source_->linesLeftOut(); }
  std::vector<LogClockReading> clockReadings() const override { return source_->clockReadings(); }
  void stateLogClock(const DeviceClock& clock, bool writtenOrder) override { source_->stateLogClock(clock, writtenOrder); }

 private:
  bool passes();
  void skipFailingRows();

  std::shared_ptr<DataSource> source_;
  EventFilterClausePtr filter_;
  std::int32_t rowLimit_;
  std::int64_t rowsAdvanced_ = 0;
};

// The result of a count: the rows that passed, and whether the count was stopped (rows then
// holds the rows counted so far, which callers discard).
struct FilteredRowCount {
  std::int64_t rows = 0;
  bool stopped = false;
};

// Counts the rows of a source (taken over and destroyed before returning) that satisfy a filter
// (empty: every row). The notificator (may be null) is asked before each row of the source, so
// a count is stopped promptly even when few rows pass.
FilteredRowCount countFilteredRows(std::unique_ptr<DataSource> source, EventFilterClausePtr filter,
                                   const INotificator* notificator);

// The first index whose column name equals name ignoring case; otherwise std::runtime_error
// "DataSource does not contain column named " + name.
std::int32_t columnIndexOf(const DataSource& source, const std::wstring& name);

}  // namespace orvane
