#include "results_scenario.h"

#include <sqlite3.h>

#include <cstdint>

#include "analysis/base/model_columns.h"
#include "analysis/datasource/field_descriptors.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/unfinished_results.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/port_events.h"

namespace orvane::crash_testing {
namespace {

constexpr int kResultCommits = 3;
constexpr int kEventsPerCommit = 300;

// One number of the file's first statement row, or -1 when the statement fails.
std::int64_t number(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  std::int64_t value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    value = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return value;
}

}  // namespace

void storeResults(const std::filesystem::path& file, void (*arm)(), bool inPlace) {
  std::filesystem::create_directories(file.parent_path());
  const testing::PortEvents events;
  arm();
  auto write = [&](const std::wstring& path) {
    ClassifiedEventsInJetDB store({.databasePath = path,
                                   .mainTable = L"M_web",
                                   .columns = events.columns,
                                   .omitRows = true,
                                   .sourceFields = events.fields,
                                   .unfinished = !inPlace});
    for (int commit = 0; commit < kResultCommits; ++commit) {
      for (int i = 0; i < kEventsPerCommit; ++i) events.add(store, static_cast<float>(commit * kEventsPerCommit + i));
      store.flush();
    }
    store.finish();
  };
  if (inPlace) return write(fromUtf8(file.string()));
  // As a classification run builds its results: beside the database, put over it at the end.
  UnfinishedResults unfinished(fromUtf8(file.string()));
  write(unfinished.path());
  unfinished.publish();
}

std::string checkResults(const std::filesystem::path& file, bool inPlace) {
  // What the next opening of the family does in its report folders (which settles a journal
  // the cut left), and the results' opening.
  repairCutResults(fromUtf8(file.parent_path().string()));
  if (inPlace && std::filesystem::exists(file)) {
    auto connection = makeCom<ado::Connection>();
    connection->open(ado::makeJetConnectionString(fromUtf8(file.string())));
    restoreAspectsIndex(*connection, L"M_web");
    connection->close();
  }
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(file.parent_path()))
    if (entry.path() != file) return "'" + entry.path().string() + "' stays beside the results";
  if (!std::filesystem::exists(file)) return {};
  // Opened for writing, as the next run or view opens it: a journal left by the cut is rolled back.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "the results database does not open";
  }
  std::string problem;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK ||
      sqlite3_step(stmt) != SQLITE_ROW ||
      std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) != "ok")
    problem = "the results database is damaged";
  sqlite3_finalize(stmt);
  if (problem.empty() && number(db, "SELECT count(*) FROM sqlite_master WHERE name = 'M_web'") == 1) {
    const std::int64_t events = number(db, "SELECT count(*) FROM M_web");
    const std::int64_t aspects = number(db, "SELECT count(*) FROM M_web_Aspects");
    const std::int64_t last = number(db, "SELECT coalesce(max(orvane_EventID), 0) FROM M_web");
    // In place, the commits of the run stay: a whole number of them.
    if (inPlace ? events % kEventsPerCommit != 0 || events > kResultCommits * kEventsPerCommit
                : events != kResultCommits * kEventsPerCommit)
      problem = std::to_string(events) + " events stored: not the whole run";
    else if (aspects != events || last != events)
      problem = std::to_string(events) + " events with " + std::to_string(aspects) + " aspects rows, the last one " +
                std::to_string(last);
    else if (number(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_M_web_Aspects'") != 1)
      problem = "the results lack the index of their aspects";
  }
  sqlite3_close(db);
  return problem;
}

}  // namespace orvane::crash_testing
