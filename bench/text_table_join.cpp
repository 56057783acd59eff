// A join of two CSV tables on an equality, as a custom analysis component or an automation client
// writes it (a source of events joined with a lookup table by address), through an ADO
// connection on the text folder: rows × rows of 1 000 and 10 000, every key found once. The same
// join over the same rows in stored SQLite tables (what the text back end did before its tables
// were streamed: it loaded each file into a table) is the yardstick: the streamed join should be
// of its order, not grow with the product of the files' lengths.
//
// The other shapes that look a text table up, each at three sizes so that a cost growing faster
// than its input shows: an IN list (records and values growing together), a join and a LEFT
// join with a file of short records beyond the index's bound (outer rows growing), correlated
// subqueries (outer rows growing), and an equality filter, as a family's data filter is run,
// which looks up once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "bench/log_folder.h"
#include "bench/peak_memory.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/text_backend.h"
#include "platform/ado/text_table_index.h"
#include "platform/oleaut/conversion.h"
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

[[gnu::noinline]] std::int64_t readAll(ado::Connection& connection, const std::wstring& sql) {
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

// A folder of files written once, by name.
std::filesystem::path folderOf(const std::string& name, const std::function<void(const std::filesystem::path&)>& write) {
  static std::map<std::string, std::filesystem::path> written;
  if (const auto known = written.find(name); known != written.end()) return known->second;
  const std::filesystem::path folder = bench::logFolder().file(name);
  std::filesystem::create_directory(folder);
  write(folder);
  written[name] = folder;
  return folder;
}

// The value of a statement's first row in column (-1 without a row): the statement alone, which
// callgrind counts (--toggle-collect on this function and readAll).
[[gnu::noinline]] std::int64_t valueOf(ado::Connection& connection, const std::wstring& sql, std::int32_t column) {
  const ComPtr<ado::Recordset> rows = connection.execute(sql);
  return rows->eof() ? -1 : toInt64(rows->value(column));
}

std::int64_t countOf(ado::Connection& connection, const std::wstring& sql) { return valueOf(connection, sql, 0); }

ComPtr<ado::Connection> openFolder(const std::filesystem::path& folder) {
  auto connection = makeCom<ado::Connection>();
  connection->open(L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fromUtf8(folder.string()) +
                   L";Extended Properties=\"text;HDR=Yes\"");
  return connection;
}

// select count(*) ... where Key in (0, ..., values - 1) over records records of distinct keys:
// the list is records / 25 values long, so that a cost of records times values grows with the
// square of the size.
void BM_TextTableInList(benchmark::State& state) {
  const std::int64_t records = state.range(0);
  const std::int64_t values = records / 25;
  const std::filesystem::path folder = folderOf("inlist" + std::to_string(records), [&](const std::filesystem::path& at) {
    std::ofstream file(at / "b.csv", std::ios::binary);
    file << "Key,Value\r\n";
    for (std::int64_t i = 0; i < records; ++i) file << i * 7919 % records << ",v" << i % 100 << "\r\n";
  });
  std::wstring sql = L"select count(*) from [b#csv] where Key in (0";
  for (std::int64_t v = 1; v < values; ++v) sql += L"," + std::to_wstring(v);
  sql += L")";
  const ComPtr<ado::Connection> connection = openFolder(folder);
  std::int64_t found = 0;
  for (auto _ : state) found = countOf(*connection, sql);
  if (found != values) state.SkipWithError("a value of the list was not found once");
  state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_TextTableInList)->Arg(25000)->Arg(100000)->Arg(400000)->ArgName("records")->Unit(benchmark::kMillisecond);

// A join of an outer table of few rows with a file of short records (7 bytes) beyond the index's
// bound, counted by sql: records_ of 0: 100 000 records with the bound lowered to 65 536 (outer
// rows growing, so that a read for each of them shows); otherwise that many records under the
// real bound.
void runJoinBeyondBound(benchmark::State& state, const wchar_t* sql) {
  const std::int64_t outerRows = state.range(0);
  const bool lowered = state.range(1) == 0;
  const std::int64_t records = lowered ? 100000 : state.range(1);
  const std::size_t previousBound = ado::replaceMostIndexedRecords(lowered ? 65536 : 0);
  const std::filesystem::path folder =
      folderOf("beyond" + std::to_string(records) + "-" + std::to_string(outerRows), [&](const std::filesystem::path& at) {
        std::ofstream file(at / "short.csv", std::ios::binary);
        file << "Key,V\n";
        for (std::int64_t i = 0; i < records; ++i) file << 'k' << i % 1000 << ',' << i % 10 << '\n';
        std::ofstream outer(at / "outer.csv", std::ios::binary);
        outer << "Key,Name\n";
        for (std::int64_t i = 0; i < outerRows; ++i) outer << 'k' << i * 37 % 1000 << ",name-" << i << '\n';
      });
  std::int64_t expected = 0;
  for (std::int64_t i = 0; i < outerRows; ++i) {
    const std::int64_t key = i * 37 % 1000;
    expected += records / 1000 + (key < records % 1000 ? 1 : 0);
  }
  const ComPtr<ado::Connection> connection = openFolder(folder);
  std::int64_t found = 0;
  for (auto _ : state) found = countOf(*connection, sql);
  ado::replaceMostIndexedRecords(previousBound);
  if (found != expected) state.SkipWithError("the join did not find every record once");
  state.counters["short_MB"] = static_cast<double>(std::filesystem::file_size(folder / "short.csv")) / 1e6;
}

// Where SQLite chooses the order: the long file should be read once, as the outer table, not once
// for each row of the short one.
void BM_TextTableJoinBeyondBound(benchmark::State& state) {
  runJoinBeyondBound(state, L"select count(*) from [outer#csv] o inner join [short#csv] s on s.Key = o.Key");
}
BENCHMARK(BM_TextTableJoinBeyondBound)
    ->Args({4, 0})
    ->Args({16, 0})
    ->Args({64, 0})
    ->ArgNames({"outer", "records_"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextTableJoinBeyondBound)
    ->Args({20, static_cast<std::int64_t>(ado::kMostIndexedRecords) + 1})
    ->ArgNames({"outer", "records_"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A LEFT join: SQLite must look the long file up for each outer row. Each lookup should hand
// SQLite only the records whose key may match, and the statement should not read the long file
// once for each outer row.
void BM_TextTableLeftJoinBeyondBound(benchmark::State& state) {
  runJoinBeyondBound(state, L"select count(s.V) from [outer#csv] o left join [short#csv] s on s.Key = o.Key");
}
BENCHMARK(BM_TextTableLeftJoinBeyondBound)
    ->Args({4, 0})
    ->Args({16, 0})
    ->Args({64, 0})
    ->ArgNames({"outer", "records_"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextTableLeftJoinBeyondBound)
    ->Args({20, static_cast<std::int64_t>(ado::kMostIndexedRecords) + 1})
    ->ArgNames({"outer", "records_"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A correlated subquery into a file of 100 000 records (keys k0..k9999, ten records each), for
// outer outer rows: SQLite opens a cursor of the inner table for each outer row. shape 0: a
// scalar subquery, 1: EXISTS, 2: the same rows as a LEFT join with GROUP BY (the yardstick). The
// cost should grow with the outer rows as the join's does, not by a reading of the inner file
// for each.
void BM_TextTableCorrelatedSubquery(benchmark::State& state) {
  const std::int64_t outerRows = state.range(0);
  const std::int64_t shape = state.range(1);
  const std::filesystem::path folder =
      folderOf("correlated-" + std::to_string(outerRows), [&](const std::filesystem::path& at) {
        std::ofstream inner(at / "p.csv", std::ios::binary);
        inner << "k,v\n";
        for (std::int64_t i = 0; i < 100000; ++i) inner << 'k' << i * 7919 % 10000 << ",v" << i << '\n';
        std::ofstream outer(at / "q.csv", std::ios::binary);
        outer << "id,k\n";
        for (std::int64_t i = 0; i < outerRows; ++i) outer << i << ",k" << i * 37 % 20000 << '\n';
      });
  const wchar_t* const statements[] = {
      L"select count(*), sum(c) from (select q.id, (select count(*) from [p#csv] p where p.k = q.k) c from [q#csv] q)",
      L"select count(*), count(*) * 10 from [q#csv] q where exists (select 1 from [p#csv] p where p.k = q.k)",
      L"select count(*), sum(c) from (select q.id, count(p.k) c from [q#csv] q left join [p#csv] p on p.k = q.k "
      L"group by q.id)",
  };
  const ComPtr<ado::Connection> connection = openFolder(folder);
  std::int64_t matched = 0;
  for (auto _ : state) matched = valueOf(*connection, statements[shape], 1);
  std::int64_t expected = 0;
  for (std::int64_t i = 0; i < outerRows; ++i) expected += i * 37 % 20000 < 10000 ? 10 : 0;
  if (matched != expected) state.SkipWithError("the subquery did not find the inner records");
}
BENCHMARK(BM_TextTableCorrelatedSubquery)
    ->ArgsProduct({{100, 400, 1600}, {0, 1, 2}})
    ->ArgNames({"outer", "shape"})
    ->Unit(benchmark::kMillisecond);

// A LEFT join and a correlated count keyed on a column of two values (an action or a protocol
// column of a large log) into a file beyond the index's bound: each lookup finds half the file.
// shape 0: the LEFT join, 1: the correlated count. The lookups hand their records on as they read
// them from the index's temporary files, so the peak memory should be flat in the records
// matched: the index's bound (128 MB) and what SQLite and the reading take, not 56 bytes more for
// each record found.
void BM_TextTableLookupOfTwoKeysBeyondBound(benchmark::State& state) {
  const std::int64_t records = state.range(0);
  const std::int64_t shape = state.range(1);
  const std::filesystem::path folder = folderOf("twokeys" + std::to_string(records), [&](const std::filesystem::path& at) {
    std::ofstream file(at / "actions.csv", std::ios::binary);
    file << "Action,V\n";
    for (std::int64_t i = 0; i < records; ++i) file << (i % 2 ? "deny" : "allow") << ',' << i % 10 << '\n';
    std::ofstream outer(at / "two.csv", std::ios::binary);
    outer << "Action\nallow\ndeny\n";
  });
  const wchar_t* const statements[] = {
      L"select count(*), sum(n) from (select t.Action, count(a.V) n from [two#csv] t left join [actions#csv] a "
      L"on a.Action = t.Action group by t.Action)",
      L"select count(*), sum(n) from (select t.Action, (select count(*) from [actions#csv] a where a.Action = t.Action) n "
      L"from [two#csv] t)",
  };
  const ComPtr<ado::Connection> connection = openFolder(folder);
  std::int64_t matched = 0;
  double peak = 0;
  for (auto _ : state) {
    bench::resetPeak();
    matched = valueOf(*connection, statements[shape], 1);
    peak = std::max(peak, bench::peakMegabytes());
  }
  if (matched != records) state.SkipWithError("the lookups did not find every record once");
  state.counters["peak_MB"] = peak;
  state.counters["matched_M"] = static_cast<double>(matched) / 1e6;
}
BENCHMARK(BM_TextTableLookupOfTwoKeysBeyondBound)
    ->ArgsProduct({{6000000, 12000000}, {0, 1}})
    ->ArgNames({"records", "shape"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// An equality filter on a column (one lookup, as a family's data filter is run), every matching
// row read.
void BM_TextTableEqualityFilter(benchmark::State& state) {
  const std::filesystem::path folder = joinFolder(state.range(0));
  const ComPtr<ado::Connection> connection = openFolder(folder);
  std::int64_t rows = 0;
  for (auto _ : state) rows = readAll(*connection, L"select Time, Source, Bytes from [events#csv] where Port = 80");
  if (rows != (state.range(0) + 1023 - 80) / 1024) state.SkipWithError("the filter found the wrong rows");
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_TextTableEqualityFilter)->Arg(50000)->ArgName("rows")->Unit(benchmark::kMillisecond);

// An equality filter on a text column of few values, as a family's data filter on a web log's
// method is run (`where Method = 'GET'`, which most records match): shape 0 the filter (a lookup of
// a constant), 1 the same filter as a scan that no lookup answers (`+Method`), the yardstick it
// should cost no more than.
void BM_TextTableTextEqualityFilter(benchmark::State& state) {
  const std::int64_t records = state.range(0);
  const std::filesystem::path folder = folderOf("methods" + std::to_string(records), [&](const std::filesystem::path& at) {
    std::ofstream file(at / "web.csv", std::ios::binary);
    file << "Time,Method,Url,Status,Bytes\r\n";
    const char* const methods[] = {"GET", "GET", "GET", "GET", "GET", "GET", "POST", "GET", "HEAD", "GET"};
    for (std::int64_t i = 0; i < records; ++i)
      file << "2009-01-01 10:" << 10 + i % 50 << ":00," << methods[i % 10] << ",/page/" << i % 977 << ".html,"
           << (i % 13 ? 200 : 404) << "," << i * 37 % 100000 << "\r\n";
  });
  const ComPtr<ado::Connection> connection = openFolder(folder);
  const wchar_t* const statements[] = {
      L"select Time, Url, Bytes from [web#csv] where Method = 'GET'",
      L"select Time, Url, Bytes from [web#csv] where +Method = 'GET'",
  };
  std::int64_t rows = 0;
  for (auto _ : state) rows = readAll(*connection, statements[state.range(1)]);
  if (rows != records / 10 * 8) state.SkipWithError("the filter found the wrong rows");
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_TextTableTextEqualityFilter)
    ->ArgsProduct({{50000}, {0, 1}})
    ->ArgNames({"records", "shape"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
