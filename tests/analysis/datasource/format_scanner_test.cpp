/*
 * FormatScanner walks wide text and ByteScanner walks bytes with the same matching calls, and on
 * ASCII input they must agree on result, value and position(). A successful match advances the
 * position past what it read. A failed integer or literal, as checked here, leaves the position in
 * place, so another match can be tried from the same spot. leadingDecimal never fails: it stops at
 * the first non-digit and clamps.
 */
#include "analysis/datasource/format_scanner.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FormatScanner, IntegersFollowScanfAndRefuseOverflow) {
  struct Case {
    std::wstring text;
    bool ok;
    std::int32_t value;
    std::size_t position;
  };
  // A failed read leaves value and position at 0. "  -7x" skips two spaces and stops before the x
  // at 4. 2147483648, one past the int32 maximum, is refused rather than wrapped.
  const Case cases[] = {
      {L"42", true, 42, 2},          {L"  -7x", true, -7, 4},
      {L"+3", true, 3, 2},           {L"-2147483648", true, std::numeric_limits<std::int32_t>::min(), 11},
      {L"2147483648", false, 0, 0},  {L"99999999999999999999999", false, 0, 0},
      {L"-", false, 0, 0},           {L"", false, 0, 0},
      {L"  ", false, 0, 0},          {L"x1", false, 0, 0},
  };
  for (const Case& c : cases) {
    FormatScanner scan(c.text);
    std::int32_t value = 0;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scan.integer(value), c.ok);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(scan.position(), c.position);
    // The byte scanner reads the same ASCII text the same way.
    const std::string bytes(c.text.begin(), c.text.end());
    ByteScanner byteScan(bytes);
    std::int32_t byteValue = 0;
    EXPECT_EQ(byteScan.integer(byteValue), c.ok);
    EXPECT_EQ(byteValue, c.value);
    EXPECT_EQ(byteScan.position(), c.position);
  }
  FormatScanner unsignedScan(L"4294967295 4294967296");
  std::uint32_t u = 0;
  EXPECT_TRUE(unsignedScan.integer(u));
  EXPECT_EQ(u, 4294967295u);
  // The second number, one past the uint32 maximum, overflows and is refused after the first one
  // was read.
  EXPECT_FALSE(unsignedScan.integer(u));
}

TEST(FormatScanner, LiteralsWordsAndSetsStopAtTheEndOfTheView) {
  const std::wstring text = L"Built  outbound TCP connection 12";
  FormatScanner scan(std::wstring_view(text).substr(0, 20));  // cut before "connection"
  std::wstring_view word;
  EXPECT_TRUE(scan.literal(L"Built "));
  EXPECT_TRUE(scan.word(word));
  EXPECT_EQ(word, L"outbound");
  EXPECT_FALSE(scan.literal(L" TCP connection"));
  // word skipped the second space: 6 for "Built " plus 1 plus 8 for "outbound" gives 15, where the
  // failed literal left the position.
  EXPECT_EQ(scan.position(), 15u);
  EXPECT_TRUE(scan.literal(L" TCP "));
  // The view ends at 20, right after " TCP ", so word and until find nothing beyond it.
  EXPECT_TRUE(scan.atEnd());
  EXPECT_FALSE(scan.word(word));
  EXPECT_FALSE(scan.until(L'/', word));

  FormatScanner date(L"29Dec2009");
  std::wstring_view day, month, year;
  EXPECT_TRUE(date.digits(day) && date.nonDigits(month) && date.digits(year));
  EXPECT_EQ(month, L"Dec");
  EXPECT_EQ(year, L"2009");
}

// Bytes of UTF-8 characters (0x85 and 0xA0 among them, spaces in other encodings) are neither
// spaces nor digits: they only match themselves.
TEST(ByteScanner, BytesBeyondAsciiAreNeitherSpacesNorDigits) {
  const std::string text = "a\xC2\xA0\xC2\x85 7 \xE2\x82\xAC";
  ByteScanner scan(text);
  std::string_view word;
  EXPECT_TRUE(scan.word(word));
  // Only an ASCII space ends a word, so the multibyte characters stay inside it.
  EXPECT_EQ(word, "a\xC2\xA0\xC2\x85");
  int value = 0;
  EXPECT_TRUE(scan.integer(value));
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(scan.literal(" \xE2\x82\xAD"));
  EXPECT_TRUE(scan.literal(" \xE2\x82\xAC"));
  EXPECT_TRUE(scan.atEnd());
  EXPECT_EQ(leadingDecimal(std::string_view(" -12\xC2\xB3")), -12);
}

TEST(FormatScanner, LeadingDecimalReadsLikeWtolAndClamps) {
  EXPECT_EQ(leadingDecimal(L" 1034abc"), 1034);
  EXPECT_EQ(leadingDecimal(L"-5"), -5);
  EXPECT_EQ(leadingDecimal(L""), 0);
  EXPECT_EQ(leadingDecimal(L"abc"), 0);
  EXPECT_EQ(leadingDecimal(L"99999999999999999999"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(leadingDecimal(L"-99999999999999999999"), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace orvane
