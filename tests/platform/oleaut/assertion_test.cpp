// Internal invariants as a debug or sanitizer build checks them: a broken one stops the process
// naming the condition and where it stands; one that holds costs nothing visible.
#ifndef ORVANE_CHECK_INVARIANTS
#define ORVANE_CHECK_INVARIANTS  // as sanitizer builds define it: this test needs the checks on
#endif
#include "platform/oleaut/assertion.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Assertion, ABrokenInvariantAbortsNamingItsConditionAndPlace) {
  int evaluated = 0;
  ORVANE_ASSERT(++evaluated == 1);
  EXPECT_EQ(evaluated, 1);
  const int size = 3;
  EXPECT_DEATH(ORVANE_ASSERT(size < 2), "Internal error: size < 2 does not hold \\(.*assertion_test\\.cpp:[0-9]+\\)");
}

}  // namespace
}  // namespace orvane
