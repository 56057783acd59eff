// Results databases of port events (port_events.h) as a classification run publishes them, and
// what one holds afterwards.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/unfinished_results.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/port_events.h"

namespace orvane::testing {

// Results of events of ports 0, 1, ... in the table mainTable, built beside path and put over
// it as a classification run does.
inline void publishPortResults(const std::filesystem::path& path, int events, const std::wstring& mainTable = L"M_web") {
  const PortEvents ports;
  UnfinishedResults unfinished(fromUtf8(path.string()));
  {
    ClassifiedEventsInJetDB store({.databasePath = unfinished.path(),
                                   .mainTable = mainTable,
                                   .columns = ports.columns,
                                   .omitRows = true,
                                   .sourceFields = ports.fields,
                                   .unfinished = true});
    for (int i = 0; i < events; ++i) ports.add(store, static_cast<float>(i));
    store.finish();
  }
  unfinished.publish();
}

// "" when the file is a whole database whose table mainTable holds that many events, else what
// is wrong. Opened as a view opens it: a journal beside it is played back first.
inline std::string resultsProblem(const std::filesystem::path& database, std::int64_t events,
                                  const std::string& mainTable = "M_web") {
  sqlite3* db = nullptr;
  std::string problem;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    problem = "the results do not open";
  } else {
    auto first = [&](const std::string& sql) {
      sqlite3_stmt* stmt = nullptr;
      std::string value;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      else
        value = "(" + std::string(sqlite3_errmsg(db)) + ")";
      sqlite3_finalize(stmt);
      return value;
    };
    const std::string integrity = first("PRAGMA integrity_check");
    const std::string count = first("SELECT count(*) FROM [" + mainTable + "]");
    if (integrity != "ok")
      problem = "integrity check: " + integrity;
    else if (count != std::to_string(events))
      problem = count + " events, not " + std::to_string(events);
  }
  sqlite3_close(db);
  return problem;
}

}  // namespace orvane::testing
