// The store binds its values straight into prepared statements. Its rows must be the rows the
// straightforward path writes (every field set through a recordset, then Update): a generated
// run of events goes through both, and the files are compared value by value, storage class
// included.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/base/text_utilities.h"
#include "analysis/datasource/field_descriptors.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/filter/event_rule.h"
#include "analysis/store/ado_fields.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path_utilities.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
namespace rc = resultColumns;

struct Added {
  CompiledEvent event;
  float membership;
  const TopmostResult* verdict;
  EventCoordinates coordinates;
  std::vector<float> impacts;  // empty: none
};

// The reference: each event written field by field through forward-only recordsets, as the
// store wrote them before it bound values in place.
void writeThroughRecordsets(const std::wstring& path, const ModelColumns& columns, const RawColumnSet& raw,
                            const ModelStatistics& statistics, const StandardTopmostNames& names,
                            const std::vector<Added>& events) {
  // The reference file already holds the three tables, created empty by a store, so only rows are
  // written here; each recordset opens forward-only with optimistic locking, on tables named after
  // the test's main table.
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(path));
  ComPtr<ado::Recordset> main = makeCom<ado::Recordset>(), seq = makeCom<ado::Recordset>(),
                         aspects = makeCom<ado::Recordset>();
  for (auto [rs, table] : {std::pair{main, L"[M_ref]"}, {seq, L"[M_ref_Seq]"}, {aspects, L"[M_ref_Aspects]"}})
    rs->open(table, connection, ado::adOpenForwardOnly, ado::adLockOptimistic, ado::adCmdTable);
  // Every row of every event is written inside this one transaction, committed once after the last
  // event.
  connection->execute(L"BEGIN TRANSACTION");
  for (const Added& a : events) {
    const EventAccessor event(a.event, statistics, &raw);
    std::int32_t eventId = 0;
    std::wstring summary;
    // Row 0 of an event goes to the main table and any later rows to the sequence table, where
    // they carry the main row's id instead of a length, impacts and summary.
    for (std::int32_t row = 0; row < event.rowCount(); ++row) {
      ado::Recordset& rs = row == 0 ? *main : *seq;
      rs.addNew();
      const AdoFields f(rs);
      f.field(rc::kIndexInSequence).setLong(row);
      f.field(rc::kMembership).setDouble(a.membership);
      for (std::int32_t c = 0; c < static_cast<std::int32_t>(columns.size()); ++c)
        f.field(columns[static_cast<std::size_t>(c)].name).setValue(event.value(row, c));
      for (std::int32_t j = 0; j < raw.size(); ++j) f.field(raw.column(j).name).setValue(event.rawValue(row, j));
      // Verdicts are matched by address against the shared standard verdicts, so a copy of one
      // would fall through to the later branches. A precedent is checked before a rule, and a
      // verdict with neither, including the explained ones and null, leaves variety and agent
      // unset and so null.
      const TopmostResult* v = a.verdict;
      const std::wstring* variety = nullptr;
      std::int32_t agent = 0;
      if (v == &typicalEventVerdict) {
        variety = &names.typicalEvent, agent = 1;
      } else if (v == &standardEventVerdict || v == &basisEventVerdict) {
        variety = &names.basisEvent, agent = 1;
      } else if (v != nullptr && v->precedent != nullptr) {
        variety = &names.reclassifiedEvent, agent = 4;
      } else if (v != nullptr && v->rule != nullptr) {
        variety = &v->rule->name, agent = 2;
      }
      if (variety != nullptr) {
        // The 260-character rule name of the test exercises this cut.
        f.field(rc::kTopmostVariety).setText(truncateWithSuffix(*variety, 249, L"..."));
        f.field(rc::kClassifiedByAgent).setLong(agent);
      }
      const auto width = static_cast<std::size_t>(a.event.width());
      // Both texts list exactly the event's width of values for this row, three in the test.
      f.field(rc::kTokenizedData).setText(numberList(a.event.values(row), width));
      f.field(rc::kCompiledData).setText(numberList(a.event.compiledValues(row), width));
      const EventCoordinates& k = a.coordinates;
      const float coordinates[6] = {k.chartX, k.chartY, k.chartZ, k.polarX, k.polarY, k.polarZ};
      const wchar_t* const coordinateNames[6] = {rc::kChartX, rc::kChartY, rc::kChartZ,
                                                 rc::kPolarX, rc::kPolarY, rc::kPolarZ};
      for (int i = 0; i < 6; ++i) f.field(coordinateNames[i]).setDouble(coordinates[i]);
      // The post coordinates are always written as zero, whatever the event holds.
      for (const wchar_t* post : {rc::kPostX, rc::kPostY, rc::kPostZ}) f.field(post).setDouble(0.0);
      if (row == 0) {
        f.field(rc::kSequenceLength).setLong(event.rowCount());
        // A null verdict, or one without entries, gives the fixed text; the summary is kept
        // because the aspects row written after this one repeats it.
        summary = v == nullptr || v->entries.empty() ? names.impossibleToEstimate : v->summaryText(3, true, L",");
        // Events without impacts leave the column null, matching the store being given a null
        // pointer for them.
        if (!a.impacts.empty()) f.field(rc::kImpacts).setText(numberList(a.impacts.data(), a.impacts.size()));
        f.field(rc::kTopmostSummary).setText(summary);
      } else {
        f.field(rc::kEventId).setLong(eventId);
      }
      rs.update();
      if (row == 0) {
        // The id is read back only after the update and taken from the main recordset's first
        // field, so the id column must come first; every later row of the event reuses it.
        eventId = AdoField(main->fields().item(0)).asLong();
        // One aspects row per event, written right after its main row. Here the agent column is
        // set as empty text, not as the number the main table gets.
        aspects->addNew();
        const AdoFields g(*aspects);
        g.field(rc::kEventId).setLong(eventId);
        g.field(rc::kMembership).setDouble(a.membership);
        g.field(rc::kTopmostSummary).setText(summary);
        g.field(rc::kClassifiedByAgent).setText(L"");
        aspects->update();
      }
    }
  }
  connection->execute(L"COMMIT TRANSACTION");
}

