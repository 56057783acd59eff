#include "platform/win32/open_file_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using Folder = std::unique_ptr<DIR, DirCloser>;

bool isNumber(const char* text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

// A decimal number of /proc's text; nothing for anything else.
std::optional<std::uint64_t> number(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str()) return std::nullopt;
  return value;
}

// Whether the descriptor fd of a process (/proc/<pid>) is the file wanted: by the mount and
// inode its fdinfo states, or, where the kernel states no inode there (before 5.14), by the
// file itself. A descriptor closed meanwhile is no holder.
bool holds(const std::string& process, const char* fd, const struct statx& wanted) {
  std::ifstream info(process + "/fdinfo/" + fd);
  std::optional<std::uint64_t> mount, inode;
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("mnt_id:", 0) == 0) mount = number(line.substr(7));
    if (line.rfind("ino:", 0) == 0) inode = number(line.substr(4));
  }
  if (mount && inode) return *mount == wanted.stx_mnt_id && *inode == wanted.stx_ino;
  struct stat st {};
  return ::stat((process + "/fd/" + fd).c_str(), &st) == 0 && st.st_ino == wanted.stx_ino &&
         st.st_dev == makedev(wanted.stx_dev_major, wanted.stx_dev_minor);
}

}  // namespace

bool isOpenInSomeProcess(const std::wstring& path) {
  struct statx target {};
  if (::statx(AT_FDCWD, toUtf8(path).c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_MNT_ID,
              &target) != 0 ||
      !S_ISREG(target.stx_mode) || !(target.stx_mask & STATX_MNT_ID))
    return false;
  const Folder processes(::opendir("/proc"));
  if (!processes) return false;
  while (const dirent* process = ::readdir(processes.get())) {
    if (!isNumber(process->d_name)) continue;
    const std::string base = std::string("/proc/") + process->d_name;
    // Gone meanwhile, or another user's: it is not seen.
    const Folder descriptors(::opendir((base + "/fd").c_str()));
    if (!descriptors) continue;
    while (const dirent* fd = ::readdir(descriptors.get()))
      if (isNumber(fd->d_name) && holds(base, fd->d_name, target)) return true;
  }
  return false;
}

}  // namespace orvane
