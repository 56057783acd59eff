/*
 * Implements CSlowScanRecognizer, the script-facing wrapper around a smeared_recognizer engine.
 * Column setters fill settings_. The engine is built on the first row from those settings plus the
 * sampling and holdout fractions. processRow feeds one row or, given nothing, flushes the engine.
 * processDataSource walks a whole source grouped by a scanner column and reports each scanner
 * through scannerDone. The engine calls back into should_dump and dump, which count chains in
 * dumped_ and forward them to dumpEvent. dumping_ is set for the length of each engine call, so
 * callbacks cannot change the recognizer under it.
 */
#include "automation/slow_scan_recognizer.h"

#include <optional>
#include <unordered_set>

#include "analysis/streams/aggregation_engine.h"
#include "analysis/streams/window_time.h"
#include "automation/aggregation_calculator.h"
#include "automation/data_source_object.h"
#include "automation/handler_call_scope.h"
#include "automation/object_argument.h"
#include "automation/script_run_notificator.h"
#include "automation/text_property.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/win32/interruption.h"

namespace orvane {

Variant recordIdArray(const std::vector<std::int32_t>& ids) {
  // Each id becomes one Variant element of a script array, in chain order.
  return variantArrayOf(std::vector<Variant>(ids.begin(), ids.end()));
}

CSlowScanRecognizer::CSlowScanRecognizer() = default;
CSlowScanRecognizer::~CSlowScanRecognizer() = default;

void CSlowScanRecognizer::setTimestampColumn(Variant name) {
  // ensureEngine copies settings_ only when it builds the engine, so later changes no longer reach
  // the engine, though processDataSource reads these column names directly for every row.
  settings_.timestampColumn = nameOf(name);
}
void CSlowScanRecognizer::setRecidColumn(Variant name) {
  settings_.recordIdColumn = nameOf(name);
}
void CSlowScanRecognizer::setPortColumn(Variant name) {
  settings_.portColumn = nameOf(name);
}
void CSlowScanRecognizer::setIpColumn(Variant name) {
  settings_.addressColumn = nameOf(name);
}

Variant CSlowScanRecognizer::dumperCallback() const {
  return Variant::fromDispatch(ComPtr<Unknown>(callback_));
}

void CSlowScanRecognizer::refuseWhileDumping(const wchar_t* what) const {
  // Refused with E_UNEXPECTED while any engine call that can reach dumpEvent is running.
  if (dumping_)
    throw ComError(E_UNEXPECTED, std::wstring(what) + L" cannot be called from the recognizer's own dumpEvent",
                   L"SlowScanRecognizer");
}

void CSlowScanRecognizer::setDumperCallback(Variant callback) {
  refuseWhileDumping(L"dumperCallback");
  ComPtr<Dispatch> object = optionalObject(callback);
  // dumpEvent is resolved before callback_ changes, so if that lookup throws, both members keep
  // their old values.
  dumpEvent_ = object ? NamedMember(object, L"dumpEvent") : NamedMember();
  callback_ = std::move(object);
}

void CSlowScanRecognizer::ensureEngine(const DataSource& source) {
  // Once built, the engine stays bound to the first source it saw; later sources are fed to that
  // same engine.
  if (engine_) return;
  SlowScanSettings settings = settings_;
  settings.samplingFraction = static_cast<float>(samplingFraction_);
  settings.holdoutFraction = static_cast<float>(holdoutFraction_);
  auto engine = std::make_unique<smeared_recognizer>(settings);
  engine->bind(source);
  engine_ = std::move(engine);
}

Variant CSlowScanRecognizer::processRow(Variant ds) {
  // The engine's chains and history are in use while dumpEvent runs.
  refuseWhileDumping(L"processRow");
  const ComPtr<Dispatch> object = optionalObject(ds);
  if (!engine_) {
    // No engine and no row: there is nothing to flush, so EMPTY is returned.
    if (!object) return Variant();
    ensureEngine(resolveDataSourceArgument(object.get()));
  }
  // Set only after the checks; the destructor clears the flag on every exit, thrown ones included.
  HandlerCallScope dumping(dumping_);
  if (object) {
    const HeldDataSource source(object.get());
    engine_->process_row(*source, *this);
  } else {
    // Ending a long history is the one long loop here; a stopped run (asked through the
    // script's callback) leaves the rest unread.
    const ScriptRunNotificator stop(nullptr, callback_.get());
    // Only the script's run is asked: the own notificator is null here.
    engine_->flush(*this, &stop);
    if (stop.isAborted()) throw ComError(E_ABORT);
  }
  // -1 is the automation form of true.
  return Variant(std::int32_t{-1});
}

namespace {

// A few milliseconds of rows: a Stop is heard at once, and asking costs nothing.
constexpr std::int64_t kRowsBetweenStopChecks = 2048;

// One scanner's probes, as the script following its chains needs them.
struct ScannerProbes {
  std::vector<Variant> ids, seconds, addresses, ports;
  void clear() {
    ids.clear();
    seconds.clear();
    addresses.clear();
    ports.clear();
  }
};

std::unordered_set<std::wstring> textsOf(const Variant& values) {
  // EMPTY or NULL gives an empty set, which turns the pass filter off.
  std::unordered_set<std::wstring> texts;
  if (values.deref().isEmptyOrNull()) return texts;
  for (const std::wstring& text : columnNamesOf(values)) texts.insert(text);
  return texts;
}

NamedMember requiredScannerDone(const ComPtr<Dispatch>& callback) {
  try {
    return NamedMember(callback, L"scannerDone");
  } catch (const ComError& e) {
    // Any failure other than a missing member passes through unchanged.
    if (e.hr() != DISP_E_UNKNOWNNAME) throw;
    throw ComError(DISP_E_UNKNOWNNAME, L"processDataSource needs a dumperCallback with a scannerDone method",
                   L"SlowScanRecognizer");
  }
}

}  // namespace

void CSlowScanRecognizer::processDataSource(Variant ds, Variant scannerColumn, Variant passColumn, Variant passValues) {
  refuseWhileDumping(L"processDataSource");
  if (!callback_) {
    throw ComError(E_INVALIDARG, L"Set a dumperCallback before passing a data source to processDataSource",
                   L"SlowScanRecognizer");
  }
  const ComPtr<Dispatch> object = optionalObject(ds);
  if (!object) {
    throw ComError(E_INVALIDARG, L"processDataSource needs an open DataSource object", L"SlowScanRecognizer");
  }
  // Resolved before the loop, so a callback without scannerDone fails before any row is read.
  NamedMember scannerDone = requiredScannerDone(callback_);
  const std::wstring scannerName = nameOf(scannerColumn);
  const std::wstring passName = nameOf(passColumn);
  const std::unordered_set<std::wstring> passed = textsOf(passValues);
  const HeldDataSource source(object.get());
  // The script cannot interrupt a loop of ours: it asks its own run, and the run of the thread.
  const ScriptRunNotificator scriptRun(nullptr, callback_.get());
  HandlerCallScope dumping(dumping_);
  std::optional<std::wstring> scanner;
  ScannerProbes probes;
  std::int64_t dumpedBefore = dumped_;  // as the scanner's rows began
  const auto scannerEnds = [&] {
    if (!scanner) return;
    // Flushing at each scanner boundary keeps one scanner's chains from mixing with the next; dump
    // raises dumped_ during the flush.
    engine_->flush(*this, &scriptRun);
    if (scriptRun.isAborted()) throw ComError(E_ABORT);
    // Only a scanner with scans has chains for the script to follow.
    if (dumped_ > dumpedBefore) {
      scannerDone.call({Variant(*scanner), variantArrayOf(probes.ids), variantArrayOf(probes.seconds),
                        variantArrayOf(probes.addresses), variantArrayOf(probes.ports)});
    }
    probes.clear();
    dumpedBefore = dumped_;
  };
  // rows counts from 1, so the stop check runs before rows 2048, 4096 and so on.
  for (std::int64_t rows = 1; !source->atEof(); source->moveNext(false), ++rows) {
    if (rows % kRowsBetweenStopChecks == 0) {
      throwIfInterruptionRequested();
      if (scriptRun.isAborted())
        throw ComError(E_ABORT, L"processDataSource was stopped with the script's run", L"SlowScanRecognizer");
    }
    // Returns at once after the first row; an engine already built by processRow or by an earlier
    // call is kept as it is.
    ensureEngine(*source);
    // The invariant locale makes a numeric scanner value give the same text whatever the user's
    // locale.
    std::wstring from = toText(source->getValue(scannerName), LOCALE_INVARIANT);
    // A new scanner starts whenever the value changes, so a scanner whose rows are not contiguous
    // is reported once per run of its rows.
    if (!scanner || from != *scanner) {
      scannerEnds();
      scanner = std::move(from);
    }
    // Probes are kept for every row, passed ones included, because the pass check comes after.
    probes.ids.push_back(source->getValue(settings_.recordIdColumn));
    probes.seconds.push_back(
        Variant(static_cast<double>(millisecondsOf(source->getValue(settings_.timestampColumn))) / 1000.0));
    probes.addresses.push_back(source->getValue(settings_.addressColumn));
    probes.ports.push_back(source->getValue(settings_.portColumn));
    if (!passed.empty()) {
      // A null value is no listed one.
      const Variant value = source->getValue(passName);
      // A listed value keeps the row from the engine only; its probes are already recorded.
      if (!value.deref().isEmptyOrNull() && passed.contains(toText(value, LOCALE_INVARIANT))) continue;
    }
    engine_->process_row(*source, *this);
  }
  // Reports the last scanner; on an empty source no scanner was set and this returns at once.
  scannerEnds();
}

bool CSlowScanRecognizer::should_dump(const smeared_chain& chain, const smeared_pattern&) {
  // E.g. with minChainLength_ 3, a chain of 2 members is not dumped and one of 3 is.
  return static_cast<std::int64_t>(chain.members.size()) >= minChainLength_;
}

bool CSlowScanRecognizer::dump(const smeared_chain& chain, const smeared_pattern& pattern) {
  // Counted before the dumpEvent check, so processDataSource sees scans even without a dumpEvent.
  ++dumped_;
  if (!dumpEvent_.exists()) return true;
  try {
    return callbackResultIsTrue(dumpEvent_.call({recordIdArray(chain.members), Variant(pattern.describe(chain))}));
  } catch (const ComError& e) {
    // A stopped run must end the analysis; any other failure of the script is its own.
    if (e.hr() == E_ABORT) throw;
    return false;
  }
}

}  // namespace orvane
