/*
 * Drives CAggregationCalculator by name, the way a script does. Calculator sets a recording
 * ScriptCallback as the event handler; the callback's answer lambda sets what each handler method
 * returns. A table source feeds processRow one row at a time, and a final processRow(null) marks
 * the end of data. Each test compares the handler's call log, the answers, or the HRESULT of a
 * failed call. Covered cases include window counts, script-array grouping, distinct values,
 * property checks, mid-stream changes, failure codes, refused reentry and a DataSource reached
 * through a handle.
 */
#include "automation/aggregation_calculator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/call_by_name.h"
#include "tests/automation/aggregation_calculator_fixture.h"
#include "tests/automation/inline_component.h"
#include "tests/automation/script_fakes.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace orvane::testing;
using Log = std::vector<std::wstring>;

// A handler with all four methods, so the calculator can report distinct values through
// centerCompleteEx.
const std::vector<std::wstring> kAllHandlerMethods = {L"groupInitiated", L"centerComplete",
                                                      L"groupComplete", L"centerCompleteEx"};
// The three methods the calculator needs: a handler that lacks groupComplete fails with
// DISP_E_UNKNOWNNAME on its first row.
const std::vector<std::wstring> kRequiredHandlerMethods = {L"groupInitiated", L"centerComplete",
                                                           L"groupComplete"};

// Rows (host, seconds, id, value) of a DataSource object.
SourceObject connections(const std::vector<std::tuple<const wchar_t*, double, int, const wchar_t*>>& rows) {
  std::vector<std::vector<Variant>> table;
  for (const auto& [host, seconds, id, value] : rows) {
    // The id is cast so the Variant holds a 32-bit integer, and the time comes from at(seconds);
    // columns are capitalised unlike the calculator's "host", "time" and "id".
    table.push_back({Variant(host), at(seconds), Variant(static_cast<std::int32_t>(id)), Variant(value)});
  }
  return dataSourceObject(TableSource({L"Host", L"Time", L"Id", L"Port"}, std::move(table)));
}

struct Calculator {
  // Built by the member initialiser, so the eventHandler set in the constructor lands on an
  // already configured calculator.
  ComPtr<CAggregationCalculator> object = hostTimeIdCalculator();
  ComPtr<ScriptCallback> handler;

  explicit Calculator(const std::vector<std::wstring>& handlerMethods = kAllHandlerMethods)
      : handler(makeCom<ScriptCallback>(handlerMethods)) {
    putProperty(*object, L"eventHandler", objectValue(handler));
  }
  Variant row(const SourceObject& ds) {
    return callMethod(*object, L"processRow", {objectValue(ds)});
  }
  // Null in place of a DataSource tells the calculator the data has ended, which completes the
  // open centres and group.
  Variant end() { return callMethod(*object, L"processRow", {Variant::null()}); }
  // Every row of the source, then the end of data; the answers of the rows.
  std::vector<std::int32_t> all(const SourceObject& ds) {
    std::vector<std::int32_t> answers;
    // Every row answers -1 in these tests; the end-of-data answer is appended last.
    for (; !ds.table().atEof(); ds.table().moveNext(false)) answers.push_back(toInt32(row(ds)));
    answers.push_back(toInt32(end()));
    return answers;
  }
};

TEST(AggregationCalculator, CallsTheHandlerByNameInStreamOrder) {
  Calculator calc;
  calc.handler->answer = [](const std::wstring& name, const std::vector<Variant>&) {
    // With ±5 s windows and rows at 0, 3, 5, 6 and 20 s, id 1 counts rows at 0, 3 and 5, ids 2 and
    // 3 count four each, id 4 loses the row at 0 (6 s away), and id 5 counts only itself. The end
    // then answers 0 with groupComplete giving EMPTY.
    return name == L"groupComplete" ? Variant() : Variant::fromBool(true);  // EMPTY reads false
  };
  auto ds = connections({{L"a", 0, 1, L""}, {L"a", 3, 2, L""}, {L"a", 5, 3, L""}, {L"a", 6, 4, L""},
                         {L"a", 20, 5, L""}});
  EXPECT_EQ(calc.all(ds), (std::vector<std::int32_t>{-1, -1, -1, -1, -1, 0}));
  EXPECT_EQ(calc.handler->log,
            (Log{L"groupInitiated([a])", L"centerComplete(1,3)", L"centerComplete(2,4)",
                 L"centerComplete(3,4)", L"centerComplete(4,3)", L"centerComplete(5,1)",
                 L"groupComplete([a])"}));
}

