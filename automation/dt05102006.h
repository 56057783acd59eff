// DT05102006: the periodic-sequence search (periodic_sequence_search.h) as an automation object
// for scripts. The script names the record id, time and grouping columns and the interval
// bounds, then calls analizeDataSource once with an open DataSource object and a callback
// object; every sequence found reaches the callback's dumpEvent(record ids, "length=N,
// period=P"; with oneSequencePerEvent, only the sequences that keep each event in one). A
// callback that has a method groupComplete (no arguments) hears it after the
// last sequence of each group that reported any: sequences of different groups never share an
// event, so the script can finish a group there and hold no more than one group's record ids.
//
// The bounds are seconds, 300 and 1 until set, so that a beacon every five minutes is found
// with the defaults. The search reads the source from its current row to its end, group by
// group (see periodic_sequence_search.h), and asks before every row whether to stop: the stop
// flag, when one is set, and the run of the script whose dumper it was handed
// (script_run_notificator.h).
//
// Failures follow the method guard (platform/com/error_guard.h); dumpEvent's own failures are
// ignored, as its answer is, except E_ABORT (the script's run was stopped), which ends the search;
// groupComplete's end the search (its answer is ignored).
//
// Thread rules: apartment-threaded; one thread uses the object and its callback.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/base/notificator.h"
#include "automation/automation_object.h"
#include "idl/automation.h"

namespace orvane {

class CDT05102006 final : public AutomationObject<CDT05102006, idl::DT05102006Class> {
 public:
  // The null text while never set; a null text sets the empty name.
  Variant recordIdColumn() const;
  void setRecordIdColumn(Variant name);
  Variant timestampColumn() const;
  void setTimestampColumn(Variant name);
  Variant groupingColumn() const;
  void setGroupingColumn(Variant name);
  // The second grouping column and the source address column: part of the group key only when
  // not empty.
  Variant groupingColumn1() const;
  void setGroupingColumn1(Variant name);
  Variant sourceIPColumn() const;
  void setSourceIPColumn(Variant name);
  // Seconds; not checked.
  double maxInterval() const { return maxIntervalSeconds_; }
  void setMaxInterval(double seconds) { maxIntervalSeconds_ = seconds; }
  double minInterval() const { return minIntervalSeconds_; }
  void setMinInterval(double seconds) { minIntervalSeconds_ = seconds; }
  // The least number of intervals of one period in a group, and of events in a sequence; 50.
  std::int32_t shortestSequenceLength() const { return shortestSequenceLength_; }
  void setShortestSequenceLength(std::int32_t length) { shortestSequenceLength_ = length; }
  // False until set: every sequence reaches dumpEvent, period by period. True: each event in one
  // sequence only, the longest holding it (of equally long ones the one of the shorter period,
  // then the one beginning with the lower record id), a group's sequences in that order.
  bool oneSequencePerEvent() const { return oneSequencePerEvent_; }
  void setOneSequencePerEvent(bool on) { oneSequencePerEvent_ = on; }
  // Kept and handed out; the search does not use it.
  Variant targetConnection() const;
  void setTargetConnection(Variant connection);

  // Searches the source. maxIntervalArgument is not used (the property is). A source that is not
  // a DataSource object with an open source is E_INVALIDARG without anything read; so is a null
  // dumper or an unset record id, time or grouping column (with a description). A dumper
  // without dumpEvent is DISP_E_UNKNOWNNAME, before anything is read.
  void analizeDataSource(Variant pds, std::int32_t maxIntervalArgument, Variant sequencesDumper);

  // The stop flag asked during a search (null: none); borrowed, must outlive the searches.
  void setStopFlag(const INotificator* stop) noexcept { stop_ = stop; }

 private:
  std::optional<std::wstring> recordIdColumn_;
  std::optional<std::wstring> timestampColumn_;
  std::optional<std::wstring> groupingColumn_;
  std::optional<std::wstring> groupingColumn1_;
  std::optional<std::wstring> sourceIPColumn_;
  double maxIntervalSeconds_ = 300.0;
  double minIntervalSeconds_ = 1.0;
  std::int32_t shortestSequenceLength_ = 50;
  bool oneSequencePerEvent_ = false;
  ComPtr<Dispatch> targetConnection_;
  const INotificator* stop_ = nullptr;
};

}  // namespace orvane
