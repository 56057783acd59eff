/*
 * Names and moves the folder that a model's or report's deletion takes out of the tree, deriving
 * every name from the intent record's path: the record's name with ".intent" swapped for
 * ".deleting" while the model file or descriptor may still be in the tree, and for ".deleted" once
 * it is gone. A DeleteReport intent also gets a second place, in its model's folder. The state
 * predicates look only at which of those names exist on disk, so a start can tell how far a cut
 * deletion got. moveOutOfTree makes the ".deleting" name and markLeftTheTree turns it into
 * ".deleted".
 */
#include "analysis/store/deletion_folder.h"

#include <errno.h>

#include <stdexcept>
#include <string_view>
#include <system_error>

#include "analysis/store/store_intent.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/folder_identity.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path_utilities.h"

namespace orvane {
namespace {

constexpr std::wstring_view kRecordEnd = L".intent";
constexpr std::wstring_view kMovingEnd = L".deleting";
constexpr std::wstring_view kMovedEnd = L".deleted";

bool endsWith(const std::wstring& text, std::wstring_view end) {
  return text.size() >= end.size() && std::wstring_view(text).substr(text.size() - end.size()) == end;
}

// A symbolic link at a name counts as there, because the entry itself is looked at and no link is
// followed.
bool isThere(const std::wstring& path) { return entryKindNoFollow(path) != EntryKind::Missing; }

// The record's name without ".intent".
std::wstring stemOf(const std::wstring& recordPath) {
  // Callers pass only record paths, so any other path is a programming error and not a damaged
  // store.
  if (!endsWith(recordPath, kRecordEnd)) throw std::logic_error("No intent record: " + toUtf8(recordPath));
  return fileName(recordPath.substr(0, recordPath.size() - kRecordEnd.size()));
}

DeletionFolders foldersIn(const std::wstring& folder, const std::wstring& stem) {
  return {concatPath(folder, stem + std::wstring(kMovingEnd)), concatPath(folder, stem + std::wstring(kMovedEnd))};
}

bool holds(const DeletionFolders& folders) { return isThere(folders.moving) || isThere(folders.moved); }

}  // namespace

DeletionFolders deletionFoldersOf(const std::wstring& recordPath) {
  return foldersIn(parentFolder(recordPath), stemOf(recordPath));
}

const DeletionFolders& DeletionPlaces::current() const {
  // The place beside the folder wins only when the one beside the record holds neither name, so a
  // report folder that moved beside itself is still found.
  return besideFolder && !holds(besideRecord) && holds(*besideFolder) ? *besideFolder : besideRecord;
}

bool DeletionPlaces::beforeMove() const { return isBeforeMove(current()); }

bool DeletionPlaces::leftTheTree() const { return hasLeftTheTree(current()); }

// Not before the move (no name there) and not left the tree (only the moved name there) is
// exactly: the moving name is there.
bool DeletionPlaces::takenApart() const { return isThere(current().moving); }

DeletionPlaces deletionPlacesOf(const std::wstring& recordPath, const StoreIntent& intent) {
  DeletionPlaces places{deletionFoldersOf(recordPath), std::nullopt};
  // The record's model name is checked as a store name when the record is read: the place
  // names a folder of the type folder, never one elsewhere.
  if (intent.operation == IntentOperation::DeleteReport)
    places.besideFolder = foldersIn(concatPath(parentFolder(recordPath), intent.family), stemOf(recordPath));
  return places;
}

std::wstring intentRecordOfDeletionFolder(const std::wstring& recordsFolder, const std::wstring& name) {
  for (const std::wstring_view end : {kMovingEnd, kMovedEnd}) {
    if (!endsWith(name, end)) continue;
    // For example ".Sales.G.deleted" gives ".Sales.G.intent", which is used only if it has the
    // form of a record name.
    const std::wstring record = name.substr(0, name.size() - end.size()) + std::wstring(kRecordEnd);
    return isIntentRecordName(record) ? concatPath(recordsFolder, record) : std::wstring();
  }
  return {};
}

std::wstring modelOfDeletionFolder(const std::wstring& name) {
  const std::wstring record = intentRecordOfDeletionFolder(L"", name);
  // ".<model>.<GUID>.intent"
  const std::size_t guid = record.rfind(L'.', record.size() - kRecordEnd.size() - 1);
  // rfind starts just before ".intent" and so finds the dot ahead of the GUID: for
  // ".Sales.G.intent" that dot is at index 6, and substr(1, 5) gives "Sales". A dot at index 0
  // means there is no model name.
  return record.empty() || guid == std::wstring::npos || guid == 0 ? std::wstring() : record.substr(1, guid - 1);
}

bool isBeforeMove(const DeletionFolders& folders) { return !isThere(folders.moving) && !isThere(folders.moved); }

bool hasLeftTheTree(const DeletionFolders& folders) { return !isThere(folders.moving) && isThere(folders.moved); }

DeletionFolders moveOutOfTree(const std::wstring& folder, const DeletionPlaces& places) {
  // When nothing is there, nothing is renamed or flushed.
  if (!isThere(folder)) return places.besideRecord;
  DeletionFolders to = places.besideRecord;
  int error = renamePath(folder, to.moving);
  // Another file system than the record's: the folder moves beside itself on its own.
  if (error == EXDEV && places.besideFolder) {
    to = *places.besideFolder;
    error = renamePath(folder, to.moving);
  }
  // EBUSY from the rename of a mount point is reported as a mount point, not as a general failure.
  if (error == EBUSY && isMountPoint(folder))
    throw std::runtime_error("The folder '" + toUtf8(folder) +
                             "' is the mount point of another file system, which a deletion can neither move out "
                             "of the models folder's tree nor remove; nothing was deleted");
  if (error != 0)
    throw std::runtime_error("The folder '" + toUtf8(folder) +
                             "' cannot be moved out of the models folder's tree to be deleted: " +
                             systemErrorText(error) + "; nothing was deleted");
  // Both parent folders are flushed, so that after a crash the entry is found in one place and not
  // in two.
  syncFolder(parentFolder(to.moving));
  syncFolder(parentFolder(folder));
  return to;
}

void markLeftTheTree(const DeletionFolders& folders) {
  // A missing moving name means the step was already done or the move never happened, so calling
  // this again after a start does nothing.
  if (!isThere(folders.moving)) return;
  if (const int error = renamePath(folders.moving, folders.moved); error != 0)
    throwSystemError(error, "Cannot rename '" + toUtf8(folders.moving) + "'");
  syncFolder(parentFolder(folders.moved));
}

std::wstring keptAfterDeletionText(const std::wstring& what, const std::wstring& kept) {
  return what + L" has been deleted, but a process still uses a file of it: the file system keeps it as '" +
         kept + L"' for as long as it is open, and a start after that removes it";
}

}  // namespace orvane
