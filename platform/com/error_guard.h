// The method guard of automation objects: exceptions become HRESULTs, and COM errors that
// carry a description are reported to the user.
//
// Outcomes, tested in this order:
//   ComError                      its HRESULT; reported when it has a description, captioned
//                                 with its source or, when that is empty, the default caption;
//                                 never an E_ABORT while the thread's work is asked to end
//                                 (platform/win32/interruption.h): that is the stop or the time
//                                 limit doing its job, and whoever asked learns of it from the
//                                 run, not from a box that holds the run until it is closed
//   std::bad_alloc                E_OUTOFMEMORY, not reported
//   std::runtime_error (and all   E_FAIL, not reported: its text does not reach the caller
//   derived from it)
//   anything else                 E_UNEXPECTED, not reported (std::logic_error included)
//
// Reports go to the process's report sink. A GUI host installs one that shows a task-modal
// box on the GUI thread (marshalling a report made on a worker, which waits for the answer);
// without a sink reports are recorded in memory (the last 100) and written to the debug
// output, so a worker or a program without a GUI never opens a box itself. The sink is called
// on the thread where the error happened. Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/oleaut/com_error.h"

namespace orvane {

struct ErrorReport {
  HRESULT hr = S_OK;
  std::wstring text;
  std::wstring caption;
};

using ErrorReportSink = std::function<void(const ErrorReport&)>;

inline constexpr const wchar_t* kAutomationErrorCaption = L"Automation Error";

// Installs a sink (an empty one restores recording) and returns the one it replaces.
ErrorReportSink setErrorReportSink(ErrorReportSink sink);

// Sends a report to the sink, or records it.
void reportError(const ErrorReport& report);

// The recorded reports, oldest first, and a way to clear them (tests, diagnostics).
std::vector<ErrorReport> recordedErrorReports();
void clearRecordedErrorReports();

// To be called inside a catch block: the HRESULT of the exception being handled, reported as
// above.
HRESULT hresultOfCurrentException(const std::wstring& defaultCaption = kAutomationErrorCaption);

// Runs work under the guard: S_OK, or the failure's HRESULT.
template <class F>
HRESULT runGuarded(F&& work, const std::wstring& defaultCaption = kAutomationErrorCaption) {
  try {
    work();
    return S_OK;
  } catch (...) {
    return hresultOfCurrentException(defaultCaption);
  }
}

// Runs work under the guard and returns its result; a failure is rethrown as a bare ComError
// holding only the HRESULT (the caller learns of it from the code alone, as from a method).
template <class F>
auto callGuarded(F&& work, const std::wstring& defaultCaption = kAutomationErrorCaption) -> decltype(work()) {
  try {
    return work();
  } catch (...) {
    throw ComError(hresultOfCurrentException(defaultCaption));
  }
}

}  // namespace orvane
