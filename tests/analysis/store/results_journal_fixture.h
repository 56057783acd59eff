// Results databases with a write cut in its commit: the journal a killed process leaves beside
// a database, and what a database holds afterwards.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/unfinished_results.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/port_events.h"

namespace orvane::testing {

// Results of events ports 0, 1, ... in the table M_web, built beside path and put over it as a
// classification run does.
inline void publishPortResults(const std::filesystem::path& path, int events) {
  const PortEvents ports;
  UnfinishedResults unfinished(fromUtf8(path.string()));
  {
    ClassifiedEventsInJetDB store({.databasePath = unfinished.path(),
                                   .mainTable = L"M_web",
                                   .columns = ports.columns,
                                   .omitRows = true,
                                   .sourceFields = ports.fields,
                                   .unfinished = true});
    for (int i = 0; i < events; ++i) ports.add(store, static_cast<float>(i));
    store.finish();
  }
  unfinished.publish();
}

// A process changes every row of the results and is killed before its commit, once its changes
// reached the file: the journal beside it is hot, and the file is whole only with it.
inline void cutAWriteInto(const std::filesystem::path& database) {
  const pid_t writer = ::fork();
  if (writer == 0) {
    sqlite3* db = nullptr;
    // A small page cache spills the changes into the file before the commit.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA cache_size = 10; BEGIN; UPDATE M_web SET orvane_TopmostSummary = "
                     "hex(randomblob(2000)); CREATE INDEX clfidx_port ON M_web (port);",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
      ::_exit(1);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(writer, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
  EXPECT_TRUE(std::filesystem::exists(database.string() + "-journal"));
}

// "" when the file is a whole database whose M_web holds that many events, else what is wrong.
// Opened as a view opens it: a journal beside it is played back first.
inline std::string resultsProblem(const std::filesystem::path& database, std::int64_t events) {
  sqlite3* db = nullptr;
  std::string problem;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    problem = "the results do not open";
  } else {
    auto first = [&](const char* sql) {
      sqlite3_stmt* stmt = nullptr;
      std::string value;
      if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      else
        value = "(" + std::string(sqlite3_errmsg(db)) + ")";
      sqlite3_finalize(stmt);
      return value;
    };
    const std::string integrity = first("PRAGMA integrity_check");
    const std::string count = first("SELECT count(*) FROM M_web");
    if (integrity != "ok")
      problem = "integrity check: " + integrity;
    else if (count != std::to_string(events))
      problem = count + " events, not " + std::to_string(events);
  }
  sqlite3_close(db);
  return problem;
}

}  // namespace orvane::testing
