#include "analysis/engine/in_order_run.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvane {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// How long a thread with nothing to do watches for news before it sleeps: about a third of a
// block of classification. Sleeping costs little on a quiet machine, but on a busy one a
// thread woken from sleep (or one that yields) waits for a core for milliseconds.
constexpr std::chrono::microseconds kWatchBeforeSleeping{50};

// A counter that threads wait on to change: ring() after changing what they wait for. Waiters
// watch it for a moment, then sleep on a futex; ring() enters the kernel only when some
// thread sleeps. Unlike std::atomic::wait it never yields the core, which on a busy machine
// hands it to another process for a whole time slice.
class Signal {
 public:
  std::uint32_t seen() const noexcept { return count_.load(); }
  void ring() noexcept {
    count_.fetch_add(1);
    if (sleepers_.load() > 0) futex(FUTEX_WAKE_PRIVATE, INT32_MAX);
  }
  // Returns once the counter is no longer `seen` (or, rarely, sooner: callers check again).
  void waitWhile(std::uint32_t seen) noexcept {
    const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
    for (int k = 0;; ++k) {
      if (count_.load(std::memory_order_acquire) != seen) return;
      if (k % 64 == 63 && std::chrono::steady_clock::now() > until) break;
      relax();
    }
    sleepers_.fetch_add(1);
    if (count_.load() == seen) futex(FUTEX_WAIT_PRIVATE, seen);
    sleepers_.fetch_sub(1);
  }

 private:
  static void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  void futex(int op, std::uint32_t value) noexcept {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&count_), op, value, nullptr, nullptr, 0);
  }
  std::atomic<std::uint32_t> count_{0};
  std::atomic<int> sleepers_{0};
};

// The state shared by the calling thread and the workers. Every shared atomic uses sequential
// consistency: a waiter reads a signal's count, then the state it waits for, and a changer
// writes the state, then rings; in one total order no wake-up can be lost between the two.
// They are touched once per block, so the fences cost nothing next to the work.
class Run {
 public:
  Run(std::size_t count, std::size_t block, std::size_t window, const InOrderStages& stages)
      : count_(count), block_(block), windowBlocks_(window / block), stages_(stages),
        itemLimit_(count), doneMarks_(windowBlocks_), failures_(windowBlocks_) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The calling thread's part; returns the number of items finished.
  std::size_t lead();
  // Work for the threads to find when they start: a thread that finds none goes to sleep,
  // and on a busy machine it wakes up late.
  void prepareFirst(unsigned threads) { prepareAhead(2 * std::size_t{threads}); }
  void follow(unsigned worker);
  void quit() {
    quit_.store(true);
    offered_.ring();
  }

 private:
  std::size_t takeBlock();
  void workBlock(std::size_t j, unsigned worker);
  bool blockDone(std::size_t j) const { return doneMarks_[j % windowBlocks_].load() == j + 1; }
  // Prepares up to `most` blocks while the window has room; true when any was prepared. As
  // far ahead as the window allows, not a few blocks per thread: when the system holds this
  // thread back for a few time slices, the others still have work.
  bool prepareAhead(std::size_t most = kNone);
  // Publishes that blocks [0, blocks) may be taken.
  void offer(std::size_t blocks) {
    claimable_.store(blocks);
    offered_.ring();
  }

  const std::size_t count_;
  const std::size_t block_;
  const std::size_t windowBlocks_;
  const InOrderStages& stages_;

  // The calling thread's own bookkeeping.
  std::size_t prepared_ = 0;     // items prepared
  bool closed_ = false;          // nothing more will be prepared
  std::size_t handedBlocks_ = 0; // blocks finished

  std::atomic<std::size_t> itemLimit_;      // items that will be prepared at most
  std::atomic<std::size_t> claimable_{0};   // blocks [0, claimable_) may be taken
  std::atomic<std::size_t> nextBlock_{0};   // the next block to take
  std::atomic<bool> quit_{false};
  Signal offered_;  // rung when blocks are offered or on quit
  Signal worked_;   // rung when a block is worked
  // Block j is worked when doneMarks_[j % windowBlocks_] == j + 1; its work's exception, if
  // any, waits in failures_ at the same place.
  std::vector<std::atomic<std::size_t>> doneMarks_;
  std::vector<std::exception_ptr> failures_;
};

