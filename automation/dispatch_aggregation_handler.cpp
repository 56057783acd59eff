#include "automation/dispatch_aggregation_handler.h"

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"

namespace orvane {

DispatchAggregationHandler::DispatchAggregationHandler(ComPtr<Dispatch> handler)
    : groupInitiated_(handler, L"groupInitiated"),
      centerComplete_(handler, L"centerComplete"),
      groupComplete_(handler, L"groupComplete"),
      centerCompleteEx_(handler, L"centerCompleteEx", kOptional) {}

bool DispatchAggregationHandler::groupInitiated(const Variant& key) {
  return callbackResultIsTrue(groupInitiated_.call({key}));
}

bool DispatchAggregationHandler::centerComplete(const Variant& id, std::int32_t count) {
  return callbackResultIsTrue(centerComplete_.call({id, Variant(count)}));
}

bool DispatchAggregationHandler::groupComplete(const Variant& key) {
  return callbackResultIsTrue(groupComplete_.call({key}));
}

bool DispatchAggregationHandler::centerCompleteEx(const Variant& id, const Variant& values) {
  return callbackResultIsTrue(centerCompleteEx_.call({id, values}));
}

namespace {

NamedMember requiredBusiestWindow(const ComPtr<Dispatch>& handler) {
  try {
    return NamedMember(handler, L"busiestWindow");
  } catch (const ComError& e) {
    if (e.hr() != DISP_E_UNKNOWNNAME) throw;
    throw ComError(DISP_E_UNKNOWNNAME, L"processDataSource needs an eventHandler with a busiestWindow method",
                   L"AggregationCalculator");
  }
}

}  // namespace

DispatchBusiestWindowsReceiver::DispatchBusiestWindowsReceiver(ComPtr<Dispatch> handler)
    : windowLimit_(handler, L"windowLimit", kOptional), busiestWindow_(requiredBusiestWindow(handler)) {}

std::optional<double> DispatchBusiestWindowsReceiver::windowLimit(const Variant& key) {
  if (!windowLimit_.exists()) return std::nullopt;
  const Variant answer = windowLimit_.call({key});
  if (answer.deref().isEmptyOrNull()) return std::nullopt;
  return toDouble(answer, LOCALE_INVARIANT);
}

void DispatchBusiestWindowsReceiver::busiestWindow(const Variant& key, std::int32_t peak, const Variant& id,
                                                   const std::vector<Variant>& beyond) {
  busiestWindow_.call({key, Variant(peak), id, variantArrayOf(beyond)});
}

}  // namespace orvane
