/*
 * Tests the wide-text helpers. formatString follows wide printf conventions: %s and %c are wide,
 * %hs and %S narrow, and %I64 is 64-bit. The other helpers truncate with a suffix, replace
 * characters, search without case inside a bounded range, and take a float mean computed in higher
 * precision.
 */
#include "analysis/base/text_utilities.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(TextUtilities, FormatStringUsesWideTextConventions) {
  const std::wstring who = L"w\u00F6rld";
  EXPECT_EQ(formatString(L"%s %s %s", L"12/5/2026", std::wstring(L"3:04:05 PM"), who),
            L"12/5/2026 3:04:05 PM w\u00F6rld");
  // %S takes narrow text here, as in the wide printf convention, and %5.2f turns 3.14159 into "
  // 3.14".
  EXPECT_EQ(formatString(L"%d|%5.2f|%c|%hs|%S|%%", 42, 3.14159, L'x', "narrow", "also"),
            L"42| 3.14|x|narrow|also|%");
  EXPECT_EQ(formatString(L"%I64d %I64u %ls %lc", std::int64_t{-5000000000}, std::uint64_t{1} << 40,
                         L"wide", L'y'),
            L"-5000000000 1099511627776 wide y");
  EXPECT_EQ(formatString(L"%-4d|%04x|%*d", 7, 255, 3, 1), L"7   |00ff|  1");
  EXPECT_EQ(formatString(L"no arguments"), L"no arguments");
}

TEST(TextUtilities, FormatStringNeverCutsLongText) {
  const std::wstring longText(5000, L'z');
  // The output grows past any fixed buffer, so all 5000 characters come back.
  EXPECT_EQ(formatString(L"<%s>", longText), L"<" + longText + L">");
}

// Narrow text that the C library cannot convert fails at once (no buffer growth up to the
// bound), and with the fixed text.
TEST(TextUtilities, FormatStringRefusesUnconvertibleNarrowText) {
  try {
    // These bytes do not convert as narrow text, so formatString throws at once instead of
    // retrying with larger buffers.
    formatString(L"<%hs>", "\xff\xfe");
    FAIL() << "formatted an invalid narrow text";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The text cannot be formatted");
  }
}

TEST(TextUtilities, TruncateWithSuffix) {
  struct Case {
    const wchar_t* text;
    int max;
    const wchar_t* suffix;
    const wchar_t* expected;
  };
  // Text longer than max keeps max minus three characters plus the suffix: 10 characters with max
  // 8 give "01234...". A max below the suffix length keeps only that many suffix characters, and
  // zero or a negative max gives empty text.
  const Case cases[] = {
      {L"0123456789", 8, L"...", L"01234..."}, {L"01234567", 8, L"...", L"01234567"},
      {L"0123456789", 2, L"...", L".."},       {L"0123456789", 0, L"...", L""},
      {L"0123456789", -3, L"...", L""},         {L"0123456789", 3, L"...", L"..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncateWithSuffix(c.text, c.max, c.suffix), c.expected) << c.text << " " << c.max;
  }
}

TEST(TextUtilities, ReplaceCharacterDoesNotRescanInsertions) {
  // The scan continues after each insertion, so every original quote is doubled exactly once: a''
  // becomes a''''.
  EXPECT_EQ(replaceCharacter(L"O'Brien", L'\'', L"''"), L"O''Brien");
  EXPECT_EQ(replaceCharacter(L"a''", L'\'', L"''"), L"a''''");
  EXPECT_EQ(replaceCharacter(L"", L'\'', L"''"), L"");
  // An empty replacement deletes the character.
  EXPECT_EQ(replaceCharacter(L"a b", L' ', L""), L"ab");
}

TEST(TextUtilities, FindIgnoringCaseStaysInsideTheRange) {
  const std::wstring text = L"xxabcx";
  const wchar_t* first = text.data();
  EXPECT_EQ(findSubstringNoCase(first, first + text.size(), L"ABC"), first + 2);
  const std::wstring shortText = L"xab";
  // The range ends before the 'c' that follows in memory.
  const std::wstring memory = L"xabc";
  // A match must end inside the range: the 'c' at index 3 lies past its end, so there is no match.
  EXPECT_EQ(findSubstringNoCase(memory.data(), memory.data() + 3, L"abc"), nullptr);
  EXPECT_EQ(findSubstringNoCase(shortText.data(), shortText.data() + 3, L"abc"), nullptr);
  // An empty or null pattern finds nothing rather than matching at the start.
  EXPECT_EQ(findSubstringNoCase(first, first + text.size(), L""), nullptr);
  EXPECT_EQ(findSubstringNoCase(first, first + text.size(), nullptr), nullptr);
  EXPECT_EQ(findSubstringNoCase(first, first + text.size(), L"X"), first);
  const wchar_t* abc = L"abC";
  EXPECT_EQ(findCharNoCase(abc, L'c'), abc + 2);
  EXPECT_EQ(findCharNoCase(abc, L'z'), nullptr);
  EXPECT_EQ(findCharNoCase(nullptr, L'z'), nullptr);
}

TEST(TextUtilities, SmallHelpers) {
  const std::wstring text = L"hello";
  EXPECT_EQ(rangeToWString(text.data() + 1, text.data() + 4), L"ell");
  EXPECT_EQ(rangeToWString(text.data(), text.data()), L"");
  EXPECT_TRUE(isNonEmpty(L"x"));
  EXPECT_FALSE(isNonEmpty(L""));
  EXPECT_FALSE(isNonEmpty(static_cast<const wchar_t*>(nullptr)));
  // Byte E9 widens to U+00E9, not to a sign-extended value.
  EXPECT_EQ(widenChar('\xE9'), L'\u00E9');
  EXPECT_EQ(widenChar('A'), L'A');
  EXPECT_LT(compareNoCase(L"apple", L"BANANA"), 0);
}

TEST(TextUtilities, MeanOfValues) {
  EXPECT_FLOAT_EQ(meanOfValues({1.0f, 2.0f, 4.5f}), 2.5f);
  EXPECT_FLOAT_EQ(meanOfValues({0.3f}), 0.3f);
  // Summing in float would lose the small values next to the large one.
  std::vector<float> values(1000, 1.0f);
  values.push_back(1e8f);
  // The expected mean is worked in double: 1000 ones plus 1e8, over 1001 values.
  EXPECT_FLOAT_EQ(meanOfValues(values), static_cast<float>((1e8 + 1000) / 1001));
  // An empty list has no mean and gives NaN rather than throwing.
  EXPECT_TRUE(std::isnan(meanOfValues({})));
}

}  // namespace
}  // namespace orvane
