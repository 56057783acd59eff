#include "analysis/engine/in_order_run.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvane {
namespace {

// Records what each stage saw. Each item's slot in a ring of `window` carries its progress
// (the item number times 4 plus its stage), so a slot taken again before its item was finished,
// or a stage seeing an earlier stage's write missing, shows as a wrong value.
struct Recorder {
  Recorder(std::size_t count_p, std::size_t window) : count(count_p), ring(window) {
    for (auto& s : ring) s.store(kFree);
    worked.assign(count, 0);
  }
  static constexpr long kFree = -1;

  InOrderStages stages() {
    InOrderStages s;
    s.prepare = [this](std::size_t i) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      EXPECT_EQ(i, prepared) << "prepared out of order";
      ++prepared;
      std::atomic<long>& slot = ring[i % ring.size()];
      const long before = slot.load();
      EXPECT_TRUE(before == kFree || before % 4 == 3) << "slot of item " << i << " still in use";
      if (i == stopPreparingAt) return false;
      if (i == failPreparingAt) throw std::runtime_error("prepare");
      slot.store(static_cast<long>(i) * 4 + 1);
      return true;
    };
    s.work = [this](std::size_t first, std::size_t end, unsigned worker) {
      {
        std::lock_guard<std::mutex> hold(lock);
        const auto [at, made] = threadOfWorker.emplace(worker, std::this_thread::get_id());
        if (!made) {
          EXPECT_EQ(at->second, std::this_thread::get_id()) << "worker " << worker << " moved";
        }
        EXPECT_LT(worker, maxWorkers);
      }
      for (std::size_t i = first; i < end; ++i) {
        if (i == failWorkingAt) throw std::runtime_error("work");
        std::atomic<long>& slot = ring[i % ring.size()];
        EXPECT_EQ(slot.load(), static_cast<long>(i) * 4 + 1) << "item " << i << " not prepared";
        ++worked[i];
        slot.store(static_cast<long>(i) * 4 + 2);
      }
    };
    s.finish = [this](std::size_t i) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      EXPECT_EQ(i, finished.size()) << "finished out of order";
      std::atomic<long>& slot = ring[i % ring.size()];
      EXPECT_EQ(slot.load(), static_cast<long>(i) * 4 + 2) << "item " << i << " not worked";
      if (i == stopFinishingAt) return false;
      if (i == failFinishingAt) throw std::runtime_error("finish");
      slot.store(static_cast<long>(i) * 4 + 3);
      finished.push_back(i);
      return true;
    };
    return s;
  }

  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);
  const std::size_t count;
  std::thread::id caller = std::this_thread::get_id();
  unsigned maxWorkers = 1;
  std::size_t stopPreparingAt = kNever, failPreparingAt = kNever, failWorkingAt = kNever;
  std::size_t stopFinishingAt = kNever, failFinishingAt = kNever;
  std::size_t prepared = 0;
  std::vector<std::atomic<long>> ring;
  std::vector<int> worked;  // each item's own element: written by one thread at a time
  std::vector<std::size_t> finished;
  std::mutex lock;
  std::map<unsigned, std::thread::id> threadOfWorker;
};

TEST(InOrderRun, EveryItemIsPreparedWorkedOnceAndFinishedInOrderWithinTheWindow) {
  struct Case {
    std::size_t count, block, window;
    unsigned threads;
  };
  const Case cases[] = {
      {0, 4, 8, 8},     {1, 4, 8, 8},      {3, 4, 4, 2},      {37, 4, 8, 1},
      {37, 4, 8, 0},    {1000, 16, 32, 8}, {1000, 1, 1, 4},   {5000, 16, 4096, 8},
      {64, 16, 64, 20},  // more threads than blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " items, block " << c.block << ", window " << c.window
                                    << ", threads " << c.threads);
    Recorder r(c.count, c.window);
    r.maxWorkers = c.threads == 0 ? 1 : c.threads;
    EXPECT_EQ(runInOrder(c.count, c.block, c.window, c.threads, r.stages()), c.count);
    EXPECT_EQ(r.finished.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(r.worked[i], 1) << "item " << i;
  }
}

