// What a period shows before the user sets one.
#include "console/pages/common/period_defaults.h"

#include <gtest/gtest.h>

#include "analysis/base/date_time.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"

namespace orvane {
namespace {

TEST(PeriodDefaults, TheFixedStartIsTheFirstDayOf2000WhateverTheUsersDateOrder) {
  for (Lcid locale : {Lcid{1033}, Lcid{1031}, Lcid{2057}}) {
    // The fixed start (true) gives the same date value under each of the three user locales.
    setUserLocale(locale);
    const Variant start = defaultPeriodDate(true);
    ASSERT_EQ(start.vt(), VT_DATE);
    EXPECT_DOUBLE_EQ(start.date(), 36526.0) << locale;  // 2000-01-01 00:00
  }
  // The locale is set back to 1033 for the rest of the test.
  setUserLocale(1033);
  const double before = DateTime::now(true).value();
  // The non-fixed default is no earlier than the time read just before the call, so it is taken
  // when called.
  EXPECT_GE(defaultPeriodDate(false).date(), before);
  EXPECT_EQ(defaultLastDaysText(), L"100");
}

TEST(PeriodDefaults, DateAndTimeTypesAreTheTimeColumns) {
  // Only the five listed type codes count as time columns; the eight other codes are refused.
  for (std::int32_t type : {7, 64, 133, 134, 135}) EXPECT_TRUE(isDateTimeFieldType(type)) << type;
  for (std::int32_t type : {0, 3, 5, 8, 129, 200, 202, 136}) EXPECT_FALSE(isDateTimeFieldType(type)) << type;
}

}  // namespace
}  // namespace orvane
