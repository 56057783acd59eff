/*
 * Classifies entries of the store's folders by name and removes what crashed saves left.
 * isStoreFile tells the store's own files for each folder kind, and isCutSave takes a name for a
 * temporary only when the file it would save is such a store file. removeCutSavesIn hands that
 * test to removeLeftWork and turns its result into lines for repairs and problems, which addLines
 * merges into a caller's lists.
 */
#include "analysis/store/store_work_files.h"

#include <algorithm>
#include <exception>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/store_intent.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/live_work_lock.h"
#include "platform/win32/path_utilities.h"

namespace orvane {
namespace {

bool isFamilyFolderFile(const std::wstring& name) {
  const std::vector<std::wstring>& portLists = FileSystemSimpleModelTree::portListFiles();
  if (std::find(portLists.begin(), portLists.end(), name) != portLists.end()) return true;
  for (const wchar_t* pattern : {L"cluster-*", L"*.xmldata", L"*.xmldata.*", L"*.cln"})
    if (matchesWildcard(name, pattern)) return true;
  return false;
}

bool isCutSave(StoreFolder folder, const std::wstring& name) {
  // A record of the time of one record per family, ".<family>.intent", has a temporary's shape
  // when the family's name ends in ".xml": it is a record, settled as one.
  if (folder == StoreFolder::Type && isIntentRecordName(name)) return false;
  const std::wstring saved = savedFileOfTemporary(name);
  // An empty saved name means the name has no temporary's shape.
  return !saved.empty() && isStoreFile(folder, saved);
}

// ".<prefix><hex digits>"
bool isHexTagged(const std::wstring& name, const std::wstring& prefix) {
  constexpr std::size_t kShortestTag = 8;
  // At least eight hex digits after the prefix, in either case: ".nfs0000abcd" passes, ".nfs12"
  // does not.
  if (name.size() < prefix.size() + kShortestTag || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
  });
}

}  // namespace

bool isStoreFile(StoreFolder folder, const std::wstring& name) {
  switch (folder) {
    case StoreFolder::Type:
      return matchesWildcard(name, L"*.xml") || isIntentRecordName(name);
    case StoreFolder::Family:
      return isFamilyFolderFile(name);
    case StoreFolder::Report:
      return matchesWildcard(name, L"cluster-*");
  }
  // Reached only for a value outside the three kinds.
  return false;
}

bool isCutSaveWork(StoreFolder folder, const std::wstring& name) {
  // The second test covers an owner lock, through the name of the file it announces.
  return isCutSave(folder, name) || isCutSave(folder, announcedFileName(name));
}

bool isFileSystemsOwnEntry(const std::wstring& name) {
  return isHexTagged(name, L".fuse_hidden") || isHexTagged(name, L".nfs");
}

// Lines are moved out of this by-value parameter.
void addLines(FolderRepair repair, std::vector<std::wstring>& repairs, std::vector<std::wstring>& problems) {
  for (std::wstring& line : repair.repairs) repairs.push_back(std::move(line));
  for (std::wstring& line : repair.problems) problems.push_back(std::move(line));
}

FolderRepair removeCutSavesIn(const std::wstring& folder, StoreFolder kind) {
  FolderRepair repair;
  LeftWorkRemoval removal;
  try {
    removal = removeLeftWork(folder, [kind](const std::wstring& name) { return isCutSave(kind, name); });
  } catch (const std::exception& e) {
    // A folder another process removed meanwhile (a report deleted, a model renamed) holds
    // nothing to repair.
    if (entryKindNoFollow(folder) != EntryKind::Missing) repair.problems.push_back(folder + L": " + fromUtf8(e.what()));
    return repair;
  }
  if (!removal.removed.empty()) {
    // Flushed so that the removals last through another crash before they are reported.
    syncFolder(folder);
    std::wstring line = L"removed " + std::to_wstring(removal.removed.size()) +
                        L" temporary file(s) of saves a crash cut in '" + folder + L"':";
    std::sort(removal.removed.begin(), removal.removed.end());
    for (std::size_t i = 0; i < removal.removed.size(); ++i)
      line += (i ? L", '" : L" '") + fileName(removal.removed[i]) + L"'";
    repair.repairs.push_back(std::move(line));
  }
  // Each leftover that would not go is a problem of its own; the others have already gone.
  for (const StuckLeftover& stuck : removal.stuck)
    repair.problems.push_back(stuck.path + L": A file left by a save a crash cut cannot be removed: " + stuck.reason);
  return repair;
}

}  // namespace orvane
