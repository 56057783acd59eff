// SlowScanRecognizer.processDataSource against the per-row protocol: a script that walks the
// rows itself (processRow per row, a flush as each scanner's rows end, the probes kept in
// script, as the firewall type's slow-scan search did) and one that hands the whole source over
// are told the same scans of the same scanners with the same probes, on the same rows.
#include <gtest/gtest.h>

#include "analysis/base/notificator.h"
#include "automation/slow_scan_recognizer.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/inline_component.h"
#include "tests/automation/script_fakes.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::slow_scan_whole_source_test {
namespace {

using namespace orvane::testing;

// One probe row: who sent it, when in seconds, and the address and port it reached.
struct Probe {
  const wchar_t* scanner;
  double seconds;
  const wchar_t* address;
  std::int32_t port;
};

// Rows (RecId, Time, Seconds, Scanner, Dst, DstPort): Seconds as a statement gives the time
// (days * 86400), ids from 1.
SourceObject probes(const std::vector<Probe>& rows) {
  std::vector<std::vector<Variant>> table;
  std::int32_t id = 0;
  for (const Probe& p : rows) {
    // Seconds is derived from the stored date, not from p.seconds, so both scripts read the value
    // as the table holds it.
    const Variant time = at(p.seconds);
    table.push_back({Variant(++id), time, Variant(toDate(time) * 86400.0), Variant(p.scanner), Variant(p.address),
                     Variant(p.port)});
  }
  return dataSourceObject(
      TableSource({L"RecId", L"Time", L"Seconds", L"Scanner", L"Dst", L"DstPort"}, std::move(table)));
}

// How both scripts tell a scanner: "scanner: scans | probes".
const char* const kShared = R"(
function arrayOf(values) { return values instanceof Array ? values : new VBArray(values).toArray(); }
function probeText(id, seconds, address, port) { return id + "@" + seconds + "=" + String(address) + ":" + Number(port); }
var found = [];
function dumpEvent(ids, text) { found.push(arrayOf(ids).join(",") + " " + text); return true; }
function setUp(recognizer) {
  recognizer.timestampColumn = "Time";
  recognizer.recidColumn = "RecId";
  recognizer.portColumn = "DstPort";
  recognizer.ipColumn = "Dst";
  recognizer.minChainLength = 2;
}
)";

// Flushes at each change of Scanner and once at the end, and prints a scanner only when the flush
// found scans; kept lists every row, but rows whose port is in passed never reach processRow, so
// they can be probes without starting a chain.
const char* const kPerRow = R"(
function run(recognizer, source, passed) {
  setUp(recognizer);
  var out = [], scanner = "", kept = [], pass = {};
  passed = arrayOf(passed);
  for (var i = 0; i < passed.length; i++) pass[passed[i]] = true;
  recognizer.dumperCallback = { dumpEvent: dumpEvent };
  var done = function () {
    recognizer.processRow(null);
    if (found.length) out.push(scanner + ": " + found.join(";") + " | " + kept.join(","));
    found = [];
    kept = [];
  };
  for (; !source.atEof(); source.moveNext()) {
    var from = String(source.getValue("Scanner"));
    if (from != scanner) { done(); scanner = from; }
    kept.push(probeText(source.getValue("RecId"), Math.round(Number(source.getValue("Seconds")) * 1000) / 1000,
                        source.getValue("Dst"), source.getValue("DstPort")));
    if (pass[String(source.getValue("DstPort"))]) continue;
    recognizer.processRow(source);
  }
  done();
  return out.join("\n");
}
)";

// Pushes a line on every scannerDone call whatever found holds, so matching the per-row output,
// which skips scanners without scans, needs scannerDone only for scanners with scans. The seconds
// are printed as handed over, while the per-row script rounds them to three decimals.
const char* const kWholeSource = R"(
function run(recognizer, source, passed) {
  setUp(recognizer);
  var out = [];
  recognizer.dumperCallback = {
    dumpEvent: dumpEvent,
    scannerDone: function (scanner, ids, seconds, addresses, ports) {
      ids = arrayOf(ids); seconds = arrayOf(seconds); addresses = arrayOf(addresses); ports = arrayOf(ports);
      var kept = [];
      for (var i = 0; i < ids.length; i++) kept.push(probeText(ids[i], seconds[i], addresses[i], ports[i]));
      out.push(scanner + ": " + found.join(";") + " | " + kept.join(","));
      found = [];
    }
  };
  recognizer.processDataSource(source, "Scanner", "DstPort", passed);
  return out.join("\n");
}
)";

