// How a cluster's results database ("cluster-<GUID>.mdb") and SQLite's rollback journal beside
// it ("-journal") stay one pair. SQLite finds the journal by the database's name, not by the
// file: a journal left by a write cut in its commit, or written through a connection to a file
// that has since been replaced, is played back into whatever file has the name next. So:
//
//   - whoever opens, reads or writes a results database holds its report folder's lock shared
//     meanwhile (ResultsDatabaseUse), which waits while a run publishes its results there;
//   - whoever puts another file at the name (a run's publish, a store made over the results)
//     holds the lock exclusively, and first settles the old file's journal
//     (settleResultsJournal); whoever removes the file takes its journal with it
//     (removeResultsDatabase);
//   - a connection kept open from one use to the next is used only while its file is still
//     the one at the name (OpenedResultsFile): one to a replaced or removed file would write a
//     journal beside the new one, or play back the new one's journal into the old file.
//
// The start-up repair (unfinished_results.h) settles the journals a crash left beside results
// databases in the same way. One thread per object.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/win32/folder_lock.h"

namespace orvane {

// "<database>-journal"
std::wstring resultsJournalPath(const std::wstring& databasePath);

class OpenedResultsFile;

// The report folder's lock held shared while a results database is used. Uses nest within a
// thread: one made while the thread holds another of the same folder (a row operation inside
// another) goes on under the outer one's lock instead of locking the folder again, so it must
// end first, as a scoped object does.
class ResultsDatabaseUse {
 public:
  // Waits while the folder's results are being replaced. With opened, a connection kept from
  // an earlier use is checked too: a file replaced or removed meanwhile throws ComError
  // "The classification results '<path>' were replaced or removed ...".
  explicit ResultsDatabaseUse(const std::wstring& databasePath, const OpenedResultsFile* opened = nullptr);
  ~ResultsDatabaseUse();
  ResultsDatabaseUse(const ResultsDatabaseUse&) = delete;
  ResultsDatabaseUse& operator=(const ResultsDatabaseUse&) = delete;

 private:
  std::wstring folder_;
  std::optional<FolderLock> lock_;  // none inside an outer use of the folder
};

// Which file a connection opened, noted while its use holds the lock.
class OpenedResultsFile {
 public:
  // The file at databasePath now; none when there is no file.
  explicit OpenedResultsFile(std::wstring databasePath);
  // True while that file is no longer the one at the path (a run replaced it, or it was
  // removed): the connection to it must not be used again.
  bool replaced() const;

 private:
  std::wstring path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool exists_ = false;
};

// What settling a journal did.
enum class JournalSettling {
  None,        // there was none
  RolledBack,  // the cut write it held was undone in its database
  Removed,     // it held nothing to undo, its database is gone, or the database could not take it
               // back (its reason then said)
};
struct SettledJournal {
  JournalSettling settling = JournalSettling::None;
  std::wstring reason;  // why a journal was removed without its write undone, when it was not empty
};

// Rolls back the journal beside databasePath into it (as SQLite's next opening would), or
// removes it where it cannot be rolled back. Called with the report folder's lock held
// exclusively (or, at start-up, free), so the journal belongs to nobody's write in progress.
// Only the journal's removal can fail: std::runtime_error with the system's text.
SettledJournal settleResultsJournal(const std::wstring& databasePath);

// Removes the database, then its journal: a crash between leaves a journal without its
// database, which settling removes and SQLite ignores for a new, empty file. Holds the report
// folder's lock shared meanwhile (no run puts a new file at the name between the two). Failures
// throw std::runtime_error with the system's text; a file missing already is none.
void removeResultsDatabase(const std::wstring& databasePath);

}  // namespace orvane
