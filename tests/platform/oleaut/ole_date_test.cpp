/*
 * Checks the OLE date routines: conversion between SystemTime fields and day numbers counted from
 * 12/30/1899, parsing date text per locale with varDateFromStr, and formatting with formatOleDate
 * and formatDatePattern. Each conversion reports failure through its return value and leaves its
 * output argument as it was, which the tests check by presetting sentinel values. Texts that name
 * no year take the current local year, so an expectation with year 0 is completed at run time
 * through thisYear.
 */
#include "platform/oleaut/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// Builds a SystemTime from calendar fields without setting dayOfWeek. The round-trip test sets it
// only on the expected side of variantTimeToSystemTime.
SystemTime civil(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SystemTime t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.milliseconds = ms;
  return t;
}

// dayOfWeek counts from Sunday as 0, as the rows show: 12/30/1899 is 6 and the next day is 0.
struct DateCase {
  SystemTime time;
  double oleDate;
  int dayOfWeek;
};

// Each row converts fields to a date and that date back to fields, which must also give the
// weekday. Before the epoch the integer part still picks the day and the fraction counts forward
// from its midnight, so -1.25 is 6:00 on 12/29, not 18:00. 1900-03-01 is day 61 because February
// 1900 has 28 days: 1/1 is day 2 and 2/28 is day 60.
TEST(OleDate, SystemTimeAndDateConvertBothWays) {
  const DateCase cases[] = {
      {civil(1899, 12, 30), 0.0, 6},
      {civil(1899, 12, 30, 12), 0.5, 6},
      {civil(1899, 12, 31), 1.0, 0},
      {civil(1899, 12, 29, 6), -1.25, 5},  // the fraction counts forward before the epoch
      {civil(1899, 12, 28, 18), -2.75, 4},
      {civil(1900, 1, 1), 2.0, 1},
      {civil(1900, 3, 1), 61.0, 4},        // 1900 is no leap year
      {civil(2000, 1, 1), 36526.0, 6},
      {civil(2004, 1, 5, 15, 4, 5), 37991.0 + 54245.0 / 86400.0, 1},
      {civil(2004, 2, 29), 38046.0, 0},
      {civil(100, 1, 1), -657434.0, 5},
      {civil(9999, 12, 31, 23, 59, 59), 2958465.0 + 86399.0 / 86400.0, 5},
      {civil(2010, 6, 1, 0, 0, 0, 250), 40330.0 + 0.25 / 86400.0, 2},
  };
  for (const DateCase& c : cases) {
    double date = 12345;
    ASSERT_TRUE(systemTimeToVariantTime(c.time, date)) << c.oleDate;
    EXPECT_NEAR(date, c.oleDate, 1e-9) << c.time.year << "-" << c.time.month << "-" << c.time.day;
    SystemTime back;
    ASSERT_TRUE(variantTimeToSystemTime(c.oleDate, back)) << c.oleDate;
    SystemTime expected = c.time;
    expected.dayOfWeek = c.dayOfWeek;
    EXPECT_EQ(back, expected) << c.oleDate;
  }
}

// Each bad field set fails and leaves the date at its preset 7. Years outside 100 to 9999 are
// rejected, as are days, months, hours, minutes, seconds and milliseconds out of range. For the
// reverse direction, NaN, 2958466 (the day after 12/31/9999) and -657435 (the day before 1/1/0100)
// fail and leave t untouched.
TEST(OleDate, RejectsInvalidFieldsAndDates) {
  const SystemTime bad[] = {
      civil(2003, 2, 29), civil(1900, 2, 29), civil(2004, 13, 1), civil(2004, 0, 1),
      civil(2004, 4, 31), civil(2004, 1, 0), civil(2004, 1, 1, 24), civil(2004, 1, 1, 0, 60),
      civil(2004, 1, 1, 0, 0, 60), civil(2004, 1, 1, 0, 0, 0, 1000), civil(99, 12, 31),
      civil(10000, 1, 1),
  };
  for (const SystemTime& t : bad) {
    double date = 7;
    EXPECT_FALSE(systemTimeToVariantTime(t, date)) << t.year << "-" << t.month << "-" << t.day;
    EXPECT_EQ(date, 7);
  }
  SystemTime t = civil(2000, 1, 1);
  for (double d : {double{NAN}, 2958466.0, -657435.0, 1e300}) {
    EXPECT_FALSE(variantTimeToSystemTime(d, t)) << d;
    EXPECT_EQ(t, civil(2000, 1, 1));
  }
}

