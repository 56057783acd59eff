/*
 * Reports a broken ORVANE_ASSERT condition on stderr, then aborts.
 */
#include "platform/oleaut/assertion.h"

#include <cstdio>
#include <cstdlib>

namespace orvane {

void invariantBroken(const char* condition, const char* file, int line) noexcept {
  std::fprintf(stderr, "Internal error: %s does not hold (%s:%d)\n", condition, file, line);
  // Flushed first: abort need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

}  // namespace orvane
