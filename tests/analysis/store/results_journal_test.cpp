// A results database and SQLite's journal beside it stay one pair: a run's publish over
// results whose write was cut settles their journal first, so the new results are never
// rolled back into; settling rolls back what a journal holds and removes what it cannot.
#include "analysis/store/results_database_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/analysis/store/results_journal_fixture.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::cutAWriteInto;
using testing::publishPortResults;
using testing::resultsProblem;

TEST(ResultsJournal, APublishOverResultsWhoseWriteWasCutKeepsTheNewResultsWhole) {
  const testing::ScratchFolder folder;
  const fs::path database = folder.path() / "cluster-g.mdb";
  publishPortResults(database, 300);
  cutAWriteInto(database);
  publishPortResults(database, 500);
  EXPECT_FALSE(fs::exists(database.string() + "-journal"));
  EXPECT_EQ(resultsProblem(database, 500), "");
}

TEST(ResultsJournal, SettlingRollsBackWhatTheJournalHoldsAndRemovesWhatItCannot) {
  const testing::ScratchFolder folder;
  const fs::path database = folder.path() / "cluster-g.mdb";
  const fs::path journal = database.string() + "-journal";
  const std::wstring path = fromUtf8(database.string());

  publishPortResults(database, 300);
  EXPECT_EQ(settleResultsJournal(path).settling, JournalSettling::None);

  cutAWriteInto(database);
  SettledJournal settled = settleResultsJournal(path);
  EXPECT_EQ(settled.settling, JournalSettling::RolledBack);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(resultsProblem(database, 300), "") << "the cut write is undone";

  struct Case {
    const char* what;
    const char* database;  // nullptr: none
    bool reason;
  };
  for (const Case c : {Case{"a journal the write had not filled yet", nullptr, false},
                       Case{"a journal of a file that is no database", "not a database, but long enough to look at", true},
                       Case{"a journal without its database", "", false}}) {
    SCOPED_TRACE(c.what);
    if (c.database == nullptr) {
      folder.write("cluster-g.mdb-journal", "");
    } else {
      fs::remove(database);
      if (*c.database) folder.write("cluster-g.mdb", c.database);
      folder.write("cluster-g.mdb-journal", std::string(512, 'j'));
    }
    settled = settleResultsJournal(path);
    EXPECT_EQ(settled.settling, JournalSettling::Removed);
    EXPECT_EQ(settled.reason.empty(), !c.reason) << toUtf8(settled.reason);
    EXPECT_FALSE(fs::exists(journal));
  }
}

}  // namespace
}  // namespace orvane
