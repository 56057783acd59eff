/*
 * Exposes the aggregation engine to scripts in two ways. Property setters record settings and drop
 * any running engine. processRow builds an engine lazily from a settings() snapshot and feeds it
 * one row per call. processDataSource and processDenseWindows each build a pass of their own and
 * drive it over a whole source through readToEnd. callingHandler_ is the shared state: it is held
 * by a HandlerCallScope whenever the engine or a pass may call the handler, and discardEngine,
 * processRow and wholeSourceOf refuse to run while it is held.
 */
#include "automation/aggregation_calculator.h"

#include <stdexcept>

#include "automation/data_source_object.h"
#include "automation/object_argument.h"
#include "automation/text_property.h"
#include "automation/dispatch_aggregation_handler.h"
#include "automation/handler_call_scope.h"
#include "automation/script_run_notificator.h"
#include "platform/oleaut/safe_array_vector.h"
#include "platform/win32/interruption.h"

namespace orvane {

namespace {

// A few milliseconds of rows: a Stop is heard at once, and asking costs nothing.
constexpr std::int64_t kRowsBetweenStopChecks = 2048;

}  // namespace

// The handler wrapper is declared before the engine because members are built in declaration order
// and the engine is constructed with a reference to it.
struct CAggregationCalculator::Running {
  Running(ComPtr<Dispatch> handler_p, AggregationSettings settings)
      : handler(std::move(handler_p)), engine(std::move(settings), handler) {}
  DispatchAggregationHandler handler;
  AggregationEngine engine;
};

// attach is given a local copy, so the stored property is left as it is; the names keep the
// array's index order.
std::vector<std::wstring> columnNamesOf(const Variant& value) {
  Variant copy = value;
  const SafeArrayVector texts = SafeArrayVector::attach(copy, VT_BSTR);
  std::vector<std::wstring> names;
  for (std::int64_t i = 0; i < texts.size(); ++i) names.push_back(texts.at(i).bstr());
  return names;
}

CAggregationCalculator::CAggregationCalculator() = default;
CAggregationCalculator::~CAggregationCalculator() = default;

// The check comes before the reset, so a refused change from inside a handler leaves the running
// engine and its group intact.
void CAggregationCalculator::discardEngine() {
  if (callingHandler_) {
    throw ComError(E_UNEXPECTED,
                   L"The aggregation cannot be changed by its own event handler while it runs",
                   L"AggregationCalculator");
  }
  running_.reset();
}

void CAggregationCalculator::setGroupingColumns(Variant value) {
  discardEngine();
  groupingColumns_ = std::move(value);
}

// The range check runs before discardEngine: setting 1 throws E_INVALIDARG and both the engine and
// the old interval survive.
void CAggregationCalculator::setTimeInterval(std::int32_t seconds) {
  if (seconds < 2) throw ComError(E_INVALIDARG);
  discardEngine();
  timeInterval_ = seconds;
}

// Narrowed to single precision with no range check here.
void CAggregationCalculator::setSamplingPercentage(double fraction) {
  discardEngine();
  samplingFraction_ = static_cast<float>(fraction);
}

void CAggregationCalculator::setHoldoutPercentage(double fraction) {
  discardEngine();
  holdoutFraction_ = static_cast<float>(fraction);
}

Variant CAggregationCalculator::eventHandler() const {
  return Variant::fromDispatch(ComPtr<Unknown>(handler_));
}

void CAggregationCalculator::setEventHandler(Variant handler) {
  // The argument is converted before anything is discarded, so a bad handler argument leaves the
  // engine running.
  ComPtr<Dispatch> object = optionalObject(handler);
  discardEngine();
  handler_ = std::move(object);
}

Variant CAggregationCalculator::timeColumnName() const { return textOrNull(timeColumnName_); }
// Unlike the other setters, this does not discard the engine; the new name reaches only the next
// build.
void CAggregationCalculator::setTimeColumnName(Variant name) {
  timeColumnName_ = optionalTextOf(name);
}
Variant CAggregationCalculator::primaryKey() const { return textOrNull(primaryKey_); }
void CAggregationCalculator::setPrimaryKey(Variant name) {
  primaryKey_ = optionalTextOf(name);
}

void CAggregationCalculator::setDistinctColumns(Variant value) {
  discardEngine();
  distinctColumns_ = std::move(value);
}

// A fresh snapshot on every call; an unset time or key column becomes empty text, and
// distinctColumn is filled only when the value is not EMPTY or NULL, so "" still selects the
// distinct engine.
AggregationSettings CAggregationCalculator::settings() const {
  AggregationSettings settings;
  settings.groupingColumns = columnNamesOf(groupingColumns_);
  settings.timeColumn = timeColumnName_.value_or(L"");
  settings.primaryKeyColumn = primaryKey_.value_or(L"");
  if (!distinctColumns_.deref().isEmptyOrNull()) settings.distinctColumn = toText(distinctColumns_);
  settings.intervalSeconds = timeInterval_;
  settings.samplingFraction = samplingFraction_;
  settings.holdoutFraction = holdoutFraction_;
  return settings;
}

void CAggregationCalculator::build() {
  if (!handler_) {
    throw ComError(E_INVALIDARG, L"Set an eventHandler before passing rows to processRow",
                   L"AggregationCalculator");
  }
  running_ = std::make_unique<Running>(handler_, settings());
}

// The guard runs first, then the lazy build, so even a first call with null builds an engine and
// ends its (empty) group. The scope is taken before any engine call, because either branch may
// reach the handler.
std::int32_t CAggregationCalculator::processRow(Variant ds) {
  if (callingHandler_) {
    throw ComError(E_UNEXPECTED, L"processRow cannot be called from the calculator's own event handler",
                   L"AggregationCalculator");
  }
  if (!running_) build();
  const ComPtr<Dispatch> object = optionalObject(ds);
  HandlerCallScope calling(callingHandler_);
  if (!object) return running_->engine.endOfData() ? 1 : 0;
  const HeldDataSource source(object.get());
  // A row the engine takes maps to -1 and a refused one to 0; the end-of-data branch maps
  // groupComplete's true to 1.
  return running_->engine.processRow(*source) ? -1 : 0;
}

// Runs the checks in a fixed order (re-entry, handler, source), all before any row is read.
ComPtr<Dispatch> CAggregationCalculator::wholeSourceOf(const Variant& ds, const wchar_t* pass) const {
  if (callingHandler_) {
    throw ComError(E_UNEXPECTED, std::wstring(pass) + L" cannot be called from the calculator's own event handler",
                   L"AggregationCalculator");
  }
  if (!handler_) {
    throw ComError(E_INVALIDARG, L"Set an eventHandler before passing a data source to " + std::wstring(pass),
                   L"AggregationCalculator");
  }
  ComPtr<Dispatch> object = optionalObject(ds);
  if (!object) {
    throw ComError(E_INVALIDARG, std::wstring(pass) + L" needs an open DataSource object", L"AggregationCalculator");
  }
  return object;
}

// rows counts the row about to be processed, so the stop checks run before rows 2048, 4096 and so
// on. If a stop throws, endOfData is never called.
template <class Pass>
void CAggregationCalculator::readToEnd(DataSource& source, Pass& pass, const wchar_t* name) {
  // The script cannot interrupt a loop of ours: it asks its own run, and the run of the thread.
  const ScriptRunNotificator scriptRun(nullptr, handler_.get());
  HandlerCallScope calling(callingHandler_);
  for (std::int64_t rows = 1; !source.atEof(); source.moveNext(false), ++rows) {
    if (rows % kRowsBetweenStopChecks == 0) {
      throwIfInterruptionRequested();
      if (scriptRun.isAborted())
        throw ComError(E_ABORT, std::wstring(name) + L" was stopped with the script's run", L"AggregationCalculator");
    }
    pass.processRow(source);
  }
  pass.endOfData();
}

// The pass gets its own settings snapshot; running_ and its open group are not touched.
void CAggregationCalculator::processDataSource(Variant ds) {
  const ComPtr<Dispatch> object = wholeSourceOf(ds, L"processDataSource");
  const HeldDataSource source(object.get());
  DispatchBusiestWindowsReceiver receiver(handler_);
  BusiestWindowsPass pass(settings(), receiver);
  readToEnd(*source, pass, L"processDataSource");
}

void CAggregationCalculator::processDenseWindows(Variant ds, double floor) {
  const ComPtr<Dispatch> object = wholeSourceOf(ds, L"processDenseWindows");
  const HeldDataSource source(object.get());
  DispatchDenseWindowsReceiver receiver(handler_);
  DenseWindowsPass pass(settings(), floor, receiver);
  readToEnd(*source, pass, L"processDenseWindows");
}

}  // namespace orvane
