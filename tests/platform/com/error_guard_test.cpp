/*
 * Checks that runGuarded turns whatever its work throws into an HRESULT and reports only COM
 * errors that carry a description. It also checks that an E_ABORT stays quiet only while an
 * InterruptionScope's flag asks the work to end, and that callGuarded returns the work's value or
 * rethrows only the code. Reports go to an installed sink on the throwing thread, or otherwise to
 * the recorded list the tests read. The fixture clears that list before each test and removes any
 * sink afterwards, so no test sees another's reports.
 */
#include "platform/com/error_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "platform/win32/interruption.h"

namespace orvane {
namespace {

class ErrorGuard : public ::testing::Test {
 protected:
  void SetUp() override { clearRecordedErrorReports(); }
  void TearDown() override {
    // Removing the sink sends later reports back to the recorded list, which the next test relies
    // on.
    setErrorReportSink({});
    clearRecordedErrorReports();
  }
};

struct GuardCase {
  const char* what;
  std::function<void()> work;
  HRESULT expected;
  // Empty when the guard is expected to return the code without showing anything.
  std::vector<std::wstring> reported;  // "caption: text"
};

TEST_F(ErrorGuard, OutcomesAndReports) {
  // Only the two ComErrors with a description report; a missing source gives the caption
  // "Automation Error". A bare code, bad_alloc (E_OUTOFMEMORY), runtime_error (E_FAIL) and
  // anything else (E_UNEXPECTED) stay silent.
  const std::vector<GuardCase> cases = {
      {"success", [] {}, S_OK, {}},
      {"COM error with description and source",
       [] { throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch", L"Variant Conversion Library"); },
       DISP_E_TYPEMISMATCH, {L"Variant Conversion Library: Type mismatch"}},
      {"COM error without source", [] { throw ComError(E_INVALIDARG, L"Bad name"); }, E_INVALIDARG,
       {L"Automation Error: Bad name"}},
      {"bare HRESULT", [] { throw ComError(E_POINTER); }, E_POINTER, {}},
      {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY, {}},
      {"runtime error", [] { throw std::runtime_error("model not found"); }, E_FAIL, {}},
      {"invalid argument", [] { throw std::invalid_argument("x"); }, E_UNEXPECTED, {}},
      {"anything else", [] { throw 42; }, E_UNEXPECTED, {}},
  };
  for (const auto& c : cases) {
    // Cleared per case, so each case's list holds only its own reports.
    clearRecordedErrorReports();
    EXPECT_EQ(runGuarded(c.work), c.expected) << c.what;
    std::vector<std::wstring> reported;
    for (const auto& r : recordedErrorReports()) {
      reported.push_back(r.caption + L": " + r.text);
      // Every report carries the same code the guard returned.
      EXPECT_EQ(r.hr, c.expected) << c.what;
    }
    EXPECT_EQ(reported, c.reported) << c.what;
  }
}

// A stop that reaches an object's work ends it with E_ABORT: while the thread's work is asked to
// end that is no failure to show (a box would hold the stopping run until it is closed); the
// same code when nothing asked, and any other code while something did, are reported.
TEST_F(ErrorGuard, AnAbortHeardWhileTheWorkIsAskedToEndIsNotReported) {
  struct Case {
    const char* what;
    bool stopAsked;
    HRESULT thrown;
    std::size_t reports;
  };
  for (const Case c : {Case{"stopped", true, E_ABORT, 0}, Case{"abort nobody asked for", false, E_ABORT, 1},
                       Case{"another failure during a stop", true, E_FAIL, 1}}) {
    clearRecordedErrorReports();
    bool asked = c.stopAsked;
    // The callback reads the bool through the untyped pointer, so `asked` must outlive the scope;
    // true means the work has been asked to end.
    const InterruptionScope run([](const void* flag) noexcept { return *static_cast<const bool*>(flag); }, &asked);
    EXPECT_EQ(runGuarded([&] { throw ComError(c.thrown, L"The work was stopped", L"Script engine"); }), c.thrown)
        << c.what;
    EXPECT_EQ(recordedErrorReports().size(), c.reports) << c.what;
  }
  clearRecordedErrorReports();
  // With no scope at all, E_ABORT is reported like any other failure.
  EXPECT_EQ(runGuarded([] { throw ComError(E_ABORT, L"no scope at all"); }), E_ABORT);
  EXPECT_EQ(recordedErrorReports().size(), 1u);
}

TEST_F(ErrorGuard, CallGuardedRethrowsTheCodeAlone) {
  EXPECT_EQ(callGuarded([] { return 7; }), 7);
  try {
    // The message "secret detail" must not survive: callGuarded rethrows a ComError holding only
    // E_FAIL and an empty description.
    callGuarded([]() -> int { throw std::runtime_error("secret detail"); });
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_FAIL);
    EXPECT_TRUE(e.description().empty());
  }
}

TEST_F(ErrorGuard, AnInstalledSinkGetsReportsFromEveryThread) {
  std::vector<ErrorReport> shown;
  std::vector<std::thread::id> threads;
  setErrorReportSink([&](const ErrorReport& r) {
    shown.push_back(r);
    threads.push_back(std::this_thread::get_id());
  });
  std::thread worker([] { runGuarded([] { throw ComError(E_FAIL, L"disk full", L"Store"); }); });
  worker.join();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, L"Store");
  EXPECT_EQ(shown[0].text, L"disk full");
  // The sink runs on the worker thread that threw, so any move to another thread is the sink's
  // job.
  EXPECT_NE(threads[0], std::this_thread::get_id());  // the sink must marshal, not the guard
  // While a sink is installed, reports bypass the recorded list.
  EXPECT_TRUE(recordedErrorReports().empty());

  const ErrorReportSink previous = setErrorReportSink({});
  // setErrorReportSink hands back the sink it replaced.
  EXPECT_TRUE(static_cast<bool>(previous));
  runGuarded([] { throw ComError(E_FAIL, L"again"); });
  // With the sink gone, the next report lands only in the recorded list.
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(recordedErrorReports().size(), 1u);
}

}  // namespace
}  // namespace orvane
