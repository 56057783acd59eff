#include "platform/win32/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/oleaut/utf8.h"
#include "platform/win32/last_error.h"

namespace orvane {

FileLock::FileLock(const std::wstring& file, bool exclusive, const char* what) {
  const std::string lockPath = toUtf8(file) + ".lock";
  if (exclusive) {
    const std::filesystem::path folder = std::filesystem::path(lockPath).parent_path();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  }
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
