#include "platform/win32/open_file_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cctype>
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

struct OpenFile {
  std::uint64_t mount = 0;
  std::uint64_t inode = 0;
  bool operator==(const OpenFile&) const = default;
};

// The mount and inode of one descriptor, as its fdinfo states them; nothing when it cannot be
// read (the descriptor was closed meanwhile) or states no inode (kernels before 5.14).
std::optional<OpenFile> describedOpenFile(const std::string& fdinfo) {
  std::ifstream in(fdinfo);
  OpenFile file;
  bool mount = false, inode = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("mnt_id:", 0) == 0) mount = (file.mount = std::stoull(line.substr(7)), true);
    if (line.rfind("ino:", 0) == 0) inode = (file.inode = std::stoull(line.substr(4)), true);
  }
  if (mount && inode) return file;
  return std::nullopt;
}

// The same, from the file itself where fdinfo does not state the inode.
std::optional<OpenFile> statedOpenFile(const std::string& fd, const struct statx& wanted) {
  struct stat st {};
  if (::stat(fd.c_str(), &st) != 0) return std::nullopt;
  if (st.st_dev != makedev(wanted.stx_dev_major, wanted.stx_dev_minor)) return std::nullopt;
  return OpenFile{wanted.stx_mnt_id, static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

bool isOpenInSomeProcess(const std::wstring& path) {
  struct statx target {};
  if (::statx(AT_FDCWD, toUtf8(path).c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_MNT_ID,
              &target) != 0 ||
      !S_ISREG(target.stx_mode) || !(target.stx_mask & STATX_MNT_ID))
    return false;
  const OpenFile wanted{target.stx_mnt_id, target.stx_ino};
  const Folder processes(::opendir("/proc"));
  if (!processes) return false;
  while (const dirent* process = ::readdir(processes.get())) {
    if (!isNumber(process->d_name)) continue;
    const std::string base = std::string("/proc/") + process->d_name;
    // Gone meanwhile, or another user's: it is not seen.
    const Folder descriptors(::opendir((base + "/fd").c_str()));
    if (!descriptors) continue;
    while (const dirent* fd = ::readdir(descriptors.get())) {
      if (!isNumber(fd->d_name)) continue;
      std::optional<OpenFile> open = describedOpenFile(base + "/fdinfo/" + fd->d_name);
      if (!open) open = statedOpenFile(base + "/fd/" + fd->d_name, target);
      if (open && *open == wanted) return true;
    }
  }
  return false;
}

}  // namespace orvane
