#include "analysis/engine/run_ahead.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/win32/interruption.h"

namespace orvane {
namespace {

bool callerInterrupted(const void* scope) noexcept {
  return static_cast<const InterruptionScope*>(scope)->requested();
}

// What the two threads share; every field is read and written under the mutex. The hand-offs
// come once per item, each a whole batch of work, so a plain lock costs nothing next to them.
class Ahead {
 public:
  Ahead(std::size_t depth, const AheadStages& stages) : depth_(depth), stages_(stages) {}

  void produce(const InterruptionScope* callerScope) {
    std::optional<InterruptionScope> forwarded;
    if (callerScope != nullptr) forwarded.emplace(&callerInterrupted, callerScope);
    for (std::size_t k = 0;; ++k) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return quit_ || k < consumed_ + depth_; });
        if (quit_) return;
      }
      bool made = false;
      std::exception_ptr failure;
      try {
        made = stages_.produce(k);
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard lock(mutex_);
      if (made) {
        produced_ = k + 1;
      } else {
        ended_ = true;
        failure_ = failure;
      }
      changed_.notify_all();
      if (!made) return;
    }
  }

  std::size_t consume() {
    for (std::size_t k = 0;; ++k) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_ || k < produced_; });
        if (k >= produced_) {
          if (failure_) std::rethrow_exception(failure_);
          return k;
        }
      }
      if (!stages_.consume(k)) return k;
      const std::lock_guard lock(mutex_);
      consumed_ = k + 1;
      changed_.notify_all();
    }
  }

  void quit() {
    const std::lock_guard lock(mutex_);
    quit_ = true;
    changed_.notify_all();
  }

 private:
  const std::size_t depth_;
  const AheadStages& stages_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t produced_ = 0;
  std::size_t consumed_ = 0;
  bool ended_ = false;
  bool quit_ = false;
  std::exception_ptr failure_;
};

}  // namespace

std::size_t runAhead(std::size_t depth, const AheadStages& stages) {
  if (depth == 0) throw std::invalid_argument("A run ahead needs room for at least one item");
  Ahead ahead(depth, stages);
  std::thread producer;
  try {
    producer = std::thread([&ahead, scope = currentInterruptionScope()] { ahead.produce(scope); });
  } catch (const std::system_error&) {
    // No thread to be had: the items are made and used in turn on this one.
    std::size_t k = 0;
    while (stages.produce(k) && stages.consume(k)) ++k;
    return k;
  }
  // The producer holds references to the run and the caller's stages, however this thread leaves.
  struct Joiner {
    Ahead& ahead;
    std::thread& producer;
    ~Joiner() {
      ahead.quit();
      producer.join();
    }
  } joiner{ahead, producer};
  return ahead.consume();
}

}  // namespace orvane
