#include "analysis/store/unfinished_results.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "analysis/store/results_database_lock.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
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

UnfinishedResults::UnfinishedResults(std::wstring databasePath)
    : database_(std::move(databasePath)),
      path_(unfinishedResultsPath(database_)),
      lock_(parentFolder(database_), FolderLock::Mode::Shared) {
  removeQuietly(resultsJournalPath(path_));
  removeQuietly(path_);
}

UnfinishedResults::~UnfinishedResults() {
  if (published_) return;
  removeQuietly(resultsJournalPath(path_));
  removeQuietly(path_);
}

void UnfinishedResults::publish() {
  // The store did not sync its commits: the whole file reaches the disk before it is put over
  // the previous results, so a power loss leaves one of the two whole.
  const std::string file = toUtf8(path_);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throwSystemError(error, "Cannot write the results '" + file + "' to the disk");
  }
  ::close(fd);
  // Nobody uses the results while they are replaced, and the previous file's journal is
  // settled first: left beside the new file, it would be played back into it.
  lock_.becomeExclusive();
  settleResultsJournal(database_);
  // Over the previous results in one step: a reader sees the old file or the new one.
  if (::rename(file.c_str(), toUtf8(database_).c_str()) != 0)
    throwSystemError(errno, "Cannot replace the results '" + toUtf8(database_) + "'");
  published_ = true;
  syncFolder(parentFolder(database_));
  lock_.release();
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

}  // namespace

std::vector<std::wstring> repairCutResults(const std::wstring& reportFolder) {
  std::vector<std::wstring> repairs;
  if (!directoryExists(reportFolder)) return repairs;
  const FolderLock lock(reportFolder, FolderLock::Mode::ExclusiveIfFree);
  if (!lock.held()) return repairs;  // a run is building there now, or results are in use
  std::vector<std::wstring> names;
  try {
    names = listFiles(reportFolder);
  } catch (const std::exception&) {
    return repairs;  // a folder that does not read is the family's own problem, said elsewhere
  }
  const std::wstring journalSuffix = resultsJournalPath(L"");
  std::vector<std::wstring> unfinished, databases;
  for (const std::wstring& name : names) {
    const bool journal = name.size() > journalSuffix.size() &&
                         name.compare(name.size() - journalSuffix.size(), journalSuffix.size(), journalSuffix) == 0;
    // A database and its journal are one entry: a cut run is listed once.
    const std::wstring database = journal ? name.substr(0, name.size() - journalSuffix.size()) : name;
    std::vector<std::wstring>& kind = matchesWildcard(database, std::wstring(L"cluster-*") + kUnfinishedExtension)
                                          ? unfinished
                                          : databases;
    if (!matchesWildcard(database, kResultsPattern)) continue;
    if (std::find(kind.begin(), kind.end(), database) == kind.end()) kind.push_back(database);
  }
  std::sort(unfinished.begin(), unfinished.end());
  std::sort(databases.begin(), databases.end());
  bool changed = false;
  for (const std::wstring& name : unfinished) {
    const std::wstring path = concatPath(reportFolder, name);
    try {
      // The journal first: a journal without its database is never played back into anything.
      const bool removed = deleteFile(resultsJournalPath(path));
      if (deleteFile(path) || removed) {
        repairs.push_back(L"removed '" + path + L"', left by a classification that was cut; the results before it stay");
        changed = true;
      }
    } catch (const std::exception&) {
      // It stays, and the next opening tries again.
    }
  }
  for (const std::wstring& name : databases) {
    const std::wstring path = concatPath(reportFolder, name);
    try {
      const std::wstring line = settledJournalLine(path, settleResultsJournal(path));
      if (line.empty()) continue;
      repairs.push_back(line);
      changed = true;
    } catch (const std::exception&) {
      // It stays, and the next opening tries again.
    }
  }
  if (changed) syncFolder(reportFolder);
  return repairs;
}

}  // namespace orvane
