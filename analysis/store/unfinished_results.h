// A classification run builds a cluster's new results beside its results database, in
// "cluster-<GUID>.unfinished.mdb", and renames that file over the database only when the run
// has written everything: a run cut by a crash leaves the previous results whole, and the
// family's next opening removes what the cut run left (repairCutResults).
//
// The run claims its unfinished file (platform/win32/file_claim.h) before anything is written
// into it and keeps the claim until the file is published or removed, so that whoever finds the
// file (another process's start-up repair, another run of the cluster) tells a cut run's
// leftovers from a run still going. It holds no lock on the report folder while it builds: the
// rename takes the folder's lock exclusively at once (waiting for those who use the results
// there, as results_database_lock.h has whoever replaces a results database do), so no other
// process gets the folder between a shared lock let go and the exclusive one.
//
// A run never starts into a report being deleted: its first step (making and claiming its file)
// holds the report folder's lock shared and refuses while a deletion of the report or of its
// family is recorded beside the family (store_intent.h). A deletion writes its record first and
// then looks for runs in the folder with the lock exclusive, so every run either has its file
// there by then, and refuses the deletion before anything changed, or finds the record.
//
// Failures: the constructor and publish() throw std::runtime_error with the system's text (the
// previous results then stay); the rest throws nothing. One thread at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/file_claim.h"

namespace orvane {

// "<folder>/cluster-<GUID>.unfinished.mdb" for "<folder>/cluster-<GUID>.mdb".
std::wstring unfinishedResultsPath(const std::wstring& databasePath);
// True for the name of a run's unfinished results (not their journal), of either kind.
bool isUnfinishedResultsName(const std::wstring& name);
// Claims of the unfinished results in reportFolder, for whoever removes the folder's files: a
// run still going there (or making its file) throws std::runtime_error "A classification is
// writing its results to '<path>' now; nothing was deleted". Left runs' files are held until the
// claims end. A folder that is gone holds none.
std::vector<FileClaim> claimUnfinishedResults(const std::wstring& reportFolder);

// Which unfinished file a run builds in.
enum class UnfinishedFile {
  OfTheCluster,  // "cluster-<GUID>.unfinished.mdb": one run of the cluster at a time
  OfItsOwn,      // "cluster-<GUID>.<six characters>.unfinished.mdb", a new name: runs side by side
};

// The new results of one run, from the first file-system call to the rename.
class UnfinishedResults {
 public:
  // Claims the unfinished file, emptying what an earlier cut run of this cluster left in it.
  // While another run of the cluster (in this process or another) is building its results in
  // the cluster's file, throws std::runtime_error "Another classification of the cluster is
  // writing its results to '<path>' now; ..." before anything is changed; while the report or
  // its family is being deleted, "The report '<report>' of the model '<family>' is being
  // deleted; nothing was classified".
  explicit UnfinishedResults(std::wstring databasePath, UnfinishedFile file = UnfinishedFile::OfTheCluster);
  // Removes the unfinished file unless it was published.
  ~UnfinishedResults();
  UnfinishedResults(const UnfinishedResults&) = delete;
  UnfinishedResults& operator=(const UnfinishedResults&) = delete;

  // Where the store writes: no store may hold it any more when publish() is called.
  const std::wstring& path() const noexcept { return path_; }
  // Syncs the unfinished file; then, with the folder's lock exclusive (waiting for those who
  // use the results there), settles the database's journal, renames the file over the
  // database, flushes the folder and lets the lock and the claim go. Once only.
  void publish();

 private:
  UnfinishedResults(std::wstring databasePath, std::pair<std::wstring, FileClaim> claimed);

  std::wstring database_;
  std::wstring path_;
  FileClaim claim_;
  bool published_ = false;
};

// Puts right what a crash left in reportFolder: the unfinished results of cut runs (and their
// journals) are removed, those of runs still going (claimed) stay and are not listed; and,
// unless somebody uses the results there, the journal beside a results database is settled
// (settleResultsJournal). One line per cut run (a classification's, which promises the results
// before it only where there are some) and per journal, for the list of repairs; what
// cannot be put right now (a read-only folder) stays for the next opening, with a line
// "<path>: <why>" in problems when given.
std::vector<std::wstring> repairCutResults(const std::wstring& reportFolder,
                                           std::vector<std::wstring>* problems = nullptr);
// The first part of that alone, for a type folder, where a firewall family's training
// classifies its training data into results that the analysis components read: cut runs' files
// go, each said as a training's copy of its events, and journals beside results stay (those
// databases are not a report's).
std::vector<std::wstring> removeCutClassifications(const std::wstring& folder,
                                                   std::vector<std::wstring>* problems = nullptr);

}  // namespace orvane
