// The plain-number readers must give the format scanner's values wherever they take a text,
// and leave every other text to it.
#include "analysis/datasource/plain_numbers.h"

#include <string_view>

#include <gtest/gtest.h>

#include "analysis/datasource/format_scanner.h"

namespace orvane {
namespace {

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

}  // namespace
}  // namespace orvane