// SystemTime braces list year, month, dayOfWeek, day, hour, minute, second and milliseconds, in
// that order. A value 1e-10 days short of 1.0 is under a millisecond from midnight, so it rounds
// up to 12/31 at 00:00, a Sunday.
TEST(OleDate, TimeRoundsToTheMillisecondAcrossMidnight) {
  SystemTime t;
  ASSERT_TRUE(variantTimeToSystemTime(1.0 - 1e-10, t));
  EXPECT_EQ(t, (SystemTime{1899, 12, 0, 31, 0, 0, 0, 0}));
  ASSERT_TRUE(variantTimeToSystemTime(-1.0 - (1.0 - 1e-10), t));  // end of 12/29 rounds to 12/30
  // -1 - (1 - 1e-10) is -2 + 1e-10. It is read as day -1 with the fraction 0.9999999999 counted
  // forward, so rounding to the millisecond carries into the next midnight.
  EXPECT_EQ(t.day, 30);
  EXPECT_EQ(t.hour, 0);
}

// Year of the current local date, used for the texts that give no year.
int thisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// hr defaults to S_OK. Failing rows leave expected empty, and for them only the untouched output
// is checked.
struct ParseCase {
  const wchar_t* text;
  Lcid lcid;
  SystemTime expected;  // year 0: this year
  HRESULT hr = S_OK;
};

