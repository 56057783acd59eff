/*
 * Wraps a source so that it stands only on rows the filter passes. The constructor and each
 * moveNext skip failing rows, and rowsAdvanced_ counts the moves so that atEof can also end at the
 * row limit. Every other call is forwarded to the wrapped source's current row.
 */
#include "analysis/datasource/filtered_data_source.h"

#include <stdexcept>

#include "analysis/datasource/data_source_named_data.h"
#include "analysis/datasource/kept_rows.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/interruption.h"

namespace orvane {

FilteredDataSource::FilteredDataSource(std::shared_ptr<DataSource> source,
                                       EventFilterClausePtr filter, std::int32_t rowLimit)
    : source_(std::move(source)), filter_(std::move(filter)), rowLimit_(rowLimit) {
  if (!source_) throw std::invalid_argument("FilteredDataSource needs a source");
  // This runs even without a filter; passes() is then always true, so nothing is skipped.
  skipFailingRows();
}

FilteredDataSource::~FilteredDataSource() {
  filter_.reset();
  source_.reset();
}

bool FilteredDataSource::passes() {
  if (!filter_) return true;
  // The filter reads the wrapped source's current row through its named values.
  DataSourceNamedData row(*source_);
  return filter_->evaluateOnNamedData(row);
}

namespace {

// A filter may pass no row of a whole log: the skipping asks now and then whether the work
// around it was stopped.
constexpr std::int64_t kSkippedRowsBetweenInterruptionChecks = 1024;

}  // namespace

void FilteredDataSource::skipFailingRows() {
  // skipped starts at 1, so the interruption check runs at every 1024th failing row and not on the
  // first.
  for (std::int64_t skipped = 1; !source_->atEof() && !passes(); ++skipped) {
    if (skipped % kSkippedRowsBetweenInterruptionChecks == 0) throwIfInterruptionRequested();
    source_->moveNext(false);
  }
}

FieldDescriptors& FilteredDataSource::fieldDescriptors(FieldDescriptors& out) const {
  return source_->fieldDescriptors(out);
}

bool FilteredDataSource::atEof() const {
  return (rowLimit_ > 0 && rowsAdvanced_ >= rowLimit_) || source_->atEof();
}

bool FilteredDataSource::moveNext(bool) {
  if (atEof()) return false;
  ++rowsAdvanced_;
  // With rowLimit 3, the third moveNext makes rowsAdvanced_ 3 and returns false without moving the
  // wrapped source. atEof then reports the end.
  if (rowLimit_ > 0 && rowsAdvanced_ >= rowLimit_) return false;
  source_->moveNext(false);
  skipFailingRows();
  return !source_->atEof();
}

std::int32_t FilteredDataSource::fieldCount() const { return source_->fieldCount(); }

std::wstring FilteredDataSource::fieldName(std::int32_t index) const {
  return source_->fieldName(index);
}

Variant FilteredDataSource::getValue(const std::wstring& name) { return source_->getValue(name); }

Variant FilteredDataSource::getValueAt(std::int32_t index) { return source_->getValueAt(index); }

void FilteredDataSource::close() { source_->close(); }

std::unique_ptr<KeptRows> FilteredDataSource::keepRows(std::size_t places) { return source_->keepRows(places); }

FilteredRowCount countFilteredRows(std::unique_ptr<DataSource> source, EventFilterClausePtr filter,
                                   const INotificator* notificator) {
  FilteredRowCount count;
  // A null source counts zero rows and is not marked as stopped.
  if (!source) return count;
  while (!source->atEof()) {
    // The notificator is asked before every row, whether the row passes or not.
    if (isAborted(notificator)) {
      count.stopped = true;
      return count;
    }
    DataSourceNamedData row(*source);
    if (!filter || filter->evaluateOnNamedData(row)) ++count.rows;
    source->moveNext(false);
  }
  return count;
}

std::int32_t columnIndexOf(const DataSource& source, const std::wstring& name) {
  const std::int32_t n = source.fieldCount();
  // When names differ only in case, the first match wins.
  for (std::int32_t i = 0; i < n; ++i)
    if (equalNoCase(source.fieldName(i), name)) return i;
  throw std::runtime_error("DataSource does not contain column named " + toUtf8(name));
}

}  // namespace orvane
