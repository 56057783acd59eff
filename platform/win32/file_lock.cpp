#include "platform/win32/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/oleaut/utf8.h"
#include "platform/win32/last_error.h"

namespace orvane {

namespace {

// Settings files hold what is the user's alone (passwords among them), so a folder made for one
// is the owner's only, whatever the umask.
void createPrivateFolders(const std::filesystem::path& folder) {
  std::error_code unknown;
  if (folder.empty() || std::filesystem::exists(folder, unknown) || unknown) return;
  createPrivateFolders(folder.parent_path());
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace

FileLock::FileLock(const std::wstring& file, bool exclusive, const char* what) {
  const std::string lockPath = toUtf8(file) + ".lock";
  if (exclusive) createPrivateFolders(std::filesystem::path(lockPath).parent_path());
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    if (!exclusive) return;
    throwSystemError(errno, std::string("Cannot lock ") + what + " '" + toUtf8(file) + "'");
  }
  while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orvane
