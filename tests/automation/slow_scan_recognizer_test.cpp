/*
 * Drives the slow-scan recognizer object by name, row by row: processRow with a data source reads
 * that source's current row and answers -1, and processRow with null flushes, reporting each chain
 * found through the dumpEvent method of the object set as dumperCallback. Recognizer sets the
 * column names and a logging ScriptCallback, and feed steps the table after each call, so the
 * recognizer always reads the row the table is on. The tests pin down the reported sentence, which
 * settings count after the first row, which callbacks are accepted, how callback failures and
 * stops are treated, and the checks made on the first source.
 */
#include "automation/slow_scan_recognizer.h"

#include <gtest/gtest.h>

#include "platform/com/call_by_name.h"
#include "tests/automation/script_fakes.h"

namespace orvane {
namespace {

using namespace orvane::testing;
using Log = std::vector<std::wstring>;

// Probes of one host at successive ports, `gap` seconds apart, ids from 1.
SourceObject portProbes(int count, double gap, double start = 0) {
  // Each row is (id, time, host, port), with ports rising from 20, so consecutive probes form one
  // chain of successive ports.
  std::vector<std::vector<Variant>> rows;
  for (int i = 0; i < count; ++i) {
    rows.push_back({Variant(i + 1), at(start + gap * i), Variant(L"10.0.0.7"), Variant(20 + i)});
  }
  return dataSourceObject(TableSource({L"RecId", L"Time", L"Dst", L"DstPort"}, std::move(rows)));
}

struct Recognizer {
  ComPtr<CSlowScanRecognizer> object = makeCom<CSlowScanRecognizer>();
  ComPtr<ScriptCallback> callback = makeCom<ScriptCallback>(std::vector<std::wstring>{L"dumpEvent"});

