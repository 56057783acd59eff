/*
 * The function handed to FirstRowOnDemand must run at most once: not at construction, but on the
 * first ensure() call, and never after settle(). A throw from it reaches only that first caller;
 * later ensure() calls neither retry nor throw.
 */
#include "analysis/datasource/first_row_on_demand.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FirstRowOnDemand, ReadsOnceOnTheFirstLookAndNeverAfterASettledPosition) {
  int reads = 0;
  const FirstRowOnDemand lazy([&] { ++reads; });
  EXPECT_EQ(reads, 0);  // nothing is read before anybody looks
  lazy.ensure();
  lazy.ensure();
  EXPECT_EQ(reads, 1);

  int settledReads = 0;
  FirstRowOnDemand settled([&] { ++settledReads; });
  settled.settle();
  settled.ensure();
  EXPECT_EQ(settledReads, 0);
}

TEST(FirstRowOnDemand, AFailedReadReachesTheCallerOnce) {
  int reads = 0;
  const FirstRowOnDemand failing([&] {
    ++reads;
    throw std::runtime_error("unreadable");
  });
  EXPECT_THROW(failing.ensure(), std::runtime_error);
  EXPECT_NO_THROW(failing.ensure());
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace orvane
