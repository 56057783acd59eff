#include "analysis/store/unfinished_results.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <random>
#include <stdexcept>
#include <utility>

#include "analysis/store/results_database_lock.h"
#include "analysis/store/store_intent.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/folder_lock.h"
#include "platform/win32/live_work_lock.h"
#include "platform/win32/path.h"
#include "platform/win32/path_utilities.h"
#include "platform/win32/last_error.h"

namespace orvane {
namespace {

constexpr wchar_t kDatabaseExtension[] = L".mdb";
constexpr wchar_t kUnfinishedExtension[] = L".unfinished.mdb";
constexpr wchar_t kResultsPattern[] = L"cluster-*.mdb";

void removeQuietly(const std::wstring& path) noexcept {
  try {
    deleteFile(path);
  } catch (const std::exception&) {
    // What cannot be removed now is removed at the next opening of the family.
  }
}

}  // namespace

std::wstring unfinishedResultsPath(const std::wstring& databasePath) {
  const std::size_t length = std::char_traits<wchar_t>::length(kDatabaseExtension);
  if (databasePath.size() <= length || databasePath.compare(databasePath.size() - length, length, kDatabaseExtension))
    throw std::invalid_argument("Not the path of a results database: '" + toUtf8(databasePath) + "'");
  return databasePath.substr(0, databasePath.size() - length) + kUnfinishedExtension;
}

namespace {

FileClaim claimUnfinished(const std::wstring& path) {
  FileClaim claim = FileClaim::existingOrNew(path);
  if (!claim.claimed())
    throw std::runtime_error("Another classification of the cluster is writing its results to '" + toUtf8(path) +
                             "' now; classify the cluster again once it has ended");
  return claim;
}

// A name nobody holds now: one another run holds is never taken over, one a cut run left is.
std::pair<std::wstring, FileClaim> claimOwnUnfinished(const std::wstring& databasePath) {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, std::char_traits<wchar_t>::length(kLetters) - 1);
  const std::wstring cluster = unfinishedResultsPath(databasePath);
  const std::size_t stem = cluster.size() - std::char_traits<wchar_t>::length(kUnfinishedExtension);
  for (;;) {
    std::wstring tag(6, L'x');
    for (wchar_t& c : tag) c = kLetters[letter(random)];
    std::wstring path = cluster.substr(0, stem) + L"." + tag + kUnfinishedExtension;
    FileClaim claim = FileClaim::existingOrNew(path);
    if (claim.claimed()) return {std::move(path), std::move(claim)};
  }
}

std::pair<std::wstring, FileClaim> claimUnfinished(const std::wstring& databasePath, UnfinishedFile file) {
  if (file == UnfinishedFile::OfItsOwn) return claimOwnUnfinished(databasePath);
  std::wstring path = unfinishedResultsPath(databasePath);
  FileClaim claim = claimUnfinished(path);
  return {std::move(path), std::move(claim)};
}

// A report folder's report and family are the folder's name and its parent's, and the records
// of the family's operations lie beside the family's folder (store_intent.h).
void refuseIfBeingDeleted(const std::wstring& reportFolder) {
  const std::wstring familyFolder = parentFolder(reportFolder);
  const std::wstring records = parentFolder(familyFolder);
  const std::wstring family = fileName(familyFolder), report = fileName(reportFolder);
  bool deleted = false;
  try {
    deleted = !family.empty() && directoryExists(records) && isDeletionRecorded(records, family, report);
  } catch (const std::exception&) {
    // A folder that does not list holds no record a deletion could have written.
  }
  if (deleted)
    throw std::runtime_error("The report '" + toUtf8(report) + "' of the model '" + toUtf8(family) +
                             "' is being deleted; nothing was classified");
}

// The run's first step, under the report folder's lock shared: a deletion checks for runs in the
// folder under it exclusive once its record is written, so a run either has its file before
// that check or finds the record.
std::pair<std::wstring, FileClaim> claimUnlessDeleted(const std::wstring& databasePath, UnfinishedFile file) {
  const std::wstring reportFolder = parentFolder(databasePath);
  const FolderLock starting(reportFolder, FolderLock::Mode::Shared);
  refuseIfBeingDeleted(reportFolder);
  return claimUnfinished(databasePath, file);
}

}  // namespace

bool isUnfinishedResultsName(const std::wstring& name) {
  return matchesWildcard(name, std::wstring(L"cluster-*") + kUnfinishedExtension);
}

