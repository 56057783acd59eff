/*
 * Checks that createGuidString gives a 36-character upper-case hex GUID with hyphens, or 38
 * characters with braces. The GUID carries version 4, and any other form code gives empty text.
 */
#include "analysis/base/guid_string.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <set>

namespace orvane {
namespace {

TEST(GuidString, FormsAndShape) {
  const std::wstring braced = createGuidString(kGuidWithBraces);
  ASSERT_EQ(braced.size(), 38u);
  EXPECT_EQ(braced.front(), L'{');
  EXPECT_EQ(braced.back(), L'}');
  const std::wstring bare = createGuidString(kGuidWithoutBraces);
  ASSERT_EQ(bare.size(), 36u);
  for (std::size_t i = 0; i < bare.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(bare[i], L'-') << i;
    } else {
      EXPECT_TRUE(std::iswxdigit(bare[i]) && !std::iswlower(bare[i])) << i;
    }
  }
  // The first character after the second hyphen is the version digit.
  EXPECT_EQ(bare[14], L'4') << "random GUID version";
  EXPECT_EQ(createGuidString(2), L"");
  EXPECT_EQ(createGuidString(-1), L"");
}

TEST(GuidString, NewEveryTime) {
  std::set<std::wstring> seen;
  // A thousand calls must give a thousand distinct strings.
  for (int i = 0; i < 1000; ++i) seen.insert(createGuidString(kGuidWithoutBraces));
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace orvane
