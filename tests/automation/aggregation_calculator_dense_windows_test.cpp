// AggregationCalculator.processDenseWindows against the per-row protocol: a script that walks
// the rows itself (processRow per row, centerComplete per centre, the dense centres' times and
// the group's rows kept in script, as the firewall type's fast-scan search did) and one that
// hands the whole source over tell the same rows of the same groups, with the same times and
// distinct values, on the same rows.
#include <gtest/gtest.h>

#include "analysis/base/notificator.h"
#include "tests/automation/aggregation_calculator_fixture.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/inline_component.h"
#include "tests/automation/script_fakes.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::dense_windows_test {
namespace {

using namespace orvane::testing;

struct Probe {
  const wchar_t* host;
  double seconds;
  Variant value;
};

// Rows (Host, Time, Seconds, Id, Value): Seconds as a statement gives the time (days * 86400),
// Id from 1.
SourceObject probes(const std::vector<Probe>& rows) {
  std::vector<std::vector<Variant>> table;
  std::int32_t id = 0;
  for (const Probe& p : rows) {
    const Variant time = at(p.seconds);
    table.push_back({Variant(p.host), time, Variant(toDate(time) * 86400.0), Variant(++id), p.value});
  }
  return dataSourceObject(TableSource({L"Host", L"Time", L"Seconds", L"Id", L"Value"}, std::move(table)));
}

// How both scripts tell a group: "key [id@seconds=value,...]", the value "-" for the plain
// engine.
const char* const kShared = R"(
function arrayOf(values) { return values instanceof Array ? values : new VBArray(values).toArray(); }
function told(key, rows) {
  var texts = [];
  for (var i = 0; i < rows.length; i++)
    texts.push(rows[i].id + "@" + rows[i].at + "=" + (rows[i].value === undefined ? "-" : String(rows[i].value)));
  return arrayOf(key).join("|") + " [" + texts.join(",") + "]";
}
)";

// The per-row protocol, with the walk of the dense centres as the script had it.
const char* const kPerRow = R"(
function denseOf(group, into) {
  if (group.dense.length == 0) return;
  var half = Math.floor(10 / 2), d = 0, taken = [];
  for (var i = 0; i < group.rows.length; i++) {
    var row = group.rows[i];
    while (d < group.dense.length && group.dense[d] < row.at - half) d++;
    if (d == group.dense.length || group.dense[d] > row.at + half) continue;
    taken.push(row);
  }
  if (taken.length) into.push(told(group.key, taken));
}
function run(calculator, source, floor) {
  var groups = [], group = null;
  var distinct = calculator.distinctColumns !== undefined && calculator.distinctColumns !== null;
  calculator.eventHandler = {
    groupInitiated: function (key) { group = { key: key, rows: [], times: {}, dense: [] }; return true; },
    centerComplete: function (id, count) {
      if (count >= floor) group.dense.push(group.times[id]);
      return true;
    },
    groupComplete: function (key) {
      if (group) denseOf(group, groups);
      group = null;
      return true;
    }
  };
  for (; !source.atEof(); source.moveNext()) {
    var id = source.getValue("Id");
    var at = Math.round(Number(source.getValue("Seconds")) * 1000) / 1000;
    calculator.processRow(source);
    group.times[id] = at;
    group.rows.push({ id: id, at: at, value: distinct ? source.getValue("Value") : undefined });
  }
  calculator.processRow(null);
  return groups.join("\n");
}
)";

const char* const kWholeSource = R"(
function run(calculator, source, floor) {
  var groups = [];
  calculator.eventHandler = {
    denseRows: function (key, ids, seconds, values) {
      ids = arrayOf(ids); seconds = arrayOf(seconds); values = arrayOf(values);
      var rows = [];
      for (var i = 0; i < ids.length; i++) rows.push({ id: ids[i], at: seconds[i], value: values[i] });
      groups.push(told(key, rows));
    }
  };
  calculator.processDenseWindows(source, floor);
  return groups.join("\n");
}
)";

// Distinct values of Value, or the rows themselves (plain).
ComPtr<CAggregationCalculator> calculator(bool distinct, float sampling) {
  auto object = hostTimeIdCalculator();
  if (distinct) putProperty(*object, L"distinctColumns", Variant(L"Value"));
  putProperty(*object, L"samplingPercentage", Variant(static_cast<double>(sampling)));
  return object;
}

