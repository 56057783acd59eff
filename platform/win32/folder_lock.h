// An advisory lock between processes (and threads) on a folder's files as a whole: flock(2) on
// the folder itself, so no lock file is added to it.
//
// Who reads files that a writer may delete holds the lock shared while reading; a writer about
// to delete files nobody should be reading any more takes it exclusively only when it is free
// (ifFree), and otherwise leaves the files for a later try, so a writer never waits for a
// reader. A writer that must put a file in another's place while nobody uses it (a run
// publishing its results) takes it exclusively and waits for the readers, who hold it only for
// short steps. There is no making a shared lock exclusive: flock(2) lets the shared lock go
// before it waits, and another process would get the folder in between. The kernel drops the
// lock when its holder dies.
//
// A folder that cannot be opened gives no lock: held() is false (a shared reader goes on
// without one; an exclusive try then counts as busy, and a waiting one goes on without it).
// A thread that would wait for a lock it holds itself on the folder through another object (an
// exclusive one it holds, or any for an exclusive wait) would wait for ever: that throws
// std::logic_error instead. One object per thread; not copyable.
#pragma once

#include <string>

namespace orvane {

class FolderLock {
 public:
  enum class Mode { Shared, Exclusive, ExclusiveIfFree };

  FolderLock(const std::wstring& folder, Mode mode);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const noexcept { return fd_ >= 0; }
  // Lets the lock go before the object ends.
  void release() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace orvane