// Every row of a table as "storage class:value" texts, reals by their bits.
std::vector<std::vector<std::string>> storedRows(const std::wstring& path, const std::string& table) {
  sqlite3* db = nullptr;
  // EXPECT rather than ASSERT, since ASSERT can only return from a function that returns void.
  EXPECT_EQ(sqlite3_open_v2(toUtf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  // Ordering by rowid lines both files up by insertion order, so row r of one is compared with row
  // r of the other.
  const std::string sql = "SELECT * FROM [" + table + "] ORDER BY rowid";
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      // Each cell carries its column name, so a mismatch shows which column differs.
      std::string cell = sqlite3_column_name(stmt, c) + std::string("=");
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL: cell += "null"; break;
        case SQLITE_INTEGER: cell += "int:" + std::to_string(sqlite3_column_int64(stmt, c)); break;
        case SQLITE_FLOAT: {
          const double d = sqlite3_column_double(stmt, c);
          // Comparing the bits makes NaN equal to NaN and keeps 0.0 and -0.0 apart, both of which
          // the awkward values produce.
          std::uint64_t bits = 0;
          std::memcpy(&bits, &d, sizeof bits);
          cell += "real:" + std::to_string(bits);
          break;
        }
        default:
          // Text and blobs are both taken as raw bytes, so texts compare byte for byte and a text
          // stored as a blob still differs by its prefix.
          cell += (sqlite3_column_type(stmt, c) == SQLITE_TEXT ? "text:" : "blob:") +
                  std::string(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
      }
      row.push_back(cell);
    }
    rows.push_back(row);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

TEST(StoredRows, EqualThoseWrittenFieldByFieldThroughRecordsets) {
  // The process id keeps concurrent runs apart, and the folder is cleared first in case a failed
  // run left it behind.
  const fs::path folder = fs::temp_directory_path() / ("orvane-store-rows-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::wstring storePath = concatPath(folder.wstring(), L"store.mdb");
  const std::wstring referencePath = concatPath(folder.wstring(), L"reference.mdb");

  // Model columns: a host (text), a day held as text in a date column (dates and texts that
  // are not dates) and a port; raw columns: a note, a 64-bit count and a date (at times NULL).
  ModelColumns columns;
  for (auto [name, type] : {std::pair{L"host", MiningDataType::kDiscreteText}, {L"day", MiningDataType::kDiscreteText},
                            {L"port", MiningDataType::kContinuousInteger}}) {
    ColumnDefinition c;
    c.name = name;
    c.type = type;
    columns.push_back(c);
  }
  ModelStatistics statistics(columns);
  // The empty host and the non-ASCII one check how texts from the dictionary are bound.
  for (const wchar_t* host : {L"10.0.0.1", L"h\u00f6st-\u4e2d", L""}) statistics[0].dictionary.add(Variant(host));
  for (const wchar_t* day : {L"1/6/2004", L"not a date", L"2004-01-07 10:30:00"})
    statistics[1].dictionary.add(Variant(day));
  RawColumnSet raw({L"note", L"bytes", L"seen"},
                   {FieldType::forText(), FieldType{20, 8, 19, 0, true}, FieldType{7, 8, 0, 0, true}});
  const FieldDescriptors sourceFields{{L"host", FieldType{202, 50, 0, 0, true}},
                                     {L"day", FieldType{135, 8, 0, 0, true}},
                                     {L"port", FieldType{3, 4, 10, 0, true}}};
  const StandardTopmostNames names{L"Basis Event", L"Typical Event", L"Reclassified Event", L"Classified by Rule ",
                                   L"Impossible to estimate"};

  Precedent precedent(3, 0.9f, false, 0.0);
  EventRule longRule, shortRule;
  longRule.name = std::wstring(260, L'\u00e9');
  shortRule.name = L"port scan";
  TopmostResult byPrecedent, byLongRule, byShortRule, explained, explainedSequence;
  byPrecedent.precedent = &precedent;
  byLongRule.rule = &longRule;
  byShortRule.rule = &shortRule;
  explained.entries = {{&columns[2], 0, 0.75f}, {&columns[0], 0, 0.25f}};
  explainedSequence.entries = {{&columns[1], 1, 0.6f}, {&columns[2], 0, 0.4f}};
  // Events take these nine in turn by index, so 400 events give the first four 45 each and the
  // rest 44; event 3, for example, is reclassified by the precedent.
  const std::vector<const TopmostResult*> verdicts = {
      &typicalEventVerdict, &basisEventVerdict, &standardEventVerdict, &byPrecedent, &byLongRule,
      &byShortRule,         &explained,         &explainedSequence,   nullptr};

  // A fixed seed makes both writers, and every run, see the same events.
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> unit(-1e6f, 1e6f);
  const float awkward[] = {0.0f, -0.0f, 1e-40f, 3.4e38f, 1.0f / 3, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
  // About one draw in four is an awkward value (signed zeros, a denormal, a value near the float
  // maximum, a third, NaN, infinity), the rest uniform in plus or minus a million.
  auto number = [&] { return rng() % 4 == 0 ? awkward[rng() % std::size(awkward)] : unit(rng); };
  const wchar_t* const notes[] = {L"plain", L"", L"caf\u00e9 \U0001F600", L"'quoted'; drop"};
  std::vector<Added> events;
  for (int e = 0; e < 400; ++e) {
    Added a{CompiledEvent(3, 3), number(), verdicts[static_cast<std::size_t>(e) % verdicts.size()],
            {number(), number(), number(), number(), number(), number()}, {}};
    // Each event has one to three rows, so the sequence table gets rows from about two thirds of
    // the events.
    const int rows = 1 + static_cast<int>(rng() % 3);
    for (int r = 0; r < rows; ++r) {
      EventRow row(3, 3);
      // The first two values index the three-entry dictionaries of host and day; the port ranges
      // from 0 to 69999.
      row.values = {static_cast<float>(rng() % 3), static_cast<float>(rng() % 3), static_cast<float>(rng() % 70000)};
      const std::int32_t note = raw.indexOf(L"note"), bytes = raw.indexOf(L"bytes"), seen = raw.indexOf(L"seen");
      row.rawValues[static_cast<std::size_t>(note)] = raw.encodeValue(note, Variant(notes[rng() % std::size(notes)]));
      // Powers of two up to 2^49 go past what a 32-bit integer holds.
      row.rawValues[static_cast<std::size_t>(bytes)] = raw.encodeValue(bytes, Variant(std::int64_t{1} << (rng() % 50)));
      row.rawValues[static_cast<std::size_t>(seen)] =  // a numeric NULL now and then
          rng() % 5 == 0 ? std::nan("") : raw.encodeValue(seen, Variant::fromDate(38000.0 + (rng() % 1000) / 7.0));
      const float compiled[3] = {number(), number(), number()};
      a.event.appendRow(row, compiled);
    }
    // Odd events carry three impacts and even ones none, so both the text and the null path are
    // compared.
    if (e % 2 == 1) a.impacts = {number(), number(), number()};
    events.push_back(std::move(a));
  }

  // Both files are built from the same options except the path, so only the way rows are written
  // differs.
  auto storeAt = [&](const std::wstring& path) {
    return ClassifiedEventsInJetDB::Options{.databasePath = path,
                                            .mainTable = L"M_ref",
                                            .columns = columns,
                                            .omitRows = true,
                                            .rawColumns = &raw,
                                            .sourceFields = sourceFields,
                                            .names = names};
  };
  {
    // The block ends the store's life before either file is read.
    ClassifiedEventsInJetDB store(storeAt(storePath));
    for (const Added& a : events)
      store.add(EventAccessor(a.event, statistics, &raw), a.membership, a.verdict, a.coordinates,
                a.impacts.empty() ? nullptr : a.impacts.data());
  }
  // The same tables, empty, then the rows the straightforward way.
  { ClassifiedEventsInJetDB tables(storeAt(referencePath)); }
  writeThroughRecordsets(referencePath, columns, raw, statistics, names, events);

  for (const char* table : {"M_ref", "M_ref_Seq", "M_ref_Aspects"}) {
    SCOPED_TRACE(table);
    const auto expected = storedRows(referencePath, table);
    const auto actual = storedRows(storePath, table);
    // About 400 rows are expected per table; the bound keeps an empty or nearly empty table from
    // passing the comparison trivially.
    EXPECT_GT(expected.size(), 300u);
    ASSERT_EQ(actual.size(), expected.size());
    // ASSERT stops at the first differing row rather than reporting every row after it.
    for (std::size_t r = 0; r < expected.size(); ++r) ASSERT_EQ(actual[r], expected[r]) << "row " << r;
  }
  // Reached only when no ASSERT failed; otherwise the folder stays until the next run clears it.
  fs::remove_all(folder);
}

}  // namespace
}  // namespace orvane
