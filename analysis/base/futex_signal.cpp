/*
 * Implements FutexSignal on the Linux futex call, with the counter word itself as the wait
 * address. ring increments the counter and enters the kernel only when sleepers_ shows a waiter.
 * Waiters register in sleepers_ before rereading the counter, and the kernel compares the word
 * again before sleeping, so a ring in between returns the wait at once.
 */
#include "analysis/base/futex_signal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace orvane {
namespace {

void futex(std::atomic<std::uint32_t>& word, int op, std::uint32_t value, const timespec* timeout = nullptr) noexcept {
  // The kernel reads the atomic as a plain 32-bit word, so it must carry no extra storage.
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), op, value, timeout, nullptr, 0);
}

}  // namespace

void FutexSignal::ring(int sleepers) noexcept {
  count_.fetch_add(1);
  if (sleepers_.load() > 0) futex(count_, FUTEX_WAKE_PRIVATE, static_cast<std::uint32_t>(sleepers));
}

void FutexSignal::ringAll() noexcept { ring(INT_MAX); }

void FutexSignal::waitWhile(std::uint32_t seen) noexcept {
  sleepers_.fetch_add(1);
  if (count_.load() == seen) futex(count_, FUTEX_WAIT_PRIVATE, seen);
  sleepers_.fetch_sub(1);
}

void FutexSignal::waitWhileFor(std::uint32_t seen, std::chrono::milliseconds timeout) noexcept {
  // Example: 2500 ms gives 2 s and 500000000 ns, taken by FUTEX_WAIT as a relative timeout.
  const timespec relative{static_cast<time_t>(timeout.count() / 1000), static_cast<long>(timeout.count() % 1000) * 1000000L};
  sleepers_.fetch_add(1);
  if (count_.load() == seen) futex(count_, FUTEX_WAIT_PRIVATE, seen, &relative);
  sleepers_.fetch_sub(1);
}

}  // namespace orvane
