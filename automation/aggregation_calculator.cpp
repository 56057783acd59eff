#include "automation/aggregation_calculator.h"

#include <stdexcept>

#include "automation/data_source_holder.h"
#include "automation/text_property.h"
#include "automation/dispatch_aggregation_handler.h"
#include "platform/com/error_guard.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {

struct AggregationCalculator::Running {
  Running(ComPtr<Dispatch> handler_p, AggregationSettings settings)
      : handler(std::move(handler_p)), engine(std::move(settings), handler) {}
  DispatchAggregationHandler handler;
  AggregationEngine engine;
};

namespace {

// Marks the calculator busy while its handler runs, so that the handler cannot pull the engine
// from under the call it is answering.
class CallingScope {
 public:
  explicit CallingScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~CallingScope() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

std::vector<std::wstring> columnNamesOf(const Variant& value) {
  const Variant& v = value.deref();
  if (v.isEmpty()) return {};
  if (!v.isArray()) throw std::invalid_argument("Invalid argument passed to attach()");
  if (v.array().dimensions() != 1) throw std::invalid_argument("Only one-dimensional arrays are supported");
  std::vector<std::wstring> names;
  for (const Variant& element : v.array().data()) names.push_back(toText(element));
  return names;
}

AggregationCalculator::AggregationCalculator() = default;
AggregationCalculator::~AggregationCalculator() = default;

void AggregationCalculator::discardEngine() {
  if (callingHandler_) {
    throw ComError(E_UNEXPECTED,
                   L"The aggregation cannot be changed by its own event handler while it runs",
                   L"AggregationCalculator");
  }
  running_.reset();
}

void AggregationCalculator::setGroupingColumns(Variant value) {
  callGuarded([&] {
    discardEngine();
    groupingColumns_ = std::move(value);
  });
}

void AggregationCalculator::setTimeInterval(std::int32_t seconds) {
  callGuarded([&] {
    if (seconds < 2) throw ComError(E_INVALIDARG);
    discardEngine();
    timeInterval_ = seconds;
  });
}

void AggregationCalculator::setSamplingPercentage(double fraction) {
  callGuarded([&] {
    discardEngine();
    samplingFraction_ = static_cast<float>(fraction);
  });
}

void AggregationCalculator::setHoldoutPercentage(double fraction) {
  callGuarded([&] {
    discardEngine();
    holdoutFraction_ = static_cast<float>(fraction);
  });
}

Variant AggregationCalculator::eventHandler() const {
  return Variant::fromDispatch(ComPtr<Unknown>(handler_));
}

void AggregationCalculator::setEventHandler(Variant handler) {
  callGuarded([&] {
    ComPtr<Dispatch> object = optionalObject(handler);
    discardEngine();
    handler_ = std::move(object);
  });
}

Variant AggregationCalculator::timeColumnName() const { return textOrNull(timeColumnName_); }
void AggregationCalculator::setTimeColumnName(Variant name) {
  callGuarded([&] { timeColumnName_ = optionalTextOf(name); });
}
Variant AggregationCalculator::primaryKey() const { return textOrNull(primaryKey_); }
void AggregationCalculator::setPrimaryKey(Variant name) {
  callGuarded([&] { primaryKey_ = optionalTextOf(name); });
}

void AggregationCalculator::setDistinctColumns(Variant value) {
  callGuarded([&] {
    discardEngine();
    distinctColumns_ = std::move(value);
  });
}

void AggregationCalculator::build() {
  if (!handler_) {
    throw ComError(E_INVALIDARG, L"Set an eventHandler before passing rows to processRow",
                   L"AggregationCalculator");
  }
  AggregationSettings settings;
  settings.groupingColumns = columnNamesOf(groupingColumns_);
  settings.timeColumn = timeColumnName_.value_or(L"");
  settings.primaryKeyColumn = primaryKey_.value_or(L"");
  if (!distinctColumns_.deref().isEmptyOrNull()) settings.distinctColumn = toText(distinctColumns_);
  settings.intervalSeconds = timeInterval_;
  settings.samplingFraction = samplingFraction_;
  settings.holdoutFraction = holdoutFraction_;
  running_ = std::make_unique<Running>(handler_, std::move(settings));
}

std::int32_t AggregationCalculator::processRow(Variant ds) {
  return callGuarded([&]() -> std::int32_t {
    if (callingHandler_) {
      throw ComError(E_UNEXPECTED, L"processRow cannot be called from the calculator's own event handler",
                     L"AggregationCalculator");
    }
    if (!running_) build();
    const ComPtr<Dispatch> object = optionalObject(ds);
    CallingScope calling(callingHandler_);
    if (object) return running_->engine.processRow(resolveDataSourceArgument(object.get())) ? -1 : 0;
    return running_->engine.endOfData() ? 1 : 0;
  });
}

}  // namespace orvane
