/*
 * The processor test runs once, in a function-local static; WideVectorsOff swaps a process-wide
 * atomic flag and restores the value it replaced, so nested objects unwind in order.
 */
#include "analysis/engine/wide_vectors.h"

#include <atomic>

namespace orvane {

namespace {
std::atomic<bool> switchedOff{false};

bool processorHasWideVectors() noexcept {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0;
#else
  return false;
#endif
}
}  // namespace

bool wideVectorsUsable() noexcept {
  static const bool present = processorHasWideVectors();
  return present && !switchedOff.load(std::memory_order_relaxed);
}

WideVectorsOff::WideVectorsOff() noexcept : previous_(switchedOff.exchange(true)) {}

WideVectorsOff::~WideVectorsOff() { switchedOff.store(previous_); }

}  // namespace orvane
