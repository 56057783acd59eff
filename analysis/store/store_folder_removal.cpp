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
#include "analysis/base/diagnostic_log.h"
#include "platform/win32/held_folder.h"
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
EntryKind listedEntryKind(const HeldFolder& folder, const std::wstring& name) {
  const EntryKind kind = folder.kindOf(name);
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
bool isOwnEntry(StoreFolder kind, const HeldFolder& folder, const std::wstring& name, Naming naming) {
  return isStoreEntry(kind, name) && (naming == Naming::ByName || isModelsDocument(folder.path(), name));
}

std::wstring shownEntry(const HeldFolder& folder, const std::wstring& name) {
  return concatPath(folder.shownPath(), name);
}

// The first entry of the report folder that the store does not make there.
std::optional<std::wstring> foreignInReport(const HeldFolder& report, Naming naming = Naming::ByName) {
  for (const std::wstring& name : report.entries()) {
    const EntryKind kind = listedEntryKind(report, name);
    if (kind != EntryKind::Missing &&
        (kind != EntryKind::File || !isOwnEntry(StoreFolder::Report, report, name, naming)))
      return shownEntry(report, name);
  }
  return std::nullopt;
}

// The first entry below the family folder that the store does not make there. A report's folder
// that is a link is the report's: it goes itself, and nothing behind it is looked at.
std::optional<std::wstring> foreignInFamily(const HeldFolder& family, Naming naming = Naming::ByName) {
  for (const std::wstring& name : family.entries()) {
    switch (listedEntryKind(family, name)) {
      case EntryKind::File:
        if (!isOwnEntry(StoreFolder::Family, family, name, naming)) return shownEntry(family, name);
        break;
      case EntryKind::Folder:
        if (const std::optional<HeldFolder> report = family.takeFolder(name)) {
          if (auto foreign = foreignInReport(*report, naming)) return foreign;
        } else if (family.kindOf(name) != EntryKind::Missing) {
          return shownEntry(family, name);  // no folder any more
        }
        break;
      case EntryKind::Missing:
        break;
      case EntryKind::Link:
        if (!isLinkedReportFolder(family, name)) return shownEntry(family, name);
        break;
      default:
        return shownEntry(family, name);
    }
  }
  return std::nullopt;
}

// The name under which the file system keeps a removed file of folder while it is open; with
// seenOpen, only one that a process of this machine is seen to hold.
std::optional<std::wstring> fileKeptOpen(const HeldFolder& folder, bool seenOpen) {
  for (const std::wstring& name : folder.entries())
    if (isFileSystemsOwnEntry(name) && (!seenOpen || isOpenInSomeProcess(concatPath(folder.path(), name))))
      return name;
  return std::nullopt;
}

// A process still uses the file, and removing the folder would leave it behind.
[[noreturn]] void refuseFileInUse(const std::wstring& folder, const std::wstring& kept, const char* outcome) {
  throw std::runtime_error("A process still uses a file of the folder '" + toUtf8(folder) +
                           "' (the file system keeps it as '" + toUtf8(kept) + "' for as long as it is open); " +
                           outcome);
}

// Claims of the unfinished results in the report folder (unfinished_results.h).
std::vector<FileClaim> claimsIn(const HeldFolder& report) {
  std::vector<FileClaim> claims;
  reachedAs(report, [&claims](const std::wstring& path) { claims = claimUnfinishedResults(path); });
  return claims;
}

// Removes every entry of the report folder taken as report, then that folder from parent, where
// it is named name. When the folder cannot go because the file system keeps a removed file there
// that a process (maybe of another machine) holds open, the path of that entry.
std::optional<std::wstring> emptyReport(const HeldFolder& parent, const std::wstring& name, const HeldFolder& report) {
  // Another process that opened the family just before the report's descriptor went may still
  // write a cluster's marker into the folder: what it wrote goes in a further round.
  constexpr int kRounds = 3;
  for (int round = 1;; ++round) {
    for (const std::wstring& entry : report.entries()) report.removeEntry(entry);
    if (round == kRounds) break;
    try {
      parent.removeFolder(name, report);
      return std::nullopt;
    } catch (const std::exception&) {
      if (const auto foreign = foreignInReport(report)) throw std::runtime_error(
          "The folder '" + toUtf8(report.shownPath()) + "' holds '" + toUtf8(*foreign) +
          "', which this program did not make; it stays");
    }
  }
  try {
    parent.removeFolder(name, report);
  } catch (const std::exception&) {
    if (const auto kept = fileKeptOpen(report, false)) return shownEntry(report, *kept);
    throw;
  }
  return std::nullopt;
}

// Removes every entry of the family folder taken as family (its report folders as emptyReport,
// a report's link itself) and that folder from parent, where it is named name; the path of an
// entry that a process holds open and keeps a folder, as emptyReport.
std::optional<std::wstring> emptyFamily(const HeldFolder& parent, const std::wstring& name, const HeldFolder& family) {
  // Taken and held until they are removed: a run of a report that is going on refuses the
  // removal first.
  std::vector<std::pair<std::wstring, HeldFolder>> reports;
  std::vector<FileClaim> runsLeft;
  for (const std::wstring& entry : family.entries()) {
    std::optional<HeldFolder> report = family.takeFolder(entry);
    if (!report) continue;
    for (FileClaim& claim : claimsIn(*report)) runsLeft.push_back(std::move(claim));
    reports.emplace_back(entry, std::move(*report));
  }
  std::optional<std::wstring> kept;
  for (const std::wstring& entry : family.entries()) {
    std::optional<HeldFolder> made;
    const HeldFolder* report = nullptr;
    for (const auto& [reportName, held] : reports)
      if (reportName == entry) report = &held;
    if (!report && family.kindOf(entry) == EntryKind::Folder && (made = family.takeFolder(entry))) report = &*made;
    if (!report)
      family.removeEntry(entry);
    else if (auto keptThere = emptyReport(family, entry, *report); keptThere && !kept)
      kept = std::move(keptThere);
  }
  try {
    parent.removeFolder(name, family);
  } catch (const std::exception&) {
    if (!kept)
      if (const auto keptHere = fileKeptOpen(family, false)) kept = shownEntry(family, *keptHere);
    if (!kept) throw;
  }
  return kept;
}

// Removes a folder taken as folder, named name in parent, as removeMovedOutFolder says.
std::optional<std::wstring> removeStoreFolder(const HeldFolder& parent, const std::wstring& name,
                                              const HeldFolder& folder, StoreFolder kind) {
  // A file a user put there since the deletion's check stays with the folder.
  if (const auto foreign = kind == StoreFolder::Family ? foreignInFamily(folder) : foreignInReport(folder))
    throw std::runtime_error("The folder '" + toUtf8(folder.shownPath()) + "' holds '" + toUtf8(*foreign) +
                             "', which this program did not make; it stays");
  if (kind == StoreFolder::Family) return emptyFamily(parent, name, folder);
  const std::vector<FileClaim> runsLeft = claimsIn(folder);
  return emptyReport(parent, name, folder);
}

// A run takes its first step under the report folder's lock shared (unfinished_results.h): under
// it exclusive, none is halfway, and each that started has its file there.
void checkNoRunIn(const HeldFolder& report) {
  reachedAs(report, [](const std::wstring& path) {
    const FolderLock noRunStarting(path, FolderLock::Mode::Exclusive);
    claimUnfinishedResults(path);
  });
}

[[noreturn]] void refuse(const std::wstring& folder, const std::wstring& entry) {
  throw std::runtime_error("The folder '" + toUtf8(folder) + "' holds '" + toUtf8(entry) +
                           "', which this program did not make; nothing was deleted");
}

void refuseFilesInUse(const HeldFolder& folder) {
  if (const auto kept = fileKeptOpen(folder, true)) refuseFileInUse(folder.shownPath(), *kept, "nothing was deleted");
}

// The checks of the entries of the family folder taken as family.
void checkFamilyEntries(const HeldFolder& family, Naming naming = Naming::ByName) {
  if (auto foreign = foreignInFamily(family, naming)) refuse(family.shownPath(), *foreign);
  refuseFilesInUse(family);
  for (const std::wstring& name : family.entries()) {
    const std::optional<HeldFolder> report = family.takeFolder(name);
    if (!report) continue;
    refuseFilesInUse(*report);
    checkNoRunIn(*report);
  }
}

// The checks of the entries of the report folder taken as report.
void checkReportEntries(const HeldFolder& report, Naming naming = Naming::ByName) {
  if (auto foreign = foreignInReport(report, naming)) refuse(report.shownPath(), *foreign);
  refuseFilesInUse(report);
  checkNoRunIn(report);
}

// The folder that folder lies in, taken (a model's folder a link leads to followed: a report's
// entry lies there), and folder's name in it.
std::optional<HeldFolder> parentOf(const std::wstring& folder) {
  return HeldFolder::take(parentFolder(folder), HeldFolder::AtItsEnd::LinkFollowed);
}

}  // namespace

