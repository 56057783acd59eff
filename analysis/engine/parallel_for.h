// parallelFor: runs body(k) for every k in [0, count) on all cores with std::thread.
//
// Work items are handed out one at a time from a shared counter, so their order of execution
// is not fixed: callers keep results deterministic by writing each item's result to its own
// place and combining them afterwards in item order. When a body throws, the remaining items
// are skipped and the first exception is rethrown on the calling thread after every worker has
// been joined. With one core, or one item, everything runs on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

namespace orvane {

// Number of worker threads parallelFor uses (at least 1): the cores, or fewer while a
// ParallelThreadLimit is alive.
unsigned parallelThreadCount() noexcept;

// Caps the number of threads parallelFor uses while the object lives, for tests and
// benchmarks that compare thread counts; the previous cap returns on destruction. The
// parallel algorithms give the same results whatever the count. Create and destroy it while
// no parallelFor runs.
class ParallelThreadLimit {
 public:
  explicit ParallelThreadLimit(unsigned threads) noexcept;
  ~ParallelThreadLimit();
  ParallelThreadLimit(const ParallelThreadLimit&) = delete;
  ParallelThreadLimit& operator=(const ParallelThreadLimit&) = delete;

 private:
  unsigned previous_;
};

// totalWork: a rough count of the elementary operations of all items together; small jobs
// use fewer threads (one below about 200 000), since starting a thread costs more than they do.
// maxThreads: at most this many threads, the calling one included (0: parallelThreadCount()).
void parallelFor(std::int64_t count, const std::function<void(std::int64_t)>& body,
                 double totalWork = 1e12, unsigned maxThreads = 0);

}  // namespace orvane
