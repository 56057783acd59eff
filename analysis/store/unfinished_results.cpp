#include "analysis/store/unfinished_results.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path_utilities.h"
#include "platform/win32/last_error.h"

namespace orvane {
namespace {

constexpr wchar_t kDatabaseExtension[] = L".mdb";
constexpr wchar_t kUnfinishedExtension[] = L".unfinished.mdb";
// SQLite's rollback journal beside a database.
constexpr wchar_t kJournalSuffix[] = L"-journal";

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
  removeQuietly(path_ + kJournalSuffix);
  removeQuietly(path_);
}

UnfinishedResults::~UnfinishedResults() {
  if (published_) return;
  removeQuietly(path_ + kJournalSuffix);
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
  // Over the previous results in one step: a reader sees the old file or the new one.
  if (::rename(file.c_str(), toUtf8(database_).c_str()) != 0)
    throwSystemError(errno, "Cannot replace the results '" + toUtf8(database_) + "'");
  published_ = true;
  syncFolder(parentFolder(database_));
}

std::vector<std::wstring> removeUnfinishedResults(const std::wstring& reportFolder) {
  std::vector<std::wstring> removed;
  if (!directoryExists(reportFolder)) return removed;
  const FolderLock lock(reportFolder, FolderLock::Mode::ExclusiveIfFree);
  if (!lock.held()) return removed;  // a run is building there now
  std::vector<std::wstring> names;
  try {
    names = listFiles(reportFolder);
  } catch (const std::exception&) {
    return removed;  // a folder that does not read is the family's own problem, said elsewhere
  }
  for (const std::wstring& name : names) {
    if (!matchesWildcard(name, std::wstring(L"cluster-*") + kUnfinishedExtension) &&
        !matchesWildcard(name, std::wstring(L"cluster-*") + kUnfinishedExtension + kJournalSuffix))
      continue;
    const std::wstring path = concatPath(reportFolder, name);
    try {
      if (deleteFile(path)) removed.push_back(path);
    } catch (const std::exception&) {
      // It stays, and the next opening tries again.
    }
  }
  if (!removed.empty()) syncFolder(reportFolder);
  return removed;
}

}  // namespace orvane