// A stage that ends the run early leaves exactly a prefix finished, and nothing works past it.
TEST(InOrderRun, EndingTheRunEarlyFinishesExactlyAPrefix) {
  struct Case {
    const char* what;
    std::size_t Recorder::*where;
    std::size_t at;
    std::size_t finished;
  };
  const Case cases[] = {
      {"prepare refuses inside a block", &Recorder::stopPreparingAt, 1234, 1234},
      {"prepare refuses at a block start", &Recorder::stopPreparingAt, 1024, 1024},
      {"prepare refuses the first", &Recorder::stopPreparingAt, 0, 0},
      {"finish refuses", &Recorder::stopFinishingAt, 2345, 2345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder r(4000, 256);
    r.maxWorkers = 8;
    r.*c.where = c.at;
    EXPECT_EQ(runInOrder(4000, 16, 256, 8, r.stages()), c.finished);
    ASSERT_EQ(r.finished.size(), c.finished);
    if (c.where == &Recorder::stopPreparingAt) {
      for (std::size_t i = c.at; i < 4000; ++i) ASSERT_EQ(r.worked[i], 0) << "item " << i;
    }
  }
}

TEST(InOrderRun, ErrorsReachTheCallerAfterTheItemsBeforeThem) {
  struct Case {
    const char* what;
    std::size_t Recorder::*where;
    std::size_t at;
    std::size_t finished;  // before the error
  };
  const Case cases[] = {
      {"prepare", &Recorder::failPreparingAt, 777, 0},  // at once: items before may wait
      {"work", &Recorder::failWorkingAt, 1000, 992},    // its whole block is held back
      {"finish", &Recorder::failFinishingAt, 3001, 3001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder r(4000, 512);
    r.maxWorkers = 8;
    r.*c.where = c.at;
    try {
      runInOrder(4000, 16, 512, 8, r.stages());
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
    if (c.where == &Recorder::failPreparingAt) {
      EXPECT_LE(r.finished.size(), c.at);
    } else {
      EXPECT_EQ(r.finished.size(), c.finished);
    }
  }
}

// Threads that wait for work in a loop burn CPU the rest of the run (or another process) needs.
// Here the calling thread prepares one item every 2 ms and the work is nothing, so the other
// threads wait nearly all the time: their CPU must stay far below what watching takes. Each
// thread's CPU counts from its first job, so that what starting a thread costs (much more under a
// sanitizer's runtime) is not taken for waiting.
TEST(InOrderRun, ThreadsWaitingForWorkTakeAlmostNoCpu) {
  constexpr unsigned kThreads = 8;
  constexpr std::size_t kItems = 100;
  std::vector<clockid_t> clocks(kThreads);
  std::vector<double> atFirstJob(kThreads, -1.0);  // negative: no job yet
  double othersCpu = 0.0;
  std::mutex lock;
  const auto cpuSeconds = [](clockid_t clock) {
    timespec t{};
    if (::clock_gettime(clock, &t) != 0) return -1.0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  InOrderStages stages;
  stages.prepare = [](std::size_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  };
  stages.work = [&](std::size_t, std::size_t, unsigned worker) {
    const std::lock_guard hold(lock);
    if (worker > 0 && atFirstJob[worker] < 0.0 && ::pthread_getcpuclockid(::pthread_self(), &clocks[worker]) == 0)
      atFirstJob[worker] = cpuSeconds(clocks[worker]);
  };
  stages.finish = [&](std::size_t i) {
    if (i + 1 == kItems) {  // the other threads are still there
      const std::lock_guard hold(lock);
      for (unsigned w = 1; w < kThreads; ++w) {
        const double now = atFirstJob[w] < 0.0 ? -1.0 : cpuSeconds(clocks[w]);
        if (now >= 0.0) othersCpu += now - atFirstJob[w];
      }
    }
    return true;
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runInOrder(kItems, 1, 8, kThreads, stages), kItems);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // About one wake-up an item, a few microseconds (tens on a busy machine); every thread watching
  // for a moment at each item took several times more.
  EXPECT_LT(othersCpu, 0.08 * wall) << othersCpu << " s of CPU in " << wall << " s";
}

TEST(InOrderRun, WindowMustBeAPositiveMultipleOfTheBlock) {
  InOrderStages none;
  EXPECT_THROW(runInOrder(10, 4, 6, 2, none), std::invalid_argument);
  EXPECT_THROW(runInOrder(10, 4, 0, 2, none), std::invalid_argument);
  EXPECT_THROW(runInOrder(10, 0, 4, 2, none), std::invalid_argument);
}

}  // namespace
}  // namespace orvane
