// A classification run builds a cluster's new results beside its results database, in
// "cluster-<GUID>.unfinished.mdb", and renames that file over the database only when the run
// has written everything: a run cut by a crash leaves the previous results whole, and the
// family's next opening removes what the cut run left (repairCutResults).
//
// While a run builds, it holds its report folder's lock shared (folder_lock.h); the removal
// at opening takes it only when it is free, so a store opened by another process never removes
// the file of a run that is still going. The rename itself holds the lock exclusively, as
// results_database_lock.h has whoever replaces a results database do.
//
// Failures: publish() throws std::runtime_error with the system's text (the previous results
// then stay); the rest throws nothing. One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/folder_lock.h"

namespace orvane {

// "<folder>/cluster-<GUID>.unfinished.mdb" for "<folder>/cluster-<GUID>.mdb".
std::wstring unfinishedResultsPath(const std::wstring& databasePath);

// The new results of one run, from the first file-system call to the rename.
class UnfinishedResults {
 public:
  // Takes the folder's lock and removes what an earlier cut run left of this cluster.
  explicit UnfinishedResults(std::wstring databasePath);
  // Removes the unfinished file unless it was published.
  ~UnfinishedResults();
  UnfinishedResults(const UnfinishedResults&) = delete;
  UnfinishedResults& operator=(const UnfinishedResults&) = delete;

  // Where the store writes: no store may hold it any more when publish() is called.
  const std::wstring& path() const noexcept { return path_; }
  // Syncs the unfinished file; then, with the folder's lock exclusive (waiting for those who
  // use the results there), settles the database's journal, renames the file over the
  // database, flushes the folder and lets the lock go.
  void publish();

 private:
  std::wstring database_;
  std::wstring path_;
  FolderLock lock_;
  bool published_ = false;
};

// Puts right what a crash left in reportFolder, unless a run or a user holds the folder: the
// unfinished results of cut runs (and their journals) are removed, and the journal beside a
// results database is settled (settleResultsJournal). One line per cut run and per journal,
// for the list of repairs; what cannot be put right now stays for the next opening.
std::vector<std::wstring> repairCutResults(const std::wstring& reportFolder);

}  // namespace orvane
