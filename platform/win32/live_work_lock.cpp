#include "platform/win32/live_work_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/oleaut/utf8.h"
#include "platform/win32/last_error.h"

namespace orvane {

int lockRetrying(int fd, int operation) {
  int result = 0;
  while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return result;
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void HeldFile::release() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

std::optional<HeldFile> lockIfNotLive(const std::wstring& path) {
  const std::string name = toUtf8(path);
  // O_NONBLOCK: a FIFO planted under such a name must not hang the start.
  HeldFile held(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!held.held()) return std::nullopt;
  struct stat locked {};
  if (::fstat(held.descriptor(), &locked) != 0 || !S_ISREG(locked.st_mode)) return std::nullopt;
  if (lockRetrying(held.descriptor(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  // Its owner may have finished between the open and the lock: what is locked must still be
  // the file at path, or the lock would vouch for a file nobody will look at again.
  struct stat now {};
  if (::fstat(held.descriptor(), &locked) != 0 || locked.st_nlink == 0 || ::lstat(name.c_str(), &now) != 0 ||
      now.st_dev != locked.st_dev || now.st_ino != locked.st_ino)
    return std::nullopt;
  return held;
}

std::optional<HeldFile> makeHeldNamelessFile(const std::string& folder, unsigned mode, const std::string& failureText) {
  // Naming a nameless file goes through its descriptor's entry in /proc.
  static const bool namable = ::access("/proc/self/fd", X_OK) == 0;
  if (!namable) return std::nullopt;
  HeldFile file(::open(folder.empty() ? "." : folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, mode));
  if (!file.held()) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
    throwSystemError(errno, failureText);
  }
  // Nobody else can reach a nameless file, so this never waits.
  if (lockRetrying(file.descriptor(), LOCK_EX | LOCK_NB) != 0) throwSystemError(errno, failureText);
  return file;
}

bool nameHeldFile(const HeldFile& file, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.descriptor());
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace orvane