// Numeric dates follow the locale's order with '/', '-' or '.'. ISO dates take a space or T.
// English month names work in any locale, German ones only in German, and times may have AM/PM. A
// first number above 12 is read as the day. Two-digit years 04 and 29 give 20xx, 30 and 99 give
// 19xx. A missing day is 1 and a missing year is this year; time-only text lands on 12/30/1899.
// Bare numbers, impossible fields, PM after 13:00 and stray characters are mismatches. Year 10000,
// or a year written 0099, overflows.
TEST(OleDate, ParsesDateTexts) {
  const Lcid us = kLocaleEnglishUS, gb = kLocaleEnglishUK, de = kLocaleGerman;
  const ParseCase cases[] = {
      {L"1/5/2004", us, civil(2004, 1, 5)},
      {L"1/5/2004 3:04:05 PM", us, civil(2004, 1, 5, 15, 4, 5)},
      {L"1/5/2004 3:04 pm", us, civil(2004, 1, 5, 15, 4)},
      {L"12/31/2009 12:05:03 AM", us, civil(2009, 12, 31, 0, 5, 3)},
      {L"12/31/2009 12:05:03 PM", us, civil(2009, 12, 31, 12, 5, 3)},
      {L"  1/5/2004  ", us, civil(2004, 1, 5)},
      {L"1-5-2004", us, civil(2004, 1, 5)},
      {L"5/1/2004", gb, civil(2004, 1, 5)},
      {L"05.01.2004 15:04:05", de, civil(2004, 1, 5, 15, 4, 5)},
      {L"13/5/2004", us, civil(2004, 5, 13)},   // no month 13: read as day
      {L"2004-01-05", us, civil(2004, 1, 5)},
      {L"2004-01-05 15:04:05", de, civil(2004, 1, 5, 15, 4, 5)},
      {L"2004-01-05T15:04:05", us, civil(2004, 1, 5, 15, 4, 5)},
      {L"2004-01-05 15:04:05.250", us, civil(2004, 1, 5, 15, 4, 5, 250)},
      {L"Jan 5 2004", us, civil(2004, 1, 5)},
      {L"5 January 2004", gb, civil(2004, 1, 5)},
      {L"January 5, 2004 3:04 PM", us, civil(2004, 1, 5, 15, 4)},
      {L"Mon, 5 Jan 2004 15:04:05", us, civil(2004, 1, 5, 15, 4, 5)},
      {L"SEPT 30 1999", us, civil(1999, 9, 30)},
      {L"Dec 31 2009 10:05:03", us, civil(2009, 12, 31, 10, 5, 3)},  // syslog time stamps
      {L"Dec 31 10:05:03", us, civil(0, 12, 31, 10, 5, 3)},
      {L"Mar  1 2010 00:00:00", us, civil(2010, 3, 1)},
      {L"5. M\u00E4rz 2004", de, civil(2004, 3, 5)},
      {L"5 M\u00C4R 2004 15:04", de, civil(2004, 3, 5, 15, 4)},
      {L"Mittwoch, 3. Dezember 2003", de, civil(2003, 12, 3)},
      {L"3 December 2003", de, civil(2003, 12, 3)},     // English names in every locale
      {L"5\u00A0Jan\u00A02004", us, civil(2004, 1, 5)},
      {L"Dezember 3 2003", us, {}, DISP_E_TYPEMISMATCH},  // German names only in German
      {L"Dec 2004", us, civil(2004, 12, 1)},
      {L"1/5/04", us, civil(2004, 1, 5)},
      {L"1/5/29", us, civil(2029, 1, 5)},
      {L"1/5/30", us, civil(1930, 1, 5)},
      {L"1/5/99", us, civil(1999, 1, 5)},
      {L"3/2004", us, civil(2004, 3, 1)},
      {L"3/15", us, civil(0, 3, 15)},
      {L"15/3", gb, civil(0, 3, 15)},
      {L"Mar 15", us, civil(0, 3, 15)},
      {L"15:04:05", us, civil(1899, 12, 30, 15, 4, 5)},
      {L"3 PM", us, civil(1899, 12, 30, 15)},
      {L"0:00", us, civil(1899, 12, 30)},
      {L"", us, {}, DISP_E_TYPEMISMATCH},
      {L"hello", us, {}, DISP_E_TYPEMISMATCH},
      {L"38357", us, {}, DISP_E_TYPEMISMATCH},
      {L"2/30/2004", us, {}, DISP_E_TYPEMISMATCH},
      {L"1/5/2004 25:00", us, {}, DISP_E_TYPEMISMATCH},
      {L"1/5/2004 10:61", us, {}, DISP_E_TYPEMISMATCH},
      {L"1/5/2004 13:00 PM", us, {}, DISP_E_TYPEMISMATCH},
      {L"1/5/2004 PM", us, {}, DISP_E_TYPEMISMATCH},
      {L"1/2/3/4", us, {}, DISP_E_TYPEMISMATCH},
      {L"1/5/2004 #", us, {}, DISP_E_TYPEMISMATCH},
      {L"10:", us, {}, DISP_E_TYPEMISMATCH},
      {L"1/5/10000", us, {}, DISP_E_OVERFLOW},
      {L"1/5/0099", us, {}, DISP_E_OVERFLOW},
  };
  // A failing parse must leave the -99 preset in place. A successful one is compared with the date
  // systemTimeToVariantTime gives for the expected fields.
  for (const ParseCase& c : cases) {
    double date = -99;
    const HRESULT hr = varDateFromStr(c.text, c.lcid, 0, date);
    EXPECT_EQ(hr, c.hr) << toUtf8(c.text);
    if (FAILED(c.hr)) {
      EXPECT_EQ(date, -99) << toUtf8(c.text);
      continue;
    }
    SystemTime expected = c.expected;
    if (expected.year == 0) expected.year = thisYear();
    double want;
    ASSERT_TRUE(systemTimeToVariantTime(expected, want)) << toUtf8(c.text);
    EXPECT_NEAR(date, want, 1e-9) << toUtf8(c.text);
  }
}

// An unknown locale is rejected without writing the output. VAR_DATEVALUEONLY drops the time.
// VAR_TIMEVALUEONLY drops the date, which leaves 6 PM as 0.75, and adding LOCALE_NOUSEROVERRIDE
// does not change that.
TEST(OleDate, ParseFlagsKeepOnlyTheDateOrTheTime) {
  double d = 5;
  EXPECT_EQ(varDateFromStr(L"1/5/2004", 1036, 0, d), E_INVALIDARG);
  EXPECT_EQ(d, 5);
  ASSERT_EQ(varDateFromStr(L"1/5/2004 6:00 PM", kLocaleEnglishUS, VAR_DATEVALUEONLY, d), S_OK);
  EXPECT_EQ(d, 37991.0);
  ASSERT_EQ(varDateFromStr(L"1/5/2004 6:00 PM", kLocaleEnglishUS, VAR_TIMEVALUEONLY | LOCALE_NOUSEROVERRIDE, d), S_OK);
  EXPECT_EQ(d, 0.75);
}

