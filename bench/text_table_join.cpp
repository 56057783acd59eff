// A join of two CSV tables on an equality, as a custom analysis component or an automation client
// writes it (a source of events joined with a lookup table by address), through an ADO
// connection on the text folder: rows × rows of 1 000 and 10 000, every key found once. The same
// join over the same rows in stored SQLite tables (what the text back end did before its tables
// were streamed: it loaded each file into a table) is the yardstick: the streamed join should be
// of its order, not grow with the product of the files' lengths.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/log_folder.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/text_backend.h"
#include "platform/oleaut/utf8.h"

namespace {

using namespace orvane;

std::string addressOf(std::int64_t i) {
  return "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
}

// A folder with events.csv (rows events, one per address, in a shuffled order) and hosts.csv
// (rows addresses with a name each), written once.
std::filesystem::path joinFolder(std::int64_t rows) {
  static std::map<std::int64_t, std::filesystem::path> written;
  if (const auto known = written.find(rows); known != written.end()) return known->second;
  const std::filesystem::path folder = bench::logFolder().file("join" + std::to_string(rows));
  std::filesystem::create_directory(folder);
  std::ofstream events(folder / "events.csv", std::ios::binary);
  std::ofstream hosts(folder / "hosts.csv", std::ios::binary);
  events << "Time,Source,Port,Bytes\r\n";
  hosts << "Address,Name,Zone\r\n";
  for (std::int64_t i = 0; i < rows; ++i) {
    events << "2009-01-01 10:" << 10 + i % 50 << ":00," << addressOf(i * 7919 % rows) << "," << i % 1024 << ","
           << i * 37 % 100000 << "\r\n";
    hosts << addressOf(i) << ",host-" << i << ",zone-" << i % 5 << "\r\n";
  }
  written[rows] = folder;
  return folder;
}

const wchar_t kJoin[] =
    L"select e.Time, e.Source, h.Name, h.Zone from [events#csv] e inner join [hosts#csv] h on h.Address = e.Source";

std::int64_t readAll(ado::Connection& connection, const std::wstring& sql) {
  const ComPtr<ado::Recordset> rows = connection.execute(sql);
  std::int64_t count = 0;
  for (; !rows->eof(); rows->moveNext()) {
    benchmark::DoNotOptimize(rows->value(2));
    ++count;
  }
  return count;
}

void BM_TextTableJoin(benchmark::State& state) {
  const std::filesystem::path folder = joinFolder(state.range(0));
  const auto connection = makeCom<ado::Connection>();
  connection->open(L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fromUtf8(folder.string()) +
                   L";Extended Properties=\"text;HDR=Yes\"");
  std::int64_t rows = 0;
  for (auto _ : state) rows = readAll(*connection, kJoin);
  if (rows != state.range(0)) state.SkipWithError("a key was not found once");
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_TextTableJoin)->Arg(1000)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMillisecond);

// The yardstick: the rows of both files in stored tables of an in-memory SQLite database (as the
// text back end loaded them before), joined alike.
void BM_StoredTableJoin(benchmark::State& state) {
  const std::filesystem::path folder = joinFolder(state.range(0));
  const std::unique_ptr<ado::Backend> text = ado::openTextBackend(fromUtf8(folder.string()), true);
  std::unique_ptr<ado::SqliteBackend> stored = ado::SqliteBackend::openMemory();
  for (const std::wstring table : {L"events#csv", L"hosts#csv"}) {
    const std::vector<ado::ColumnInfo> columns = text->tableColumns(table);
    stored->createTable(table, columns);
    std::wstring insert = L"INSERT INTO " + stored->quoteIdentifier(table) + L" VALUES (?";
    for (std::size_t c = 1; c < columns.size(); ++c) insert += L", ?";
    const std::unique_ptr<ado::RowCursor> rows = text->execute(L"select * from [" + table + L"]", {}, nullptr);
    stored->executeForEach(insert + L")", [&](std::vector<Variant>& row) { return rows->next(row); });
  }
  const auto connection = makeCom<ado::Connection>();
  connection->open(std::move(stored), L"stored tables");
  std::int64_t rows = 0;
  for (auto _ : state) rows = readAll(*connection, kJoin);
  if (rows != state.range(0)) state.SkipWithError("a key was not found once");
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_StoredTableJoin)->Arg(1000)->Arg(10000)->ArgName("rows")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