std::optional<std::wstring> findForeignEntry(const std::wstring& familyFolder, Naming naming) {
  const std::optional<HeldFolder> family = HeldFolder::take(familyFolder);
  return family ? foreignInFamily(*family, naming) : std::nullopt;
}

void checkFolderRemovable(const DeletionTarget& target) {
  if (const HeldFolder* family = target.folder()) checkFamilyEntries(*family);
  target.checkRemovable();
}

void checkReportFolderRemovable(const DeletionTarget& target) {
  // A report of a model kept behind a link lies on that disk too.
  const bool linked = entryKindNoFollow(parentFolder(target.place())) == EntryKind::Link;
  if (const HeldFolder* report = target.folder())
    checkReportEntries(*report, linked ? Naming::ByDocument : Naming::ByName);
  target.checkRemovable();
}

void removeFamilyFolder(const std::wstring& familyFolder) {
  const std::optional<HeldFolder> parent = parentOf(familyFolder);
  const std::wstring name = fileName(familyFolder);
  if (!parent || parent->kindOf(name) == EntryKind::Missing) return;
  if (const std::optional<HeldFolder> family = parent->takeFolder(name)) {
    checkFamilyEntries(*family);
    if (const auto kept = emptyFamily(*parent, name, *family))
      refuseFileInUse(parentFolder(*kept), fileName(*kept), "it stays");
  } else {
    // A link (or anything else) where the folder should be: only the entry itself goes.
    parent->removeEntry(name);
  }
  parent->sync();
}

std::optional<std::wstring> removeMovedOutFolder(const std::wstring& folder, StoreFolder kind,
                                                 const DeletionTarget* taken) {
  const std::optional<HeldFolder> parent = parentOf(folder);
  const std::wstring name = fileName(folder);
  if (!parent || parent->kindOf(name) == EntryKind::Missing) return std::nullopt;
  // Not what the deletion moved there: another's, which stays.
  if (taken && !taken->isTakenAt(folder)) {
    debugLogText(L"Model tree: '" + folder + L"' is not the folder the deletion moved there; it stays");
    return std::nullopt;
  }
  std::optional<std::wstring> kept;
  std::optional<HeldFolder> folderTaken;
  if (taken && taken->folder())
    folderTaken = taken->folder()->shownAs(folder);
  else if (!taken)
    folderTaken = parent->takeFolder(name);
  if (folderTaken)
    kept = removeStoreFolder(*parent, name, *folderTaken, kind);
  else
    parent->removeEntry(name);  // a link goes itself, and so does anything else there
  parent->sync();
  return kept;
}

}  // namespace orvane
