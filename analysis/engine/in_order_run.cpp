#include "analysis/engine/in_order_run.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "analysis/base/futex_signal.h"
#include "analysis/engine/work_crew.h"

namespace orvane {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Blocks nobody has taken that wake one sleeping thread, at most.
constexpr std::size_t kWakeBacklog = 4;

// The state shared by the calling thread and the workers. Every shared atomic uses sequential
// consistency: a waiter reads a signal's count, then the state it waits for, and a changer
// writes the state, then rings; in one total order no wake-up can be lost between the two.
// They are touched once per block, so the fences cost nothing next to the work.
class Run {
 public:
  Run(std::size_t count, std::size_t block, std::size_t window, const InOrderStages& stages)
      : count_(count), block_(block), windowBlocks_(window / block),
        wakeBacklog_(std::clamp<std::size_t>(windowBlocks_ / 4, 1, kWakeBacklog)), stages_(stages),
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
    offered_.ringAll();
  }

 private:
  std::size_t takeBlock();
  void workBlock(std::size_t j, unsigned worker);
  bool blockDone(std::size_t j) const { return doneMarks_[j % windowBlocks_].load() == j + 1; }
  // Prepares up to `most` blocks while the window has room; true when any was prepared. As
  // far ahead as the window allows, not a few blocks per thread: when the system holds this
  // thread back for a few time slices, the others still have work.
  bool prepareAhead(std::size_t most = kNone);
  // Publishes that blocks [0, blocks) may be taken, and wakes a sleeping thread for every
  // wakeBacklog_ blocks nobody has taken yet.
  void offer(std::size_t blocks) {
    claimable_.store(blocks);
    const std::size_t taken = std::min(nextBlock_.load(), blocks);
    if (const std::size_t wake = (blocks - taken) / wakeBacklog_; wake > 0)
      offered_.ring(static_cast<int>(std::min<std::size_t>(wake, 1024)));
  }

  const std::size_t count_;
  const std::size_t block_;
  const std::size_t windowBlocks_;
  // Waking a thread costs a system call here and, on a machine whose kernel is itself a guest,
  // tens of microseconds of the woken thread's CPU: a sleeping thread is woken only for a few
  // blocks, and those awake go on taking blocks without one. The calling thread works what is
  // left when it has nothing else to do.
  const std::size_t wakeBacklog_;
  const InOrderStages& stages_;

  // The calling thread's own bookkeeping.
  std::size_t prepared_ = 0;     // items prepared
  bool closed_ = false;          // nothing more will be prepared
  std::size_t handedBlocks_ = 0; // blocks finished

  std::atomic<std::size_t> itemLimit_;      // items that will be prepared at most
  std::atomic<std::size_t> claimable_{0};   // blocks [0, claimable_) may be taken
  std::atomic<std::size_t> nextBlock_{0};   // the next block to take
  std::atomic<bool> quit_{false};
  // The block the calling thread sleeps for: only its end wakes it.
  std::atomic<std::size_t> awaited_{kNone};
  FutexSignal offered_;  // rung when blocks are offered or on quit
  FutexSignal worked_;   // rung when the awaited block is worked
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
  if (awaited_.load() == j) worked_.ring();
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
    awaited_.store(handedBlocks_);
    if (!blockDone(handedBlocks_)) worked_.waitWhile(seen);
    awaited_.store(kNone);
  }
}

}  // namespace

std::size_t runInOrder(std::size_t count, std::size_t block, std::size_t window, WorkCrew& crew, unsigned threads,
                       const InOrderStages& stages) {
  if (block == 0 || window == 0 || window % block != 0)
    throw std::invalid_argument("The window of an in-order run must be a positive multiple of its block");
  if (count == 0) return 0;
  const std::size_t blocks = (count + block - 1) / block;
  const std::size_t most = std::min<std::size_t>({threads == 0 ? 1 : threads, blocks, std::size_t{crew.helpers()} + 1});
  const auto workers = static_cast<unsigned>(most);
  Run run(count, block, window, stages);
  run.prepareFirst(workers);
  std::size_t finished = 0;
  // The helpers hold references to the run and to the caller's stages: the crew has them all
  // back however the calling thread leaves.
  crew.run(
      workers - 1, [&run](unsigned worker) { run.follow(worker); }, [&] { finished = run.lead(); },
      [&run] { run.quit(); });
  return finished;
}

std::size_t runInOrder(std::size_t count, std::size_t block, std::size_t window, unsigned threads,
                       const InOrderStages& stages) {
  const std::size_t blocks = block == 0 ? 0 : (count + block - 1) / block;
  const std::size_t most = std::min<std::size_t>(threads == 0 ? 1 : threads, blocks);
  WorkCrew crew(most == 0 ? 0 : static_cast<unsigned>(most - 1));
  return runInOrder(count, block, window, crew, threads, stages);
}

}  // namespace orvane
