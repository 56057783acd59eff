// The plain-number readers must give the format scanner's values wherever they take a text,
// and leave every other text to it.
#include "analysis/datasource/plain_numbers.h"

#include <string_view>

#include <gtest/gtest.h>

#include "analysis/datasource/format_scanner.h"

namespace orvane {
namespace {

// Each text is read twice: by readPlainNumbers with the "--" separators, and by the ByteScanner
// chain integer, "-", integer, "-", integer. Where the plain reader accepts, its three numbers
// must equal the scanner's, and text after the third number ("1-2-3x") is allowed. It refuses
// leading spaces, signs, a space after a separator, empty parts, numbers of ten or more digits and
// values past a 32-bit int; in those cases it must leave the output untouched. fieldDecimal must
// give leadingDecimal's answer for every text.
TEST(PlainNumbers, AgreeWithTheScannerOrLeaveTheTextToIt) {
  struct Case {
    std::string_view text;
    bool plain;  // read in place as "%d-%d-%d"
  };
  const Case cases[] = {
      {"2009-12-29", true},        {"2009-12-29 10:05", true},  {"1-2-3x", true},
      {"007-08-09", true},         {"123456789-1-1", true},     {"1234567890-1-1", false},
      {" 2009-12-29", false},      {"+1-2-3", false},           {"1- 2-3", false},
      {"1--2-3", false},           {"1-2", false},              {"", false},
      {"1-2-\xC3\xA9", false},     {"9999999999", false},       {"2147483648-1-1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int plain[3] = {-1, -1, -1};
    EXPECT_EQ(readPlainNumbers(c.text, "--", plain), c.plain);
    ByteScanner scan(c.text);
    int scanned[3] = {-1, -1, -1};
    const bool read = scan.integer(scanned[0]) && scan.literal("-") && scan.integer(scanned[1]) &&
                      scan.literal("-") && scan.integer(scanned[2]);
    if (c.plain) {
      EXPECT_TRUE(read);
      EXPECT_EQ(plain[0], scanned[0]);
      EXPECT_EQ(plain[1], scanned[1]);
      EXPECT_EQ(plain[2], scanned[2]);
    } else {
      EXPECT_EQ(plain[0], -1) << "nothing is stored when the text is left to the scanner";
    }
    EXPECT_EQ(fieldDecimal(c.text), leadingDecimal(c.text));
  }
}

// The fixed forms take only texts of exactly their shape, and read them as readPlainNumbers does.
TEST(PlainNumbers, FixedFormsReadAsThePlainNumbers) {
  struct Case {
    std::string_view text;
    bool fixed;  // of the form "dddd-dd-dd"
  };
  const Case cases[] = {
      {"2009-12-29", true},  {"0000-00-00", true},   {"9999-99-99", true},  {"2009-12-290", false},
      {"2009-12-2", false},  {"209-12-29", false},   {"2009-1-229", false}, {"2009/12/29", false},
      {"2009-12-2x", false}, {"2009-12-29 ", false}, {"", false},           {"20\xC3\xA9-12-29", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int fixed[3] = {-1, -1, -1};
    // The pattern is a shape: each "d" takes exactly one digit and every other character must
    // match itself, with nothing before or after. So "2009-12-290", "2009-12-2" and "2009-12-29 "
    // all fail.
    ASSERT_EQ(readFixedNumbers(c.text, "dddd-dd-dd", fixed), c.fixed);
    if (!c.fixed) {
      EXPECT_EQ(fixed[0], -1) << "nothing is stored when the text is left to the other readers";
      continue;
    }
    int plain[3] = {-1, -1, -1};
    ASSERT_TRUE(readPlainNumbers(c.text, "--", plain));
    EXPECT_EQ(fixed[0], plain[0]);
    EXPECT_EQ(fixed[1], plain[1]);
    EXPECT_EQ(fixed[2], plain[2]);
  }
  // The same reader handles times: "23:59:07" gives 23, 59 and 7, folded here into 235907. A
  // one-digit second does not fit "dd", so "23:59:7" fails.
  int time[3] = {};
  ASSERT_TRUE(readFixedNumbers("23:59:07", "dd:dd:dd", time));
  EXPECT_EQ(time[0] * 10000 + time[1] * 100 + time[2], 235907);
  EXPECT_FALSE(readFixedNumbers("23:59:7", "dd:dd:dd", time));
}

}  // namespace
}  // namespace orvane
