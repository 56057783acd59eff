// CPU time of a benchmark program: every thread's, user and system, as the kernel counts it.
// On a machine shared with other work the wall time of a stage moves with the load; the CPU
// it took moves much less, and shows what extra threads cost.
#pragma once

#include <sys/resource.h>
#include <time.h>

namespace orvane::bench {

// CPU-seconds of the whole process (all its threads) since it started.
inline double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU-seconds of the calling thread since it started.
inline double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace orvane::bench