// One host probing ports in bursts and pauses, some ports repeated, so that windows rise above
// and fall below the floor along a long group.
std::vector<Probe> burstsOfPorts(const wchar_t* host, int count) {
  std::vector<Probe> rows;
  double t = 1000;
  std::uint32_t draw = 4321;
  for (int i = 0; i < count; ++i) {
    draw = draw * 1103515245u + 12345u;
    const std::uint32_t r = (draw >> 16) % 100;
    t += r < 70 ? 0.125 * (r % 5) : r < 95 ? 1.0 + (r % 4) : 40.0;
    rows.push_back({host, t, Variant(static_cast<std::int32_t>(20 + (draw >> 8) % 12))});
  }
  return rows;
}

TEST(AggregationCalculatorDenseWindows, TellsTheSameRowsAsThePerRowProtocol) {
  struct Case {
    const char* what;
    std::vector<Probe> rows;
    double floor;
    bool distinct = true;
    float sampling = 1.0f;
  };
  const auto port = [](std::int32_t p) { return Variant(p); };
  std::vector<Probe> sweep;
  for (int i = 0; i < 6; ++i) sweep.push_back({L"a", 100.0 + i, port(i)});
  std::vector<Probe> edges = {{L"a", 0, port(1)}, {L"a", 1, port(2)}, {L"a", 2, port(3)},
                              // 5 s from the dense centre at 2 s is inside its window, 5.001 s not
                              {L"a", 7, port(4)}, {L"a", 7.0005, port(5)}, {L"a", 12.0015, port(6)},
                              {L"a", 30, port(7)}};
  std::vector<Probe> mixed = sweep;
  mixed.push_back({L"b", 0, port(80)});  // one probe: never dense
  mixed.push_back({L"b", 1, port(80)});
  for (int i = 0; i < 4; ++i) mixed.push_back({L"c", 50.0 + i * 0.5, port(i)});
  const std::vector<Probe> v6 = {
      {L"a", 0, Variant(L"2001:db8::1")}, {L"a", 1, Variant(L"2001:DB8::1")}, {L"a", 2, Variant(L"2001:db8::2")},
      {L"a", 3, Variant(L"::ffff:10.0.0.1")}, {L"a", 20, Variant(L"fe80::1")}};
  const std::vector<Probe> texts = {{L"h", 0, Variant(L"Alpha")}, {L"h", 0.5, Variant(L"alpha")},
                                    {L"h", 1, Variant(L"beta")},  {L"h", 4, Variant(L"gamma")},
                                    {L"h", 9, Variant(L"delta")}, {L"h", 9.5, Variant(L"Beta")}};
  std::vector<Probe> long_ = burstsOfPorts(L"x", 3000);
  const std::vector<Probe> tail = burstsOfPorts(L"y", 400);
  long_.insert(long_.end(), tail.begin(), tail.end());
  const std::vector<Case> cases = {
      {"an empty source", {}, 2},
      {"one group", sweep, 4},
      {"window edges to the millisecond", edges, 3},
      {"a group that never reaches the floor", sweep, 7},
      {"groups with and without dense windows", mixed, 3},
      {"IPv6 addresses for the distinct column", v6, 3},
      {"text values for the distinct column", texts, 3},
      {"the plain engine counts rows", mixed, 4, false},
      // (the distinct engine wants its rows in time order)
      {"rows less than a second out of time order",
       {{L"a", 10, port(1)}, {L"a", 9.5, port(2)}, {L"a", 10.2, port(3)}, {L"a", 16.1, port(4)}, {L"a", 15.6, port(5)}},
       3, false},
      {"rows without a centre of their own", long_, 5, true, 0.5f},
      {"long groups of bursts", long_, 6},
  };
  ScratchFolder folder;
  const InlinePair scripts = bindInlinePair(folder, kShared, kPerRow, kWholeSource);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Variant expected = callMethod(*scripts.perRow, L"run", {objectValue(calculator(c.distinct, c.sampling)),
                                                          objectValue(probes(c.rows)), Variant(c.floor)});
    const Variant told = callMethod(*scripts.wholeSource, L"run", {objectValue(calculator(c.distinct, c.sampling)),
                                                     objectValue(probes(c.rows)), Variant(c.floor)});
    EXPECT_EQ(toText(told), toText(expected));
    if (c.rows.empty() || c.floor > 6) {
      EXPECT_EQ(toText(told), L"");
    } else {
      EXPECT_NE(toText(told), L"") << "the case has dense windows";
    }
  }
}