// The text matches what variantChangeType writes: the locale's short date, then the time in 12- or
// 24-hour form, rounded to the whole second. A date with zero time prints only the date, and day 0
// prints only the time. -0.5 also counts as day 0, since its integer part is 0, so it prints noon.
// Years are padded to four digits, as 0100 shows. Out-of-range values and NaN throw ComError.
TEST(OleDate, FormatsAsTheAutomationConversion) {
  struct Case {
    double date;
    Lcid lcid;
    const wchar_t* text;
  };
  const double time = 54245.0 / 86400.0;  // 15:04:05
  const Case cases[] = {
      {37991.0, kLocaleEnglishUS, L"1/5/2004"},
      {37991.0 + time, kLocaleEnglishUS, L"1/5/2004 3:04:05 PM"},
      {37991.0 + time, kLocaleEnglishUK, L"05/01/2004 15:04:05"},
      {37991.0 + time, kLocaleGerman, L"05.01.2004 15:04:05"},
      {37991.0 + 0.5, kLocaleEnglishUS, L"1/5/2004 12:00:00 PM"},
      {37991.0 + 1.0 / 86400.0, kLocaleEnglishUS, L"1/5/2004 12:00:01 AM"},
      {37991.0 + 0.4 / 86400.0, kLocaleEnglishUS, L"1/5/2004"},  // rounds to the second
      {time, kLocaleEnglishUS, L"3:04:05 PM"},
      {-0.5, kLocaleEnglishUS, L"12:00:00 PM"},
      {0.0, kLocaleEnglishUS, L"12:00:00 AM"},
      {0.0, kLocaleGerman, L"00:00:00"},
      {-1.25, kLocaleEnglishUS, L"12/29/1899 6:00:00 AM"},
      {1.0, kLocaleEnglishUS, L"12/31/1899"},
      {-657434.0, kLocaleEnglishUS, L"1/1/0100"},
      {2958465.0, kLocaleGerman, L"31.12.9999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatOleDate(c.date, c.lcid), c.text) << c.date;
  }
  EXPECT_THROW(formatOleDate(3e6, kLocaleEnglishUS), ComError);
  EXPECT_THROW(formatOleDate(NAN, kLocaleEnglishUS), ComError);
}

// Formatting and parsing must agree in each locale to within 1e-9 days, including the negative
// -1.25 and dates near both ends of the range.
TEST(OleDate, FormattedTextParsesBackInEveryLocale) {
  for (Lcid lcid : {kLocaleEnglishUS, kLocaleEnglishUK, kLocaleGerman}) {
    for (double d : {37991.0, 37991.0 + 54245.0 / 86400.0, 0.75, -1.25, -657434.0, 2958465.5}) {
      const std::wstring text = formatOleDate(d, lcid);
      double back;
      ASSERT_EQ(varDateFromStr(text, lcid, 0, back), S_OK) << toUtf8(text);
      EXPECT_NEAR(back, d, 1e-9) << toUtf8(text);
    }
  }
}

// t is Monday 1/5/2004 15:04:05. In a pattern, dddd and MMMM give full names and ddd and MMM short
// ones, in the locale's language. hh with tt writes 12-hour time with AM/PM, H writes the 24-hour
// hour, and t writes the first letter of the designator. Quotes enclose literal text, and a
// doubled quote writes a single quote.
TEST(OleDate, PatternsWriteNamesAndQuotedText) {
  const SystemTime t{2004, 1, 1, 5, 15, 4, 5, 0};
  const LocaleInfo& us = localeInfo(kLocaleEnglishUS);
  EXPECT_EQ(formatDatePattern(t, L"dddd, MMMM d, yyyy", us), L"Monday, January 5, 2004");
  EXPECT_EQ(formatDatePattern(t, L"ddd MMM dd yy 'at' hh:mm tt", us), L"Mon Jan 05 04 at 03:04 PM");
  EXPECT_EQ(formatDatePattern(t, L"H'h''s' t", us), L"15h's P");
  EXPECT_EQ(formatDatePattern(t, L"dddd, d. MMMM yyyy (ddd, MMM)", localeInfo(kLocaleGerman)),
            L"Montag, 5. Januar 2004 (Mo, Jan)");
}

}  // namespace
}  // namespace orvane
