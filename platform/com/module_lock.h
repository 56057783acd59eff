// The lock count of a module: objects and locked class objects of a module hold it, and the
// module may be unloaded only when it is zero (DllCanUnloadNow). Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>

namespace orvane {

class ModuleCount {
 public:
  void lock() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
  void unlock() noexcept { count_.fetch_sub(1, std::memory_order_relaxed); }
  std::int64_t count() const noexcept { return count_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> count_{0};
};

// Holds a module's count while it lives (a member of every object of the module).
class ModuleLock {
 public:
  template <class Module>
  explicit ModuleLock(Module& module) noexcept : count_(&module.lockCount()) {
    count_->lock();
  }
  ModuleLock(const ModuleLock& o) noexcept : count_(o.count_) { count_->lock(); }
  ModuleLock& operator=(const ModuleLock&) = delete;
  ~ModuleLock() { count_->unlock(); }

 private:
  ModuleCount* count_;
};

}  // namespace orvane
