#include "analysis/base/notificator.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvane {
namespace {

TEST(Notificator, NoDialogAndNullNeverStop) {
  NoDialogNotificator none;
  EXPECT_FALSE(none.isAborted());
  EXPECT_FALSE(isAborted(&none));
  EXPECT_FALSE(isAborted(nullptr));
}

TEST(Notificator, StopRequestFromAnotherThreadIsSeen) {
  StopFlagNotificator flag;
  EXPECT_FALSE(isAborted(&flag));
  std::thread stopper([&flag] { flag.requestStop(); });
  stopper.join();
  EXPECT_TRUE(flag.isAborted());
  EXPECT_TRUE(isAborted(&flag));
}

// A worker loop polls the flag once per step and ends at the first true answer.
TEST(Notificator, WorkerLoopEndsOnStop) {
  StopFlagNotificator flag;
  long steps = 0;
  std::thread worker([&] {
    while (!isAborted(&flag)) ++steps;
  });
  flag.requestStop();
  worker.join();
  EXPECT_TRUE(flag.isAborted());
}

}  // namespace
}  // namespace orvane
