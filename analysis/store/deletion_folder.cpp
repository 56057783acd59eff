#include "analysis/store/deletion_folder.h"

#include <stdexcept>
#include <string_view>
#include <system_error>

#include "analysis/store/store_intent.h"
#include "platform/oleaut/utf8.h"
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

bool isThere(const std::wstring& path) { return entryKindNoFollow(path) != EntryKind::Missing; }

}  // namespace

DeletionFolders deletionFoldersOf(const std::wstring& recordPath) {
  if (!endsWith(recordPath, kRecordEnd)) throw std::logic_error("No intent record: " + toUtf8(recordPath));
  const std::wstring stem = recordPath.substr(0, recordPath.size() - kRecordEnd.size());
  return {stem + std::wstring(kMovingEnd), stem + std::wstring(kMovedEnd)};
}

std::wstring intentRecordOfDeletionFolder(const std::wstring& folder, const std::wstring& name) {
  for (const std::wstring_view end : {kMovingEnd, kMovedEnd}) {
    if (!endsWith(name, end)) continue;
    const std::wstring record = name.substr(0, name.size() - end.size()) + std::wstring(kRecordEnd);
    return isIntentRecordName(record) ? concatPath(folder, record) : std::wstring();
  }
  return {};
}

bool isBeforeMove(const DeletionFolders& folders) { return !isThere(folders.moving) && !isThere(folders.moved); }

bool hasLeftTheTree(const DeletionFolders& folders) { return !isThere(folders.moving) && isThere(folders.moved); }

void moveOutOfTree(const std::wstring& folder, const DeletionFolders& folders) {
  if (!isThere(folder)) return;
  if (const int error = renamePath(folder, folders.moving); error != 0)
    throw std::runtime_error("The folder '" + toUtf8(folder) +
                             "' cannot be moved out of the models folder's tree to be deleted: " +
                             systemErrorText(error) + "; nothing was deleted");
  syncFolder(parentFolder(folders.moving));
  syncFolder(parentFolder(folder));
}

void markLeftTheTree(const DeletionFolders& folders) {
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