TEST(AggregationCalculator, GroupingColumnsOfAScriptArrayGroupTheRows) {
  ScratchFolder folder;
  ScriptHostContext context;
  // The inline component must be bound from an allowed root, here the scratch folder.
  context.allowedRoots = {folder.wide()};
  ComPtr<ScriptComponent> script = bindInlineComponent(
      folder.path(), "grouping", "function run(calculator) { calculator.groupingColumns = [\"host\", \"PORT\"]; }",
      context);
  Calculator calc;
  callMethod(*script, L"run", {objectValue(calc.object)});
  calc.all(connections({{L"a", 0, 1, L"80"}, {L"a", 1, 2, L"443"}, {L"b", 2, 3, L"80"}}));
  Log groups;
  // rfind with position 0 matches only at the start, so this keeps the groupInitiated calls alone.
  for (const std::wstring& call : calc.handler->log)
    if (call.rfind(L"groupInitiated", 0) == 0) groups.push_back(call);
  // Sorted so that the check holds whatever order the groups began in.
  std::sort(groups.begin(), groups.end());
  EXPECT_EQ(groups, (Log{L"groupInitiated([a,443])", L"groupInitiated([a,80])", L"groupInitiated([b,80])"}));
}

TEST(AggregationCalculator, DistinctCountsGoToCenterCompleteExOnlyWhenTheHandlerHasIt) {
  for (const bool withEx : {true, false}) {
    Calculator calc(withEx ? kAllHandlerMethods : kRequiredHandlerMethods);
    putProperty(*calc.object, L"distinctColumns", Variant(L"port"));
    calc.all(connections({{L"a", 0, 1, L"80"}, {L"a", 1, 2, L"443"}, {L"a", 2, 3, L"80"}}));
    // Rows at 0, 1 and 2 s all fall in id 1's window, yet centerComplete reports 2: the count of
    // distinct ports (80 and 443), not of rows. log[1] skips the groupInitiated entry.
    const std::wstring first = withEx ? L"centerCompleteEx(1,[443,80])" : L"centerComplete(1,2)";
    ASSERT_GE(calc.handler->log.size(), 2u);
    EXPECT_EQ(calc.handler->log[1], first);
  }
}

TEST(AggregationCalculator, AHandlerWithoutARequiredMethodFailsEachTimeUntilReplaced) {
  Calculator calc({L"groupInitiated", L"centerComplete"});
  auto ds = connections({{L"a", 0, 1, L""}});
  EXPECT_EQ(failureOf([&] { calc.row(ds); }), DISP_E_UNKNOWNNAME);
  // The failed row leaves no engine, so the next row fails the same way rather than going on with
  // the bad handler.
  EXPECT_FALSE(calc.object->hasEngine());
  EXPECT_EQ(failureOf([&] { calc.row(ds); }), DISP_E_UNKNOWNNAME);
  auto good = makeCom<ScriptCallback>(kRequiredHandlerMethods);
  putProperty(*calc.object, L"eventHandler", objectValue(good));
  EXPECT_EQ(calc.row(ds), Variant(-1));
  EXPECT_EQ(good->log, Log{L"groupInitiated([a])"});
}

TEST(AggregationCalculator, PropertiesCheckTheirValuesAndDiscardTheEngineAsSaid) {
  Calculator calc;
  EXPECT_EQ(failureOf([&] { putProperty(*calc.object, L"timeInterval", Variant(1)); }), E_INVALIDARG);
  EXPECT_EQ(getProperty(*calc.object, L"timeInterval"), Variant(10));
  putProperty(*calc.object, L"timeInterval", Variant(2));
  EXPECT_EQ(getProperty(*calc.object, L"timeInterval"), Variant(2));
  putProperty(*calc.object, L"samplingPercentage", Variant(0.3));
  // The value is kept as a float, so 0.3 reads back as the double nearest to the float 0.3.
  EXPECT_EQ(getProperty(*calc.object, L"samplingPercentage"), Variant(static_cast<double>(0.3f)));
  EXPECT_EQ(getProperty(*makeCom<CAggregationCalculator>(), L"timeColumnName"), Variant::nullText());

  // Mid-stream: primaryKey waits for the next engine; groupingColumns drops the open centres
  // without reports and the next row begins a group.
  auto ds = connections({{L"a", 0, 1, L""}, {L"a", 1, 2, L""}, {L"a", 2, 3, L""}});
  calc.row(ds);
  putProperty(*calc.object, L"primaryKey", Variant(L"host"));
  ds.table().moveNext(false);
  calc.row(ds);
  EXPECT_TRUE(calc.object->hasEngine());
  SafeArray columns = SafeArray::vector(1);
  columns.data()[0] = Variant(L"host");
  putProperty(*calc.object, L"groupingColumns", Variant::fromArray(columns));
  // After this, only row 3 reaches the new engine; under primaryKey "host" its centre is named "a"
  // and counts 1.
  EXPECT_FALSE(calc.object->hasEngine());
  ds.table().moveNext(false);
  calc.row(ds);
  calc.end();
  EXPECT_EQ(calc.handler->log, (Log{L"groupInitiated([a])", L"groupInitiated([a])",
                                    L"centerComplete(a,1)", L"groupComplete([a])"}));
}

