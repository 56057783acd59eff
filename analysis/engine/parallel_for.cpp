/*
 * Runs a loop's items on threads started for each call, under a process-wide cap on their number.
 * The thread count follows the cores or the caller's limit, the item count and the estimated work;
 * the workers then claim items from one atomic counter, and the first exception stops further
 * claims.
 */
#include "analysis/engine/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

namespace {
std::atomic<unsigned> threadLimit{0};  // 0: no cap
}  // namespace

unsigned parallelThreadCount() noexcept {
  const unsigned n = std::thread::hardware_concurrency();
  const unsigned cores = n == 0 ? 1 : n;
  const unsigned limit = threadLimit.load(std::memory_order_relaxed);
  return limit == 0 ? cores : std::min(cores, limit);
}

ParallelThreadLimit::ParallelThreadLimit(unsigned threads) noexcept
    : previous_(threadLimit.exchange(threads == 0 ? 1 : threads)) {}

ParallelThreadLimit::~ParallelThreadLimit() { threadLimit.store(previous_); }

void parallelFor(std::int64_t count, const std::function<void(std::int64_t)>& body,
                 double totalWork, unsigned maxThreads) {
  if (count <= 0) return;
  constexpr double kWorkPerThread = 2e5;
  // Example: totalWork 1e6 allows 5 threads and 1e5 gives 1, which runs serially; byWork is capped
  // at 1e6 before the cast so that huge estimates convert without overflow.
  const double byWork = std::max(1.0, totalWork / kWorkPerThread);
  const std::int64_t threads = std::min<std::int64_t>(
      {static_cast<std::int64_t>(maxThreads == 0 ? parallelThreadCount() : maxThreads), count,
       byWork > 1e6 ? std::int64_t{1000000} : static_cast<std::int64_t>(byWork)});
  if (threads <= 1) {
    for (std::int64_t k = 0; k < count; ++k) body(k);
    return;
  }
  std::atomic<std::int64_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  auto worker = [&] {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const std::int64_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= count) return;
      try {
        body(k);
      } catch (...) {
        std::lock_guard<std::mutex> hold(errorLock);
        if (!error) error = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
        return;
      }
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads - 1));
  try {
    // The pool holds at most threads - 1 workers because the calling thread runs the last one
    // itself.
    for (std::int64_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  } catch (...) {
    // Could not start every thread: the ones that started and this thread finish the work.
  }
  worker();
  // Every worker is joined before the rethrow, since they all refer to this frame's locals.
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace orvane
