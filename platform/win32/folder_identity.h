// What a folder is, whatever path reaches it: its file system and its number there; and whether
// a folder is a mount point, which no rename or removal can take away.
//
// Stateless; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// The folder that path reaches (a symbolic link at its end followed); nothing when nothing is
// there or it is no folder.
std::optional<FolderIdentity> folderIdentity(const std::wstring& path) noexcept;
// The path of the folder that path reaches, without symbolic links or "." and ".." in it;
// nothing when nothing is there or it is no folder.
std::optional<std::wstring> realFolderPath(const std::wstring& path);
// "<device>:<inode>", and back; parsing refuses anything else (nothing).
std::wstring identityText(const FolderIdentity& identity);
std::optional<FolderIdentity> parseIdentityText(const std::wstring& text) noexcept;

// True when a file system is mounted at path (a symbolic link at its end not followed), a bind
// mount of a folder of the same file system included.
bool isMountPoint(const std::wstring& path) noexcept;

}  // namespace orvane
