#include "analysis/engine/in_order_run.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvane {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The state shared by the calling thread and the workers. Every shared atomic uses sequential
// consistency: a waiter reads an epoch, then the state it waits for, and a changer writes the
// state, then bumps the epoch; in one total order no wake-up can be lost between the two.
// They are touched once per block, so the fences cost nothing next to the work.
class Run {
 public:
  Run(std::size_t count, std::size_t block, std::size_t window, unsigned threads,
      const InOrderStages& stages)
      : count_(count), block_(block), windowBlocks_(window / block), threads_(threads), stages_(stages),
        itemLimit_(count), doneMarks_(windowBlocks_), failures_(windowBlocks_) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The calling thread's part; returns the number of items finished.
  std::size_t lead();
  void follow(unsigned worker);
  void quit() {
    quit_.store(true);
    workEpoch_.fetch_add(1);
    workEpoch_.notify_all();
  }

 private:
  std::size_t takeBlock();
  void workBlock(std::size_t j, unsigned worker);
  bool blockDone(std::size_t j) const { return doneMarks_[j % windowBlocks_].load() == j + 1; }
  // Prepares blocks while the window has room and the threads have fewer than `ahead` blocks
  // waiting; true when any was prepared.
  bool prepareAhead(std::size_t ahead);
  // Publishes that blocks [0, blocks) may be taken.
  void offer(std::size_t blocks) {
    claimable_.store(blocks);
    workEpoch_.fetch_add(1);
    workEpoch_.notify_all();
  }

  const std::size_t count_;
  const std::size_t block_;
  const std::size_t windowBlocks_;
  const unsigned threads_;
  const InOrderStages& stages_;

  // The calling thread's own bookkeeping.
  std::size_t prepared_ = 0;     // items prepared
  bool closed_ = false;          // nothing more will be prepared
  std::size_t handedBlocks_ = 0; // blocks finished

  std::atomic<std::size_t> itemLimit_;      // items that will be prepared at most
  std::atomic<std::size_t> claimable_{0};   // blocks [0, claimable_) may be taken
  std::atomic<std::size_t> nextBlock_{0};   // the next block to take
  std::atomic<bool> quit_{false};
  std::atomic<std::uint32_t> workEpoch_{0}; // bumped when blocks are offered or on quit
  std::atomic<std::uint32_t> doneEpoch_{0}; // bumped when a block is worked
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
  doneEpoch_.fetch_add(1);
  doneEpoch_.notify_all();
}

void Run::follow(unsigned worker) {
  for (;;) {
    const std::uint32_t epoch = workEpoch_.load();
    if (quit_.load()) return;
    const std::size_t j = takeBlock();
    if (j == kNone) {
      workEpoch_.wait(epoch);
      continue;
    }
    workBlock(j, worker);
  }
}

bool Run::prepareAhead(std::size_t ahead) {
  bool any = false;
  while (!closed_ && prepared_ / block_ < handedBlocks_ + windowBlocks_ &&
         claimable_.load() - std::min(claimable_.load(), nextBlock_.load()) < ahead) {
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
  // Enough blocks ahead that no thread waits while this one works a block of its own.
  const std::size_t ahead = 4 * std::size_t{threads_};
  for (;;) {
    bool progressed = prepareAhead(ahead);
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
    const std::uint32_t epoch = doneEpoch_.load();
    if (!blockDone(handedBlocks_)) doneEpoch_.wait(epoch);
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
  Run run(count, block, window, workers, stages);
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
  try {
    for (unsigned w = 1; w < workers; ++w) pool.emplace_back([&run, w] { run.follow(w); });
  } catch (...) {
    // Could not start every thread: the ones that started and this one do the work.
  }
  return run.lead();
}

}  // namespace orvane
