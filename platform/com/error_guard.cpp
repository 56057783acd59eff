/*
 * Keeps the process-wide report sink and the in-memory record behind one mutex. It also maps the
 * exception being handled to an HRESULT, reporting described COM errors through reportError.
 */
#include "platform/com/error_guard.h"

#include <deque>
#include <mutex>
#include <new>

#include "platform/win32/debug_output.h"
#include "platform/win32/interruption.h"

namespace orvane {

namespace {

constexpr std::size_t kRecordedLimit = 100;

struct Reports {
  std::mutex mutex;
  ErrorReportSink sink;
  std::deque<ErrorReport> recorded;
};

Reports& reports() {
  // As a function-local static it is built on first use, whatever the order of static
  // initialisation.
  static Reports instance;
  return instance;
}

}  // namespace

ErrorReportSink setErrorReportSink(ErrorReportSink sink) {
  auto& r = reports();
  std::lock_guard lock(r.mutex);
  // After the swap, sink holds the previous one, which is returned.
  std::swap(r.sink, sink);
  return sink;
}

void reportError(const ErrorReport& report) {
  auto& r = reports();
  ErrorReportSink sink;
  {
    std::lock_guard lock(r.mutex);
    // The sink is copied under the lock so that the call below can run unlocked while another
    // thread replaces it.
    sink = r.sink;
    if (!sink) {
      r.recorded.push_back(report);
      // Only the newest kRecordedLimit are kept: the 101st report drops the oldest.
      if (r.recorded.size() > kRecordedLimit) r.recorded.pop_front();
    }
  }
  if (sink) {
    sink(report);  // outside the lock: a box waits for the user
  } else {
    outputDebugString(report.caption + L": " + report.text + L"\n");
  }
}

std::vector<ErrorReport> recordedErrorReports() {
  auto& r = reports();
  std::lock_guard lock(r.mutex);
  return {r.recorded.begin(), r.recorded.end()};
}

void clearRecordedErrorReports() {
  auto& r = reports();
  std::lock_guard lock(r.mutex);
  r.recorded.clear();
}

HRESULT hresultOfCurrentException(const std::wstring& defaultCaption) {
  try {
    // Rethrows the exception being handled, so this must run inside a catch block; called outside
    // one, std::terminate runs.
    throw;
  } catch (const ComError& e) {
    const HRESULT hr = e.hr();
    // An E_ABORT while interruption is requested is a stop or a time limit, so it is returned
    // without a report.
    const bool stopHeard = hr == E_ABORT && interruptionRequested();
    if (!e.description().empty() && !stopHeard)
      reportError({hr, e.description(), e.source().empty() ? defaultCaption : e.source()});
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::runtime_error&) {
    return E_FAIL;
  } catch (...) {
    // Nothing may cross the COM boundary; an exception of no known kind is unexpected.
    return E_UNEXPECTED;
  }
}

}  // namespace orvane
