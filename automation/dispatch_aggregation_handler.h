// The event handler of an AggregationCalculator as a script gives it: an object whose methods
// groupInitiated, centerComplete and groupComplete (required) and centerCompleteEx (optional)
// are called by name, their identifiers looked up once.
//
// Each answer is read as a truth value (EMPTY is false); a failing call, or an answer that is
// no truth value, throws the ComError of the call or conversion. One thread, as the handler.
#pragma once

#include "analysis/streams/aggregation_engine.h"
#include "platform/com/call_by_name.h"

namespace orvane {

class DispatchAggregationHandler final : public AggregationHandler {
 public:
  // Looks the four names up on the handler: a missing required one throws ComError
  // DISP_E_UNKNOWNNAME.
  explicit DispatchAggregationHandler(ComPtr<Dispatch> handler);

  bool groupInitiated(const Variant& key) override;
  bool centerComplete(const Variant& id, std::int32_t count) override;
  bool groupComplete(const Variant& key) override;
  bool hasCenterCompleteEx() const override { return centerCompleteEx_.exists(); }
  bool centerCompleteEx(const Variant& id, const Variant& values) override;

 private:
  NamedMember groupInitiated_;
  NamedMember centerComplete_;
  NamedMember groupComplete_;
  NamedMember centerCompleteEx_;
};

}  // namespace orvane
