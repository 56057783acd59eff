// SlowScanRecognizer: the slow-scan engine (smeared_recognizer.h) as an automation object for
// scripts. The script names the time, record id, port and address columns, passes the rows of a
// DataSource object one at a time with processRow and null at the end to flush, and receives
// each scan through dumpEvent(record ids, description) of its callback object.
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

  bool hasEngine() const noexcept { return engine_ != nullptr; }

 private:
  bool should_dump(const smeared_chain& chain, const smeared_pattern& pattern) override;
  bool dump(const smeared_chain& chain, const smeared_pattern& pattern) override;
  void refuseWhileDumping(const wchar_t* what) const;

  SlowScanSettings settings_;
  std::int32_t minChainLength_ = 3;
  double samplingFraction_ = 1.0;
  double holdoutFraction_ = 0.0;
  ComPtr<Dispatch> callback_;
  NamedMember dumpEvent_;
  std::unique_ptr<smeared_recognizer> engine_;
  bool dumping_ = false;
};

// A VT_ARRAY | VT_VARIANT value of 32-bit integers, one dimension from 0.
Variant recordIdArray(const std::vector<std::int32_t>& ids);

}  // namespace orvane
