// Stand-ins for the system calls under every open and read of a data file
// (platform/win32/data_file_read.h) and a stop that is counted, for the tests of reads that must
// end: bytes counted instead of time taken, a read or an open that blocks as a file system that
// stopped answering, and a stop that comes at a chosen question.
//
// One seam at a time in a process; each puts back the call it replaced when it goes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/oleaut/utf8.h"
#include "platform/win32/data_file_read.h"

namespace orvane::testing {

// The file a descriptor reads, as device and inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
inline FileIdentity identityOfDescriptor(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? FileIdentity{st.st_dev, st.st_ino} : FileIdentity{};
}
inline FileIdentity identityOfPath(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? FileIdentity{st.st_dev, st.st_ino} : FileIdentity{};
}

// While it lives, the bytes read from the file at path (followed through links) are counted;
// every read goes to the system.
class CountedDataReads {
 public:
  explicit CountedDataReads(const std::string& path) {
    state().file = identityOfPath(path);
    state().bytes = 0;
    previous_ = replaceDataFileReadCall(&call);
  }
  ~CountedDataReads() { replaceDataFileReadCall(previous_); }
  CountedDataReads(const CountedDataReads&) = delete;
  CountedDataReads& operator=(const CountedDataReads&) = delete;

  std::uint64_t bytes() const { return state().bytes.load(); }

 private:
  struct State {
    FileIdentity file;
    std::atomic<std::uint64_t> bytes{0};
  };
  static State& state() {
    static State shared;
    return shared;
  }
  static ssize_t call(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool mayWait) {
    const ssize_t n = systemDataFileRead(fd, buffer, size, offset, mayWait);
    if (n > 0 && identityOfDescriptor(fd) == state().file) state().bytes += static_cast<std::uint64_t>(n);
    return n;
  }
  DataFileReadCall previous_;
};

// Where the calls a seam blocks wait until the test lets them go, counted. The seam's
// destructor lets them go and waits until the helpers they left (a stop abandons a blocked call
// to a helper thread) have ended, so nothing of them outlives the test.
class BlockingGate {
 public:
  void reset() {
    std::lock_guard lock(mutex_);
    released_ = false;
    blocked_ = 0;
    entered_ = 0;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  // Blocks the calling thread until release().
  void block() {
    std::unique_lock lock(mutex_);
    ++blocked_;
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    --blocked_;
  }
  void releaseAndWaitForHelpers() {
    release();
    for (int i = 0; i < 2000 && abandonedDataFileReads() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Calls blocked now, and calls that have blocked since the last reset.
  int blocked() const {
    std::lock_guard lock(mutex_);
    return blocked_;
  }
  int entered() const {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  // Waits until a call has blocked; false when none has after a long while (the test then fails
  // instead of hanging).
  bool waitUntilBlocked() const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return blocked_ > 0; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool released_ = false;
  int blocked_ = 0;
  int entered_ = 0;
};

// What a test asks of a seam that blocks calls (BlockingGate's questions); one static gate a seam.
template <class Seam>
class BlockingSeam {
 public:
  void release() { Seam::gate().release(); }
  int blocked() const { return Seam::gate().blocked(); }
  int entered() const { return Seam::gate().entered(); }
  bool waitUntilBlocked() const { return Seam::gate().waitUntilBlocked(); }
};

// While it lives, a read of the file at path from offset from on that may wait blocks until
// release() (as a read of a file system that stopped answering does), and one that may not says
// EAGAIN; reads of other files, and of the bytes before from, go to the system.
class BlockedDataReads : public BlockingSeam<BlockedDataReads> {
 public:
  explicit BlockedDataReads(const std::string& path, std::uint64_t from = 0) {
    state().file = identityOfPath(path);
    state().from = from;
    gate().reset();
    previous_ = replaceDataFileReadCall(&call);
  }
  ~BlockedDataReads() {
    gate().releaseAndWaitForHelpers();
    replaceDataFileReadCall(previous_);
  }
  BlockedDataReads(const BlockedDataReads&) = delete;
  BlockedDataReads& operator=(const BlockedDataReads&) = delete;

  static BlockingGate& gate() {
    static BlockingGate shared;
    return shared;
  }

 private:
  struct State {
    FileIdentity file;
    std::uint64_t from = 0;
  };
  static State& state() {
    static State shared;
    return shared;
  }
  static ssize_t call(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool mayWait) {
    if (!(identityOfDescriptor(fd) == state().file) || offset + size <= state().from)
      return systemDataFileRead(fd, buffer, size, offset, mayWait);
    if (!mayWait) {
      errno = EAGAIN;
      return -1;
    }
    gate().block();
    errno = EIO;
    return -1;
  }
  DataFileReadCall previous_;
};

// While it lives, an open of the file at path (the name as given) blocks until release(), as the
// open of a file on a share that stopped answering does; other opens go to the system.
class BlockedDataOpens : public BlockingSeam<BlockedDataOpens> {
 public:
  explicit BlockedDataOpens(std::string path) {
    this->path() = std::move(path);
    gate().reset();
    previous_ = replaceDataFileOpenCall(&call);
  }
  ~BlockedDataOpens() {
    gate().releaseAndWaitForHelpers();
    replaceDataFileOpenCall(previous_);
  }
  BlockedDataOpens(const BlockedDataOpens&) = delete;
  BlockedDataOpens& operator=(const BlockedDataOpens&) = delete;

  static BlockingGate& gate() {
    static BlockingGate shared;
    return shared;
  }

 private:
  static std::string& path() {
    static std::string shared;
    return shared;
  }
  static int call(const char* path, int flags) {
    if (path == BlockedDataOpens::path()) gate().block();
    return systemDataFileOpen(path, flags);
  }
  DataFileOpenCall previous_;
};

// Lets a seam's blocked calls go after a minute unless ended() (or the destructor) came first:
// a test whose code waits for such a call then fails (rescued()) instead of hanging.
class ReadRescuer {
 public:
  explicit ReadRescuer(std::function<void()> release)
      : thread_([this, release = std::move(release)] {
          std::unique_lock lock(mutex_);
          if (changed_.wait_for(lock, std::chrono::seconds(60), [this] { return gone_; })) return;
          rescued_ = true;
          release();
        }) {}
  ~ReadRescuer() { ended(); }
  ReadRescuer(const ReadRescuer&) = delete;
  ReadRescuer& operator=(const ReadRescuer&) = delete;
  void ended() {
    {
      const std::lock_guard lock(mutex_);
      gone_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool rescued() {
    const std::lock_guard lock(mutex_);
    return rescued_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool gone_ = false;
  bool rescued_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// An interruption check (InterruptionScope) that answers "stop" from its stopAt-th question on,
// counting the questions.
struct CountedStop {
  explicit CountedStop(int stopAt_p) : stopAt(stopAt_p) {}
  std::atomic<int> asked{0};
  int stopAt;
  static bool check(const void* self) noexcept {
    auto* stop = const_cast<CountedStop*>(static_cast<const CountedStop*>(self));
    return ++stop->asked >= stop->stopAt;
  }
};

}  // namespace orvane::testing
