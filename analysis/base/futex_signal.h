// FutexSignal: a counter that threads sleep on until it changes, without spinning.
//
// A waiter reads seen(), checks the state it waits for, and calls waitWhile(seen) when that
// state is not there yet; whoever changes the state rings afterwards. The waiter sleeps on a
// futex at once: a thread that watches a counter in a loop burns a core that on a shared
// machine another thread of the run (or another process) could have had. ring() enters the
// kernel only while some thread sleeps.
//
// Every operation is sequentially consistent: in one total order a waiter's read of the count,
// then of the state, cannot miss a change made before a ring it did not see.
//
// Thread rule: any thread may ring and wait.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace orvane {

class FutexSignal {
 public:
  std::uint32_t seen() const noexcept { return count_.load(); }
  // Wakes up to `sleepers` of the threads asleep in waitWhile.
  void ring(int sleepers = 1) noexcept;
  void ringAll() noexcept;
  // Returns once the counter is no longer `seen`, or sooner now and then: callers check their
  // state again.
  void waitWhile(std::uint32_t seen) noexcept;
  // As waitWhile, returning after timeout at the latest.
  void waitWhileFor(std::uint32_t seen, std::chrono::milliseconds timeout) noexcept;

 private:
  std::atomic<std::uint32_t> count_{0};
  std::atomic<int> sleepers_{0};
};

}  // namespace orvane
