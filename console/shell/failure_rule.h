// The failure rule of the snap-in's console-facing methods: work runs, and a failure it raises
// is shown in a task-modal warning box with no owner and turned into the method's result:
//   ComError: caption its source, text its description (or "Automation error occured. No extra
//     info is available. HRESULT=<code>" when it has none); its HRESULT;
//   std::bad_alloc: "Out of memory" under "Operation failed"; E_OUTOFMEMORY;
//   another std::exception: its message under "Unexpected error."; E_FAIL.
// Other failures pass. GUI thread only.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/hresult.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

// The text of a COM error: its description, else the fallback followed by " HRESULT=" and the
// code as a signed decimal number.
std::wstring comErrorText(const ComError& error, const std::wstring& fallback);

inline constexpr const wchar_t* kAutomationErrorText = L"Automation error occured. No extra info is available.";
inline constexpr const wchar_t* kUnexpectedErrorCaption = L"Unexpected error.";

void showFailure(const std::wstring& caption, const std::wstring& text);

template <class Work>
HRESULT showFailureBox(Work&& work) {
  try {
    return work();
  } catch (const ComError& error) {
    showFailure(error.source(), comErrorText(error, kAutomationErrorText));
    return error.hr();
  } catch (const std::bad_alloc&) {
    showFailure(L"Operation failed", L"Out of memory");
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    showFailure(kUnexpectedErrorCaption, fromUtf8(error.what()));
    return E_FAIL;
  }
}

}  // namespace orvane
