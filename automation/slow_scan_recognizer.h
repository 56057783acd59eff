// SlowScanRecognizer: the slow-scan engine (smeared_recognizer.h) as an automation object for
// scripts. The script names the time, record id, port and address columns, passes the rows of a
// DataSource object one at a time with processRow and null at the end to flush, and receives
// each scan through dumpEvent(record ids, description) of its callback object. Or it hands
// over the whole DataSource object with processDataSource, which reads the rows itself, one
// scanner's rows after another's, and calls the script per scan and per scanner with scans,
// never per row.
//
// The engine is made and bound to the columns of the first source at the first row, with the
// column names, history seconds and fractions as they are then; minChainLength is read whenever
// a chain is judged. After a flush the next source is bound afresh (its own column positions).
//
// Failures follow the method guard (platform/com/error_guard.h). dumpEvent's failures are
// ignored, as its answer is: a scan is reported once, whatever the script does with it; only
// E_ABORT (the script's run was stopped) ends the call.
//
// Thread rules: apartment-threaded; one thread uses the object and its callback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/streams/smeared_recognizer.h"
#include "automation/automation_object.h"
#include "idl/automation.h"
#include "platform/com/call_by_name.h"

namespace orvane {

class CSlowScanRecognizer final : public AutomationObject<CSlowScanRecognizer, idl::SlowScanRecognizerClass>,
                                 private smeared_chain_dumper {
 public:
  CSlowScanRecognizer();
  ~CSlowScanRecognizer() override;

  // Column names; a null text sets the empty name.
  std::wstring timestampColumn() const { return settings_.timestampColumn; }
  void setTimestampColumn(Variant name);
  std::wstring recidColumn() const { return settings_.recordIdColumn; }
  void setRecidColumn(Variant name);
  std::wstring portColumn() const { return settings_.portColumn; }
  void setPortColumn(Variant name);
  std::wstring ipColumn() const { return settings_.addressColumn; }
  void setIpColumn(Variant name);
  // 3600 and 3 until set; not checked.
  std::int32_t secondsInHistory() const { return settings_.secondsInHistory; }
  void setSecondsInHistory(std::int32_t seconds) { settings_.secondsInHistory = seconds; }
  std::int32_t minChainLength() const { return minChainLength_; }
  void setMinChainLength(std::int32_t length) { minChainLength_ = length; }
  // 1.0 and 0.0 until set: every row enters the history.
  double samplingPercentage() const { return samplingFraction_; }
  void setSamplingPercentage(double fraction) { samplingFraction_ = fraction; }
  double holdoutPercentage() const { return holdoutFraction_; }
  void setHoldoutPercentage(double fraction) { holdoutFraction_ = fraction; }
  // The callback object, or null. Putting an object without dumpEvent is ComError
  // DISP_E_UNKNOWNNAME and keeps the previous callback.
  Variant dumperCallback() const;
  void setDumperCallback(Variant callback);
  // A DataSource object positioned on a row: processes it and gives -1. Null: flushes and gives
  // -1, or gives EMPTY without doing anything before the first row. Called from this object's
  // own dumpEvent (as is a put of dumperCallback) it is ComError E_UNEXPECTED. A source that is not a
  // DataSource with an open source is ComError E_INVALIDARG; a column missing from the first
  // source gives E_FAIL and leaves the object without an engine.
  Variant processRow(Variant ds);
  // Reads the DataSource object from its current row to its end. Its rows come scanner by
  // scanner: consecutive rows with the same text in scannerColumn (compared exactly) are one
  // scanner's probes. Each row whose passColumn value, as text, is one of passValues (an array,
  // or EMPTY/NULL for none) is a probe the recognizer is not offered; every other row is
  // processed as processRow would. As a scanner's rows end the recognizer is flushed (its
  // scans told through dumpEvent), and when it told any, the callback's
  // scannerDone(scanner, ids, seconds, addresses, ports) is called with all of the scanner's
  // probes in the order of the rows: the record ids, the times in seconds rounded to the
  // millisecond (window_time.h), and the values of the address and port columns.
  // The rows read count in the thread's RowsReadScope; a stop of the thread's work or of the
  // callback's script run ends the reading within a few thousand rows with ComError E_ABORT.
  // Before a row is read: without a callback, or ds no DataSource object, E_INVALIDARG; a
  // callback without scannerDone, DISP_E_UNKNOWNNAME. Called from dumpEvent or scannerDone:
  // E_UNEXPECTED. A column missing from the source: E_FAIL.
  void processDataSource(Variant ds, Variant scannerColumn, Variant passColumn, Variant passValues);

  bool hasEngine() const noexcept { return engine_ != nullptr; }

 private:
  bool should_dump(const smeared_chain& chain, const smeared_pattern& pattern) override;
  bool dump(const smeared_chain& chain, const smeared_pattern& pattern) override;
  void refuseWhileDumping(const wchar_t* what) const;
  // The engine, made and bound to source at the first row.
  void ensureEngine(const DataSource& source);

  SlowScanSettings settings_;
  std::int32_t minChainLength_ = 3;
  double samplingFraction_ = 1.0;
  double holdoutFraction_ = 0.0;
  ComPtr<Dispatch> callback_;
  NamedMember dumpEvent_;
  std::unique_ptr<smeared_recognizer> engine_;
  bool dumping_ = false;
  std::int64_t dumped_ = 0;  // scans told through dumpEvent
};

// A VT_ARRAY | VT_VARIANT value of 32-bit integers, one dimension from 0.
Variant recordIdArray(const std::vector<std::int32_t>& ids);

}  // namespace orvane
