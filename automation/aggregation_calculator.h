// AggregationCalculator: the aggregation engine (aggregation_engine.h) as an automation object
// for scripts. A script sets the grouping columns, the time column, the interval and an event
// handler, then hands it the rows of a DataSource object one at a time with processRow and
// passes null at the end; the handler's groupInitiated, centerComplete(Ex) and groupComplete
// are called by name. Or it hands it the whole DataSource object with processDataSource, which
// reads the rows itself and calls the handler once or twice per group, never per row
// (busiest_windows.h), or with processDenseWindows, which calls it once per group near a dense
// window (dense_windows.h).
//
// The engine is built at the first processRow (from the properties as they are then) and
// discarded, without any handler call, when groupingColumns, timeInterval, the percentages,
// the handler or distinctColumns are put; timeColumnName and primaryKey take effect at the
// next build only.
//
// Failures follow the method guard (platform/com/error_guard.h): ComError keeps its HRESULT,
// runtime errors (a column the source lacks, "Entries are not sorted by date") give E_FAIL,
// anything else E_UNEXPECTED. A handler may not call processRow or put an engine-discarding
// property of the calculator that is calling it (E_UNEXPECTED).
//
// Thread rules: apartment-threaded; one thread uses the object and its handler.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analysis/streams/aggregation_engine.h"
#include "automation/automation_object.h"
#include "idl/automation.h"

namespace orvane {

class CAggregationCalculator final : public AutomationObject<CAggregationCalculator, idl::AggregationCalculatorClass> {
 public:
  CAggregationCalculator();
  ~CAggregationCalculator() override;

  // A one-dimensional array of column names (elements converted to text), or EMPTY for none.
  Variant groupingColumns() const { return groupingColumns_; }
  void setGroupingColumns(Variant value);
  // Seconds; a value below 2 is ComError E_INVALIDARG and changes nothing. 60 until set.
  std::int32_t timeInterval() const { return timeInterval_; }
  void setTimeInterval(std::int32_t seconds);
  // Fractions between 0 and 1, kept in single precision (1 and 0 until set: every row a centre).
  double samplingPercentage() const { return samplingFraction_; }
  void setSamplingPercentage(double fraction);
  double holdoutPercentage() const { return holdoutFraction_; }
  void setHoldoutPercentage(double fraction);
  // The handler object, or null.
  Variant eventHandler() const;
  void setEventHandler(Variant handler);
  // A DataSource object positioned on a row: -1 when the row was taken, 0 when the handler
  // refused it. Null (EMPTY, NULL or a null object): ends the current group and gives 1 when
  // groupComplete answered true, else 0. Without a handler: ComError E_INVALIDARG.
  std::int32_t processRow(Variant ds);
  // Reads the DataSource object from its current row to its end through an engine of its own,
  // built from the properties as they are (the engine of processRow is left as it is), and
  // tells the handler per group, by name: windowLimit(key) as the group begins, answered with
  // the most rows a window of the group may hold (null or undefined, or no such method: no
  // limit), and busiestWindow(key, peak, id, ids) as it ends (see BusiestWindowsPass).
  // The rows read count in the thread's RowsReadScope (the stream counts them); a stop of the
  // thread's work or of the handler's script run ends the reading within a few thousand rows
  // with ComError E_ABORT. Without a handler: E_INVALIDARG; a handler without busiestWindow:
  // DISP_E_UNKNOWNNAME; ds null or no DataSource object: E_INVALIDARG; all
  // before a row is read. Called by the handler: E_UNEXPECTED.
  void processDataSource(Variant ds);
  // Reads the DataSource object from its current row to its end as processDataSource does (its
  // own engine, the rows counted, a stop heard, the same refusals before a row is read) and
  // tells the handler, by name, denseRows(key, ids, seconds, values) once for each group that
  // has rows within half the interval of a centre whose window counts at least floor (see
  // DenseWindowsPass), never for another group. A handler without denseRows:
  // DISP_E_UNKNOWNNAME.
  void processDenseWindows(Variant ds, double floor);
  // The null text until set.
  Variant timeColumnName() const;
  void setTimeColumnName(Variant name);
  Variant primaryKey() const;
  void setPrimaryKey(Variant name);
  // EMPTY or NULL: the plain engine; any other value (even "") names the column whose different
  // values the distinct engine collects.
  Variant distinctColumns() const { return distinctColumns_; }
  void setDistinctColumns(Variant value);

  bool hasEngine() const noexcept { return running_ != nullptr; }

 private:
  struct Running;
  AggregationSettings settings() const;
  void build();
  void discardEngine();
  // What both whole-source passes check before they read a row; the source held.
  ComPtr<Dispatch> wholeSourceOf(const Variant& ds, const wchar_t* pass) const;
  // Feeds pass.processRow every row from the source's current one, then pass.endOfData.
  template <class Pass>
  void readToEnd(DataSource& source, Pass& pass, const wchar_t* name);

  Variant groupingColumns_;
  std::int32_t timeInterval_ = 60;
  float samplingFraction_ = 1.0f;
  float holdoutFraction_ = 0.0f;
  ComPtr<Dispatch> handler_;
  std::optional<std::wstring> timeColumnName_;
  std::optional<std::wstring> primaryKey_;
  Variant distinctColumns_;
  std::unique_ptr<Running> running_;
  bool callingHandler_ = false;
};

// The texts of a grouping-columns value: none for EMPTY; an array's elements converted to text.
// Another value throws std::invalid_argument "Invalid argument passed to attach()", an array of
// more dimensions "Only one-dimensional arrays are supported".
std::vector<std::wstring> columnNamesOf(const Variant& value);

}  // namespace orvane
