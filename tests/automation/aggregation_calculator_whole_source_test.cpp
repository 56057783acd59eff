// AggregationCalculator.processDataSource against the per-row protocol: a script that walks the
// rows itself (processRow per row, centerComplete per centre, the rows of the windows beyond its
// limit found in script, as the firewall type's burst search did) and one that hands the whole
// source over give the same groups, peaks and flagged ids on the same rows.
#include <gtest/gtest.h>

#include "analysis/base/notificator.h"
#include "tests/automation/aggregation_calculator_fixture.h"
#include "tests/automation/inline_component.h"
#include "tests/automation/script_fakes.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace orvane::testing;

struct Connection {
  const wchar_t* host;
  double seconds;
};

// Rows (Host, Time, Seconds, Id): Seconds as a statement gives the time (days * 86400), Id from 1.
SourceObject connections(const std::vector<Connection>& rows) {
  std::vector<std::vector<Variant>> table;
  std::int32_t id = 0;
  for (const Connection& c : rows) {
    const Variant time = at(c.seconds);
    table.push_back({Variant(c.host), time, Variant(toDate(time) * 86400.0), Variant(++id)});
  }
  return dataSourceObject(TableSource({L"Host", L"Time", L"Seconds", L"Id"}, std::move(table)));
}

// What both scripts share: the limit (a group "quiet" may hold many) and how a group is told.
const char* const kShared = R"(
var HALF_WINDOW_MS = (Math.floor(10 / 2) + 1) * 1000;
function keyText(key) { return (key instanceof Array ? key : new VBArray(key).toArray()).join("|"); }
function limitOf(key, limit) { return key == "quiet" ? 1000 : limit; }
function told(key, peak, id, flagged) { return key + " " + peak + " " + id + " [" + flagged.join(",") + "]"; }
)";

// The per-row protocol, with the walk of the windows beyond the limit as the script had it.
const char* const kPerRow = R"(
function eventsOfWindowsBeyond(g, limit) {
  var rows = g.rows, ids = [];
  var first = 0, last = -1, taken = -1;
  for (var i = 0; i < rows.length; i++) {
    if (!(g.counts[rows[i].id] > limit)) continue;
    while (rows[i].at - rows[first].at >= HALF_WINDOW_MS) first++;
    if (last < i) last = i;
    while (last + 1 < rows.length && rows[last + 1].at - rows[i].at < HALF_WINDOW_MS) last++;
    for (var j = Math.max(first, taken + 1); j <= last; j++) ids.push(rows[j].id);
    taken = last;
  }
  return ids;
}
function run(calculator, source, limit) {
  var groups = [], current = null, limited = limit !== null && limit !== undefined;
  calculator.eventHandler = {
    groupInitiated: function (key) {
      current = { key: keyText(key), id: null, peak: 0, rows: [], counts: {}, flagged: [] };
      return true;
    },
    centerComplete: function (id, count) {
      if (count > current.peak) { current.peak = count; current.id = id; }
      current.counts[id] = count;
      return true;
    },
    groupComplete: function (key) {
      if (current) {
        var l = limited ? limitOf(current.key, limit) : null;
        if (limited && current.peak > l) current.flagged = eventsOfWindowsBeyond(current, l);
        groups.push(told(current.key, current.peak, current.id, current.flagged));
      }
      current = null;
      return true;
    }
  };
  for (; !source.atEof(); source.moveNext()) {
    calculator.processRow(source);
    current.rows.push({ id: source.getValue("Id"), at: Math.round(Number(source.getValue("Seconds")) * 1000) });
  }
  calculator.processRow(null);
  return groups.join("\n");
}
)";

const char* const kWholeSource = R"(
function run(calculator, source, limit) {
  var groups = [], limited = limit !== null && limit !== undefined;
  calculator.eventHandler = {
    windowLimit: function (key) { return limited ? limitOf(keyText(key), limit) : null; },
    busiestWindow: function (key, peak, id, ids) {
      groups.push(told(keyText(key), peak, id, ids instanceof Array ? ids : new VBArray(ids).toArray()));
    }
  };
  calculator.processDataSource(source);
  return groups.join("\n");
}
)";

