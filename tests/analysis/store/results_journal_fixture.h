// A results database with a write cut in its commit: the journal a killed process leaves beside
// it (and, through port_results.h, results to cut into and to check afterwards).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/analysis/store/port_results.h"

namespace orvane::testing {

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

}  // namespace orvane::testing
