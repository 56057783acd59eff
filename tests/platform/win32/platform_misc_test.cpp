/*
 * Checks that module lookups agree with the running test executable and with a shared library.
 * Also checks that the UTC and local clocks give valid civil times that agree when TZ is UTC.
 */
#include <gtest/gtest.h>

#include <exception>

#include "platform/win32/module_path.h"
#include "platform/win32/system_time.h"

namespace orvane {
namespace {

TEST(ModulePath, ExecutableAndAddressInItAgree) {
  const std::wstring exe = executablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), L'/');
  EXPECT_NE(exe.find(L"test_platform_win32"), std::wstring::npos) << exe;
  // A static variable lies inside the executable's own image. Both its address and a null address
  // must map to the executable's absolute path.
  static int marker = 0;
  EXPECT_EQ(modulePath(&marker), exe);
  EXPECT_EQ(modulePath(nullptr), exe);
  EXPECT_EQ(moduleDirectory(&marker) + L"/test_platform_win32", exe);
  EXPECT_EQ(executableDirectory(), moduleDirectory(&marker));
}

TEST(ModulePath, AddressInASharedLibraryGivesThatLibrary) {
  // std::terminate lives in the C++ runtime; printf would do, but sanitizer builds
  // intercept it and the address then lies in the sanitizer's own library.
  const std::wstring runtime = modulePath(reinterpret_cast<const void*>(&std::terminate));
  EXPECT_NE(runtime.find(L"libstdc++"), std::wstring::npos) << runtime;
}

TEST(SystemTime, UtcAndLocalAreValidCivilTimes) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const SystemTime utc = utcTime();
  const SystemTime local = localTime();
  EXPECT_GE(utc.year, 2020);
  EXPECT_TRUE(utc.month >= 1 && utc.month <= 12);
  EXPECT_TRUE(utc.milliseconds >= 0 && utc.milliseconds < 1000);
  EXPECT_EQ(local.year, utc.year);
  EXPECT_EQ(local.dayOfWeek, utc.dayOfWeek);
  double a = 0, b = 0;
  // The conversion reports success as a bool; both readings must convert.
  ASSERT_TRUE(systemTimeToVariantTime(utc, a));
  ASSERT_TRUE(systemTimeToVariantTime(local, b));
  // With TZ set to UTC the two readings differ only by the time between the calls. Variant time
  // counts in days, so five seconds is 5/86400.
  EXPECT_NEAR(a, b, 1.0 / 86400 * 5);
}

}  // namespace
}  // namespace orvane
