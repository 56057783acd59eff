/*
 * Each helper sleeps on its own signal. run publishes the job and the busy count, rings the chosen
 * helpers, runs lead, calls release, then sleeps on returned_ until the count reaches zero. Each
 * helper keeps its own failure, and run collects them only after that wait.
 */
#include "analysis/engine/work_crew.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace orvane {

struct WorkCrew::Helper {
  FutexSignal called;  // rung for each job and to close
  std::exception_ptr failure;
  std::thread thread;
};

WorkCrew::WorkCrew(unsigned helpers) {
  helpers_.reserve(helpers);
  for (unsigned w = 1; w <= helpers; ++w) {
    auto helper = std::make_unique<Helper>();
    try {
      helper->thread = std::thread([this, h = helper.get(), w] { serve(*h, w); });
    } catch (const std::system_error&) {
      // A thread that fails to start ends the loop, and helpers() then counts only the started
      // ones.
      break;  // the helpers that started do the work
    }
    helpers_.push_back(std::move(helper));
  }
}

WorkCrew::~WorkCrew() {
  closing_ = true;
  for (auto& helper : helpers_) helper->called.ring();
  for (auto& helper : helpers_) helper->thread.join();
}

void WorkCrew::serve(Helper& self, unsigned worker) {
  std::uint32_t seen = 0;
  for (;;) {
    while (self.called.seen() == seen) self.called.waitWhile(seen);
    seen = self.called.seen();
    if (closing_) return;
    try {
      (*job_)(worker);
    } catch (...) {
      self.failure = std::current_exception();
    }
    // Only the helper that takes the count from 1 to 0 rings.
    if (busy_.fetch_sub(1) == 1) returned_.ring();
  }
}

void WorkCrew::run(unsigned wanted, const std::function<void(unsigned)>& help, const std::function<void()>& lead,
                   const std::function<void()>& release) {
  const unsigned called = std::min(wanted, helpers());
  job_ = &help;
  busy_.store(called);
  for (unsigned w = 0; w < called; ++w) helpers_[w]->called.ring();
  std::exception_ptr leadFailure;
  try {
    lead();
  } catch (...) {
    leadFailure = std::current_exception();
  }
  release();
  for (;;) {
    // Reading the signal before testing busy_ means a ring in between makes waitWhile return
    // instead of sleeping.
    const std::uint32_t seen = returned_.seen();
    if (busy_.load() == 0) break;
    returned_.waitWhile(seen);
  }
  job_ = nullptr;
  std::exception_ptr failure = leadFailure;
  for (unsigned w = 0; w < called; ++w) {
    if (!failure) failure = helpers_[w]->failure;
    // Cleared for every called helper, so a later run cannot rethrow this run's failure.
    helpers_[w]->failure = nullptr;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace orvane
