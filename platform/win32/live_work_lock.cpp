#include "platform/win32/live_work_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"
#include "platform/win32/temp_file.h"

namespace orvane {
namespace {

constexpr char kOwnerLockSuffix[] = ".owner";
constexpr std::size_t kOwnerLockSuffixLength = sizeof kOwnerLockSuffix - 1;

// However often a judge takes a maker's owner lock for a dead one's before it was locked, each
// time is a maker's first moment: a few rounds are always enough, and a bound keeps a faulty
// peer from holding the maker here.
constexpr int kMakingRounds = 100;

std::atomic<bool> namelessRefused{false};

enum class Attempt {
  Taken,    // locked, and still the file at the path
  Held,     // somebody else holds it
  Missing,  // no regular file there (or no longer the one that was opened)
};

// Opened for locking: for writing where possible, as an NFS share grants an exclusive lock only
// through a descriptor open for writing; a file this user may only read is still opened.
// O_NONBLOCK: a FIFO planted under such a name must not hang the caller.
int openForLocking(const std::string& name) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::open(name.c_str(), O_RDWR | flags);
  if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EISDIR && errno != ETXTBSY)) return fd;
  return ::open(name.c_str(), O_RDONLY | flags);
}

// What is locked must still be the file at name, or the lock would vouch for a file nobody will
// look at again (its holder finished and removed or replaced it between the open and the lock).
bool stillNamed(int fd, const std::string& name) {
  struct stat locked {}, now {};
  return ::fstat(fd, &locked) == 0 && locked.st_nlink > 0 && ::lstat(name.c_str(), &now) == 0 &&
         now.st_dev == locked.st_dev && now.st_ino == locked.st_ino;
}

Attempt tryLock(const std::string& name, HeldFile& taken) {
  HeldFile held(openForLocking(name));
  if (!held.held()) return Attempt::Missing;
  struct stat opened {};
  if (::fstat(held.descriptor(), &opened) != 0 || !S_ISREG(opened.st_mode)) return Attempt::Missing;
  if (lockRetrying(held.descriptor(), LOCK_EX | LOCK_NB) != 0) return Attempt::Held;
  if (!stillNamed(held.descriptor(), name)) return Attempt::Missing;
  taken = std::move(held);
  return Attempt::Taken;
}

// The owner lock at name: Held while its maker holds it; one nobody holds goes (removed while
// taken, so no maker can lock it after and think it still names its lock). A removal the
// folder refuses (read-only) leaves unlinkError set; the lock is no maker's all the same.
Attempt settleOwnerLock(const std::string& name, int* unlinkError = nullptr) {
  HeldFile left;
  const Attempt attempt = tryLock(name, left);
  if (attempt == Attempt::Taken && ::unlink(name.c_str()) != 0 && errno != ENOENT && unlinkError)
    *unlinkError = errno;
  return attempt;
}

}  // namespace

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

std::wstring ownerLockPath(const std::wstring& path) { return path + fromUtf8(kOwnerLockSuffix); }

bool isOwnerLockName(const std::wstring& name) { return !announcedFileName(name).empty(); }

std::wstring announcedFileName(const std::wstring& ownerLockName) {
  const std::wstring suffix = fromUtf8(kOwnerLockSuffix);
  if (ownerLockName.size() <= suffix.size() ||
      ownerLockName.compare(ownerLockName.size() - suffix.size(), suffix.size(), suffix) != 0)
    return {};
  return ownerLockName.substr(0, ownerLockName.size() - suffix.size());
}

bool removeLeftOwnerLock(const std::wstring& ownerLock) {
  int unlinkError = 0;
  const bool taken = settleOwnerLock(toUtf8(ownerLock), &unlinkError) == Attempt::Taken;
  if (unlinkError != 0) throwSystemError(unlinkError, "Cannot delete '" + toUtf8(ownerLock) + "'");
  return taken;
}

bool isBeingMade(const std::wstring& path) {
  return settleOwnerLock(toUtf8(path) + kOwnerLockSuffix) == Attempt::Held;
}

std::optional<HeldFile> lockIfNotLive(const std::wstring& path) {
  HeldFile held;
  if (tryLock(toUtf8(path), held) != Attempt::Taken) return std::nullopt;
  // Checked while the file is held: its maker holds the owner lock until it holds the file.
  if (isBeingMade(path)) return std::nullopt;
  return held;
}

