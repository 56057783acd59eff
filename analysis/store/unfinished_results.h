// A classification run builds a cluster's new results beside its results database, in
// "cluster-<GUID>.unfinished.mdb", and renames that file over the database only when the run
// has written everything: a run cut by a crash leaves the previous results whole, and the
// family's next opening removes what the cut run left (removeUnfinishedResults).
//
// While a run builds, it holds its report folder's lock shared (folder_lock.h); the removal
// at opening takes it only when it is free, so a store opened by another process never removes
// the file of a run that is still going.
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
  // Syncs the unfinished file, renames it over the database and flushes the folder.
  void publish();

 private:
  std::wstring database_;
  std::wstring path_;
  FolderLock lock_;
  bool published_ = false;
};

// Removes the unfinished results (and their journals) that cut runs left in reportFolder,
// unless a run holds the folder; the paths removed, for the list of repairs.
std::vector<std::wstring> removeUnfinishedResults(const std::wstring& reportFolder);

}  // namespace orvane
