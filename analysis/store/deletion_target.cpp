#include "analysis/store/deletion_target.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "analysis/store/settings_paths.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"
#include "platform/win32/path_below_folder.h"

namespace orvane {
namespace {

// True when the folder (a real path) is one of the tree's roots, lies inside one, or holds one.
bool withinModelsTree(const std::wstring& folder, const std::wstring& typeFolder) {
  const std::filesystem::path held(toUtf8(folder));
  for (const std::wstring& root : {typeFolder, getModelsFolder()}) {
    const std::optional<std::wstring> real = realFolderPath(root);
    if (!real) continue;
    const std::filesystem::path rootPath(toUtf8(*real));
    if (pathBelowFolder(held, rootPath) || pathBelowFolder(rootPath, held)) return true;
  }
  return false;
}

// "/proc/self/fd/<fd>": the held folder, whatever name it has now; with "/." the folder itself
// rather than the system's link to it.
std::wstring heldLink(int fd) { return L"/proc/self/fd/" + std::to_wstring(fd); }
std::wstring heldPath(int fd) { return heldLink(fd) + L"/."; }

// The name the held folder has now; fallback when the system does not say.
std::wstring nameOfHeld(int fd, const std::wstring& fallback) {
  char name[4096];
  const ssize_t length = ::readlink(toUtf8(heldLink(fd)).c_str(), name, sizeof name - 1);
  if (length <= 0 || name[0] != '/') return fallback;
  return fromUtf8(std::string(name, static_cast<std::size_t>(length)));
}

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
void checkStickyEntries(const std::wstring& folder, const std::wstring& shown) {
  struct stat st {};
  const uid_t me = ::geteuid();
  if (me == 0 || ::stat(toUtf8(folder).c_str(), &st) != 0 || !(st.st_mode & S_ISVTX) || st.st_uid == me) return;
  for (const std::wstring& name : listEntries(folder)) {
    struct stat entry {};
    if (::lstat(toUtf8(joinPath(folder, name)).c_str(), &entry) == 0 && entry.st_uid != me)
      throw std::runtime_error("The folder '" + toUtf8(joinPath(shown, name)) +
                               "' belongs to another user in a folder where only an entry's owner may remove it: " +
                               systemErrorText(EPERM) + "; nothing was deleted");
  }
}

void checkFolderOfEntries(const std::wstring& folder, const std::wstring& shown) {
  checkWritable(folder, shown);
  checkStickyEntries(folder, shown);
}

}  // namespace

std::wstring whyLinkIsNotFollowed(const LinkFacts& facts, const std::wstring& linkedPath) {
  if (!facts.leadsToFolder) return L"it leads to no folder";
  if (facts.withinModelsTree)
    return L"it leads to '" + linkedPath +
           L"', a folder of the models folder's own tree (the models folder, a type folder, or a folder of another "
           L"model or report), which is not this one's alone";
  if (facts.linkOwner != facts.folderOwner)
    return L"it leads to '" + linkedPath + L"', which belongs to another user than the link";
  return {};
}

std::string replacedIn(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

DeletionTarget::DeletionTarget(const std::wstring& place, const std::wstring& typeFolder,
                               const std::optional<FolderIdentity>* recorded)
    : place_(place), shown_(place) {
  if (entryKindNoFollow(place) != EntryKind::Link) return;
  isLink_ = true;
  LinkFacts facts;
  std::wstring linked = place;
  // The folder is taken first, and everything after looks at what was taken: a name resolved
  // once, opened without following a link at its end.
  if (const std::optional<std::wstring> real = realFolderPath(place)) {
    fd_ = ::open(toUtf8(*real).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat folder {}, link {};
    if (fd_ >= 0 && ::fstat(fd_, &folder) == 0 && ::lstat(toUtf8(place).c_str(), &link) == 0) {
      identity_ = {static_cast<std::uint64_t>(folder.st_dev), static_cast<std::uint64_t>(folder.st_ino)};
      linked = nameOfHeld(fd_, *real);
      facts = {true, link.st_uid, folder.st_uid, withinModelsTree(linked, typeFolder)};
    }
  }
  std::wstring why;
  if (recorded)
    why = facts.leadsToFolder && *recorded && **recorded == identity_
              ? L""
              : L"it does not lead to the folder the deletion began with";
  else
    why = whyLinkIsNotFollowed(facts, linked);
  if (why.empty()) {
    shown_ = linked;
    return;
  }
  notFollowed_ = L"The folder '" + place + L"' is a symbolic link, and " + why +
                 L"; only the link was deleted, and what it leads to stays as it is.";
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

DeletionTarget::~DeletionTarget() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FolderIdentity> DeletionTarget::linkedFolder() const {
  return fd_ >= 0 ? std::optional<FolderIdentity>(identity_) : std::nullopt;
}

std::wstring DeletionTarget::checkedPath() const {
  if (fd_ >= 0) return heldPath(fd_);
  return !isLink_ && entryKindNoFollow(place_) == EntryKind::Folder ? place_ : std::wstring();
}

void DeletionTarget::checkRemovable(bool isModel) const {
  // The place's own entry moves out of its parent, where the model file or descriptor goes too.
  checkWritable(parentFolder(place_), parentFolder(place_));
  const std::wstring folder = checkedPath();
  if (folder.empty()) return;
  if (!isLink_ && isMountPoint(place_))
    throw std::runtime_error("The folder '" + toUtf8(place_) +
                             "' is the mount point of another file system, which a deletion can neither move out "
                             "of the models folder's tree nor remove; nothing was deleted");
  checkFolderOfEntries(folder, shown_);
  if (isModel)
    for (const std::wstring& name : listEntries(folder))
      if (const std::wstring report = joinPath(folder, name); entryKindNoFollow(report) == EntryKind::Folder)
        checkFolderOfEntries(report, joinPath(shown_, name));
  // The followed folder is removed from its own parent, but for a mount point, which stays empty.
  if (isLink_ && !isMountPoint(shown_)) checkWritable(parentFolder(shown_), parentFolder(shown_));
}

void DeletionTarget::checkStillLeadsThere() const {
  if (fd_ < 0 || folderIdentity(place_) == identity_) return;
  throw std::runtime_error("The symbolic link '" + toUtf8(place_) + "' was made to lead elsewhere than '" +
                           toUtf8(shown_) + "' while the deletion checked it; nothing was deleted");
}

void checkThrough(const DeletionTarget& target, const std::function<void(const std::wstring&)>& check) {
  const std::wstring path = target.checkedPath();
  if (path.empty()) return;
  try {
    check(path);
  } catch (const std::runtime_error& e) {
    if (path == target.shownPath()) throw;
    throw std::runtime_error(replacedIn(e.what(), toUtf8(path), toUtf8(target.shownPath())));
  }
}

}  // namespace orvane
