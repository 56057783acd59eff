// Script components written to break their host, run as the console runs schemas: each call
// ends within its time budget (plus a margin for slow machines and sanitizer builds) with
// E_ABORT or a clear error, and the process goes on serving other components.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/ado/catalog.h"
#include "platform/com/call_by_name.h"
#include "platform/registry/registry.h"
#include "platform/script/script_component.h"
#include "tests/automation/in_process_classes.h"
#include "tests/automation/inline_component.h"
#include "tests/automation/script_fakes.h"
#include "tests/platform/com/registry_scope.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::dataSourceObject;
using testing::objectValue;
using testing::TableSource;
namespace fs = std::filesystem;

// Added to each case's limit: a 1000 ms budget allows 3500 ms in all, and a 300 ms stop allows
// 2800 ms.
constexpr auto kMargin = 2500ms;
// 64 << 20 bytes is 64 MB, the memoryLimitBytes that SetUp gives every component. It matches the
// phrase expected from the doubling string case.
constexpr std::size_t kMemoryLimit = std::size_t{64} << 20;
// SetUp registers this ProgID and CLSID in the scoped registry with a Control key, so that new
// ActiveXObject in the control case finds a registered control.
constexpr const wchar_t* kControlProgId = L"OrvaneTest.Control";
constexpr const wchar_t* kControlClsid = L"{4F7C2A10-3B5D-4E61-9A2B-7C8D9E0F1A2B}";

// One row of the parameterised table. Its name, stripped to letters and digits, becomes the test
// name.
struct HostileCase {
  const char* name;
  std::string script;         // the body of a component with run(ds, database, fifo); @SELF@ is its path
  // For S_OK cases, phrase is looked up in the text run returns. For failures, it is looked up in
  // the ComError's description.
  HRESULT failure;            // what the call fails with; S_OK: it returns
  std::wstring phrase;        // in the failure's description, or in what run returns (the analysers
                              // give scripts the HRESULT only: their message goes to the user)
  std::chrono::milliseconds budget = 1000ms;
  // When nonzero, a separate thread sets the stop flag after this delay. The time limit is then
  // stopAfter plus kMargin instead of budget plus kMargin.
  std::chrono::milliseconds stopAfter{0};  // sets the run's stop flag after this long (0: never)
  // Such a case runs its call with a timeBudget of 0. Its budget field, kReleaseBudget, serves
  // only in the elapsed-time limit.
  bool limitedOnRelease = false;            // the budget is the release budget: time the release
};

// The column names match the table that probes() builds: RecId, Time, Dst and DstPort.
const std::string kScanFeeding = R"(
  var recognizer = new ActiveXObject("OrvaneAutomation.SlowScanRecognizer");
  recognizer.timestampColumn = "Time";
  recognizer.recidColumn = "RecId";
  recognizer.portColumn = "DstPort";
  recognizer.ipColumn = "Dst";
)";

// A handler that opens the DataSource ds (which its analyser is reading) over database anew.
const std::string kReopening = R"(
  var seen = "";
  var reopen = function () {
    try { ds.Open("select 1 as x", database, 0, 1); } catch (e) { seen = e.description; }
    return true;
  };
)";