std::size_t Run::takeBlock() {
  std::size_t j = nextBlock_.load();
  while (j < claimable_.load()) {
    if (nextBlock_.compare_exchange_weak(j, j + 1)) return j;
  }
  return kNone;
}

void Run::workBlock(std::size_t j, unsigned worker) {
  const std::size_t first = j * block_;
  const std::size_t end = std::min(first + block_, itemLimit_.load());
  try {
    stages_.work(first, end, worker);
  } catch (...) {
    failures_[j % windowBlocks_] = std::current_exception();
  }
  doneMarks_[j % windowBlocks_].store(j + 1);
  worked_.ring();
}

void Run::follow(unsigned worker) {
  for (;;) {
    const std::uint32_t seen = offered_.seen();
    if (quit_.load()) return;
    const std::size_t j = takeBlock();
    if (j == kNone) {
      offered_.waitWhile(seen);
      continue;
    }
    workBlock(j, worker);
  }
}

bool Run::prepareAhead(std::size_t most) {
  bool any = false;
  for (std::size_t made = 0; made < most && !closed_ && prepared_ / block_ < handedBlocks_ + windowBlocks_; ++made) {
    const std::size_t end = std::min(prepared_ + block_, count_);
    std::size_t i = prepared_;
    while (i < end && stages_.prepare(i)) ++i;
    any = true;
    if (i < end || i == count_) {
      closed_ = true;
      itemLimit_.store(i);
      prepared_ = i;
      offer((i + block_ - 1) / block_);
    } else {
      prepared_ = i;
      offer(i / block_);
    }
  }
  return any;
}

std::size_t Run::lead() {
  std::size_t finished = 0;
  for (;;) {
    bool progressed = prepareAhead();
    while (handedBlocks_ < claimable_.load() && blockDone(handedBlocks_)) {
      const std::size_t slot = handedBlocks_ % windowBlocks_;
      if (failures_[slot]) {
        std::exception_ptr failure = std::move(failures_[slot]);
        failures_[slot] = nullptr;
        std::rethrow_exception(failure);
      }
      const std::size_t first = handedBlocks_ * block_;
      const std::size_t end = std::min(first + block_, itemLimit_.load());
      for (std::size_t i = first; i < end; ++i) {
        if (!stages_.finish(i)) return finished;
        ++finished;
      }
      ++handedBlocks_;
      progressed = true;
    }
    if (closed_ && handedBlocks_ * block_ >= itemLimit_.load()) return finished;
    if (progressed) continue;
    if (const std::size_t j = takeBlock(); j != kNone) {
      workBlock(j, 0);
      continue;
    }
    const std::uint32_t seen = worked_.seen();
    if (!blockDone(handedBlocks_)) worked_.waitWhile(seen);
  }
}

}  // namespace

std::size_t runInOrder(std::size_t count, std::size_t block, std::size_t window, unsigned threads,
                       const InOrderStages& stages) {
  if (block == 0 || window == 0 || window % block != 0)
    throw std::invalid_argument("The window of an in-order run must be a positive multiple of its block");
  if (count == 0) return 0;
  const std::size_t blocks = (count + block - 1) / block;
  const auto workers = static_cast<unsigned>(std::min<std::size_t>(threads == 0 ? 1 : threads, blocks));
  Run run(count, block, window, stages);
  std::vector<std::thread> pool;
  // Joins the other threads however the calling thread leaves: they hold references to the
  // run and to the caller's stages.
  struct Joiner {
    Run& run;
    std::vector<std::thread>& pool;
    ~Joiner() {
      run.quit();
      for (std::thread& t : pool) t.join();
    }
  } joiner{run, pool};
  pool.reserve(workers > 0 ? workers - 1 : 0);
  run.prepareFirst(workers);
  try {
    for (unsigned w = 1; w < workers; ++w) pool.emplace_back([&run, w] { run.follow(w); });
  } catch (...) {
    // Could not start every thread: the ones that started and this one do the work.
  }
  return run.lead();
}

}  // namespace orvane
