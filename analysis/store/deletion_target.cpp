#include "analysis/store/deletion_target.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>
#include <string>

#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

// Refuses when this process may not add or remove entries of the folder at path (shown: its name
// for the user): a read-only mount, an immutable folder, the folder's rights.
void checkWritable(const std::wstring& path, const std::wstring& shown) {
  if (::faccessat(AT_FDCWD, toUtf8(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
  const int error = errno;
  if (error == ENOENT) return;  // gone meanwhile: nothing to remove there
  throw std::runtime_error("The folder '" + toUtf8(shown) + "' cannot be changed by this user: " +
                           systemErrorText(error) + "; nothing was deleted");
}

// In a folder with the sticky bit only an entry's owner (or the folder's) may remove it.
void checkStickyEntries(const HeldFolder& folder) {
  struct stat st {};
  const uid_t me = ::geteuid();
  if (me == 0 || ::stat(toUtf8(folder.path()).c_str(), &st) != 0 || !(st.st_mode & S_ISVTX) || st.st_uid == me)
    return;
  for (const std::wstring& name : folder.entries()) {
    struct stat entry {};
    if (::lstat(toUtf8(joinPath(folder.path(), name)).c_str(), &entry) == 0 && entry.st_uid != me)
      throw std::runtime_error("The folder '" + toUtf8(joinPath(folder.shownPath(), name)) +
                               "' belongs to another user in a folder where only an entry's owner may remove it: " +
                               systemErrorText(EPERM) + "; nothing was deleted");
  }
}

[[noreturn]] void refuseMountPoint(const std::wstring& folder) {
  throw std::runtime_error("The folder '" + toUtf8(folder) +
                           "' is the mount point of another file system, which a deletion can neither move out of "
                           "the models folder's tree nor remove; nothing was deleted");
}

[[noreturn]] void refuseImmutable(const std::wstring& entry) {
  throw std::runtime_error("'" + toUtf8(entry) +
                           "' is marked immutable or append-only, which no deletion can remove; nothing was deleted");
}

// The folder's own rights and marks, then its entries': everything a removal of them needs.
void checkFolderOfEntries(const HeldFolder& folder) {
  // The mark first: it is why the system refuses the folder's change, and what the user undoes.
  if (folder.isImmutableAt(L".")) refuseImmutable(folder.shownPath());
  checkWritable(folder.path(), folder.shownPath());
  checkStickyEntries(folder);
  for (const std::wstring& name : folder.entries())
    if (folder.kindOf(name) == EntryKind::File && folder.isImmutableAt(name))
      refuseImmutable(joinPath(folder.shownPath(), name));
}

// text with every mention of the path from (not followed by a further digit of a longer one)
// given as to.
std::string replacedIn(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos;) {
    const std::size_t end = at + from.size();
    if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
      at = text.find(from, end);
      continue;
    }
    text.replace(at, from.size(), to);
    at = text.find(from, at + to.size());
  }
  return text;
}

std::optional<FolderIdentity> entryIdentity(const std::wstring& path) {
  struct stat st {};
  if (::lstat(toUtf8(path).c_str(), &st) != 0) return std::nullopt;
  return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// What the deletion says of the link at place (reached as path) of a model's or report's
// folder (what), which it deleted alone.
std::wstring linkLeftSaying(const std::wstring& place, const std::wstring& path, const std::wstring& what) {
  std::wstring said = L"The folder '" + place + L"' of the " + what + L" was a symbolic link, and only the link was deleted";
  if (const std::optional<std::wstring> linked = realFolderPath(path))
    return said + L": the " + what + L"'s data stays in '" + *linked + L"'; delete it there if it is no longer needed.";
  return said + L" (it led to no folder).";
}

}  // namespace

DeletionTarget::DeletionTarget(const std::wstring& place, StoreFolder kind) : place_(place), kind_(kind) {
  // A folder is taken first, and everything after looks at what was taken.
  folder_ = HeldFolder::take(place);
  if (folder_) {
    entry_ = folder_->identity();
    if (kind != StoreFolder::Family) return;
    for (const std::wstring& name : folder_->entries())
      if (isLinkedReportFolder(*folder_, name))
        notFollowed_ += (notFollowed_.empty() ? L"" : L" ") + linkLeftSaying(joinPath(place, name), joinPath(folder_->path(), name), L"report");
    return;
  }
  entry_ = entryIdentity(place);
  if (entryKindNoFollow(place) != EntryKind::Link) return;
  isLink_ = true;
  notFollowed_ = linkLeftSaying(place, place, kind == StoreFolder::Family ? L"model" : L"report");
}

std::wstring DeletionTarget::checkedPath() const { return folder_ ? folder_->path() : std::wstring(); }

void DeletionTarget::checkRemovable() const {
  // The place's own entry moves out of its parent, where the model file or descriptor goes too.
  const std::wstring parent = parentFolder(place_);
  if (const std::optional<HeldFolder> above = HeldFolder::take(parent, HeldFolder::AtItsEnd::LinkFollowed)) {
    if (above->isImmutableAt(L".")) refuseImmutable(parent);
    const std::wstring file = fileName(place_) + (kind_ == StoreFolder::Family ? L".xml" : L".cln");
    if (above->isImmutableAt(file)) refuseImmutable(joinPath(parent, file));
  }
  checkWritable(parent, parent);
  if (!folder_) return;
  if (isMountPoint(place_)) refuseMountPoint(place_);
  checkFolderOfEntries(*folder_);
  if (kind_ != StoreFolder::Family) return;
  for (const std::wstring& name : folder_->entries()) {
    if (folder_->kindOf(name) != EntryKind::Folder) continue;
    const std::wstring shown = joinPath(place_, name);
    if (folder_->isMountPointAt(name)) refuseMountPoint(shown);
    if (const std::optional<HeldFolder> report = folder_->takeFolder(name)) checkFolderOfEntries(*report);
  }
}

bool DeletionTarget::isTakenAt(const std::wstring& path) const {
  return entry_ && entryIdentity(path) == entry_ && (entryKindNoFollow(path) == EntryKind::Link) == isLink_;
}

void DeletionTarget::checkMovedIsTaken(const std::wstring& moved) const {
  if (entryKindNoFollow(moved) == EntryKind::Missing || isTakenAt(moved)) return;
  // Back where it was, under its own name: it is not the deletion's.
  const int back = renameNoReplace(moved, place_);
  if (back == 0) {
    syncFolder(parentFolder(place_));
    syncFolder(parentFolder(moved));
  }
  throw std::runtime_error("Another folder was put at the place of '" + toUtf8(place_) +
                           "' while the deletion checked it; " +
                           (back == 0 ? std::string("nothing was deleted")
                                      : "it stays as '" + toUtf8(moved) + "' (" + systemErrorText(back) +
                                            "), and nothing was deleted"));
}

bool isLinkedReportFolder(const HeldFolder& family, const std::wstring& name) {
  return family.kindOf(name) == EntryKind::Link && family.kindOf(name + L".cln") == EntryKind::File;
}

void checkThrough(const DeletionTarget& target, const std::function<void(const std::wstring&)>& check) {
  if (const HeldFolder* folder = target.folder()) reachedAs(*folder, check);
}

void reachedAs(const HeldFolder& folder, const std::function<void(const std::wstring&)>& work) {
  try {
    work(folder.path());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(replacedIn(e.what(), toUtf8(folder.path()), toUtf8(folder.shownPath())));
  }
}

}  // namespace orvane
