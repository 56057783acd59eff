// WriteBehindQueue: batches written in the order they were handed in, on a thread of its own,
// with at most `capacity` batches waiting, so that the thread filling them goes on while
// earlier ones are written and memory stays bounded however fast it fills them.
//
// A write that throws ends the writing: the batches behind it are dropped, and that error is
// rethrown by every later handIn and drain, so a failure reaches the filling thread at its
// next batch or at the end of its run, never later. Written batches come back through spare()
// to be filled again with the memory they hold.
//
// Thread rules: spare, handIn and drain are called by one thread at a time (the filling one);
// write runs on the queue's thread, which starts with the first batch. When drain returns,
// everything write did is visible to the caller.
#pragma once

#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace orvane {

template <typename Batch>
class WriteBehindQueue {
 public:
  WriteBehindQueue(std::size_t capacity, std::function<void(Batch&)> write)
      : capacity_(capacity == 0 ? 1 : capacity), write_(std::move(write)) {}
  WriteBehindQueue(const WriteBehindQueue&) = delete;
  WriteBehindQueue& operator=(const WriteBehindQueue&) = delete;
  // Writes what was handed in (a failure is dropped: call drain first to see it), then stops.
  ~WriteBehindQueue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // A written batch, or a new one when none is back yet.
  Batch spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spares_.empty()) return Batch{};
    Batch batch = std::move(spares_.back());
    spares_.pop_back();
    return batch;
  }

  // Queues a batch for writing, first waiting while `capacity` batches wait. Rethrows the
  // error of a failed write instead.
  void handIn(Batch batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || waiting_.size() < capacity_; });
    if (failure_) std::rethrow_exception(failure_);
    waiting_.push_back(std::move(batch));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    lock.unlock();
    changed_.notify_all();
  }

  // The CPU time the queue's thread has spent so far, as of its last batch written: what writing
  // costs, apart from the threads that fill the batches.
  double writingCpuSeconds() const noexcept { return writingCpu_.load(std::memory_order_relaxed); }

  // Rethrows the error of a failed write, if a write failed.
  void rethrowFailure() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
  }

  // Waits until every batch handed in is written; rethrows the error of a failed write.
  void drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || (waiting_.empty() && !writing_); });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return quit_ || !waiting_.empty(); });
      if (waiting_.empty() || failure_) return;
      Batch batch = std::move(waiting_.front());
      waiting_.pop_front();
      writing_ = true;
      lock.unlock();
      changed_.notify_all();
      std::exception_ptr failed;
      try {
        write_(batch);
      } catch (...) {
        failed = std::current_exception();
      }
      timespec cpu{};
      ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
      writingCpu_.store(static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9,
                        std::memory_order_relaxed);
      lock.lock();
      writing_ = false;
      if (failed) {
        failure_ = failed;
        waiting_.clear();
      } else {
        spares_.push_back(std::move(batch));
      }
      lock.unlock();
      changed_.notify_all();
      lock.lock();
    }
  }

  const std::size_t capacity_;
  const std::function<void(Batch&)> write_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a batch was handed in or written, or the queue quits
  std::deque<Batch> waiting_;
  std::vector<Batch> spares_;
  bool writing_ = false;
  bool quit_ = false;
  std::exception_ptr failure_;
  std::atomic<double> writingCpu_{0.0};
  std::thread thread_;
};

}  // namespace orvane
