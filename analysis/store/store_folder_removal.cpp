#include "analysis/store/store_folder_removal.h"

#include <stdexcept>
#include <vector>

#include "platform/win32/path_utilities.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/unfinished_results.h"
#include "platform/win32/file_claim.h"
#include "platform/win32/folder_lock.h"
#include "platform/win32/live_work_lock.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// A save's maker holds the owner lock of its temporary for a moment where it cannot make it
// nameless (live_work_lock.h); a crash may leave either.
bool isTemporaryOfSaveOrItsOwnerLock(const std::wstring& name) {
  return isTemporaryOfSave(name) || isTemporaryOfSave(announcedFileName(name));
}

bool isReportEntry(const std::wstring& name) {
  return matchesWildcard(name, L"cluster-*") || isTemporaryOfSaveOrItsOwnerLock(name);
}

bool isFamilyFile(const std::wstring& name) {
  for (const std::wstring& portList : FileSystemSimpleModelTree::portListFiles())
    if (name == portList) return true;
  for (const wchar_t* pattern : {L"cluster-*", L"*.xmldata", L"*.xmldata.*", L"*.cln"})
    if (matchesWildcard(name, pattern)) return true;
  return isTemporaryOfSaveOrItsOwnerLock(name);
}

std::optional<std::wstring> foreignInReport(const std::wstring& reportFolder) {
  for (const std::wstring& name : listEntries(reportFolder)) {
    const std::wstring path = concatPath(reportFolder, name);
    if (entryKindNoFollow(path) != EntryKind::File || !isReportEntry(name)) return path;
  }
  return std::nullopt;
}

void removeCheckedReport(const std::wstring& reportFolder) {
  // Another process that opened the family just before the report's descriptor went may still
  // write a cluster's marker into the folder: what it wrote goes in a further round.
  constexpr int kRounds = 3;
  for (int round = 1;; ++round) {
    for (const std::wstring& name : listEntries(reportFolder)) deleteFile(concatPath(reportFolder, name));
    if (round == kRounds) break;
    try {
      removeDirectory(reportFolder);
      return;
    } catch (const std::exception&) {
      if (const auto foreign = foreignInReport(reportFolder)) throw std::runtime_error(
          "The folder '" + toUtf8(reportFolder) + "' holds '" + toUtf8(*foreign) +
          "', which this program did not make; it stays");
    }
  }
  removeDirectory(reportFolder);
}

// A run takes its first step under the report folder's lock shared (unfinished_results.h): under
// it exclusive, none is halfway, and each that started has its file there.
void checkNoRunIn(const std::wstring& reportFolder) {
  const FolderLock noRunStarting(reportFolder, FolderLock::Mode::Exclusive);
  claimUnfinishedResults(reportFolder);
}

[[noreturn]] void refuse(const std::wstring& folder, const std::wstring& entry) {
  throw std::runtime_error("The folder '" + toUtf8(folder) + "' holds '" + toUtf8(entry) +
                           "', which this program did not make; nothing was deleted");
}

}  // namespace

bool isTemporaryOfSave(const std::wstring& name) {
  return !name.empty() && name.front() == L'.' && matchesWildcard(name, L".*.??????");
}

std::optional<std::wstring> findForeignEntry(const std::wstring& familyFolder) {
  if (entryKindNoFollow(familyFolder) != EntryKind::Folder) return std::nullopt;
  for (const std::wstring& name : listEntries(familyFolder)) {
    const std::wstring path = concatPath(familyFolder, name);
    switch (entryKindNoFollow(path)) {
      case EntryKind::File:
        if (!isFamilyFile(name)) return path;
        break;
      case EntryKind::Folder:
        if (auto foreign = foreignInReport(path)) return foreign;
        break;
      case EntryKind::Missing:
        break;
      default:
        return path;
    }
  }
  return std::nullopt;
}

void checkFolderRemovable(const std::wstring& familyFolder) {
  if (auto foreign = findForeignEntry(familyFolder)) refuse(familyFolder, *foreign);
  if (entryKindNoFollow(familyFolder) != EntryKind::Folder) return;
  for (const std::wstring& name : listEntries(familyFolder)) {
    const std::wstring path = concatPath(familyFolder, name);
    if (entryKindNoFollow(path) == EntryKind::Folder) checkNoRunIn(path);
  }
}

void checkReportFolderRemovable(const std::wstring& reportFolder) {
  if (entryKindNoFollow(reportFolder) != EntryKind::Folder) return;
  if (auto foreign = foreignInReport(reportFolder)) refuse(reportFolder, *foreign);
  checkNoRunIn(reportFolder);
}

void removeFamilyFolder(const std::wstring& familyFolder) {
  const EntryKind kind = entryKindNoFollow(familyFolder);
  if (kind == EntryKind::Missing) return;
  if (kind != EntryKind::Folder) {
    // A link (or anything else) where the folder should be: only the entry itself goes.
    deleteFile(familyFolder);
    syncFolder(parentFolder(familyFolder));
    return;
  }
  checkFolderRemovable(familyFolder);
  // Held until they are removed: a run of a report that is going on refuses the removal first.
  std::vector<FileClaim> runsLeft;
  for (const std::wstring& name : listEntries(familyFolder)) {
    const std::wstring path = concatPath(familyFolder, name);
    if (entryKindNoFollow(path) != EntryKind::Folder) continue;
    for (FileClaim& claim : claimUnfinishedResults(path)) runsLeft.push_back(std::move(claim));
  }
  for (const std::wstring& name : listEntries(familyFolder)) {
    const std::wstring path = concatPath(familyFolder, name);
    if (entryKindNoFollow(path) == EntryKind::Folder)
      removeCheckedReport(path);
    else
      deleteFile(path);
  }
  removeDirectory(familyFolder);
  syncFolder(parentFolder(familyFolder));
}

void removeReportFolder(const std::wstring& reportFolder) {
  const EntryKind kind = entryKindNoFollow(reportFolder);
  if (kind == EntryKind::Missing) return;
  if (kind != EntryKind::Folder) {
    deleteFile(reportFolder);
  } else {
    checkReportFolderRemovable(reportFolder);
    const std::vector<FileClaim> runsLeft = claimUnfinishedResults(reportFolder);
    removeCheckedReport(reportFolder);
  }
  syncFolder(parentFolder(reportFolder));
}

}  // namespace orvane
