// Who owns a file of work in progress: the process that made it, for exactly as long as it lives.
//
// A save's temporary file, an operation's intent record or a run's unfinished results is locked
// (flock(2), exclusively) by the process doing the work until the work ends; the kernel drops
// the lock when that process dies, however it dies. So such a file is a crash's leftover only
// when its lock can be taken at once, and whoever repairs at start takes it first and leaves
// alone (and does not report) every file it cannot lock: another process's live work. The model
// is a database journal that is "hot" only while no process holds its database.
//
// The file must be held from the moment it has its name. Where the file system makes nameless
// files (O_TMPFILE), it is made without a name, locked, and only then named. Where it does not
// (vfat and exFAT drives, network shares, many FUSE file systems), it is made under its name and
// a moment passes before its maker has locked it: the maker covers that moment with its owner
// lock, "<file>.owner" beside it, made, locked and checked to be still at its name before the
// work file is made, and removed once the work file is held. A work file whose owner lock is
// held is being made, whoever finds it; an owner lock nobody holds is a dead maker's (or one
// whose maker has not locked it yet, and who then finds it gone and makes another): it goes.
// So on every file system a work file is taken for a leftover only when it and its owner lock
// can both be taken.
//
// Locks are advisory and tied to the open file description: two descriptors of one process
// conflict like two processes, so a process never repairs its own live work either. On an NFS
// share Linux takes them as locks of byte ranges, which the other machines see; a lock for
// writing there needs a descriptor open for writing, so files are opened for reading and
// writing where they may be. Thread-safe (each object is one descriptor); objects are movable,
// not copyable.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class HeldFile {
 public:
  HeldFile() = default;
  // Adopts fd, which holds its file's lock (or holds nothing when negative).
  explicit HeldFile(int fd) noexcept : fd_(fd) {}
  ~HeldFile() { release(); }
  HeldFile(HeldFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool held() const noexcept { return fd_ >= 0; }
  int descriptor() const noexcept { return fd_; }
  // Lets the lock go (closing the descriptor).
  void release() noexcept;

 private:
  int fd_ = -1;
};

// flock(2) on fd, asked again when a signal interrupts it; its result and errno as flock's.
int lockRetrying(int fd, int operation);

// The file at path locked exclusively, when that is possible at once and no maker announces it
// by its owner lock: nothing when another holder has it (live work), when it is being made,
// when path is missing, is no regular file (a link is not followed), or stopped being the file
// that was locked (its owner finished and removed or replaced it meanwhile). An owner lock of
// path that nobody holds is removed. Never waits.
std::optional<HeldFile> lockIfNotLive(const std::wstring& path);

// True while a maker holds the owner lock of the file at path (it is being made now). An owner
// lock nobody holds is removed. Never waits.
bool isBeingMade(const std::wstring& path);

// "<path>.owner", and whether a name is one (of any file).
std::wstring ownerLockPath(const std::wstring& path);
bool isOwnerLockName(const std::wstring& name);
// The name of the file an owner lock's name announces ("" for a name that is none).
std::wstring announcedFileName(const std::wstring& ownerLockName);
// Removes the owner lock at ownerLock when nobody holds it, silently: it says nothing of any
// work, only that a maker died before it held its file. True when nobody held it (it went);
// std::system_error "Cannot delete '<ownerLock>': ..." when the folder refuses its removal.
bool removeLeftOwnerLock(const std::wstring& ownerLock);

// A leftover that removeLeftWork found and could not remove, and why ("Cannot delete ...").
struct StuckLeftover {
  std::wstring path;
  std::wstring reason;
};
struct LeftWorkRemoval {
  std::vector<std::wstring> removed;  // the work files removed
  std::vector<StuckLeftover> stuck;   // work files and owner locks nobody holds that stay
};

// Puts right in folder what makers of work files cut by a crash left, the files whose names
// isWorkName accepts: each that is a leftover (lockIfNotLive) is removed while it is held, and
// each owner lock of such a name that nobody holds goes silently (removeLeftOwnerLock); work
// still going, or being made, stays. A leftover the folder refuses to give up (read-only, or
// this user's to read only) stays and is named in stuck, and the others still go. Throws what
// listFiles throws (file_ops.h) when the folder cannot be read.
LeftWorkRemoval removeLeftWork(const std::wstring& folder,
                               const std::function<bool(const std::wstring& name)>& isWorkName);

// A new file in folder without a name, locked exclusively before anyone could find it: nothing
// where the file system makes no nameless files (or, without /proc, could not name one later).
// Other failures throw std::system_error with failureText and the system's reason.
std::optional<HeldFile> makeHeldNamelessFile(const std::string& folder, unsigned mode, const std::string& failureText);
// Gives a file made by makeHeldNamelessFile the name path; it appears there already held. False
// with errno set when it cannot (EEXIST: path is taken).
bool nameHeldFile(const HeldFile& file, const std::string& path);
// A new file made under its name path, covered by its owner lock until it is held (see above):
// it is returned held, and nothing (errno EEXIST) when path is taken or another maker is making
// a file there now. Other failures throw std::system_error with failureText.
std::optional<HeldFile> makeHeldNamedFile(const std::string& path, unsigned mode, const std::string& failureText);
// A new file at path, held before any other process could take it for a leftover: made
// nameless and named where the file system allows, else by makeHeldNamedFile. Nothing (errno
// EEXIST) when path is taken; failures as above.
std::optional<HeldFile> makeHeldFile(const std::string& path, unsigned mode, const std::string& failureText);

// For tests: from now on this process (and the processes it forks) makes work files as on a
// file system that makes no nameless files, or again as the file system allows.
void refuseNamelessFiles(bool refused);

}  // namespace orvane
