#include "automation/dispatch_aggregation_handler.h"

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

}  // namespace orvane
