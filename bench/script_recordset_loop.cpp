// A JScript loop over a 100 000-row SQLite table through the scriptable Recordset, the way a
// schema script reads its rows: every EOF test, MoveNext and field read is a call by name from
// the script into our objects (with the run's stop flag checked on each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/com/call_by_name.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/script_component.h"
#include "event_table.h"

namespace {

// Row count of the table; each script method must return it, and runLoop counts this many items
// per iteration.
constexpr std::int64_t kRows = 100000;

// Three script methods that walk the same table and return its row count. The Open arguments 0 and
// 1 ask ADO for a forward-only, read-only cursor. The methods differ only in how a field is
// reached: rs("bytes") once per row, Fields.Item twice per row, or two Field objects taken once
// before the loop and read each row.
const char* const kComponent = R"(<?xml version="1.0"?>
<component>
<public>
  <method name="byDefaultMember"><parameter name="cs"/></method>
  <method name="byFieldsItem"><parameter name="cs"/></method>
  <method name="byHeldFields"><parameter name="cs"/></method>
</public>
<script language="JScript"><![CDATA[
function open(cs) {
  var rs = new ActiveXObject("ADODB.Recordset");
  rs.Open("select * from ev", cs, 0, 1);
  return rs;
}
function byDefaultMember(cs) {
  var rs = open(cs), rows = 0, total = 0;
  while (!rs.EOF) { total += rs("bytes").Value; rows++; rs.MoveNext(); }
  rs.Close();
  return rows;
}
function byFieldsItem(cs) {
  var rs = open(cs), rows = 0, total = 0;
  while (!rs.EOF) { total += rs.Fields.Item("port").Value + rs.Fields.Item("bytes").Value; rows++; rs.MoveNext(); }
  rs.Close();
  return rows;
}
function byHeldFields(cs) {
  var rs = open(cs), rows = 0, total = 0;
  var port = rs.Fields("port"), bytes = rs.Fields("bytes");
  while (!rs.EOF) { total += port.Value + bytes.Value; rows++; rs.MoveNext(); }
  rs.Close();
  return rows;
}
]]></script>
</component>
)";

// What every benchmark shares: the connection string handed to the script, the script host
// context, and the moniker that binds the component file.
struct Setup {
  std::wstring connection;
  orvane::ScriptHostContext context;
  std::wstring moniker;
};

// Builds the table and the component once per process in a temporary folder.
const Setup& setup() {
  // The static initialiser runs on the first call only, so later benchmarks reuse the same table
  // and file.
  static Setup s = [] {
    const orvane::bench::EventTable table = orvane::bench::makeEventTable(
        L"id int, src varchar(20), port int, bytes float", 4, kRows,
        [](std::int64_t i, std::vector<orvane::ado::Parameter>& p) {
          p[0].value = orvane::Variant(static_cast<std::int32_t>(i));
          p[1].value = orvane::Variant(L"10.0." + std::to_wstring(i % 256) + L"." + std::to_wstring(i % 7));
          p[2].value = orvane::Variant(static_cast<std::int32_t>(i % 1024));
          p[3].value = orvane::Variant(static_cast<double>(i) * 1.5);
        });
    Setup r;
    r.connection = table.connection;
    std::ofstream(table.folder + "/loop.wsc") << kComponent;
    // The component is written into the table's folder, and that folder is the context's only
    // allowed root.
    r.context.allowedRoots = {orvane::fromUtf8(table.folder)};
    r.moniker = L"script:" + orvane::fromUtf8(table.folder + "/loop.wsc");
    return r;
  }();
  return s;
}

void runLoop(benchmark::State& state, const wchar_t* method) {
  const Setup& s = setup();
  // The component is bound before the timed loop, so the timing covers only the script runs.
  auto component = orvane::bindScriptComponent(s.moniker, s.context);
  for (auto _ : state) {
    const orvane::Variant rows = orvane::callMethod(*component, method, {orvane::Variant(s.connection)});
    // A run that walks too few or too many rows marks the benchmark as failed instead of reporting
    // its time.
    if (rows != orvane::Variant(static_cast<std::int32_t>(kRows))) state.SkipWithError("wrong row count");
  }
  // Items are rows, so the per-item rate is the cost of one row's EOF test, MoveNext and field
  // reads.
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ScriptLoop_DefaultMember(benchmark::State& state) { runLoop(state, L"byDefaultMember"); }
void BM_ScriptLoop_FieldsItemTwoValues(benchmark::State& state) { runLoop(state, L"byFieldsItem"); }
void BM_ScriptLoop_HeldFieldsTwoValues(benchmark::State& state) { runLoop(state, L"byHeldFields"); }

BENCHMARK(BM_ScriptLoop_DefaultMember)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptLoop_FieldsItemTwoValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptLoop_HeldFieldsTwoValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
