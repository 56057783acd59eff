#include "automation/dt05102006.h"

#include "automation/data_source_object.h"
#include "automation/object_argument.h"
#include "automation/text_property.h"
#include "analysis/streams/periodic_sequence_search.h"
#include "automation/script_run_notificator.h"
#include "automation/slow_scan_recognizer.h"
#include "platform/com/call_by_name.h"

namespace orvane {

namespace {

// Hands each sequence to the script's dumpEvent, and the end of a group's sequences to its
// groupComplete when it has one.
class ScriptSequenceDumper final : public PeriodicSequenceDumper {
 public:
  explicit ScriptSequenceDumper(const ComPtr<Dispatch>& dumper)
      : dumpEvent_(dumper, L"dumpEvent"), groupComplete_(dumper, L"groupComplete", kOptional) {}

  bool dumpSequence(const std::vector<std::int32_t>& recordIds, double periodSeconds) override {
    const std::wstring text =
        L"length=" + toText(Variant(static_cast<std::int32_t>(recordIds.size()))) +
        L", period=" + toText(Variant(periodSeconds));
    try {
      return callbackResultIsTrue(dumpEvent_.call({recordIdArray(recordIds), Variant(text)}));
    } catch (const ComError& e) {
      // A stopped run must end the analysis; any other failure of the script is its own.
      if (e.hr() == E_ABORT) throw;
      return false;
    }
  }

  // Unlike dumpEvent's, its failures end the search: a script finishing a group there (its
  // findings written, its record ids dropped) would otherwise lose the group without a word.
  void groupDone() override { groupComplete_.call(); }

 private:
  NamedMember dumpEvent_;
  NamedMember groupComplete_;
};

}  // namespace

Variant CDT05102006::recordIdColumn() const { return textOrNull(recordIdColumn_); }
void CDT05102006::setRecordIdColumn(Variant name) {
  recordIdColumn_ = nameOf(name);
}
Variant CDT05102006::timestampColumn() const { return textOrNull(timestampColumn_); }
void CDT05102006::setTimestampColumn(Variant name) {
  timestampColumn_ = nameOf(name);
}
Variant CDT05102006::groupingColumn() const { return textOrNull(groupingColumn_); }
void CDT05102006::setGroupingColumn(Variant name) {
  groupingColumn_ = nameOf(name);
}
Variant CDT05102006::groupingColumn1() const { return textOrNull(groupingColumn1_); }
void CDT05102006::setGroupingColumn1(Variant name) {
  groupingColumn1_ = nameOf(name);
}
Variant CDT05102006::sourceIPColumn() const { return textOrNull(sourceIPColumn_); }
void CDT05102006::setSourceIPColumn(Variant name) {
  sourceIPColumn_ = nameOf(name);
}

Variant CDT05102006::targetConnection() const {
  return Variant::fromDispatch(ComPtr<Unknown>(targetConnection_));
}
void CDT05102006::setTargetConnection(Variant connection) {
  targetConnection_ = optionalObject(connection);
}

void CDT05102006::analizeDataSource(Variant pds, std::int32_t, Variant sequencesDumper) {
  const HeldDataSource source(optionalObject(pds).get());
  const ComPtr<Dispatch> dumperObject = optionalObject(sequencesDumper);
  if (!dumperObject) {
    throw ComError(E_INVALIDARG, L"analizeDataSource needs an object with a dumpEvent method",
                   L"DT05102006");
  }
  const std::wstring recordId = recordIdColumn_.value_or(L"");
  const std::wstring time = timestampColumn_.value_or(L"");
  const std::wstring group = groupingColumn_.value_or(L"");
  if (recordId.empty() || time.empty() || group.empty()) {
    throw ComError(E_INVALIDARG,
                   L"Set recordIdColumn, timestampColumn and groupingColumn before analizeDataSource",
                   L"DT05102006");
  }
  // The name is looked up before anything is read, so a wrong callback costs no rows.
  ScriptSequenceDumper dumper(dumperObject);

  PeriodicSequenceSettings settings;
  settings.recordIdColumn = recordId;
  settings.timestampColumn = time;
  settings.groupingColumns = {group};
  for (const auto* extra : {&groupingColumn1_, &sourceIPColumn_}) {
    if (extra->has_value() && !(*extra)->empty()) settings.groupingColumns.push_back(**extra);
  }
  settings.longestSeconds = maxIntervalSeconds_;
  settings.shortestSeconds = minIntervalSeconds_;
  settings.shortestSequenceLength = shortestSequenceLength_;
  settings.oneSequencePerEvent = oneSequencePerEvent_;
  const ScriptRunNotificator stop(stop_, dumperObject.get());
  if (findPeriodicSequences(*source, settings, dumper, &stop).stopped) throw ComError(E_ABORT);
}

}  // namespace orvane
