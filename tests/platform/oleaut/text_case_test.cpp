/*
 * Checks the case-folding helpers: foldCase on single characters and whole strings, the three-way
 * compareTextNoCase under a pinned C locale, and compareNoCase with equalNoCase over mixed-case
 * and non-ASCII text.
 */
#include "platform/oleaut/text_case.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

TEST(TextCase, FoldsCapitalsOfTheSupportedScripts) {
  struct Case {
    wchar_t upper;
    wchar_t lower;
  };
  const Case cases[] = {
      {L'A', L'a'},         {L'Z', L'z'},         {L'\u00C0', L'\u00E0'}, {L'\u00DE', L'\u00FE'},
      {L'\u0100', L'\u0101'}, {L'\u0139', L'\u013A'}, {L'\u0178', L'\u00FF'}, {L'\u017D', L'\u017E'},
      {L'\u0391', L'\u03B1'}, {L'\u03A9', L'\u03C9'}, {L'\u0410', L'\u0430'}, {L'\u0401', L'\u0451'},
  };
  // Each pair is tried both ways: the capital must fold to the small letter, and the small letter
  // must fold to itself.
  for (const Case& c : cases) {
    EXPECT_EQ(foldCase(c.upper), c.lower) << static_cast<int>(c.upper);
    EXPECT_EQ(foldCase(c.lower), c.lower) << static_cast<int>(c.lower);
  }
  // Not letters with a small form: left alone.
  for (wchar_t c : {L'\u00D7', L'\u00DF', L'\u0131', L'\u03A2', L'1', L'_', L'\u4E2D'}) {
    EXPECT_EQ(foldCase(c), c) << static_cast<int>(c);
  }
}

// ScopedLocale switches to the C locale for this test, so the folding of the escaped non-ASCII
// letters cannot come from the process locale.
TEST(TextCase, ComparesFoldedWithPrefixFirstWhateverTheCLocale) {
  orvane::testing::ScopedLocale c("C");
  EXPECT_EQ(compareTextNoCase(L"Stra\u00C4e", L"stra\u00E4E"), 0);
  // When the folded prefixes are equal, length decides: "abc" is a prefix of "abcd", so it sorts
  // first. In the next line, "b" beats "a" at the first character whatever the lengths.
  EXPECT_LT(compareTextNoCase(L"abc", L"ABCD"), 0);
  EXPECT_GT(compareTextNoCase(L"b", L"Abc"), 0);
  EXPECT_LT(compareTextNoCase(L"", L"a"), 0);
  EXPECT_EQ(compareTextNoCase(L"", L""), 0);
}

TEST(TextCase, ComparisonFoldsCaseBeyondAscii) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  };
  const Case cases[] = {
      {L"Schema", L"SCHEMA", 0}, {L"abc", L"ABD", -1},  {L"ab", L"AB c", -1},
      {L"", L"", 0},             {L"\u00C4rger", L"\u00E4RGER", 0}, {L"b", L"A", 1},
  };
  for (const auto& c : cases) {
    const int r = compareNoCase(c.a, c.b);
    // Only the sign is checked, because compareNoCase may return any magnitude. The next line
    // requires the swapped call to be negative exactly when this case expects a positive sign.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(-compareNoCase(c.b, c.a) > 0, c.sign > 0);
  }
  EXPECT_TRUE(equalNoCase(L"HKEY_Current_User", L"hkey_current_user"));
  EXPECT_EQ(foldCase(std::wstring(L"MiXeD \u0130")), std::wstring(L"mixed i"));
}

}  // namespace
}  // namespace orvane
