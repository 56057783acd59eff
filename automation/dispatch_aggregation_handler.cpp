/*
 * Adapts a script's handler object to the aggregation engine's callback interfaces. Each
 * constructor resolves the handler's method names into NamedMember objects once. Each override
 * packs its arguments into variants and calls the method by name, and processRow answers are read
 * as truth values. requiredMember turns a missing required method into a message naming the pass
 * that needs it.
 */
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

// The handler's method a whole-source pass cannot run without; its absence said in words.
NamedMember requiredMember(const ComPtr<Dispatch>& handler, const wchar_t* name, const wchar_t* pass) {
  try {
    return NamedMember(handler, name);
  } catch (const ComError& e) {
    // Only an unknown name is reworded; any other lookup failure passes through unchanged.
    if (e.hr() != DISP_E_UNKNOWNNAME) throw;
    throw ComError(DISP_E_UNKNOWNNAME,
                   std::wstring(pass) + L" needs an eventHandler with a " + name + L" method",
                   L"AggregationCalculator");
  }
}

}  // namespace

DispatchBusiestWindowsReceiver::DispatchBusiestWindowsReceiver(ComPtr<Dispatch> handler)
    : windowLimit_(handler, L"windowLimit", kOptional), busiestWindow_(requiredMember(handler, L"busiestWindow", L"processDataSource")) {}

std::optional<double> DispatchBusiestWindowsReceiver::windowLimit(const Variant& key) {
  if (!windowLimit_.exists()) return std::nullopt;
  const Variant answer = windowLimit_.call({key});
  if (answer.deref().isEmptyOrNull()) return std::nullopt;
  // LOCALE_INVARIANT makes a text answer such as "2.5" read as 2.5, whatever the user's decimal
  // separator is.
  return toDouble(answer, LOCALE_INVARIANT);
}

void DispatchBusiestWindowsReceiver::busiestWindow(const Variant& key, std::int32_t peak, const Variant& id,
                                                   const std::vector<Variant>& beyond) {
  // busiestWindow_ was resolved through requiredMember, so a constructed receiver always has a
  // method for this call to reach.
  busiestWindow_.call({key, Variant(peak), id, variantArrayOf(beyond)});
}

DispatchDenseWindowsReceiver::DispatchDenseWindowsReceiver(ComPtr<Dispatch> handler)
    : denseRows_(requiredMember(handler, L"denseRows", L"processDenseWindows")) {}

void DispatchDenseWindowsReceiver::denseRows(const Variant& key, const std::vector<Variant>& ids,
                                             const std::vector<Variant>& seconds, const std::vector<Variant>& values) {
  // The three vectors become separate arrays in the order ids, seconds, values, which is the order
  // of the script method's parameters.
  denseRows_.call({key, variantArrayOf(ids), variantArrayOf(seconds), variantArrayOf(values)});
}

}  // namespace orvane
