/*
 * Checks that guid() fills data1 to data4 from registry-form text at compile time, and that
 * guidText writes it back in braces and upper case. parseGuid accepts either case, with or without
 * braces, and returns an empty optional for anything malformed.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Guid, TextRoundTripsInRegistryForm) {
  constexpr Guid model = guid("29DDD287-64DE-4310-80CF-50DBC1C1B889");
  EXPECT_EQ(model.data1, 0x29DDD287u);
  EXPECT_EQ(model.data2, 0x64DEu);
  EXPECT_EQ(model.data3, 0x4310u);
  EXPECT_EQ(model.data4[0], 0x80u);
  EXPECT_EQ(model.data4[7], 0x89u);
  EXPECT_EQ(guidText(model), L"{29DDD287-64DE-4310-80CF-50DBC1C1B889}");
  EXPECT_EQ(parseGuid(L"{29ddd287-64de-4310-80cf-50dbc1c1b889}"), model);
  EXPECT_EQ(parseGuid(L"29DDD287-64DE-4310-80CF-50DBC1C1B889"), model);
  EXPECT_EQ(guidText(IID_IDispatch), L"{00020400-0000-0000-C000-000000000046}");
  EXPECT_LT(IID_IUnknown, IID_IDispatch);
}

TEST(Guid, MalformedTextIsRefused) {
  // Each entry breaks one rule: empty, bare braces, a digit short, one brace only, parentheses, a
  // wrong separator, a non-hex digit, or a name that is not a GUID.
  for (const wchar_t* text : {L"", L"{}", L"29DDD287-64DE-4310-80CF-50DBC1C1B88",
                              L"{29DDD287-64DE-4310-80CF-50DBC1C1B889", L"29DDD287-64DE-4310-80CF-50DBC1C1B889}",
                              L"(29DDD287-64DE-4310-80CF-50DBC1C1B889)", L"29DDD287-64DE-4310-80CF+50DBC1C1B889",
                              L"29DDD287064DE-4310-80CF-50DBC1C1B889", L"G9DDD287-64DE-4310-80CF-50DBC1C1B889",
                              L"OrvaneAutomation.Model"}) {
    // The text's length tells which entry failed.
    EXPECT_FALSE(parseGuid(text).has_value()) << std::wstring(text).size();
  }
}

}  // namespace
}  // namespace orvane
