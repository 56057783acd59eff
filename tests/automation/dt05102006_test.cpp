/*
 * Tests CDT05102006's search for periodic sequences through its automation interface. Each test
 * builds a table of host, source, time and record id rows. It sets column names and bounds as
 * properties, then calls analizeDataSource with the table, a max-interval argument and a script
 * callback. It then compares the callback's logged calls. Detector bundles the object with a
 * callback that answers dumpEvent, and the free helpers build rows and expected id lists.
 */
#include "automation/dt05102006.h"

#include <gtest/gtest.h>

#include "platform/com/call_by_name.h"
#include "tests/automation/script_fakes.h"

namespace orvane {
namespace {

using namespace orvane::testing;
using Log = std::vector<std::wstring>;

// One table row: the grouping host, the source, a time in seconds passed through at(), and the
// record id.
struct Beat {
  const wchar_t* host;
  const wchar_t* source;
  double seconds;
  int id;
};

// The column names here differ only in case from those Detector sets ("Dst" against "dst"), so
// every test expects column lookup to ignore case.
SourceObject beats(const std::vector<Beat>& rows) {
  std::vector<std::vector<Variant>> table;
  for (const Beat& b : rows) {
    table.push_back({Variant(b.host), Variant(b.source), at(b.seconds), Variant(static_cast<std::int32_t>(b.id))});
  }
  return dataSourceObject(TableSource({L"Dst", L"Src", L"Time", L"RecId"}, std::move(table)));
}

// Evenly spaced rows: every(L"h", L"s", 3, 60) gives times 0, 60, 120 with ids 1, 2, 3.
std::vector<Beat> every(const wchar_t* host, const wchar_t* source, int count, double period, int firstId = 1) {
  std::vector<Beat> rows;
  for (int i = 0; i < count; ++i) rows.push_back({host, source, period * i, firstId + i});
  return rows;
}

// Renders ids as the dumpEvent log shows them: idList(1, 3) is "[1,2,3]".
std::wstring idList(int first, int count) {
  std::wstring text = L"[";
  for (int i = 0; i < count; ++i) text += (i ? L"," : L"") + std::to_wstring(first + i);
  return text + L"]";
}

struct Detector {
  ComPtr<CDT05102006> object = makeCom<CDT05102006>();
  // This callback answers only dumpEvent, so tests that need groupComplete replace it before
  // analysing.
  ComPtr<ScriptCallback> dumper = makeCom<ScriptCallback>(std::vector<std::wstring>{L"dumpEvent"});