LeftWorkRemoval removeLeftWork(const std::wstring& folder,
                               const std::function<bool(const std::wstring& name)>& isWorkName) {
  LeftWorkRemoval removal;
  for (const std::wstring& name : listFiles(folder.empty() ? L"." : folder)) {
    const std::wstring path = joinPath(folder, name);
    // One leftover that cannot go (a read-only folder, one this user may only read) keeps none
    // of the others from going.
    try {
      if (isWorkName(name)) {
        // Held until it is gone: another start finds it live meanwhile, never free to take.
        if (const std::optional<HeldFile> left = lockIfNotLive(path); left && deleteFile(path))
          removal.removed.push_back(path);
      } else if (isWorkName(announcedFileName(name))) {
        removeLeftOwnerLock(path);
      }
    } catch (const std::runtime_error& e) {
      removal.stuck.push_back({path, fromUtf8(e.what())});
    }
  }
  return removal;
}

std::optional<HeldFile> makeHeldNamelessFile(const std::string& folder, unsigned mode, const std::string& failureText) {
  // Naming a nameless file goes through its descriptor's entry in /proc.
  static const bool namable = ::access("/proc/self/fd", X_OK) == 0;
  if (!namable || namelessRefused.load()) return std::nullopt;
  HeldFile file(openNamelessFile(folder, mode, failureText));
  if (!file.held()) return std::nullopt;
  // Nobody else can reach a nameless file, so this never waits.
  if (lockRetrying(file.descriptor(), LOCK_EX | LOCK_NB) != 0) throwSystemError(errno, failureText);
  return file;
}

bool nameHeldFile(const HeldFile& file, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.descriptor());
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

std::optional<HeldFile> makeHeldNamedFile(const std::string& path, unsigned mode, const std::string& failureText) {
  const std::string owner = path + kOwnerLockSuffix;
  const auto taken = [] {
    errno = EEXIST;
    return std::nullopt;
  };
  for (int round = 0; round < kMakingRounds; ++round) {
    HeldFile announcing(::open(owner.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!announcing.held()) {
      if (errno != EEXIST) throwSystemError(errno, failureText);
      // Another maker of this very name, or a dead one's lock (which goes).
      if (settleOwnerLock(owner) == Attempt::Held) return taken();
      continue;
    }
    // Waits only for a judge looking at it for a moment.
    if (lockRetrying(announcing.descriptor(), LOCK_EX) != 0) {
      const int error = errno;
      ::unlink(owner.c_str());
      throwSystemError(error, failureText);
    }
    // A judge found it before it was locked and removed it as a dead maker's: another one.
    if (!stillNamed(announcing.descriptor(), owner)) continue;
    HeldFile file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.held()) {
      const int error = errno;
      ::unlink(owner.c_str());
      if (error == EEXIST) return taken();
      throwSystemError(error, failureText);
    }
    if (lockRetrying(file.descriptor(), LOCK_EX) != 0) {
      const int error = errno;
      ::unlink(path.c_str());
      ::unlink(owner.c_str());
      throwSystemError(error, failureText);
    }
    // Only a judge that knows no owner locks (an older version's start) takes a file whose owner
    // lock is held; what it removed is made again.
    const bool kept = stillNamed(file.descriptor(), path);
    // Removed while held: a judge never finds it free while the file it announces is not held.
    ::unlink(owner.c_str());
    if (kept) return file;
  }
  throwSystemError(EBUSY, failureText);
}

std::optional<HeldFile> makeHeldFile(const std::string& path, unsigned mode, const std::string& failureText) {
  const std::string folder = toUtf8(parentFolder(fromUtf8(path)));
  std::optional<HeldFile> nameless = makeHeldNamelessFile(folder, mode, failureText);
  if (!nameless) return makeHeldNamedFile(path, mode, failureText);
  if (nameHeldFile(*nameless, path)) return nameless;
  if (errno == EEXIST) return std::nullopt;
  throwSystemError(errno, failureText);
}

void refuseNamelessFiles(bool refused) { namelessRefused = refused; }

}  // namespace orvane
