/*
 * Tests WorkCrew, which keeps a fixed set of helper threads numbered from 1 and reuses them across
 * jobs. run takes the number of helpers wanted, the helper body, a lead body and a release
 * callback. It returns only after every helper that was started has returned, and it passes on
 * exceptions only after that. Between jobs the helpers must consume no CPU time.
 */
#include "analysis/engine/work_crew.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>


namespace orvane {
namespace {

// Reads a per-thread CPU clock and converts it to seconds.
double threadCpuSeconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TEST(WorkCrew, EachJobRunsOnTheSameThreadsByNumberAndRunReturnsOnlyOnceEveryHelperHas) {
  WorkCrew crew(3);
  ASSERT_EQ(crew.helpers(), 3u);
  // Indexed by worker number; slot 0 stays unused because helpers are numbered 1 to 3.
  std::vector<std::thread::id> threadOf(4);
  for (int job = 0; job < 20; ++job) {
    SCOPED_TRACE(job);
    // Cycles through 0 to 4 helpers. Asking for more than the three helpers available still runs
    // only three.
    const unsigned wanted = static_cast<unsigned>(job % 5);  // 0 .. 4: at most the 3 helpers come
    std::atomic<unsigned> inside{0};
    std::atomic<unsigned> called{0};
    std::mutex lock;
    std::set<unsigned> numbers;
    crew.run(
        wanted,
        [&](unsigned worker) {
          ++inside;
          ++called;
          {
            const std::lock_guard hold(lock);
            // Each worker number may appear only once within a job.
            EXPECT_TRUE(numbers.insert(worker).second);
            if (threadOf[worker] == std::thread::id{}) threadOf[worker] = std::this_thread::get_id();
            // The first job a worker number runs in fixes its thread, and every later job must run
            // it on that same thread.
            EXPECT_EQ(threadOf[worker], std::this_thread::get_id()) << "worker " << worker << " on a new thread";
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          --inside;
        },
        [] {}, [] {});
    // If run returned before every helper finished, the 1 ms sleep would leave a helper counted as
    // still inside.
    EXPECT_EQ(inside.load(), 0u);
    EXPECT_EQ(called.load(), std::min(wanted, 3u));
    for (unsigned w : numbers) EXPECT_TRUE(w >= 1 && w <= 3);
  }
}

TEST(WorkCrew, ReleaseEndsTheHelpersAndFailuresReachTheCallerAfterAllReturned) {
  WorkCrew crew(4);
  struct Case {
    const char* what;
    bool leadThrows;
    unsigned helperThrowing;  // 0: none
    const char* expected;     // null: no exception
  };
  const Case cases[] = {
      {"nothing fails", false, 0, nullptr},
      {"lead fails", true, 0, "lead"},
      {"a helper fails", false, 3, "help 3"},
      {"lead fails before the helper", true, 2, "lead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> released{false};
    std::atomic<unsigned> returned{0};
    auto help = [&](unsigned worker) {
      while (!released.load()) std::this_thread::yield();
      ++returned;
      if (worker == c.helperThrowing) throw std::runtime_error("help " + std::to_string(worker));
    };
    auto lead = [&] {
      if (c.leadThrows) throw std::runtime_error("lead");
    };
    try {
      // When lead and a helper both throw, the lead's exception reaches the caller, as the last
      // case expects.
      crew.run(4, help, lead, [&] { released.store(true); });
      EXPECT_EQ(c.expected, nullptr);
    } catch (const std::runtime_error& e) {
      ASSERT_NE(c.expected, nullptr);
      EXPECT_STREQ(e.what(), c.expected);
    }
    // All four helpers have returned by the time run returns or throws.
    EXPECT_EQ(returned.load(), 4u);
  }
}

// Between jobs the helpers sleep: a crew kept for a whole run costs no CPU while the run does
// something else.
TEST(WorkCrew, HelpersBetweenJobsTakeNoCpu) {
  WorkCrew crew(3);
  std::vector<clockid_t> clocks(4);
  // Each helper stores the CPU clock of its own thread. The ids stay usable because the crew keeps
  // these threads alive.
  crew.run(
      3, [&](unsigned worker) { ASSERT_EQ(::pthread_getcpuclockid(::pthread_self(), &clocks[worker]), 0); }, [] {},
      [] {});
  std::vector<double> before(4, 0.0);
  for (unsigned w = 1; w <= 3; ++w) before[w] = threadCpuSeconds(clocks[w]);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (unsigned w = 1; w <= 3; ++w) {
    // Less than 1 ms of CPU time over a 50 ms idle period means each helper waits by sleeping
    // rather than spinning.
    EXPECT_LT(threadCpuSeconds(clocks[w]) - before[w], 1e-3) << "helper " << w;
  }
}

}  // namespace
}  // namespace orvane
