// Who owns a file of work in progress: the process that made it, for exactly as long as it lives.
//
// A save's temporary file, an operation's intent record or its lock file is locked (flock(2),
// exclusively) by the process doing the work from before its name appears until the work ends;
// the kernel drops the lock when that process dies, however it dies. So such a file is a
// crash's leftover only when its lock can be taken at once, and whoever repairs at start takes
// it first and leaves alone (and does not report) every file it cannot lock: another process's
// live work. The model is a database journal that is "hot" only while no process holds its
// database.
//
// Locks are advisory and tied to the open file description: two descriptors of one process
// conflict like two processes, so a process never repairs its own live work either. Thread-safe
// (each object is one descriptor); objects are movable, not copyable.
#pragma once

#include <optional>
#include <string>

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

// The file at path locked exclusively, when that is possible at once: nothing when another
// holder has it (live work), when path is missing, is no regular file (a link is not followed),
// or stopped being the file that was locked (its owner finished and removed or replaced it
// meanwhile). Never waits.
std::optional<HeldFile> lockIfNotLive(const std::wstring& path);

// A new file in folder without a name, locked exclusively before anyone could find it: nothing
// where the file system makes no nameless files (or, without /proc, could not name one later).
// Other failures throw std::system_error with failureText and the system's reason.
std::optional<HeldFile> makeHeldNamelessFile(const std::string& folder, unsigned mode, const std::string& failureText);
// Gives a file made by makeHeldNamelessFile the name path; it appears there already held. False
// with errno set when it cannot (EEXIST: path is taken).
bool nameHeldFile(const HeldFile& file, const std::string& path);

}  // namespace orvane