std::vector<FileClaim> claimUnfinishedResults(const std::wstring& reportFolder) {
  const auto refuse = [](const std::wstring& path) {
    throw std::runtime_error("A classification is writing its results to '" + toUtf8(path) +
                             "' now; nothing was deleted");
  };
  std::vector<FileClaim> claims;
  std::vector<std::wstring> names;
  try {
    names = listFiles(reportFolder);
  } catch (const std::exception&) {
    // Removed meanwhile (another process's start removes a report folder a cut left): no run
    // writes there.
    if (entryKindNoFollow(reportFolder) == EntryKind::Missing) return claims;
    throw;
  }
  for (const std::wstring& name : names) {
    if (isUnfinishedResultsName(name)) {
      const std::wstring path = concatPath(reportFolder, name);
      FileClaim claim = FileClaim::existing(path);
      if (claim.state() == FileClaim::State::Live) refuse(path);
      claims.push_back(std::move(claim));
    } else if (const std::wstring made = announcedFileName(name); isUnfinishedResultsName(made)) {
      // A run whose file is being made under its name holds the file's owner lock (and one a
      // dead run left goes).
      if (isBeingMade(concatPath(reportFolder, made))) refuse(concatPath(reportFolder, made));
    }
  }
  return claims;
}

UnfinishedResults::UnfinishedResults(std::wstring databasePath, UnfinishedFile file)
    : UnfinishedResults(databasePath, claimUnlessDeleted(databasePath, file)) {}

UnfinishedResults::UnfinishedResults(std::wstring databasePath, std::pair<std::wstring, FileClaim> claimed)
    : database_(std::move(databasePath)), path_(std::move(claimed.first)), claim_(std::move(claimed.second)) {
  // What a cut run of the cluster left: its journal first, or it would be played back into the
  // new results.
  deleteFile(resultsJournalPath(path_));
  if (::ftruncate(claim_.descriptor(), 0) != 0)
    throwSystemError(errno, "Cannot empty the unfinished results '" + toUtf8(path_) + "'");
}

UnfinishedResults::~UnfinishedResults() {
  if (published_) return;
  // Still claimed: no other run can have put its own file at the name meanwhile.
  removeQuietly(resultsJournalPath(path_));
  removeQuietly(path_);
}

void UnfinishedResults::publish() {
  // The store did not sync its commits: the whole file reaches the disk before it is put over
  // the previous results, so a power loss leaves one of the two whole.
  if (::fsync(claim_.descriptor()) != 0)
    throwSystemError(errno, "Cannot write the results '" + toUtf8(path_) + "' to the disk");
  // Nobody uses the results while they are replaced, and the previous file's journal is
  // settled first: left beside the new file, it would be played back into it. Taken exclusive
  // at once: a shared lock let go while waiting would let another process take the folder.
  const FolderLock nobodyUsing(parentFolder(database_), FolderLock::Mode::Exclusive);
  settleResultsJournal(database_);
  // Over the previous results in one step: a reader sees the old file or the new one.
  if (::rename(toUtf8(path_).c_str(), toUtf8(database_).c_str()) != 0)
    throwSystemError(errno, "Cannot replace the results '" + toUtf8(database_) + "'");
  published_ = true;
  syncFolder(parentFolder(database_));
  claim_.release();
}

