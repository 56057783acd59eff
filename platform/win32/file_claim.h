// Claiming a file of work in progress by its name (the lock is live_work_lock.h's HeldFile).
// Whose such a file is, between processes: the process doing the work holds
// flock(2) exclusively on the file itself from before anything is written into it until the
// work has ended, and the kernel drops the lock when that process dies. A file nobody holds is
// what a crash left; a file somebody holds is live work, whoever finds it.
//
// Whoever removes, empties or renames such a file claims it first and touches it only while
// the claim holds. A claim is checked against the path after the lock is taken: the file a
// claimer opened may have been removed or renamed by its previous holder meanwhile, and
// holding a lock on an inode the path no longer names would protect nothing. As everyone
// follows that rule, the path names the claimed file for as long as the claim lives.
//
// flock(2) and SQLite's own locks (fcntl(2) record locks) are independent of each other, so a
// claimed database is still opened and written by SQLite as usual. The descriptor is not passed
// on to programs this process starts. One thread per object; not copyable, movable.
#pragma once

#include <utility>
#include <string>

#include "platform/win32/live_work_lock.h"

namespace orvane {

class FileClaim {
 public:
  enum class State {
    Claimed,  // this object holds the file
    Live,     // another object, in this process or another, holds it now
    Missing,  // no file at the path
  };

  // The file at path, held when nobody holds it now; never waits and never creates it.
  // A failure to open other than a missing file throws std::system_error with the system's text.
  static FileClaim existing(const std::wstring& path);
  // The same, creating an empty file (mode 0644 less the umask) when there is none: Claimed or
  // Live, never Missing. A file made here is held before another claimer could take it
  // (live_work_lock.h: made nameless, or covered by its owner lock); a file being made by
  // another claimer is Live.
  static FileClaim existingOrNew(const std::wstring& path);

  FileClaim(FileClaim&& other) noexcept;
  FileClaim& operator=(FileClaim&& other) noexcept;
  ~FileClaim();
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  State state() const noexcept { return state_; }
  bool claimed() const noexcept { return state_ == State::Claimed; }
  // The claimed file, open for reading and writing; -1 unless claimed.
  int descriptor() const noexcept { return file_.descriptor(); }
  // Lets the file go (a remover first removes it, a publisher first renames it).
  void release() noexcept;

 private:
  FileClaim(State state, int fd) noexcept : state_(state), file_(fd) {}
  FileClaim(State state, HeldFile file) noexcept : state_(state), file_(std::move(file)) {}
  static FileClaim take(const std::wstring& path);

  State state_ = State::Missing;
  HeldFile file_;
};

}  // namespace orvane
