/*
 * Checks the IPv6 text helpers against tables of cases. tryParseIPv6 must accept just the listed
 * forms and give their eight groups, for narrow and wide text alike, and must leave its output as
 * it was on refusal. tryParseMappedIPv4 must give the IPv4 host only for the ::ffff: forms.
 * formatIPv6 must write a compressed lowercase form that parses back to the same groups. Each case
 * is checked on its own, with no state carried between cases.
 */
#include "analysis/datasource/ipv6_address.h"

#include <gtest/gtest.h>

#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

TEST(IPv6Address, TextFormsGiveTheirGroups) {
  struct Case {
    const char* text;
    bool address;
    // Read only when address is true; a refused text is instead checked against the untouched
    // groups.
    IPv6Groups groups;
  };
  const Case cases[] = {
      {"2001:db8::1", true, {0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}},
      {"2001:0DB8:0005:0000:0000:0000:0000:0041", true, {0x2001, 0xdb8, 5, 0, 0, 0, 0, 0x41}},
      {"::", true, {}},
      {"::1", true, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"fe80::", true, {0xfe80, 0, 0, 0, 0, 0, 0, 0}},
      {"1:2:3::6:7:8", true, {1, 2, 3, 0, 0, 6, 7, 8}},
      {"1:2:3:4:5:6:7::", true, {1, 2, 3, 4, 5, 6, 7, 0}},
      {"::ffff:192.0.2.1", true, {0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}},
      {"1:2:3:4:5:6:10.0.0.5", true, {1, 2, 3, 4, 5, 6, 0x0a00, 0x0005}},
      {"1::", true, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"::2:3:4:5:6:7:8", true, {0, 2, 3, 4, 5, 6, 7, 8}},
      {"1:2:3:4:5:6:7:8", true, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"1:2:3:4::5:6:7", true, {1, 2, 3, 4, 0, 5, 6, 7}},
      {"::ffff:1.2.3.4", true, {0, 0, 0, 0, 0, 0xffff, 0x0102, 0x0304}},
      {"1:2:3:4:5:6:1.2.3.4", true, {1, 2, 3, 4, 5, 6, 0x0102, 0x0304}},
      {"::1.2.3.4", true, {0, 0, 0, 0, 0, 0, 0x0102, 0x0304}},
      {"2001:DB8::aBcD", true, {0x2001, 0xdb8, 0, 0, 0, 0, 0, 0xabcd}},
      // A "::" stands for one zero group at least: beside eight written groups it stands for none.
      {"1:2:3:4:5:6:7:8::", false, {}},
      {"::1:2:3:4:5:6:7:8", false, {}},
      {"1:2:3:4::5:6:7:8", false, {}},
      {"0:0:0:0:0:ffff:a00:9::", false, {}},
      {"::1:2:3:4:5:6:1.2.3.4", false, {}},
      {"1:2:3:4:5:6:7:8:", false, {}},
      {":1:2:3:4:5:6:7:8", false, {}},
      {":::", false, {}},
      {"1:::2", false, {}},
      {"::1::", false, {}},
      {"1:2:3:4:5:6:7:8:9:10", false, {}},
      {"12345::", false, {}},
      {"::12345", false, {}},
      {"1:2:3:4:5:6:7:12345", false, {}},
      {"1.2.3.4::", false, {}},
      {"::1.2.3.4:5", false, {}},
      {"::ffff:1.2.3.4.5", false, {}},
      {" ::1", false, {}},
      {"::1 ", false, {}},
      {"", false, {}},
      {":", false, {}},
      {":1", false, {}},
      {"1:", false, {}},
      {"1::2::3", false, {}},
      {"12345::1", false, {}},
      {"1:2:3:4:5:6:7:8:9", false, {}},
      {"1:2:3:4:5:6:7", false, {}},
      {"1:2:3:4:5:6:7:10.0.0.5", false, {}},
      {"::ffff:192.0.2.256", false, {}},
      {"::ffff:192.0.2", false, {}},
      {"2001:db8::1%eth0", false, {}},
      {"[2001:db8::1]", false, {}},
      {"2001:db8::g", false, {}},
      {"192.0.2.1", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 9 in every group, so a refused text that still wrote to the groups shows up
    // as a mismatch.
    const IPv6Groups untouched{9, 9, 9, 9, 9, 9, 9, 9};
    // The same text goes through the string_view and the wstring_view overloads; the wide form
    // comes from fromUtf8, and every text here is ASCII.
    for (const bool wide : {false, true}) {
      IPv6Groups groups = untouched;
      const bool read = wide ? tryParseIPv6(std::wstring_view(fromUtf8(c.text)), groups)
                             : tryParseIPv6(std::string_view(c.text), groups);
      EXPECT_EQ(read, c.address);
      EXPECT_EQ(groups, c.address ? c.groups : untouched);
    }
  }
}

// An IPv4-mapped IPv6 address is the IPv4 host in another form, whichever way it is written.
TEST(IPv6Address, MappedIPv4AddressesInEveryForm) {
  struct Case {
    const char* text;
    std::uint32_t address;  // 0: none
  };
  const Case cases[] = {
      {"::ffff:10.0.0.5", 0x0a000005},
      {"::FFFF:10.0.0.5", 0x0a000005},
      {"::ffff:a00:5", 0x0a000005},
      {"0:0:0:0:0:ffff:198.51.100.7", 0xc6336407},
      {"0::ffff:198.51.100.7", 0xc6336407},
      {"::fffe:10.0.0.5", 0},
      {"::10.0.0.5", 0},  // IPv4-compatible, not mapped
      {"1::ffff:10.0.0.5", 0},
      {"2001:db8::1", 0},
      {"10.0.0.5", 0},
      {"::ffff:10.0.0", 0},
      {"0:0:0:0:0:ffff:a00:9::", 0},  // nine groups
      {"::ffff:a00:9::", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint32_t address = 7;
    EXPECT_EQ(tryParseMappedIPv4(std::string_view(c.text), address), c.address != 0);
    EXPECT_EQ(address, c.address != 0 ? c.address : 7u);
    std::uint32_t fromWide = 7;
    EXPECT_EQ(tryParseMappedIPv4(std::wstring_view(fromUtf8(c.text)), fromWide), c.address != 0);
    // The wide result is compared with the narrow one rather than with the table, so both
    // overloads must agree on success and on failure.
    EXPECT_EQ(fromWide, address);
  }
}

// The form an address is written in for people: each address reads back as itself.
TEST(IPv6Address, WritesTheRecommendedTextForm) {
  struct Case {
    IPv6Groups groups;
    const wchar_t* text;
  };
  // For {1, 0, 0, 2, 3, 0, 0, 4} there are two runs of two zero groups, and only the first becomes
  // "::". A lone zero group is written as "0".
  const Case cases[] = {
      {{}, L"::"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, L"::1"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, L"1::"},
      {{0x2001, 0xdb8, 0, 0, 0, 0, 0, 0xff}, L"2001:db8::ff"},
      {{0x2001, 0xdb8, 0, 0, 0, 0, 1, 0}, L"2001:db8::1:0"},
      {{1, 2, 3, 4, 5, 6, 7, 8}, L"1:2:3:4:5:6:7:8"},
      {{1, 0, 2, 3, 4, 5, 6, 7}, L"1:0:2:3:4:5:6:7"},        // one zero group stays written
      {{1, 0, 0, 2, 0, 0, 0, 3}, L"1:0:0:2::3"},              // the longest run
      {{1, 0, 0, 2, 3, 0, 0, 4}, L"1::2:3:0:0:4"},            // the first of equal runs
      {{0xABCD, 0x0DB8, 0, 0, 0, 0, 0, 0}, L"abcd:db8::"},
      {{0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}, L"::ffff:192.0.2.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatIPv6(c.groups), c.text);
    IPv6Groups back;
    // ASSERT ends the test here, because comparing groups from a failed parse would tell nothing.
    ASSERT_TRUE(tryParseIPv6(std::wstring_view(c.text), back)) << toUtf8(c.text);
    EXPECT_EQ(back, c.groups);
  }
}

}  // namespace
}  // namespace orvane
