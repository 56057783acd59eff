/*
 * Holds a folder by an open descriptor and does every lookup, open and removal relative to it with
 * the *at calls, never following a link among its entries. take opens a path, and takeFolder opens
 * a child through its parent's descriptor. The private constructor records the folder's device and
 * inode once by fstat. removeFolder compares that recorded identity with what the name holds now
 * before it removes anything. shown_ serves only messages and the shown paths of children. Moving
 * hands the descriptor on and leaves -1 behind, so only one object closes it.
 */
#include "platform/win32/held_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "platform/oleaut/utf8.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

// O_DIRECTORY makes the open fail on anything but a folder, so every held descriptor is a folder;
// O_NOFOLLOW refuses a link as the last component.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

FolderIdentity identityOfStat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A name that does not encode (it came from no listing of ours) names nothing.
std::optional<std::string> encoded(const std::wstring& name) {
  try {
    return toUtf8(name);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::optional<HeldFolder> HeldFolder::take(const std::wstring& path, AtItsEnd end) {
  const std::optional<std::string> name = encoded(path);
  if (!name || name->empty()) return std::nullopt;
  // Clearing O_NOFOLLOW lets a link at the path's end lead to its folder.
  const int fd = ::open(name->c_str(), end == AtItsEnd::LinkFollowed ? kFolderFlags & ~O_NOFOLLOW : kFolderFlags);
  if (fd < 0) return std::nullopt;
  return HeldFolder(fd, path);
}

HeldFolder::HeldFolder(int fd, std::wstring shown) : fd_(fd), shown_(std::move(shown)) {
  struct stat st {};
  // When fstat fails, identity_ keeps its zero device and inode.
  if (::fstat(fd_, &st) == 0) identity_ = identityOfStat(st);
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), shown_(std::move(other.shown_)), identity_(other.identity_) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    shown_ = std::move(other.shown_);
    identity_ = other.identity_;
  }
  return *this;
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// With descriptor 7, this is "/proc/self/fd/7".
std::wstring HeldFolder::path() const { return L"/proc/self/fd/" + std::to_wstring(fd_); }

HeldFolder HeldFolder::shownAs(const std::wstring& shown) const {
  // The duplicate shares the open folder but has a lifetime of its own; the new object reads its
  // identity again by fstat.
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throwSystemError(errno, "Cannot hold the folder '" + toUtf8(shown) + "'");
  return HeldFolder(fd, shown);
}

std::optional<HeldFolder> HeldFolder::takeFolder(const std::wstring& name) const {
  const std::optional<std::string> entry = encoded(name);
  if (!entry) return std::nullopt;
  // O_NOFOLLOW makes a link entry fail here, and O_DIRECTORY makes a file entry fail, both giving
  // nothing.
  const int fd = ::openat(fd_, entry->c_str(), kFolderFlags);
  if (fd < 0) return std::nullopt;
  return HeldFolder(fd, joinPath(shown_, name));
}

std::vector<std::wstring> HeldFolder::entries() const {
  // A descriptor of its own: reading moves its position.
  const int fd = ::openat(fd_, ".", kFolderFlags);
  if (fd < 0) throwSystemError(errno, "Cannot read the folder '" + toUtf8(shown_) + "'");
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  // fdopendir owns fd only on success, so on failure it is closed by hand.
  if (!dir) {
    const int error = errno;
    ::close(fd);
    throwSystemError(error, "Cannot read the folder '" + toUtf8(shown_) + "'");
  }
  std::vector<std::wstring> names;
  for (;;) {
    // readdir returns null both at the end and on error; errno reset to zero tells the two apart
    // afterwards.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(fromUtf8(name));
  }
  if (errno != 0) throwSystemError(errno, "Cannot read the folder '" + toUtf8(shown_) + "'");
  // readdir's order depends on the file system; sorting gives callers a stable order.
  std::sort(names.begin(), names.end());
  return names;
}

EntryKind HeldFolder::kindOf(const std::wstring& name) const noexcept {
  const std::optional<std::string> entry = encoded(name);
  struct stat st {};
  if (!entry || ::fstatat(fd_, entry->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Missing;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
}

std::optional<FolderIdentity> HeldFolder::identityOf(const std::wstring& name) const noexcept {
  const std::optional<std::string> entry = encoded(name);
  struct stat st {};
  if (!entry || ::fstatat(fd_, entry->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return identityOfStat(st);
}

bool HeldFolder::isMountPointAt(const std::wstring& name) const noexcept {
  const std::optional<std::string> entry = encoded(name);
  struct statx st {};
  if (!entry || ::statx(fd_, entry->c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0) return false;
  // The mask says whether the attribute is reported at all; only then does its bit answer.
  if (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Kernels before 5.8 do not say: an entry on another device than the folder is a mount point.
  struct statx here {};
  // An empty name with AT_EMPTY_PATH stats the held folder itself.
  return ::statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &here) == 0 &&
         (here.stx_dev_major != st.stx_dev_major || here.stx_dev_minor != st.stx_dev_minor);
}

bool HeldFolder::isImmutableAt(const std::wstring& name) const noexcept {
  const std::optional<std::string> entry = encoded(name);
  struct statx st {};
  if (!entry || ::statx(fd_, entry->c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0) return false;
  constexpr std::uint64_t kMarks = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  // Both marks must be reported for the statx answer to be used; otherwise the flags are asked for
  // directly.
  if ((st.stx_attributes_mask & kMarks) == kMarks) return (st.stx_attributes & kMarks) != 0;
  // File systems that do not say so through statx answer the flags' own request. Only files and
  // folders carry them; opening anything else could wait or act.
  if (!S_ISREG(st.stx_mode) && !S_ISDIR(st.stx_mode)) return false;
  const int fd = ::openat(fd_, entry->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  return read && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

bool HeldFolder::removeEntry(const std::wstring& name) const {
  const std::optional<std::string> entry = encoded(name);
  if (!entry) return false;
  // With no flags, unlinkat refuses a folder, and that failure is thrown.
  if (::unlinkat(fd_, entry->c_str(), 0) == 0) return true;
  if (errno == ENOENT) return false;
  throwSystemError(errno, "Cannot delete '" + toUtf8(joinPath(shown_, name)) + "'");
}

bool HeldFolder::removeFolder(const std::wstring& name, const HeldFolder& child) const {
  const std::optional<std::string> entry = encoded(name);
  // A missing name gives no identity, which differs from the child's, so anything but that very
  // folder is left alone.
  if (!entry || identityOf(name) != child.identity()) return false;
  // AT_REMOVEDIR fails on a folder that is not empty; that error is thrown with the folder's shown
  // path.
  if (::unlinkat(fd_, entry->c_str(), AT_REMOVEDIR) == 0) return true;
  if (errno == ENOENT) return false;
  throwSystemError(errno, "Cannot remove the folder '" + toUtf8(joinPath(shown_, name)) + "'");
}

// fsync on the folder's descriptor flushes its entries; a failure goes unreported.
void HeldFolder::sync() const noexcept { ::fsync(fd_); }

}  // namespace orvane