// Built fresh for each call. The cases with a handler catch the host's error inside the script and
// return its description, so that text is what the case expects.
std::vector<HostileCase> hostileCases() {
  return {
      {"dumpEvent re-entering its recognizer",
       "function run(ds) {" + kScanFeeding + R"(
          var seen = "";
          recognizer.dumperCallback = { dumpEvent: function (ids, text) {
            try { recognizer.processRow(ds); } catch (e) { seen = e.description; }
            try { recognizer.dumperCallback = null; } catch (e) { seen += " / " + e.description; }
            return true;
          } };
          for (; !ds.atEof(); ds.moveNext()) recognizer.processRow(ds);
          recognizer.processRow(null);
          return seen;
        })",
       S_OK, L"0x8000FFFF / 0x8000FFFF"},
      {"handler reopening the source its calculator reads",
       "function run(ds, database) {" + kReopening + R"(
          var calculator = new ActiveXObject("OrvaneAutomation.AggregationCalculator");
          calculator.groupingColumns = ["Dst"];
          calculator.timeColumnName = "Time";
          calculator.primaryKey = "RecId";
          calculator.timeInterval = 10;
          calculator.eventHandler = { groupInitiated: reopen, centerComplete: reopen, groupComplete: reopen };
          for (; !ds.atEof(); ds.moveNext()) calculator.processRow(ds);
          calculator.processRow(null);
          return seen;
        })",
       S_OK, L"0x8000FFFF"},
      {"dumpEvent reopening the source of the periodic search",
       "function run(ds, database) {" + kReopening + R"(
          var detector = new ActiveXObject("OrvaneAutomation.DT05102006");
          detector.recordIdColumn = "RecId";
          detector.timestampColumn = "Time";
          detector.groupingColumn = "Dst";
          detector.maxInterval = 900;
          detector.shortestSequenceLength = 3;
          detector.analizeDataSource(ds, 0, { dumpEvent: reopen });
          return seen;
        })",
       S_OK, L"0x8000FFFF"},
      {"global code binding its own component",
       "var self = GetObject(\"script:@SELF@\");\nfunction run() { return 1; }", DISP_E_EXCEPTION,
       L"bind each other more than 8 deep"},
      {"creating a control", "function run() { return new ActiveXObject(\"OrvaneTest.Control\"); }",
       DISP_E_EXCEPTION, L"is a control, which makes a window"},
      {"regular expression that backtracks for ever",
       "function run() { return /^(a+)+$/.test(\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!\"); }", E_ABORT,
       L"ran longer than 1 s"},
      {"regular expression past the run's stop flag",
       "function run() { return /^(a+)+$/.test(\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!\"); }", E_ABORT,
       L"the run was cancelled", 60000ms, 300ms},
      {"sparse array returned to the host", "function run() { var a = []; a[300000000] = 1; return a; }",
       E_OUTOFMEMORY, L"too large to pass to the host"},
      {"sparse array passed to a host object",
       R"(function run() {
          var a = []; a[300000000] = 1;
          var list = new ActiveXObject("OrvaneAutomation.ValueList");
          list.values = a;
        })",
       DISP_E_EXCEPTION, L"too large to pass to the host"},
      {"array holding itself", "function run() { var a = [1]; a.push(a); return a; }", DISP_E_TYPEMISMATCH,
       L"an array holding itself"},
      {"recursive SQL query",
       R"(function run(ds, database) {
          var connection = new ActiveXObject("ADODB.Connection");
          connection.Open(database);
          var rs = connection.Execute("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) AS c FROM n");
          return rs.Fields(0).Value;
        })",
       E_ABORT, L"ran longer than 1 s"},
      // SQLite files are read by the system's own back end only (an ODBC statement that never
      // ends is cancelled: SqliteOdbcDriver.ALongStatementIsCancelledWhenTheWorkIsInterrupted).
      {"SQLite file through an ODBC driver",
       R"(function run(ds, database) {
          var connection = new ActiveXObject("ADODB.Connection");
          connection.Open(database.replace("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=", "DRIVER={SQLite3};Database="));
        })",
       DISP_E_EXCEPTION, L"SQLite database files are read through the Jet provider"},
      {"named pipe as a saved recordset",
       R"(function run(ds, database, fifo) {
          var rs = new ActiveXObject("ADODB.Recordset");
          rs.Open(fifo, "Provider=MSPersist;");
          return rs.RecordCount;
        })",
       DISP_E_EXCEPTION, L"not a regular file"},
      {"/dev/zero as a saved recordset",
       R"(function run() {
          var rs = new ActiveXObject("ADODB.Recordset");
          rs.Open("/dev/zero", "Provider=MSPersist;");
          return rs.RecordCount;
        })",
       DISP_E_EXCEPTION, L"not a regular file"},
      {"named pipe as a database",
       R"(function run(ds, database, fifo) {
          var connection = new ActiveXObject("ADODB.Connection");
          connection.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fifo);
        })",
       DISP_E_EXCEPTION, L"is not a database file"},
      {"finalizer looping inside a call",
       R"(function run() {
          var o = {};
          Duktape.fin(o, function () { for (;;) {} });
          o = null;
          Duktape.gc();
          return 1;
        })",
       E_ABORT, L"ran longer than 1 s"},
      {"finalizer looping when the component is released",
       "var kept = {};\nDuktape.fin(kept, function () { for (;;) {} });\nfunction run() { return 1; }", S_OK, L"1",
       ScriptEngine::kReleaseBudget, 0ms, true},
      // A budget long enough that the memory limit, not the clock, ends it on a slow machine.
      {"string doubled towards 2 GB", "function run() { var s = \"x\"; for (;;) s = s + s; }", E_OUTOFMEMORY,
       L"needed more than 64 MB of memory", 30000ms},
  };
}

// Each test gets a fresh scratch folder, a scoped registry and the module's classes registered in
// this process. Those registrations last as long as classes_, so scripts can create the module's
// objects by ProgID.
class HostileComponents : public ::testing::TestWithParam<HostileCase> {
 protected:
  // The models folder is the only allowed root, so every component bound here and every @SELF@
  // path must lie inside it.
  void SetUp() override {
    fs::create_directories(models());
    context_.allowedRoots = {fromUtf8(models().string())};
    context_.limits.memoryLimitBytes = kMemoryLimit;
    // A new Jet database is created for each test. Its connection string is run's second argument,
    // and the ODBC case rewrites its prefix.
    database_ = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder_.wide("events.mdb");
    ado::Catalog::create(database_);
    fifo_ = folder_.path() / "pipe";
    // The named pipe is run's third argument. If it can't be made, SetUp stops the test before any
    // case runs.
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    // The ProgID's default value names the CLSID, and the CLSID key gets a Control subkey.
    const RegistryKey classes = registry_.registry().root(RootKey::ClassesRoot);
    classes.createKey(kControlProgId).createKey(L"CLSID").setString(L"", kControlClsid);
    classes.createKey(std::wstring(L"CLSID\\") + kControlClsid).createKey(L"Control");
  }

