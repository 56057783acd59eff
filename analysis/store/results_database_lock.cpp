#include "analysis/store/results_database_lock.h"

#include <sys/stat.h>

#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

// SQLite's name for the rollback journal of a database file.
constexpr wchar_t kJournalSuffix[] = L"-journal";

// The report folders this thread uses results in, with the number of uses open in each: a use
// inside another use of the same folder (a row operation inside another) takes no second lock.
struct FolderInUse {
  std::wstring folder;
  int uses;
};
thread_local std::vector<FolderInUse> foldersInUse;

FolderInUse* inUse(const std::wstring& folder) {
  for (FolderInUse& f : foldersInUse)
    if (f.folder == folder) return &f;
  return nullptr;
}

}  // namespace

std::wstring resultsJournalPath(const std::wstring& databasePath) { return databasePath + kJournalSuffix; }

ResultsDatabaseUse::ResultsDatabaseUse(const std::wstring& databasePath, const OpenedResultsFile* opened)
    : folder_(parentFolder(databasePath)) {
  const bool nested = inUse(folder_) != nullptr;
  if (!nested) lock_.emplace(folder_, FolderLock::Mode::Shared);
  if (opened != nullptr && opened->replaced())
    throw ComError(ado::adErrProviderFailed,
                   L"The classification results '" + databasePath +
                       L"' were replaced by another classification or removed while they were open; open them "
                       L"again to see what they hold now.",
                   L"ClusterClassificationResults");
  if (nested)
    ++inUse(folder_)->uses;
  else
    foldersInUse.push_back({folder_, 1});
}

ResultsDatabaseUse::~ResultsDatabaseUse() {
  FolderInUse* use = inUse(folder_);
  if (use != nullptr && --use->uses == 0)
    foldersInUse.erase(foldersInUse.begin() + (use - foldersInUse.data()));
}

OpenedResultsFile::OpenedResultsFile(std::wstring databasePath) : path_(std::move(databasePath)) {
  struct stat file{};
  exists_ = ::stat(toUtf8(path_).c_str(), &file) == 0;
  if (!exists_) return;
  device_ = file.st_dev;
  inode_ = file.st_ino;
}

bool OpenedResultsFile::replaced() const {
  struct stat file{};
  const bool exists = ::stat(toUtf8(path_).c_str(), &file) == 0;
  // The connection keeps its file open, so no other file can take its number meanwhile.
  return exists != exists_ || (exists && (file.st_dev != device_ || file.st_ino != inode_));
}

SettledJournal settleResultsJournal(const std::wstring& databasePath) {
  const std::wstring journal = resultsJournalPath(databasePath);
  if (entryKindNoFollow(journal) == EntryKind::Missing) return {};
  SettledJournal settled{JournalSettling::Removed, {}};
  if (fileExists(databasePath)) {
    try {
      // Opening reads the database, and SQLite first plays a journal that holds a cut write back
      // into it and deletes it.
      const auto connection = makeCom<ado::Connection>();
      connection->open(ado::makeJetConnectionString(databasePath));
      connection->close();
      if (entryKindNoFollow(journal) == EntryKind::Missing) return {JournalSettling::RolledBack, {}};
      // Still there: the write was cut before the journal held anything to undo.
    } catch (const ComError& e) {
      // Not a database any more, or busy: nothing can be undone through this journal.
      settled.reason = e.description();
    }
  }
  deleteFile(journal);
  return settled;
}

void removeResultsDatabase(const std::wstring& databasePath) {
  const FolderLock noPublishing(parentFolder(databasePath), FolderLock::Mode::Shared);
  deleteFile(databasePath);
  deleteFile(resultsJournalPath(databasePath));
}

}  // namespace orvane
