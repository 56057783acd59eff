#include "platform/win32/data_file_read.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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
std::atomic<DataFileOpenCall> openCall{&systemDataFileOpen};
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

// The open with the flags of every data file (no wait for a pipe's writer, and reads that never
// wait: the file is read through readDataFileAt), then its status.
DataFileOpening openAndDescribe(const char* path, int extraFlags) noexcept {
  DataFileOpening opened;
  for (;;) {
    opened.fd = openCall.load(std::memory_order_acquire)(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags);
    if (opened.fd >= 0 || errno != EINTR) break;
  }
  if (opened.fd < 0) {
    opened.error = errno;
  } else if (::fstat(opened.fd, &opened.status) != 0) {
    opened.error = errno;
    ::close(opened.fd);
    opened.fd = -1;
  }
  return opened;
}

std::size_t countOrThrow(const CallResult& result, const std::wstring& path) {
  if (result.count >= 0) return static_cast<std::size_t>(result.count);
  if (result.error == EAGAIN || result.error == EWOULDBLOCK)
    cannotRead(path, "it is not a regular file: it gives its data as it comes, and would keep the reader waiting");
  cannotRead(path, systemErrorText(result.error));
}

// A system call the helper makes for its caller. It owns everything the call touches (a
// descriptor of its own, its buffer, the path), because an abandoned call runs on after its
// caller has gone.
class HelperCall {
 public:
  virtual ~HelperCall() = default;
  // The system call, on the helper.
  virtual void run() noexcept = 0;
  // On the helper, once run returned after the caller gave up: what run got (a descriptor) is
  // given back to the system.
  virtual void release() noexcept {}
};

// The helper thread of one calling thread: it makes the calls that may wait, so that the caller
// can stop waiting for one. The state is shared with the helper, which keeps it after an
// abandonment until its call returns.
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

  // Makes the call on the helper and returns true once it returned; false when no helper can be
  // had (the caller makes the call itself). Throws ComError E_ABORT, naming path and what the
  // call was doing ("read", "opened", "listed"), when the interruption asks for the end while it
  // waits.
  bool make(const std::shared_ptr<HelperCall>& call, const std::wstring& path, const wchar_t* doing) {
    if (!shared_ && !start(path)) return false;
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    shared.call = call;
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
        throw ComError(E_ABORT, L"The work was stopped while '" + path + L"' was being " + doing +
                                    L": its file system had not answered, and the call was given up.");
      }
    }
    shared.call.reset();
    shared.state = State::Idle;
    return true;
  }

 private:
  enum class State { Idle, Asked, Answered, Abandoned, Quit };
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Idle;
    std::shared_ptr<HelperCall> call;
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
      if (shared.state == State::Abandoned) break;  // given up before it was made
      const std::shared_ptr<HelperCall> call = shared.call;
      lock.unlock();
      call->run();
      lock.lock();
      if (shared.state == State::Abandoned) {
        call->release();
        break;
      }
      shared.state = State::Answered;
      shared.changed.notify_all();
    }
    shared.call.reset();
    abandonedReads.fetch_sub(1);
  }

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// A read of a descriptor of its own: the caller may close its one once it stops waiting, and the
// number could then name another file.
class ReadCall final : public HelperCall {
 public:
  ReadCall(int fd, std::size_t size, std::uint64_t offset) : fd_(fd), offset_(offset), bytes_(size) {}
  ~ReadCall() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void run() noexcept override { result = callOnce(fd_, bytes_.data(), bytes_.size(), offset_, true); }
  const char* bytes() const noexcept { return bytes_.data(); }

  CallResult result{0, 0};

 private:
  int fd_;
  std::uint64_t offset_;
  std::vector<char> bytes_;
};

// The open of a data file and its status.
class OpenCall final : public HelperCall {
 public:
  OpenCall(std::string path, int extraFlags) : path_(std::move(path)), extraFlags_(extraFlags) {}
  void run() noexcept override { result = openAndDescribe(path_.c_str(), extraFlags_); }
  void release() noexcept override {
    if (result.fd >= 0) ::close(result.fd);
  }
  DataFileOpening result;

 private:
  std::string path_;
  int extraFlags_;
};

// Any call of the caller's (callStoppably): what it throws is kept for the caller.
class FunctionCall final : public HelperCall {
 public:
  explicit FunctionCall(std::function<void()> call) : call_(std::move(call)) {}
  void run() noexcept override {
    try {
      call_();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  std::exception_ptr failure;

 private:
  std::function<void()> call_;
};

// Each thread's own helper, started at its first call that has to wait.
thread_local ReadingHelper helper;

}  // namespace

ssize_t systemDataFileRead(int fd, void* buffer, std::size_t size, std::uint64_t offset, bool mayWait) {
  if (mayWait) return ::pread(fd, buffer, size, static_cast<off_t>(offset));
  iovec part{buffer, size};
  return ::preadv2(fd, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
}

int systemDataFileOpen(const char* path, int flags) { return ::open(path, flags); }

DataFileOpenCall replaceDataFileOpenCall(DataFileOpenCall call) noexcept {
  return openCall.exchange(call != nullptr ? call : &systemDataFileOpen, std::memory_order_acq_rel);
}

DataFileOpening openDataFile(const std::wstring& path, int extraFlags) {
  std::string name = toUtf8(path);
  if (currentInterruptionScope() != nullptr) {
    const auto open = std::make_shared<OpenCall>(name, extraFlags);
    if (helper.make(open, path, L"opened")) return open->result;
  }
  return openAndDescribe(name.c_str(), extraFlags);
}

void callStoppably(const std::function<void()>& call, const std::wstring& path, const wchar_t* doing) {
  if (currentInterruptionScope() != nullptr) {
    const auto made = std::make_shared<FunctionCall>(call);
    if (helper.make(made, path, doing)) {
      if (made->failure) std::rethrow_exception(made->failure);
      return;
    }
  }
  call();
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
      const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (own < 0) return countOrThrow(CallResult{-1, errno}, path);
      const auto read = std::make_shared<ReadCall>(own, size, offset);
      if (helper.make(read, path, L"read")) {
        if (read->result.count > 0) std::memcpy(buffer, read->bytes(), static_cast<std::size_t>(read->result.count));
        return countOrThrow(read->result, path);
      }
    }
  }
  return countOrThrow(callOnce(fd, buffer, size, offset, true), path);
}

}  // namespace orvane
