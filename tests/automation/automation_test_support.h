// Test support for the automation objects: calling members by name as a script does, and the
// HRESULT a failed call gives.
#pragma once

#include <functional>

#include "platform/com/call_by_name.h"
#include "platform/com/error_guard.h"
#include "platform/oleaut/com_error.h"

namespace orvane::testing {

inline HRESULT failureOf(const std::function<void()>& work) {
  try {
    work();
    return S_OK;
  } catch (const ComError& e) {
    return e.hr();
  }
}

inline Variant asObject(const ComPtr<Dispatch>& object) { return Variant::fromDispatch(ComPtr<Unknown>(object)); }

// Clears the recorded error reports before and after a test.
class RecordedReports {
 public:
  RecordedReports() { clearRecordedErrorReports(); }
  ~RecordedReports() { clearRecordedErrorReports(); }
  std::size_t count() const { return recordedErrorReports().size(); }
};

}  // namespace orvane::testing
