#include "analysis/store/store_folder_removal.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "analysis/base/guid_string.h"
#include "platform/win32/path_utilities.h"
#include "platform/xml/xml_document.h"
#include "analysis/store/store_work_files.h"
#include "analysis/store/unfinished_results.h"
#include "platform/win32/file_claim.h"
#include "platform/win32/folder_identity.h"
#include "platform/win32/folder_lock.h"
#include "platform/win32/live_work_lock.h"
#include "platform/win32/open_file_holders.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

bool isStoreEntry(StoreFolder folder, const std::wstring& name) {
  return isStoreFile(folder, name) || isCutSaveWork(folder, name) || isFileSystemsOwnEntry(name);
}

// What the listed entry name of a folder is now. An entry gone since the folder was listed is
// nobody's (Missing); one whose name is no UTF-8 cannot be looked up by the name it was listed
// under, and is no entry this program made (Other).
EntryKind listedEntryKind(const std::wstring& path, const std::wstring& name) {
  const EntryKind kind = entryKindNoFollow(path);
  if (kind == EntryKind::Missing && name.find(L'\uFFFD') != std::wstring::npos) return EntryKind::Other;
  return kind;
}

// True when the file of folder named name, which has the name of a file the program makes, is
// what the model's documents are: a cluster's file names its cluster by a GUID as the program
// writes them, and a report's descriptor reads as one.
bool isModelsDocument(const std::wstring& folder, const std::wstring& name) {
  const std::wstring_view prefix = L"cluster-";
  constexpr std::size_t kGuidLength = 36;
  if (matchesWildcard(name, L"cluster-*")) {
    const std::wstring_view rest = std::wstring_view(name).substr(prefix.size());
    return rest.size() >= kGuidLength && isGuidString(rest.substr(0, kGuidLength)) &&
           (rest.size() == kGuidLength || rest[kGuidLength] == L'.');
  }
  if (matchesWildcard(name, L"*.cln")) {
    try {
      const XmlDocument descriptor(concatPath(folder, name), false, false, L"");
      return std::basic_string_view(descriptor.documentElement().name()) == PUGIXML_TEXT("Classification");
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

// Whether an entry is the model's by its name alone (Naming::ByName), or, in a folder a link
// leads to (another disk, where the user keeps files of any name), only when it is what the
// model's documents are too (Naming::ByDocument).
bool isOwnEntry(StoreFolder kind, const std::wstring& folder, const std::wstring& name, Naming naming) {
  return isStoreEntry(kind, name) && (naming == Naming::ByName || isModelsDocument(folder, name));
}

// The first entry of reportFolder that the store does not make there.
std::optional<std::wstring> foreignInReport(const std::wstring& reportFolder, Naming naming = Naming::ByName) {
  for (const std::wstring& name : listEntries(reportFolder)) {
    const std::wstring path = concatPath(reportFolder, name);
    const EntryKind kind = listedEntryKind(path, name);
    if (kind != EntryKind::Missing &&
        (kind != EntryKind::File || !isOwnEntry(StoreFolder::Report, reportFolder, name, naming)))
      return path;
  }
  return std::nullopt;
}

// The name under which the file system keeps a removed file of folder while it is open; with
// seenOpen, only one that a process of this machine is seen to hold.
std::optional<std::wstring> fileKeptOpen(const std::wstring& folder, bool seenOpen) {
  for (const std::wstring& name : listEntries(folder))
    if (isFileSystemsOwnEntry(name) && (!seenOpen || isOpenInSomeProcess(concatPath(folder, name)))) return name;
  return std::nullopt;
}

// A process still uses the file, and removing the folder would leave it behind.
[[noreturn]] void refuseFileInUse(const std::wstring& folder, const std::wstring& kept, const char* outcome) {
  throw std::runtime_error("A process still uses a file of the folder '" + toUtf8(folder) +
                           "' (the file system keeps it as '" + toUtf8(kept) + "' for as long as it is open); " +
                           outcome);
}

// What becomes of an emptied folder: removed, or kept as the empty mount point of another file
// system that a link of the models folder led to (no removal can take a mount point away).
enum class FolderEnd { Remove, KeepEmpty };

// Removes the emptied folder, or, for KeepEmpty, checks that it is empty.
void endFolder(const std::wstring& folder, FolderEnd end) {
  if (end == FolderEnd::Remove) {
    removeDirectory(folder);
  } else if (!listEntries(folder).empty()) {
    throw std::runtime_error("The folder '" + toUtf8(folder) + "' is not empty");
  }
}

// Removes every entry of a report folder and the folder. When the folder cannot go because the
// file system keeps a removed file there that a process (maybe of another machine) holds open,
// the path of that entry.
std::optional<std::wstring> emptyReport(const std::wstring& reportFolder, FolderEnd end = FolderEnd::Remove) {
  // Another process that opened the family just before the report's descriptor went may still
  // write a cluster's marker into the folder: what it wrote goes in a further round.
  constexpr int kRounds = 3;
  for (int round = 1;; ++round) {
    for (const std::wstring& name : listEntries(reportFolder)) deleteFile(concatPath(reportFolder, name));
    if (round == kRounds) break;
    try {
      endFolder(reportFolder, end);
      return std::nullopt;
    } catch (const std::exception&) {
      if (const auto foreign = foreignInReport(reportFolder)) throw std::runtime_error(
          "The folder '" + toUtf8(reportFolder) + "' holds '" + toUtf8(*foreign) +
          "', which this program did not make; it stays");
    }
  }
  try {
    endFolder(reportFolder, end);
  } catch (const std::exception&) {
    if (const auto kept = fileKeptOpen(reportFolder, false)) return concatPath(reportFolder, *kept);
    throw;
  }
  return std::nullopt;
}

void removeCheckedReport(const std::wstring& reportFolder) {
  // Removed while a process (of another machine) holds it open, it was kept again.
  if (const auto kept = emptyReport(reportFolder)) refuseFileInUse(reportFolder, fileName(*kept), "it stays");
}

// Removes every entry of a family folder (its report folders as emptyReport) and the folder;
// the path of an entry that a process holds open and keeps a folder, as emptyReport.
std::optional<std::wstring> emptyFamily(const std::wstring& familyFolder, FolderEnd end = FolderEnd::Remove) {
  // Held until they are removed: a run of a report that is going on refuses the removal first.
  std::vector<FileClaim> runsLeft;
  for (const std::wstring& name : listEntries(familyFolder)) {
    const std::wstring path = concatPath(familyFolder, name);
    if (entryKindNoFollow(path) != EntryKind::Folder) continue;
    for (FileClaim& claim : claimUnfinishedResults(path)) runsLeft.push_back(std::move(claim));
  }
  std::optional<std::wstring> kept;
  for (const std::wstring& name : listEntries(familyFolder)) {
    const std::wstring path = concatPath(familyFolder, name);
    if (entryKindNoFollow(path) != EntryKind::Folder)
      deleteFile(path);
    else if (auto keptThere = emptyReport(path); keptThere && !kept)
      kept = std::move(keptThere);
  }
  try {
    endFolder(familyFolder, end);
  } catch (const std::exception&) {
    if (!kept)
      if (const auto keptHere = fileKeptOpen(familyFolder, false)) kept = concatPath(familyFolder, *keptHere);
    if (!kept) throw;
  }
  return kept;
}

// Removes a moved-out folder (at its own path, not behind a link) as removeMovedOutFolder says.
std::optional<std::wstring> removeStoreFolder(const std::wstring& folder, StoreFolder kind, FolderEnd end) {
  // A file a user put there since the deletion's check stays with the folder.
  if (const auto foreign = kind == StoreFolder::Family ? findForeignEntry(folder) : foreignInReport(folder))
    throw std::runtime_error("The folder '" + toUtf8(folder) + "' holds '" + toUtf8(*foreign) +
                             "', which this program did not make; it stays");
  if (kind == StoreFolder::Family) return emptyFamily(folder, end);
  const std::vector<FileClaim> runsLeft = claimUnfinishedResults(folder);
  return emptyReport(folder, end);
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

void refuseFilesInUse(const std::wstring& folder) {
  if (const auto kept = fileKeptOpen(folder, true)) refuseFileInUse(folder, *kept, "nothing was deleted");
}

// The checks of a family folder's entries at familyFolder (a link there is not followed).
void checkFamilyEntries(const std::wstring& familyFolder, Naming naming = Naming::ByName) {
  if (auto foreign = findForeignEntry(familyFolder, naming)) refuse(familyFolder, *foreign);
  if (entryKindNoFollow(familyFolder) != EntryKind::Folder) return;
  refuseFilesInUse(familyFolder);
  for (const std::wstring& name : listEntries(familyFolder)) {
    const std::wstring path = concatPath(familyFolder, name);
    if (entryKindNoFollow(path) != EntryKind::Folder) continue;
    refuseFilesInUse(path);
    checkNoRunIn(path);
  }
}

// The checks of a report folder's entries at reportFolder (a link there is not followed).
void checkReportEntries(const std::wstring& reportFolder, Naming naming = Naming::ByName) {
  if (entryKindNoFollow(reportFolder) != EntryKind::Folder) return;
  if (auto foreign = foreignInReport(reportFolder, naming)) refuse(reportFolder, *foreign);
  refuseFilesInUse(reportFolder);
  checkNoRunIn(reportFolder);
}

}  // namespace

std::optional<std::wstring> findForeignEntry(const std::wstring& familyFolder, Naming naming) {
  if (entryKindNoFollow(familyFolder) != EntryKind::Folder) return std::nullopt;
  for (const std::wstring& name : listEntries(familyFolder)) {
    const std::wstring path = concatPath(familyFolder, name);
    switch (listedEntryKind(path, name)) {
      case EntryKind::File:
        if (!isOwnEntry(StoreFolder::Family, familyFolder, name, naming)) return path;
        break;
      case EntryKind::Folder:
        if (auto foreign = foreignInReport(path, naming)) return foreign;
        break;
      case EntryKind::Missing:
        break;
      default:
        return path;
    }
  }
  return std::nullopt;
}

void checkFolderRemovable(const DeletionTarget& target) {
  const Naming naming = target.isLink() ? Naming::ByDocument : Naming::ByName;
  checkThrough(target, [naming](const std::wstring& folder) { checkFamilyEntries(folder, naming); });
  target.checkRemovable(true);
}

void checkReportFolderRemovable(const DeletionTarget& target) {
  // A report of a model kept behind a link lies on that disk too.
  const bool linked = target.isLink() || entryKindNoFollow(parentFolder(target.place())) == EntryKind::Link;
  const Naming naming = linked ? Naming::ByDocument : Naming::ByName;
  checkThrough(target, [naming](const std::wstring& folder) { checkReportEntries(folder, naming); });
  target.checkRemovable(false);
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
  checkFamilyEntries(familyFolder);
  if (const auto kept = emptyFamily(familyFolder))
    refuseFileInUse(parentFolder(*kept), fileName(*kept), "it stays");
  syncFolder(parentFolder(familyFolder));
}

void removeReportFolder(const std::wstring& reportFolder) {
  const EntryKind kind = entryKindNoFollow(reportFolder);
  if (kind == EntryKind::Missing) return;
  if (kind != EntryKind::Folder) {
    deleteFile(reportFolder);
  } else {
    checkReportEntries(reportFolder);
    const std::vector<FileClaim> runsLeft = claimUnfinishedResults(reportFolder);
    removeCheckedReport(reportFolder);
  }
  syncFolder(parentFolder(reportFolder));
}

std::optional<std::wstring> removeMovedOutFolder(const std::wstring& folder, StoreFolder kind,
                                                 const std::optional<FolderIdentity>& linkedFolder) {
  const EntryKind entry = entryKindNoFollow(folder);
  if (entry == EntryKind::Missing) return std::nullopt;
  std::optional<std::wstring> kept;
  if (entry == EntryKind::Folder) {
    kept = removeStoreFolder(folder, kind, FolderEnd::Remove);
  } else if (const std::optional<std::wstring> far = entry == EntryKind::Link && linkedFolder &&
                                                             folderIdentity(folder) == linkedFolder
                                                         ? realFolderPath(folder)
                                                         : std::nullopt) {
    // The model or report kept on another disk: what lies behind the link goes first, and the
    // link, the only way to it, stays until it has gone.
    kept = removeStoreFolder(*far, kind, isMountPoint(*far) ? FolderEnd::KeepEmpty : FolderEnd::Remove);
    syncFolder(parentFolder(*far));
    if (!kept) deleteFile(folder);
  } else {
    // A link to anything else (the folder it led to is gone, or it was made to lead elsewhere)
    // goes itself, and so does anything else there.
    deleteFile(folder);
  }
  syncFolder(parentFolder(folder));
  return kept;
}

}  // namespace orvane
