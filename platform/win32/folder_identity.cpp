/*
 * Names a folder by the device and inode numbers that stat gives it, so two paths to one folder
 * compare equal, and turns that pair into "<device>:<inode>" text and back. realFolderPath first
 * checks that the path reaches a folder, then resolves it with realpath. isMountPoint asks statx
 * whether the entry is a mount root. In the noexcept functions, exceptions from the UTF-8
 * conversion become nothing or false.
 */
#include "platform/win32/folder_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdlib.h>

#include <charconv>
#include <exception>
#include <memory>

#include "platform/oleaut/utf8.h"
#include "platform/win32/path.h"

namespace orvane {

std::optional<FolderIdentity> folderIdentity(const std::wstring& path) noexcept {
  try {
    struct stat st {};
    // stat follows a link at the end of the path, so a link to a folder gives the folder's
    // numbers; anything that is not a folder gives nothing.
    if (path.empty() || ::stat(toUtf8(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return FolderIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::wstring> realFolderPath(const std::wstring& path) {
  if (!folderIdentity(path)) return std::nullopt;
  // Given null, realpath allocates the result with malloc, so the unique_ptr releases it with
  // free.
  const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(toUtf8(path).c_str(), nullptr), &::free);
  if (!resolved) return std::nullopt;
  return fromUtf8(resolved.get());
}

std::wstring identityText(const FolderIdentity& identity) {
  return std::to_wstring(identity.device) + L":" + std::to_wstring(identity.inode);
}

std::optional<FolderIdentity> parseIdentityText(const std::wstring& text) noexcept {
  std::string narrow;
  for (const wchar_t c : text) {
    // A character above 0x7F can be neither a digit nor ':', so it is refused before narrowing.
    if (c > 0x7F) return std::nullopt;
    narrow.push_back(static_cast<char>(c));
  }
  FolderIdentity identity;
  const char* const end = narrow.data() + narrow.size();
  const auto [afterDevice, deviceError] = std::from_chars(narrow.data(), end, identity.device);
  // For "2049:131", device is 2049 and afterDevice stops at ':'. A leading sign or space, a
  // missing colon, or a value above 2^64-1 gives nothing.
  if (deviceError != std::errc() || afterDevice == end || *afterDevice != ':') return std::nullopt;
  const auto [afterInode, inodeError] = std::from_chars(afterDevice + 1, end, identity.inode);
  // The inode needs at least one digit and must end the text, so "2049:" and "2049:131x" give
  // nothing.
  if (inodeError != std::errc() || afterInode != end || afterDevice + 1 == afterInode) return std::nullopt;
  return identity;
}

bool isMountPoint(const std::wstring& path) noexcept {
  try {
    const std::string name = toUtf8(path);
    struct statx st {};
    if (name.empty() || ::statx(AT_FDCWD, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0)
      return false;
    if (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // Kernels before 5.8 do not say: a folder on another device than its parent's is a mount
    // point (a bind mount of the same file system is not seen then).
    struct statx parent {};
    // This statx passes no flags, so a link on the parent's path is followed.
    const std::string above = toUtf8(parentFolder(path));
    return ::statx(AT_FDCWD, above.c_str(), 0, STATX_BASIC_STATS, &parent) == 0 &&
           (parent.stx_dev_major != st.stx_dev_major || parent.stx_dev_minor != st.stx_dev_minor);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace orvane
