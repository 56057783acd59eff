// ORVANE_ASSERT(condition): an internal invariant, one that no input and no caller honouring the
// documented contracts can break. Checked in debug builds and in sanitizer builds (ORVANE_SANITIZE
// defines ORVANE_CHECK_INVARIANTS), where a broken one prints its condition, file and line to
// stderr and aborts; compiled out otherwise, without evaluating the condition. Never for input or
// for a caller's mistake: those get a clear error that the caller can handle.
#pragma once

#if !defined(NDEBUG) || defined(ORVANE_CHECK_INVARIANTS)
#define ORVANE_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::orvane::invariantBroken(#condition, __FILE__, __LINE__))
#else
#define ORVANE_ASSERT(condition) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif

namespace orvane {

// Prints "Internal error: <condition> does not hold (<file>:<line>)" to stderr and aborts.
[[noreturn]] void invariantBroken(const char* condition, const char* file, int line) noexcept;

}  // namespace orvane