// The handler as a test writes it: every call logged.
struct DenseWindows {
  ComPtr<CAggregationCalculator> object = calculator(true, 1.0f);
  ComPtr<ScriptCallback> handler = makeCom<ScriptCallback>(std::vector<std::wstring>{L"denseRows"});
  DenseWindows() { putProperty(*object, L"eventHandler", objectValue(handler)); }
  void run(const SourceObject& ds, double floor) {
    callMethod(*object, L"processDenseWindows", {objectValue(ds), Variant(floor)});
  }
};

TEST(AggregationCalculatorDenseWindows, CallsTheHandlerOnlyForGroupsNearADenseWindow) {
  DenseWindows calc;
  calc.run(probes({{L"a", 0, Variant(1)}, {L"a", 1, Variant(2)}, {L"a", 20, Variant(3)}, {L"b", 0, Variant(1)},
                   {L"c", 0, Variant(1)}, {L"c", 4, Variant(2)}}),
           2);
  // The times (seconds since the automation date's day 0) between the ids and the values.
  ASSERT_EQ(calc.handler->log.size(), 2u);
  EXPECT_TRUE(calc.handler->log[0].starts_with(L"denseRows([a],[1,2],[")) << calc.handler->log[0];
  EXPECT_TRUE(calc.handler->log[0].ends_with(L"],[1,2])")) << calc.handler->log[0];
  EXPECT_TRUE(calc.handler->log[1].starts_with(L"denseRows([c],[5,6],[")) << calc.handler->log[1];
}

TEST(AggregationCalculatorDenseWindows, RefusesAHandlerWithoutDenseRowsBeforeReadingARow) {
  for (const auto& methods : std::vector<std::vector<std::wstring>>{
           {L"groupInitiated", L"centerComplete", L"groupComplete"}, {L"windowLimit", L"busiestWindow"}}) {
    DenseWindows calc;
    calc.handler = makeCom<ScriptCallback>(methods);
    putProperty(*calc.object, L"eventHandler", objectValue(calc.handler));
    auto ds = probes({{L"a", 0, Variant(1)}, {L"a", 1, Variant(2)}});
    const RecordedReports reports;
    EXPECT_EQ(failureOf([&] { calc.run(ds, 2); }), DISP_E_UNKNOWNNAME);
    ASSERT_EQ(reports.count(), 1u) << "the user is told";
    EXPECT_EQ(recordedErrorReports().front().text, L"processDenseWindows needs an eventHandler with a denseRows method");
    EXPECT_EQ(ds.table().reads(0), 0) << "no row was read";
    EXPECT_TRUE(calc.handler->log.empty());
  }
  DenseWindows none;
  putProperty(*none.object, L"eventHandler", Variant::null());
  EXPECT_EQ(failureOf([&] { none.run(probes({{L"a", 0, Variant(1)}}), 2); }), E_INVALIDARG);
}

TEST(AggregationCalculatorDenseWindows, AStopEndsTheReadingWithinAFewThousandRows) {
  std::vector<Probe> rows;
  for (int i = 0; i < 50000; ++i) rows.push_back({i < 2 ? L"a" : L"b", i * 0.1, Variant(i % 100)});
  auto ds = probes(rows);
  DenseWindows calc;
  StopFlagNotificator stop;
  const StopRequestScope stoppable(&stop);
  calc.handler->answer = [&](const std::wstring&, const std::vector<Variant>&) {
    stop.requestStop();  // as the first group ends, with nearly every row still to read
    return Variant();
  };
  EXPECT_EQ(failureOf([&] { calc.run(ds, 2); }), E_ABORT);
  EXPECT_LE(ds.table().reads(0), 4096);
  EXPECT_EQ(calc.handler->log.size(), 1u);
}

}  // namespace
}  // namespace orvane::dense_windows_test
