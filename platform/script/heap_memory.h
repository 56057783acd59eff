// HeapMemory: the memory of one script heap, counted against a limit. The heap's allocation
// functions go through it; an allocation that would take the heap past the limit is refused
// (null, which the interpreter turns into a RangeError after collecting garbage), so a script
// that builds ever larger strings or arrays fails on its own instead of taking the process's
// memory. Blocks carry a small header with their size.
//
// Not thread-safe: one heap, one thread.
#pragma once

#include <cstddef>

namespace orvane {

class HeapMemory {
 public:
  explicit HeapMemory(std::size_t limitBytes) noexcept : limit_(limitBytes) {}
  HeapMemory(const HeapMemory&) = delete;
  HeapMemory& operator=(const HeapMemory&) = delete;

  // As malloc, realloc and free, within the limit: null when the limit (or the system) refuses
  // (a refused realloc leaves the block as it was).
  void* allocate(std::size_t size) noexcept;
  void* reallocate(void* block, std::size_t size) noexcept;
  void release(void* block) noexcept;

  std::size_t limit() const noexcept { return limit_; }
  std::size_t used() const noexcept { return used_; }
  // Whether an allocation was refused for the limit since forgetRefusals.
  bool refusedForLimit() const noexcept { return refused_; }
  void forgetRefusals() noexcept { refused_ = false; }

 private:
  bool fits(std::size_t more) noexcept;

  std::size_t limit_;
  std::size_t used_ = 0;
  bool refused_ = false;
};

}  // namespace orvane
