// An advisory lock between processes (and threads) on a folder's files as a whole: flock(2) on
// the folder itself, so no lock file is added to it.
//
// Who reads files that a writer may delete holds the lock shared while reading; a writer about
// to delete files nobody should be reading any more takes it exclusively only when it is free
// (ifFree), and otherwise leaves the files for a later try, so a writer never waits for a
// reader. The kernel drops the lock when its holder dies.
//
// A folder that cannot be opened gives no lock: held() is false (a shared reader goes on
// without one; an exclusive try then counts as busy). One object per thread; not copyable.
#pragma once

#include <string>

namespace orvane {

class FolderLock {
 public:
  enum class Mode { Shared, ExclusiveIfFree };

  FolderLock(const std::wstring& folder, Mode mode);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const noexcept { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace orvane
