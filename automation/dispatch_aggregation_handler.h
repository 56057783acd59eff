// The event handler of an AggregationCalculator as a script gives it: an object whose methods
// are called by name, their identifiers looked up once. For processRow: groupInitiated,
// centerComplete and groupComplete (required) and centerCompleteEx (optional); for
// processDataSource: busiestWindow (required) and windowLimit (optional); for
// processDenseWindows: denseRows (required).
//
// Each answer of the processRow protocol is read as a truth value (EMPTY is false); a failing
// call, or an answer that cannot be converted, throws the ComError of the call or conversion.
// One thread, as the handler.
#pragma once

#include "analysis/streams/aggregation_engine.h"
#include "analysis/streams/busiest_windows.h"
#include "analysis/streams/dense_windows.h"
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

class DispatchBusiestWindowsReceiver final : public BusiestWindowsReceiver {
 public:
  // Looks both names up: without busiestWindow, ComError DISP_E_UNKNOWNNAME saying what
  // processDataSource needs.
  explicit DispatchBusiestWindowsReceiver(ComPtr<Dispatch> handler);

  // windowLimit(key): none without the method (a pass that wants the peaks alone calls the
  // script once per group); EMPTY or NULL (a script's undefined or null) is none; any other
  // answer converts to a number without regard to the locale (ComError when it cannot).
  std::optional<double> windowLimit(const Variant& key) override;
  // busiestWindow(key, peak, id, ids): ids an array of VARIANT from 0; the answer is ignored.
  void busiestWindow(const Variant& key, std::int32_t peak, const Variant& id,
                     const std::vector<Variant>& beyond) override;

 private:
  NamedMember windowLimit_;
  NamedMember busiestWindow_;
};

class DispatchDenseWindowsReceiver final : public DenseWindowsReceiver {
 public:
  // Looks denseRows up: without it, ComError DISP_E_UNKNOWNNAME saying what
  // processDenseWindows needs.
  explicit DispatchDenseWindowsReceiver(ComPtr<Dispatch> handler);

  // denseRows(key, ids, seconds, values): three arrays of VARIANT from 0; the answer is ignored.
  void denseRows(const Variant& key, const std::vector<Variant>& ids, const std::vector<Variant>& seconds,
                 const std::vector<Variant>& values) override;

 private:
  NamedMember denseRows_;
};

}  // namespace orvane