namespace {

std::wstring settledJournalLine(const std::wstring& database, const SettledJournal& settled) {
  const std::wstring journal = resultsJournalPath(database);
  switch (settled.settling) {
    case JournalSettling::None:
      break;
    case JournalSettling::RolledBack:
      return L"undid a write into the classification results '" + database +
             L"' that a crash cut; their journal has been rolled back";
    case JournalSettling::Removed:
      if (!settled.reason.empty())
        return L"removed '" + journal + L"', which could not be rolled back into its classification results: " +
               settled.reason;
      if (!fileExists(database)) return L"removed '" + journal + L"', left without its classification results";
      return L"removed '" + journal + L"', left by a write into the classification results that was cut before it "
             L"changed them";
  }
  return {};
}

// A results folder's names: the unfinished results of runs and the results databases, each
// listed once (a database and its journal are one entry), sorted.
struct ResultsNames {
  std::vector<std::wstring> unfinished, databases;
};

// What a crash left of cut runs in folder: the owner locks of unfinished files nobody holds go
// without a word, each cut run's file (and journal) goes with a line; runs still going stay.
// Who builds unfinished results in a folder: a report's Analyze in a report folder, a firewall
// family's training (copying its events for the analysis schemas) in a type folder.
enum class CutRun { Classification, TrainingCopy };

// The repair's line for the cut run's file at path removed: the run named as what it was, and
// results before it promised only where they are.
std::wstring cutRunRemovedLine(const std::wstring& path, CutRun run) {
  if (run == CutRun::TrainingCopy)
    return L"removed '" + path + L"', left by a training that was cut while it copied its events for the analysis "
                                 L"schemas";
  std::wstring line = L"removed '" + path + L"', left by a classification that was cut";
  // "cluster-<GUID>.unfinished.mdb" or "cluster-<GUID>.<tag>.unfinished.mdb" beside the results
  // "cluster-<GUID>.mdb" (a GUID holds no '.').
  const std::wstring name = fileName(path);
  const std::wstring database = concatPath(parentFolder(path), name.substr(0, name.find(L'.')));
  if (fileExists(database + kDatabaseExtension)) line += L"; the results before it stay";
  return line;
}

ResultsNames removeCutRuns(const std::wstring& folder, CutRun run, std::vector<std::wstring>& repairs,
                           std::vector<std::wstring>* problems) {
  ResultsNames found;
  // What a crash left that cannot be put right now (a read-only folder) stays for the next
  // opening, and is said to.
  const auto stays = [problems](const std::wstring& path, const std::wstring& what, const std::exception& e) {
    if (problems) problems->push_back(path + L": " + what + L": " + fromUtf8(e.what()));
  };
  if (!directoryExists(folder)) return found;
  std::vector<std::wstring> names;
  try {
    names = listFiles(folder);
  } catch (const std::exception&) {
    return found;  // a folder that does not read is the family's own problem, said elsewhere
  }
  const std::wstring journalSuffix = resultsJournalPath(L"");
  for (const std::wstring& name : names) {
    // What a run that died before it held its file left: no run's results, nothing to say.
    if (isUnfinishedResultsName(announcedFileName(name))) {
      try {
        removeLeftOwnerLock(concatPath(folder, name));
      } catch (const std::exception& e) {
        stays(concatPath(folder, name), L"A file left by a classification that was cut cannot be removed", e);
      }
    }
    const bool journal = name.size() > journalSuffix.size() &&
                         name.compare(name.size() - journalSuffix.size(), journalSuffix.size(), journalSuffix) == 0;
    const std::wstring database = journal ? name.substr(0, name.size() - journalSuffix.size()) : name;
    std::vector<std::wstring>& kind = isUnfinishedResultsName(database) ? found.unfinished : found.databases;
    if (!matchesWildcard(database, kResultsPattern)) continue;
    if (std::find(kind.begin(), kind.end(), database) == kind.end()) kind.push_back(database);
  }
  std::sort(found.unfinished.begin(), found.unfinished.end());
  std::sort(found.databases.begin(), found.databases.end());
  bool changed = false;
  for (const std::wstring& name : found.unfinished) {
    const std::wstring path = concatPath(folder, name);
    try {
      // A run still going holds its file: it is its own, whoever else opened the family. A
      // journal without its file stays too: the next run of the cluster takes it away before
      // it writes, and nobody can tell whether a run is about to make its file.
      const FileClaim cut = FileClaim::existing(path);
      if (!cut.claimed()) continue;
      // The journal first: a journal without its database is never played back into anything.
      deleteFile(resultsJournalPath(path));
      deleteFile(path);
      repairs.push_back(cutRunRemovedLine(path, run));
      changed = true;
    } catch (const std::exception& e) {
      // A file this process may not write (a read-only folder) cannot be claimed: its lock alone
      // tells a cut run's from a live one's.
      if (lockIfNotLive(path))
        stays(path, L"The results of a classification that was cut cannot be removed", e);
    }
  }
  if (changed) syncFolder(folder);
  return found;
}

}  // namespace

std::vector<std::wstring> removeCutClassifications(const std::wstring& folder, std::vector<std::wstring>* problems) {
  std::vector<std::wstring> repairs;
  removeCutRuns(folder, CutRun::TrainingCopy, repairs, problems);
  return repairs;
}

std::vector<std::wstring> repairCutResults(const std::wstring& reportFolder, std::vector<std::wstring>* problems) {
  std::vector<std::wstring> repairs;
  const ResultsNames names = removeCutRuns(reportFolder, CutRun::Classification, repairs, problems);
  if (names.databases.empty()) return repairs;
  // Journals beside results belong to a write in progress while anybody uses them.
  const FolderLock nobodyUsing(reportFolder, FolderLock::Mode::ExclusiveIfFree);
  if (!nobodyUsing.held()) return repairs;
  bool changed = false;
  for (const std::wstring& name : names.databases) {
    const std::wstring path = concatPath(reportFolder, name);
    try {
      const std::wstring line = settledJournalLine(path, settleResultsJournal(path));
      if (line.empty()) continue;
      repairs.push_back(line);
      changed = true;
    } catch (const std::exception& e) {
      if (problems)
        problems->push_back(resultsJournalPath(path) + L": A journal a cut write left beside the classification "
                                                       L"results cannot be settled: " + fromUtf8(e.what()));
    }
  }
  if (changed) syncFolder(reportFolder);
  return repairs;
}

}  // namespace orvane