  Recognizer() {
    putProperty(*object, L"timestampColumn", Variant(L"time"));
    putProperty(*object, L"recidColumn", Variant(L"recid"));
    putProperty(*object, L"portColumn", Variant(L"DstPort"));
    putProperty(*object, L"ipColumn", Variant(L"Dst"));
    putProperty(*object, L"dumperCallback", objectValue(callback));
  }
  Variant row(const SourceObject& ds) {
    return callMethod(*object, L"processRow", {objectValue(ds)});
  }
  // A null argument is the flush, not a row.
  Variant flush() { return callMethod(*object, L"processRow", {Variant::null()}); }
  void feed(const SourceObject& ds) {
    // Every row must be answered with -1; the table moves only after the call.
    for (; !ds.table().atEof(); ds.table().moveNext(false)) EXPECT_EQ(row(ds), Variant(-1));
  }
};

TEST(SlowScanRecognizer, ReportsEachScanThroughDumpEventWithItsIdsAndSentence) {
  Recognizer r;
  // Before any row, the flush returns EMPTY rather than -1.
  EXPECT_EQ(r.flush(), Variant()) << "a flush before any row writes no result";
  r.feed(portProbes(4, 600));
  EXPECT_EQ(r.flush(), Variant(-1));
  // Four probes 600 s apart give one call carrying ids 1 to 4 and the port range 20 to 23.
  EXPECT_EQ(r.callback->log, (Log{L"dumpEvent([1,2,3,4],Same Dst(10.0.0.7) was probed at DstPort "
                                  L"values from 20 to 23 with the same interval of 600 seconds)"}));
  // Defaults read back: an hour of history and chains of at least three.
  EXPECT_EQ(getProperty(*r.object, L"secondsInHistory"), Variant(3600));
  EXPECT_EQ(getProperty(*r.object, L"minChainLength"), Variant(3));
}

TEST(SlowScanRecognizer, MinChainLengthIsReadWhenJudgingTheOtherSettingsAtTheFirstRow) {
  Recognizer r;
  auto ds = portProbes(4, 600);
  r.row(ds);
  // minChainLength set after the first row still applies, while the history and port column set
  // next are ignored: feeding goes on answering -1 although "nowhere" names no column.
  putProperty(*r.object, L"minChainLength", Variant(5));
  putProperty(*r.object, L"secondsInHistory", Variant(60));  // too late to matter
  putProperty(*r.object, L"portColumn", Variant(L"nowhere"));
  // row(ds) already took the first row without moving the table, so feeding starts at the second.
  ds.table().moveNext(false);
  r.feed(ds);
  r.flush();
  EXPECT_TRUE(r.callback->log.empty()) << "four probes are fewer than five";
  putProperty(*r.object, L"minChainLength", Variant(4));
  // Starting at 100000 s puts these probes far past the hour of history of the first four.
  auto again = portProbes(4, 600, 100000);
  r.feed(again);
  r.flush();
  EXPECT_EQ(r.callback->log.size(), 1u);
}

TEST(SlowScanRecognizer, CallbacksWithoutDumpEventAreRefusedAndNoCallbackMeansNoCalls) {
  Recognizer r;
  auto other = makeCom<ScriptCallback>(std::vector<std::wstring>{L"dump"});
  // An object lacking dumpEvent is refused at assignment, and the earlier callback remains set.
  EXPECT_EQ(failureOf([&] { putProperty(*r.object, L"dumperCallback", objectValue(other)); }), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(getProperty(*r.object, L"dumperCallback"), objectValue(r.callback)) << "the old one stays";

  // Null clears the callback, which then reads back as a null dispatch, and found chains go
  // unreported.
  putProperty(*r.object, L"dumperCallback", Variant::null());
  EXPECT_EQ(getProperty(*r.object, L"dumperCallback"), Variant::fromDispatch(nullptr));
  r.feed(portProbes(4, 600));
  r.flush();
  EXPECT_TRUE(r.callback->log.empty());
}

TEST(SlowScanRecognizer, AFailingDumpEventDoesNotStopTheRecognition) {
  Recognizer r;
  r.callback->answer = [](const std::wstring&, const std::vector<Variant>&) -> Variant {
    throw ComError(DISP_E_EXCEPTION, L"script error");
  };
  r.feed(portProbes(4, 600));
  // A DISP_E_EXCEPTION from dumpEvent is swallowed: the flush still answers -1 after the single
  // attempted call.
  EXPECT_EQ(r.flush(), Variant(-1));
  EXPECT_EQ(r.callback->log.size(), 1u);

  // A stopped script run is no failure of the script: it ends the call.
  r.callback->answer = [](const std::wstring&, const std::vector<Variant>&) -> Variant { throw ComError(E_ABORT); };
  r.feed(portProbes(4, 600, 100000));
  // E_ABORT, unlike other errors, passes out of the flush.
  EXPECT_EQ(failureOf([&] { r.flush(); }), E_ABORT);
}

TEST(SlowScanRecognizer, TheFirstSourceMustHoldEveryColumn) {
  Recognizer r;
  auto lacking = dataSourceObject(TableSource({L"RecId", L"Time", L"Dst"}, {{Variant(1), at(0), Variant(L"h")}}));
  // The first source lacks DstPort, so no engine is made and a later complete source can still
  // start one.
  EXPECT_EQ(failureOf([&] { r.row(lacking); }), E_FAIL);
  EXPECT_FALSE(r.object->hasEngine());
  auto notASource = makeCom<ScriptCallback>(std::vector<std::wstring>{L"dumpEvent"});
  // An object that is not a DataSource is refused as an argument.
  EXPECT_EQ(failureOf([&] { callMethod(*r.object, L"processRow", {objectValue(notASource)}); }), E_INVALIDARG);
  auto good = portProbes(1, 60);
  EXPECT_EQ(r.row(good), Variant(-1));
  EXPECT_TRUE(r.object->hasEngine());
}

}  // namespace
}  // namespace orvane
