// The HRESULT of the ComError a call throws, S_OK when it throws none.
#pragma once

#include <functional>

#include "platform/oleaut/com_error.h"

namespace orvane::testing_gui {

inline HRESULT failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ComError& e) {
    return e.hr();
  }
  return S_OK;
}

}  // namespace orvane::testing_gui