  fs::path models() const { return folder_.path() / "models"; }

  // Probes of one address at successive ports, ten minutes apart: a slow scan, a periodic
  // sequence and one aggregation group.
  static testing::SourceObject probes() {
    std::vector<std::vector<Variant>> rows;
    // Six rows ten minutes apart: row i has RecId i+1, time 600·i and port 20+i, so the last row
    // is RecId 6 at 3000 s on port 25.
    for (int i = 0; i < 6; ++i) rows.push_back({Variant(i + 1), at(600.0 * i), Variant(L"10.0.0.7"), Variant(20 + i)});
    return dataSourceObject(TableSource({L"RecId", L"Time", L"Dst", L"DstPort"}, std::move(rows)));
  }

  testing::ScratchFolder folder_;
  testing::RegistryScope registry_;
  std::vector<std::unique_ptr<ClassObjectRegistration>> classes_ = testing::registerAutomationClassesInProcess();
  ScriptHostContext context_;
  std::wstring database_;
  fs::path fifo_;
};

TEST_P(HostileComponents, EndWithinTheBudgetAndLeaveTheHostServing) {
  const HostileCase& c = GetParam();
  // Stop-flag and release cases run with a timeBudget of 0, so their outcome comes from the flag
  // ("the run was cancelled") or from the release. For example, the regular expression case
  // stopped after 300 ms must finish within 2800 ms.
  context_.limits.timeBudget = c.limitedOnRelease || c.stopAfter.count() > 0 ? 0ms : c.budget;
  // A new flag for each run, shared with the stopper thread through the shared_ptr.
  context_.limits.stop = std::make_shared<std::atomic<bool>>(false);
  std::string script = c.script;
  const fs::path file = models() / "hostile.wsc";
  // Replaces each "@SELF@" (6 characters) with the component's own file path, so global code can
  // bind the component it belongs to.
  for (std::size_t self; (self = script.find("@SELF@")) != std::string::npos;) script.replace(self, 6, file.string());

  // A default-constructed jthread runs nothing. When one is started, it is joined when the test
  // ends.
  std::jthread stopper;
  if (c.stopAfter.count() > 0)
    stopper = std::jthread([stop = context_.limits.stop, after = c.stopAfter] {
      std::this_thread::sleep_for(after);
      *stop = true;
    });
  // The clock starts before binding, so global code that runs when the component binds counts
  // against the limit too.
  const auto started = std::chrono::steady_clock::now();
  HRESULT failure = S_OK;
  std::wstring text;
  // Binding and calling both sit inside the try, so a failure in either is recorded the same way.
  try {
    ComPtr<ScriptComponent> component = testing::bindInlineComponent(models(), "hostile", script, context_);
    const testing::SourceObject ds = probes();
    text = toText(callMethod(*component, L"run", {objectValue(ds), Variant(database_), Variant(fromUtf8(fifo_.string()))}));
  } catch (const ComError& e) {
    failure = e.hr();
    text = e.description();
  }
  const auto took = std::chrono::steady_clock::now() - started;

  EXPECT_EQ(failure, c.failure) << toUtf8(text);
  EXPECT_NE(text.find(c.phrase), std::wstring::npos) << toUtf8(text);
  // Example: a 1000 ms budget gives 3500 ms, and a stopAfter of 300 ms gives 2800 ms.
  const auto limit = (c.stopAfter.count() > 0 ? c.stopAfter : c.budget) + kMargin;
  EXPECT_LT(took, limit) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

  // The host goes on: a sound component binds and runs with the same limits.
  context_.limits.stop = std::make_shared<std::atomic<bool>>(false);
  // The budget is put back because the release and stop cases left it at 0.
  context_.limits.timeBudget = 1000ms;
  ComPtr<ScriptComponent> sound = testing::bindInlineComponent(models(), "sound", "function run() { return 6 * 7; }", context_);
  // 6 * 7 is 42. Returning it shows the engine still binds and runs after the hostile case.
  EXPECT_EQ(callMethod(*sound, L"run"), Variant(42));
}

// Names keep only letters and digits, so "creating a control" becomes "creatingacontrol" as its
// test name.
INSTANTIATE_TEST_SUITE_P(Table, HostileComponents, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

}  // namespace
}  // namespace orvane
