// A folder held open by its descriptor, so that what is removed from it is removed from that very
// folder: a symbolic link put at its path, a folder renamed away or another put at its name after
// it was taken cannot make a removal reach into another folder.
//
// A folder is taken without following a symbolic link at its end, and its entries are looked at
// and removed relative to the descriptor (fstatat, openat, unlinkat), a link among them never
// followed. Code that takes paths reaches the held folder through path(), the system's name for
// the descriptor ("/proc/self/fd/<n>"): the name of one of its entries after it is resolved in the
// held folder whatever the folder's path is now.
//
// One thread at a time; movable, not copyable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/file_ops.h"
#include "platform/win32/folder_identity.h"

namespace orvane {

class HeldFolder {
 public:
  // The folder at path; nothing when no folder is there. A link at its end is followed only when
  // asked: for the folder an entry is removed from, not for the folder that is removed.
  enum class AtItsEnd { LinkNotFollowed, LinkFollowed };
  static std::optional<HeldFolder> take(const std::wstring& path, AtItsEnd end = AtItsEnd::LinkNotFollowed);
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  // The path it was taken by, for the user.
  const std::wstring& shownPath() const noexcept { return shown_; }
  // The path that reaches the held folder itself, whatever it is named now.
  std::wstring path() const;
  FolderIdentity identity() const noexcept { return identity_; }

  // The same folder held again, named shown for the user.
  HeldFolder shownAs(const std::wstring& shown) const;
  // The folder named name among its entries (not a link there); nothing when it is no folder.
  std::optional<HeldFolder> takeFolder(const std::wstring& name) const;
  std::vector<std::wstring> entries() const;
  EntryKind kindOf(const std::wstring& name) const noexcept;
  // The entry's own identity (a link's, not what it leads to); nothing when it is missing.
  std::optional<FolderIdentity> identityOf(const std::wstring& name) const noexcept;
  // A file system is mounted at the entry.
  bool isMountPointAt(const std::wstring& name) const noexcept;
  // The entry (a file or folder, not a link) is marked immutable or append-only, which no
  // removal can take away.
  bool isImmutableAt(const std::wstring& name) const noexcept;

  // Removes a file or link entry; false when it was not there; throws naming it by shownPath.
  bool removeEntry(const std::wstring& name) const;
  // Removes the emptied folder child from among the entries as name, only while name is still
  // that folder; false when name is missing or is something else now (which stays).
  bool removeFolder(const std::wstring& name, const HeldFolder& child) const;
  void sync() const noexcept;

 private:
  HeldFolder(int fd, std::wstring shown);
  int fd_ = -1;
  std::wstring shown_;
  FolderIdentity identity_;
};

}  // namespace orvane