// No passed ports gives a zero-length array, which arrayOf turns into an empty list.
Variant texts(const std::vector<const wchar_t*>& values) {
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) array.data()[i] = Variant(values[i]);
  return Variant::fromArray(array);
}

TEST(SlowScanRecognizerWholeSource, TellsTheSameScansAndProbesAsThePerRowProtocol) {
  struct Case {
    const char* what;
    std::vector<Probe> rows;
    std::vector<const wchar_t*> passed;
  };
  std::vector<Probe> portScan, twoScanners, publicPorts, sweep6, quiet;
  for (int i = 0; i < 4; ++i) portScan.push_back({L"a", 600.0 * i, L"10.0.0.7", 20 + i});
  for (int i = 0; i < 5; ++i) {
    twoScanners.push_back({L"a", 300.0 * i + 0.25, L"10.0.0.7", 20 + i});
    twoScanners.push_back({L"a", 300.0 * i + 7, L"10.0.0.9", 445});  // not a chain of a's
  }
  for (int i = 0; i < 4; ++i) twoScanners.push_back({L"b", 90.0 * i, L"10.0.1.1", 3389});
  const wchar_t* const sweep4[] = {L"10.0.2.1", L"10.0.2.2", L"10.0.2.3", L"10.0.2.4"};
  for (int i = 0; i < 4; ++i) twoScanners.push_back({L"c", 120.0 * i, sweep4[i], 80});
  // Ports 78 to 83; passing 80 and 81 removes them from chains while both scripts still list them
  // as probes.
  for (int i = 0; i < 6; ++i) publicPorts.push_back({L"s", 60.0 * i, L"10.0.0.7", 78 + i});  // 80 and 81 public
  // Mixed-case addresses and an IPv6 scanner name go through both paths unchanged.
  const wchar_t* const v6[] = {L"2001:db8::ff", L"2001:DB8::100", L"2001:db8::101", L"2001:db8::102"};
  for (int i = 0; i < 4; ++i) sweep6.push_back({L"2001:db8:1::9", 200.0 * i, v6[i], 22});
  for (int i = 0; i < 5; ++i) quiet.push_back({L"q", 100.0 * i, L"10.0.0.7", 443});
  // The scan leaves the history (an hour) before its scanner's rows end.
  std::vector<Probe> toldEarly = portScan;
  // At 10000 s the earlier probes, last at 1800 s, are beyond the hour of history, so a's scan is
  // told before a's rows end; b's row then follows.
  toldEarly.push_back({L"a", 10000, L"10.0.0.7", 999});
  toldEarly.push_back({L"b", 0, L"10.0.0.7", 443});
  const std::vector<Case> cases = {
      {"an empty source", {}, {}},
      {"one scanner's port scan", portScan, {}},
      {"scanners with and without scans", twoScanners, {}},
      {"public ports start no chain but are probes", publicPorts, {L"80", L"81"}},
      {"an IPv6 sweep of an IPv6 scanner", sweep6, {}},
      {"a scanner without scans is not told", quiet, {}},
      {"a scan told while its scanner's rows go on", toldEarly, {}},
  };
  ScratchFolder folder;
  // One scratch folder holds both scripts, each built with the shared functions and its own run.
  const InlinePair scripts = bindInlinePair(folder, kShared, kPerRow, kWholeSource);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each script gets a fresh recognizer and a fresh source, since a run moves the table to its
    // end and changes the recognizer's settings.
    const Variant expected = callMethod(
        *scripts.perRow, L"run", {objectValue(makeCom<CSlowScanRecognizer>()), objectValue(probes(c.rows)), texts(c.passed)});
    const Variant told = callMethod(
        *scripts.wholeSource, L"run", {objectValue(makeCom<CSlowScanRecognizer>()), objectValue(probes(c.rows)), texts(c.passed)});
    EXPECT_EQ(toText(told), toText(expected));
    // Only the empty and quiet cases may print nothing, so equal results cannot come from both
    // sides being empty.
    if (c.rows.empty() || c.rows.front().scanner == std::wstring(L"q")) {
      EXPECT_EQ(toText(told), L"");
    } else {
      EXPECT_NE(toText(told), L"") << "the case has scans";
    }
  }
}