TEST(AggregationCalculator, EndOfDataBeforeAnyRowCompletesAnEmptyKey) {
  Calculator calc;
  calc.handler->answer = [](const std::wstring&, const std::vector<Variant>&) { return Variant::fromBool(false); };
  // With no rows, the group key is an empty array and the end still answers 0.
  EXPECT_EQ(calc.end(), Variant(0));
  EXPECT_EQ(calc.handler->log, Log{L"groupComplete([])"});
}

TEST(AggregationCalculator, FailuresBecomeTheGuardsResults) {
  struct Case {
    const char* what;
    std::function<void(Calculator&)> setUp;
    SourceObject rows;
    HRESULT expected;
  };
  // A lambda, so each case reads its own source from its first row.
  const auto two = [] { return connections({{L"a", 10, 1, L""}, {L"a", 5, 2, L""}}); };
  const std::vector<Case> cases = {
      {"rows out of time order", [](Calculator&) {}, two(), E_FAIL},
      {"grouping columns that are one text",
       [](Calculator& c) { putProperty(*c.object, L"groupingColumns", Variant(L"host")); }, two(), E_UNEXPECTED},
      {"a column the source lacks",
       [](Calculator& c) { putProperty(*c.object, L"timeColumnName", Variant(L"when")); }, two(), E_FAIL},
      {"distinct values of the column named by an empty text",
       [](Calculator& c) { putProperty(*c.object, L"distinctColumns", Variant(L"")); }, two(), E_FAIL},
      {"no handler",
       [](Calculator& c) { putProperty(*c.object, L"eventHandler", Variant::null()); }, two(), E_INVALIDARG},
  };
  for (const Case& c : cases) {
    Calculator calc;
    c.setUp(calc);
    HRESULT hr = S_OK;
    // Stops at the first failing row; both rows of "two" (10 s, then 5 s) are needed for the
    // out-of-order case.
    for (; hr == S_OK && !c.rows.table().atEof(); c.rows.table().moveNext(false)) {
      hr = failureOf([&] { calc.row(c.rows); });
    }
    EXPECT_EQ(hr, c.expected) << c.what;
  }

  Calculator calc;
  auto empty = makeCom<CDataSource>();
  EXPECT_EQ(failureOf([&] { callMethod(*calc.object, L"processRow", {objectValue(empty)}); }), E_INVALIDARG)
      << "a DataSource without a source";
  auto notASource = makeCom<ScriptCallback>(kAllHandlerMethods);
  EXPECT_EQ(failureOf([&] { callMethod(*calc.object, L"processRow", {objectValue(notASource)}); }), E_INVALIDARG);
}

TEST(AggregationCalculator, AHandlerCannotReenterTheCalculatorItAnswers) {
  Calculator calc;
  auto ds = connections({{L"a", 0, 1, L""}});
  HRESULT inner = S_OK;
  calc.handler->answer = [&](const std::wstring&, const std::vector<Variant>&) {
    // The inner call is refused with E_UNEXPECTED, while the outer row completes and keeps its
    // engine.
    inner = failureOf([&] { calc.row(ds); });
    return Variant::fromBool(true);
  };
  EXPECT_EQ(calc.row(ds), Variant(-1));
  EXPECT_EQ(inner, E_UNEXPECTED);
  EXPECT_TRUE(calc.object->hasEngine());
}

TEST(AggregationCalculator, ADataSourceMayArriveByItsHandle) {
  Calculator calc;
  auto ds = connections({{L"a", 0, 1, L""}});
  // An object that is not ours but answers impl_getInProcClassInstance with the handle of ours.
  class Proxy : public DispatchObject<Proxy> {
   public:
    static MemberTable<Proxy> members() {
      // Dispatch id 6 for impl_getInProcClassInstance; the call forwards to the real DataSource
      // and returns its handle.
      return MemberTable<Proxy>().method(L"impl_getInProcClassInstance", 6, &Proxy::handle);
    }
    bool answers(const Guid& iid) const override {
      return iid == idl::DataSourceClass::iid || DispatchObject<Proxy>::answers(iid);
    }
    Variant handle() { return callMethod(*target, L"impl_getInProcClassInstance"); }
    ComPtr<CDataSource> target;
  };
  auto proxy = makeCom<Proxy>();
  proxy->target = ds.object;
  EXPECT_EQ(callMethod(*calc.object, L"processRow", {objectValue(proxy)}), Variant(-1));
}

}  // namespace
}  // namespace orvane