ComPtr<CAggregationCalculator> calculator(float sampling) {
  auto object = hostTimeIdCalculator();
  putProperty(*object, L"samplingPercentage", Variant(static_cast<double>(sampling)));
  return object;
}

// A long group of bursts and pauses, so that the pass forgets rows behind it as it goes.
std::vector<Connection> burstsAndPauses(const wchar_t* host, int count) {
  std::vector<Connection> rows;
  double t = 0;
  std::uint32_t draw = 12345;
  for (int i = 0; i < count; ++i) {
    draw = draw * 1103515245u + 12345u;
    const std::uint32_t r = (draw >> 16) % 100;
    t += r < 60 ? 0.25 * (r % 4) : r < 95 ? 1.0 + (r % 3) : 45.0;
    rows.push_back({host, t});
  }
  return rows;
}

TEST(AggregationCalculatorWholeSource, TellsTheSameGroupsPeaksAndFlaggedRowsAsThePerRowProtocol) {
  struct Case {
    const char* what;
    std::vector<Connection> rows;
    Variant limit;
    float sampling = 1.0f;
  };
  std::vector<Connection> mixed = {{L"a", 0}, {L"a", 3}, {L"a", 5}, {L"a", 6}, {L"a", 20}, {L"b", 1},
                                   {L"quiet", 0}, {L"quiet", 0.5}, {L"quiet", 1}, {L"c", 7}, {L"c", 7.2}};
  std::vector<Connection> long_ = burstsAndPauses(L"x", 3000);
  const std::vector<Connection> tail = burstsAndPauses(L"y", 400);
  long_.insert(long_.end(), tail.begin(), tail.end());
  const std::vector<Case> cases = {
      {"an empty source", {}, Variant(2)},
      {"one group", {{L"a", 0}, {L"a", 3}, {L"a", 5}, {L"a", 6}, {L"a", 20}}, Variant(3)},
      // 5.999 s from the centre is inside its window, 6 s is not; 0.0005 s rounds up to 1 ms.
      {"windows at the exact boundary",
       {{L"a", 0}, {L"a", 0.0005}, {L"a", 5.999}, {L"a", 6}, {L"a", 11.9995}, {L"a", 12}, {L"a", 30}},
       Variant(2)},
      {"limit 0: every row", mixed, Variant(0)},
      {"no limit: peaks alone", mixed, Variant::null()},
      {"groups with their own limits", mixed, Variant(1)},
      {"rows less than a second out of time order", {{L"a", 10}, {L"a", 9.5}, {L"a", 10.2}, {L"a", 16.1}, {L"a", 15.6}},
       Variant(2)},
      {"rows without a centre of their own", long_, Variant(4), 0.5f},
      {"long groups of bursts", long_, Variant(6)},
  };
  ScratchFolder folder;
  const InlinePair scripts = bindInlinePair(folder, kShared, kPerRow, kWholeSource);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Variant expected =
        callMethod(*scripts.perRow, L"run", {objectValue(calculator(c.sampling)), objectValue(connections(c.rows)), c.limit});
    const Variant told =
        callMethod(*scripts.wholeSource, L"run", {objectValue(calculator(c.sampling)), objectValue(connections(c.rows)), c.limit});
    EXPECT_EQ(toText(told), toText(expected));
    if (c.rows.empty()) {
      EXPECT_EQ(toText(told), L"");
    }
  }
}

// The handler as a test writes it: the limit given, each group told as "key peak id [ids]".
struct WholeSource {
  ComPtr<CAggregationCalculator> object = calculator(1.0f);
  ComPtr<ScriptCallback> handler = makeCom<ScriptCallback>(std::vector<std::wstring>{L"windowLimit", L"busiestWindow"});
  WholeSource() { putProperty(*object, L"eventHandler", objectValue(handler)); }
  void run(const SourceObject& ds) { callMethod(*object, L"processDataSource", {objectValue(ds)}); }
};

