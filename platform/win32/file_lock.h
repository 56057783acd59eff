// An advisory lock between processes on a settings file that is read, changed and saved whole
// (the registry file, the credentials file), so that two writers never lose each other's change.
//
// The lock is flock(2) on "<file>.lock" beside the file, never on the file itself: the file is
// replaced by atomic saves, and a lock on a replaced inode would protect nothing. The kernel
// drops the lock when its holder dies, so a crash never leaves the file locked. One object per
// thread; not copyable.
#pragma once

#include <string>

namespace orvane {

class FileLock {
 public:
  // Waits for the lock: exclusive for a read-change-save, shared for a read. An exclusive lock
  // creates the file's missing folders, for the owner only (0700); a lock file that cannot be created throws
  // std::runtime_error "Cannot lock <what> '<file>': <system text>", except that a shared lock
  // then goes on without one (a reader in a folder it cannot write still reads).
  FileLock(const std::wstring& file, bool exclusive, const char* what);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace orvane