  Detector() {
    putProperty(*object, L"recordIdColumn", Variant(L"recid"));
    putProperty(*object, L"timestampColumn", Variant(L"time"));
    putProperty(*object, L"groupingColumn", Variant(L"dst"));
  }
  // The argument defaults to 0; the test with minute beats passes 1 and still gets one sequence at
  // period 60.
  void analyse(const SourceObject& ds, std::int32_t maxIntervalArgument = 0) {
    callMethod(*object, L"analizeDataSource", {objectValue(ds), Variant(maxIntervalArgument), objectValue(dumper)});
  }
};

TEST(DT05102006, ABeaconEveryFiveMinutesIsFoundWithTheDefaultBounds) {
  Detector d;
  EXPECT_EQ(getProperty(*d.object, L"maxInterval"), Variant(300.0));
  EXPECT_EQ(getProperty(*d.object, L"minInterval"), Variant(1.0));
  EXPECT_EQ(getProperty(*d.object, L"shortestSequenceLength"), Variant(50));
  // A period of 300 s equals the default maxInterval, and 57 beats reach the default shortest
  // length of 50, so exactly one sequence is expected.
  auto ds = beats(every(L"c2.example", L"10.0.0.9", 57, 300));
  d.analyse(ds);
  EXPECT_EQ(d.dumper->log, (Log{L"dumpEvent(" + idList(1, 57) + L",length=57, period=300)"}));
  // The search reads the table through to its end.
  EXPECT_TRUE(ds.table().atEof());
}

TEST(DT05102006, AnHourOfMinuteBeatsGivesOneSequenceWhateverTheMaxIntervalArgumentSays) {
  Detector d;
  putProperty(*d.object, L"maxInterval", Variant(300.0));
  putProperty(*d.object, L"minInterval", Variant(1.0));
  d.analyse(beats(every(L"h", L"s", 61, 60)), 1);
  EXPECT_EQ(d.dumper->log, (Log{L"dumpEvent(" + idList(1, 61) + L",length=61, period=60)"}));
}

TEST(DT05102006, OptionalGroupingColumnsSplitGroupsOnlyWhenNamed) {
  // Two sources beat the same host, each every 300 s, the rows ordered by host then source.
  std::vector<Beat> rows = every(L"h", L"s1", 20, 300, 1);
  // The s2 beats run 7 s after those of s1, with ids from 100. Grouped by host alone, both sources
  // fall into one group yet form two separate 300 s chains.
  for (const Beat& b : every(L"h", L"s2", 20, 300, 100)) rows.push_back({b.host, b.source, b.seconds + 7, b.id});
  {
    Detector d;
    putProperty(*d.object, L"shortestSequenceLength", Variant(15));
    d.analyse(beats(rows));  // one group: the two beats are 7 s apart, so they chain apart
    EXPECT_EQ(d.dumper->log, (Log{L"dumpEvent(" + idList(1, 20) + L",length=20, period=300)",
                                  L"dumpEvent(" + idList(100, 20) + L",length=20, period=300)"}));
  }
  {
    Detector d;
    putProperty(*d.object, L"shortestSequenceLength", Variant(15));
    // Naming the source column splits the rows into two groups; an empty groupingColumn1 adds no
    // column, so two sequences remain.
    putProperty(*d.object, L"sourceIPColumn", Variant(L"src"));
    putProperty(*d.object, L"groupingColumn1", Variant(L""));
    d.analyse(beats(rows));
    EXPECT_EQ(d.dumper->log.size(), 2u);
  }
}

// A dumper with groupComplete hears it after the last sequence of each group that reported
// any, so a script can finish a group there; one without it is called as before. Its failures
// end the search: a group the script failed to finish must not pass unnoticed.
TEST(DT05102006, GroupCompleteFollowsEachGroupThatReportedSequences) {
  // Hosts a and c beat; b's four calls make no sequence.
  std::vector<Beat> rows = every(L"a", L"s", 20, 300, 1);
  // Four beats fall short of the length of 15, so host b gets no dumpEvent and no groupComplete.
  for (const Beat& b : every(L"b", L"s", 4, 300, 50)) rows.push_back(b);
  for (const Beat& b : every(L"c", L"s", 20, 300, 100)) rows.push_back(b);
  Detector d;
  d.dumper = makeCom<ScriptCallback>(std::vector<std::wstring>{L"dumpEvent", L"groupComplete"});
  putProperty(*d.object, L"shortestSequenceLength", Variant(15));
  d.analyse(beats(rows));
  EXPECT_EQ(d.dumper->log, (Log{L"dumpEvent(" + idList(1, 20) + L",length=20, period=300)", L"groupComplete()",
                                L"dumpEvent(" + idList(100, 20) + L",length=20, period=300)", L"groupComplete()"}));

  Detector failing;
  failing.dumper = makeCom<ScriptCallback>(std::vector<std::wstring>{L"dumpEvent", L"groupComplete"});
  failing.dumper->answer = [](const std::wstring& name, const std::vector<Variant>&) -> Variant {
    if (name == L"groupComplete") throw ComError(DISP_E_EXCEPTION, L"script error");
    return Variant::fromBool(true);
  };
  putProperty(*failing.object, L"shortestSequenceLength", Variant(15));
  EXPECT_EQ(failureOf([&] { failing.analyse(beats(rows)); }), DISP_E_EXCEPTION);
  // Host a's dumpEvent and its failed groupComplete are the only two calls; host c is never
  // reached.
  EXPECT_EQ(failing.dumper->log.size(), 2u) << "the search ends with the first group";
}

// A beacon every minute is a sequence every two minutes too (one for each phase); chosen, each
// beat reaches the script once.
TEST(DT05102006, OneSequencePerEventHandsOnEachBeatInOneSequence) {
  for (bool chosen : {false, true}) {
    Detector d;
    EXPECT_EQ(getProperty(*d.object, L"oneSequencePerEvent"), Variant::fromBool(false));
    putProperty(*d.object, L"shortestSequenceLength", Variant(12));
    putProperty(*d.object, L"oneSequencePerEvent", Variant::fromBool(chosen));
    EXPECT_EQ(getProperty(*d.object, L"oneSequencePerEvent"), Variant::fromBool(chosen));
    // With a length of 12, every other minute beat also forms two sequences at 120 s, one per
    // phase. Choosing oneSequencePerEvent drops them, since the 24-long run already holds each
    // beat.
    d.analyse(beats(every(L"h", L"s", 24, 60)));
    Log expected{L"dumpEvent(" + idList(1, 24) + L",length=24, period=60)"};
    if (!chosen) {
      expected.push_back(L"dumpEvent([1,3,5,7,9,11,13,15,17,19,21,23],length=12, period=120)");
      expected.push_back(L"dumpEvent([2,4,6,8,10,12,14,16,18,20,22,24],length=12, period=120)");
    }
    EXPECT_EQ(d.dumper->log, expected) << (chosen ? "chosen" : "every sequence");
  }
}

TEST(DT05102006, BadArgumentsFailBeforeAnyRowIsRead) {
  struct Case {
    const char* what;
    std::function<void(Detector&)> setUp;
    std::function<Variant(Detector&)> dumper;
    HRESULT expected;
  };
  const std::vector<Case> cases = {
      {"no dumper", [](Detector&) {}, [](Detector&) { return Variant::null(); }, E_INVALIDARG},
      {"a dumper without dumpEvent", [](Detector&) {},
       [](Detector&) { return objectValue(makeCom<ScriptCallback>(std::vector<std::wstring>{L"dump"})); },
       DISP_E_UNKNOWNNAME},
      {"no record id column", [](Detector& d) { putProperty(*d.object, L"recordIdColumn", Variant::nullText()); },
       [](Detector& d) { return objectValue(d.dumper); }, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    Detector d;
    c.setUp(d);
    auto ds = beats(every(L"h", L"s", 3, 60));
    EXPECT_EQ(failureOf([&] { callMethod(*d.object, L"analizeDataSource", {objectValue(ds), Variant(0), c.dumper(d)}); }),
              c.expected)
        << c.what;
    // The position stays at 0, showing each case fails before the table is read.
    EXPECT_EQ(ds.table().position(), 0u) << c.what;
  }
  Detector d;
  EXPECT_EQ(failureOf([&] { callMethod(*d.object, L"analizeDataSource", {Variant::null(), Variant(0), objectValue(d.dumper)}); }),
            E_INVALIDARG);
  // A new object's recordIdColumn is null text, so the third case sets it back to that default.
  EXPECT_EQ(getProperty(*makeCom<CDT05102006>(), L"recordIdColumn"), Variant::nullText());
}

TEST(DT05102006, EmptySourcesAndStopRequests) {
  Detector d;
  d.analyse(beats({}));
  EXPECT_TRUE(d.dumper->log.empty());

  StopFlagNotificator stop;
  stop.requestStop();
  // The stop is requested before the call, so the search ends with E_ABORT before any dumpEvent.
  d.object->setStopFlag(&stop);
  auto ds = beats(every(L"h", L"s", 60, 300));
  EXPECT_EQ(failureOf([&] { d.analyse(ds); }), E_ABORT);
  EXPECT_TRUE(d.dumper->log.empty());

  // A script stopped inside dumpEvent stops the search too; its other failures do not.
  Detector stopped;
  stopped.dumper->answer = [](const std::wstring&, const std::vector<Variant>&) -> Variant { throw ComError(E_ABORT); };
  EXPECT_EQ(failureOf([&] { stopped.analyse(beats(every(L"h", L"s", 60, 300))); }), E_ABORT);
  Detector failing;
  failing.dumper->answer = [](const std::wstring&, const std::vector<Variant>&) -> Variant {
    throw ComError(DISP_E_EXCEPTION, L"script error");
  };
  // A script error other than E_ABORT is swallowed: the call returns S_OK after the one dumpEvent
  // for the 60 beats.
  EXPECT_EQ(failureOf([&] { failing.analyse(beats(every(L"h", L"s", 60, 300))); }), S_OK);
  EXPECT_EQ(failing.dumper->log.size(), 1u);
}

TEST(DT05102006, AnUnreadableTimeEndsTheSearchAtItsRow) {
  Detector d;
  auto ds = dataSourceObject(TableSource({L"Dst", L"Time", L"RecId"},
                                         {{Variant(L"h"), at(0), Variant(1)},
                                          {Variant(L"h"), Variant(L"not a date"), Variant(2)}}));
  EXPECT_NE(failureOf([&] { d.analyse(ds); }), S_OK);
  // The first row is read; the search stops on the second, whose time is not a date, leaving the
  // position at 1.
  EXPECT_EQ(ds.table().position(), 1u);
}

}  // namespace
}  // namespace orvane