TEST(AggregationCalculatorWholeSource, CallsTheHandlerOnceOrTwicePerGroupAndNeverPerRow) {
  const std::vector<Connection> rows = {{L"a", 0}, {L"a", 3}, {L"a", 5}, {L"a", 6}, {L"a", 20}, {L"b", 1}};
  WholeSource calc;
  calc.handler->answer = [](const std::wstring& name, const std::vector<Variant>&) {
    return name == L"windowLimit" ? Variant(3) : Variant();
  };
  calc.run(connections(rows));
  EXPECT_EQ(calc.handler->log, (std::vector<std::wstring>{L"windowLimit([a])", L"busiestWindow([a],4,2,[1,2,3,4])",
                                                          L"windowLimit([b])", L"busiestWindow([b],1,6,[])"}));

  // Without windowLimit, no group has a limit: the peaks alone, one call per group.
  WholeSource peaks;
  peaks.handler = makeCom<ScriptCallback>(std::vector<std::wstring>{L"busiestWindow"});
  putProperty(*peaks.object, L"eventHandler", objectValue(peaks.handler));
  peaks.run(connections(rows));
  EXPECT_EQ(peaks.handler->log, (std::vector<std::wstring>{L"busiestWindow([a],4,2,[])", L"busiestWindow([b],1,6,[])"}));
}

TEST(AggregationCalculatorWholeSource, RefusesWhatItCannotRunBeforeReadingARow) {
  struct Case {
    const char* what;
    std::vector<std::wstring> methods;
    std::function<Variant(WholeSource&, const SourceObject&)> argument;
    HRESULT expected;
  };
  const auto source = [](WholeSource&, const SourceObject& ds) { return objectValue(ds); };
  const std::vector<Case> cases = {
      {"a handler for processRow alone", {L"groupInitiated", L"centerComplete", L"groupComplete"}, source,
       DISP_E_UNKNOWNNAME},
      {"a handler without busiestWindow", {L"windowLimit"}, source, DISP_E_UNKNOWNNAME},
      {"no handler", {}, source, E_INVALIDARG},
      {"null for the source", {L"windowLimit", L"busiestWindow"},
       [](WholeSource&, const SourceObject&) { return Variant::null(); }, E_INVALIDARG},
      {"an object that is no DataSource", {L"windowLimit", L"busiestWindow"},
       [](WholeSource& c, const SourceObject&) { return objectValue(c.handler); }, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WholeSource calc;
    calc.handler = makeCom<ScriptCallback>(c.methods);
    putProperty(*calc.object, L"eventHandler", c.methods.empty() ? Variant::null() : objectValue(calc.handler));
    auto ds = connections({{L"a", 0}, {L"a", 1}});
    EXPECT_EQ(failureOf([&] { callMethod(*calc.object, L"processDataSource", {c.argument(calc, ds)}); }), c.expected);
    EXPECT_EQ(ds.table().reads(0), 0) << "no row was read";
    EXPECT_TRUE(calc.handler->log.empty());
  }

  // A limit that is no number, and a call from inside the handler.
  WholeSource words;
  words.handler->answer = [](const std::wstring&, const std::vector<Variant>&) { return Variant(L"many"); };
  EXPECT_EQ(failureOf([&] { words.run(connections({{L"a", 0}})); }), DISP_E_TYPEMISMATCH);
  WholeSource reentering;
  HRESULT inner = S_OK;
  reentering.handler->answer = [&](const std::wstring&, const std::vector<Variant>&) {
    inner = failureOf([&] { reentering.run(connections({{L"b", 0}})); });
    return Variant();
  };
  reentering.run(connections({{L"a", 0}}));
  EXPECT_EQ(inner, E_UNEXPECTED);
}

TEST(AggregationCalculatorWholeSource, AStopEndsTheReadingWithinAFewThousandRows) {
  std::vector<Connection> rows;
  for (int i = 0; i < 50000; ++i) rows.push_back({L"a", i * 0.1});
  auto ds = connections(rows);
  WholeSource calc;
  StopFlagNotificator stop;
  const StopRequestScope stoppable(&stop);
  calc.handler->answer = [&](const std::wstring&, const std::vector<Variant>&) {
    stop.requestStop();  // as the group begins, with every row still to read
    return Variant(5);
  };
  EXPECT_EQ(failureOf([&] { calc.run(ds); }), E_ABORT);
  EXPECT_LE(ds.table().reads(0), 4096);
  EXPECT_EQ(calc.handler->log, std::vector<std::wstring>{L"windowLimit([a])"});
}

}  // namespace
}  // namespace orvane
