/*
 * Checks the fixed table of known locales and the process-wide user locale. The conversion locale
 * and the starting user locale are en-US. LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT resolve to
 * the user locale, and only setUserLocale changes it.
 */
#include "platform/oleaut/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/oleaut/com_error.h"

namespace orvane {
namespace {

TEST(Locale, KnownLocalesAndDefaults) {
  EXPECT_EQ(conversionLocale(), 1033u);
  EXPECT_EQ(userLocale(), kLocaleEnglishUS);
  EXPECT_EQ(localeInfo(1033).decimalSeparator, L'.');
  EXPECT_EQ(localeInfo(1031).decimalSeparator, L',');
  EXPECT_EQ(localeInfo(1031).thousandsSeparator, L'.');
  EXPECT_EQ(std::wstring(localeInfo(2057).dateOrder), L"DMY");
  EXPECT_EQ(std::wstring(localeInfo(1033).shortDatePattern), L"M/d/yyyy");
  EXPECT_EQ(localeInfo(LOCALE_INVARIANT).lcid, kLocaleEnglishUS);
  EXPECT_EQ(localeInfo(LOCALE_USER_DEFAULT).lcid, kLocaleEnglishUS);
}

// The environment variables do not move the user locale. A rejected setUserLocale throws
// E_INVALIDARG and keeps the previous choice. The test ends by setting en-US back for later tests.
TEST(Locale, UserLocaleChangesOnlyThroughTheSetter) {
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(userLocale(), kLocaleEnglishUS);
  unsetenv("LC_ALL");
  unsetenv("LANG");

  setUserLocale(kLocaleEnglishUK);
  EXPECT_EQ(localeInfo(LOCALE_USER_DEFAULT).lcid, kLocaleEnglishUK);
  EXPECT_EQ(localeInfo(LOCALE_SYSTEM_DEFAULT).lcid, kLocaleEnglishUK);
  EXPECT_EQ(localeInfo(1033).lcid, kLocaleEnglishUS);  // fixed conversions stay en-US
  try {
    setUserLocale(1036);
    ADD_FAILURE() << "unknown locale accepted";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_INVALIDARG);
  }
  EXPECT_EQ(userLocale(), kLocaleEnglishUK);
  EXPECT_THROW(localeInfo(1036), ComError);
  setUserLocale(kLocaleEnglishUS);
}

}  // namespace
}  // namespace orvane