// The recognizer as a test drives it: every call of its callback logged.
struct WholeSource {
  ComPtr<CSlowScanRecognizer> object = makeCom<CSlowScanRecognizer>();
  // Answers to both dumpEvent and scannerDone, the pair processDataSource requires.
  ComPtr<ScriptCallback> callback = makeCom<ScriptCallback>(std::vector<std::wstring>{L"dumpEvent", L"scannerDone"});
  WholeSource() {
    putProperty(*object, L"timestampColumn", Variant(L"time"));
    putProperty(*object, L"recidColumn", Variant(L"recid"));
    putProperty(*object, L"portColumn", Variant(L"DstPort"));
    putProperty(*object, L"ipColumn", Variant(L"Dst"));
    putProperty(*object, L"dumperCallback", objectValue(callback));
  }
  void run(const SourceObject& ds) {
    // EMPTY in place of passed ports means no port is passed.
    callMethod(*object, L"processDataSource", {objectValue(ds), Variant(L"Scanner"), Variant(L"DstPort"), Variant()});
  }
};

TEST(SlowScanRecognizerWholeSource, RefusesACallbackWithoutScannerDoneBeforeReadingARow) {
  WholeSource r;
  putProperty(*r.object, L"dumperCallback",
              objectValue(makeCom<ScriptCallback>(std::vector<std::wstring>{L"dumpEvent"})));
  auto ds = probes({{L"a", 0, L"10.0.0.7", 20}, {L"a", 600, L"10.0.0.7", 21}});
  // Collects the error reports made while it is in scope.
  const RecordedReports reports;
  EXPECT_EQ(failureOf([&] { r.run(ds); }), DISP_E_UNKNOWNNAME);
  ASSERT_EQ(reports.count(), 1u) << "the user is told";
  EXPECT_EQ(recordedErrorReports().front().text, L"processDataSource needs a dumperCallback with a scannerDone method");
  // The callback is judged before the first row is read.
  EXPECT_EQ(ds.table().reads(0), 0) << "no row was read";

  putProperty(*r.object, L"dumperCallback", Variant::null());
  // A null callback is refused as an argument.
  EXPECT_EQ(failureOf([&] { r.run(ds); }), E_INVALIDARG);
}

TEST(SlowScanRecognizerWholeSource, AStopEndsTheReadingWithinAFewThousandRows) {
  std::vector<Probe> rows;
  for (int i = 0; i < 3; ++i) rows.push_back({L"a", 600.0 * i, L"10.0.0.7", 20 + i});
  // Scanner b adds 50000 rows after a's three-probe scan.
  for (int i = 0; i < 50000; ++i) rows.push_back({L"b", i * 1.0, L"10.0.0.8", 443});
  auto ds = probes(rows);
  WholeSource r;
  StopFlagNotificator stop;
  // Installs the stop notificator for this scope, so requestStop is seen by the reading loop.
  const StopRequestScope stoppable(&stop);
  r.callback->answer = [&](const std::wstring&, const std::vector<Variant>&) {
    stop.requestStop();  // as the first scanner's scan is told, with nearly every row still to read
    return Variant::fromBool(true);
  };
  EXPECT_EQ(failureOf([&] { r.run(ds); }), E_ABORT);
  // Reading ends within 4096 rows of column 0 out of the 50003 in the table.
  EXPECT_LE(ds.table().reads(0), 4096);
  ASSERT_FALSE(r.callback->log.empty());
  // The first call is a's scan, told with ids 1 to 3 before the stop was requested.
  EXPECT_TRUE(r.callback->log.front().starts_with(L"dumpEvent([1,2,3],")) << r.callback->log.front();
}

}  // namespace
}  // namespace orvane::slow_scan_whole_source_test
