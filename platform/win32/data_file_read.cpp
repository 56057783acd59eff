#include "platform/win32/data_file_read.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/interruption.h"
#include "platform/win32/last_error.h"

namespace orvane {

namespace {

std::atomic<DataFileReadCall> readCall{&systemDataFileRead};
std::atomic<int> abandonedReads{0};

[[noreturn]] void cannotRead(const std::wstring& path, const std::string& reason) {
  throw std::runtime_error(path.empty() ? reason : "Cannot read '" + toUtf8(path) + "': " + reason);
}

// The outcome of one system call: its count, or -1 with its errno.
struct CallResult {
  ssize_t count;
  int error;
};

CallResult callOnce(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool mayWait) {
  for (;;) {
    const ssize_t n = readCall.load(std::memory_order_acquire)(fd, buffer, size, offset, mayWait);
    if (n >= 0) return {n, 0};
    if (errno != EINTR) return {-1, errno};
  }
}

std::size_t countOrThrow(const CallResult& result, const std::wstring& path) {
  if (result.count >= 0) return static_cast<std::size_t>(result.count);
  if (result.error == EAGAIN || result.error == EWOULDBLOCK)
    cannotRead(path, "it is not a regular file: it gives its data as it comes, and would keep the reader waiting");
  cannotRead(path, systemErrorText(result.error));
}

// The helper thread of one calling thread: it makes the reads that may wait, so that the caller
// can stop waiting for one. The state is shared with the helper, which keeps it after an
// abandonment until its read returns.
class ReadingHelper {
 public:
  ReadingHelper() = default;
  ReadingHelper(const ReadingHelper&) = delete;
  ReadingHelper& operator=(const ReadingHelper&) = delete;
  ~ReadingHelper() {
    if (!shared_) return;
    {
      const std::lock_guard lock(shared_->mutex);
      shared_->state = State::Quit;
    }
    shared_->changed.notify_all();
    thread_.join();
  }

  // The read, made on the helper; nothing when no helper can be had (the caller reads itself).
  // Throws ComError E_ABORT when the interruption asks for the end while the read waits.
  std::optional<CallResult> read(int fd, char* buffer, std::size_t size, std::uint64_t offset,
                                 const std::wstring& path) {
    if (!shared_ && !start(path)) return std::nullopt;
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    // The helper reads a descriptor of its own: the caller may close its one once it stops
    // waiting, and the number could then name another file.
    shared.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (shared.fd < 0) return CallResult{-1, errno};
    shared.bytes.resize(size);
    shared.offset = offset;
    shared.state = State::Asked;
    shared.changed.notify_all();
    while (!shared.changed.wait_for(lock, kInterruptionSlice, [&] { return shared.state == State::Answered; })) {
      lock.unlock();
      const bool end = interruptionRequested();
      lock.lock();
      if (end && shared.state != State::Answered) {
        shared.state = State::Abandoned;
        abandonedReads.fetch_add(1);
        lock.unlock();
        thread_.detach();
        shared_.reset();
        throw ComError(E_ABORT, L"The work was stopped while '" + path +
                                    L"' was being read: the file had not answered, and its reading was given up.");
      }
    }
    const CallResult result = shared.result;
    if (result.count > 0) std::memcpy(buffer, shared.bytes.data(), static_cast<std::size_t>(result.count));
    shared.state = State::Idle;
    return result;
  }

 private:
  enum class State { Idle, Asked, Answered, Abandoned, Quit };
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Idle;
    int fd = -1;
    std::uint64_t offset = 0;
    std::vector<char> bytes;
    CallResult result{0, 0};
  };

  bool start(const std::wstring& path) {
    if (abandonedReads.load() >= kMostAbandonedReads)
      cannotRead(path, std::to_string(kMostAbandonedReads) +
                           " earlier reads of files that stopped answering still wait for the system");
    auto shared = std::make_shared<Shared>();
    try {
      thread_ = std::thread([shared] { serve(*shared); });
    } catch (const std::system_error&) {
      return false;
    }
    shared_ = std::move(shared);
    return true;
  }

  // The helper's loop. Its thread holds a reference of its own to the state (start), so an
  // abandoned helper, which outlives its caller's, still has it.
  static void serve(Shared& shared) {
    std::unique_lock lock(shared.mutex);
    for (;;) {
      shared.changed.wait(lock, [&] { return shared.state != State::Idle && shared.state != State::Answered; });
      if (shared.state == State::Quit) return;
      if (shared.state == State::Abandoned) {
        ::close(shared.fd);  // given up before it was read
        break;
      }
      const int fd = shared.fd;
      char* const data = shared.bytes.data();
      const std::size_t size = shared.bytes.size();
      const std::uint64_t offset = shared.offset;
      lock.unlock();
      const CallResult result = callOnce(fd, data, size, offset, true);
      ::close(fd);
      lock.lock();
      if (shared.state == State::Abandoned) break;
      shared.result = result;
      shared.state = State::Answered;
      shared.changed.notify_all();
    }
    abandonedReads.fetch_sub(1);
  }

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// Each thread's own helper, started at its first read that has to wait.
thread_local ReadingHelper helper;

}  // namespace

ssize_t systemDataFileRead(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool mayWait) {
  if (mayWait) return ::pread(fd, buffer, size, static_cast<off_t>(offset));
  iovec part{buffer, size};
  return ::preadv2(fd, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
}

DataFileReadCall replaceDataFileReadCall(DataFileReadCall call) noexcept {
  return readCall.exchange(call != nullptr ? call : &systemDataFileRead, std::memory_order_acq_rel);
}

int abandonedDataFileReads() noexcept { return abandonedReads.load(); }

std::size_t readDataFileAt(int fd, std::uint64_t offset, char* buffer, std::size_t size, const std::wstring& path) {
  if (size == 0) return 0;
  if (currentInterruptionScope() != nullptr) {
    // What the page cache holds is read at once on this thread; only a read that has to wait
    // goes to the helper, where the wait can be given up.
    const CallResult now = callOnce(fd, buffer, size, offset, false);
    if (now.count >= 0) return static_cast<std::size_t>(now.count);
    if (now.error == EAGAIN || now.error == EWOULDBLOCK || now.error == EOPNOTSUPP) {
      if (const std::optional<CallResult> waited = helper.read(fd, buffer, size, offset, path))
        return countOrThrow(*waited, path);
    }
  }
  return countOrThrow(callOnce(fd, buffer, size, offset, true), path);
}

}  // namespace orvane
