#include "analysis/datasource/interface_checker.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "analysis/base/parse_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

TEST(IPv4Address, ParsesDottedTextTable) {
  struct Case {
    const wchar_t* text;
    bool ok;
    std::uint32_t address;
  };
  const Case cases[] = {
      {L"10.1.2.3", true, 0x0A010203u},
      {L"255.255.255.255", true, 0xFFFFFFFFu},
      {L"0.0.0.0", true, 0u},
      {L"10.0.0.1:80", true, 0x0A000001u},
      {L"  192.168.001.010", true, 0xC0A8010Au},
      {L"", false, 0},
      {L"10.0.0", false, 0},
      {L"10.0.0.", false, 0},
      {L"10.0.0.256", false, 0},
      {L"300.1.1.1", false, 0},
      {L"10..0.1", false, 0},
      {L"-1.0.0.1", false, 0},
      {L"server1", false, 0},
      {L"10.0.0.99999999999", false, 0},
  };
  for (const Case& c : cases) {
    // The sentinel must survive every failed parse, which shows that tryParseIPv4 writes its
    // output only on success.
    std::uint32_t address = 0xDEADBEEFu;
    EXPECT_EQ(tryParseIPv4(c.text, address), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(address, c.ok ? c.address : 0xDEADBEEFu) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(parseIPv4(c.text), c.address);
    } else {
      EXPECT_THROW(parseIPv4(c.text), ParseError) << "'" << c.text << "'";
    }
  }
  // The message quotes the rejected text, and catching std::runtime_error here requires ParseError
  // to be one.
  try {
    parseIPv4(L"10.0.0");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid IPv4 address: 10.0.0");
  }
}

TEST(IPv4Address, FormatsAndPairsRoundTrip) {
  EXPECT_EQ(formatIPv4(0x0A010203u), L"10.1.2.3");
  EXPECT_EQ(formatIPv4(0xFFFFFFFFu), L"255.255.255.255");
  EXPECT_EQ(formatIPv4(0), L"0.0.0.0");
  IPv4Pair pair;
  EXPECT_EQ(pair.setFirst(L"10.0.0.0"), 0x0A000000u);
  EXPECT_EQ(pair.setSecond(L"10.255.255.255"), 0x0AFFFFFFu);
  EXPECT_EQ(pair.firstText(), L"10.0.0.0");
  EXPECT_EQ(pair.secondText(), L"10.255.255.255");
  EXPECT_THROW(pair.setSecond(L"10.255.255"), std::runtime_error);
  EXPECT_EQ(pair.second, 0x0AFFFFFFu) << "a bad text leaves the pair as it was";
}

class InterfaceCheckerTest : public ::testing::Test {
 protected:
  InterfaceCheckerTest() {
    checker.trusted.ipEntries.push_back({parseIPv4(L"10.0.0.0"), parseIPv4(L"10.255.255.255")});
    checker.trusted.dnsNameEntries.push_back({L"SERVER1"});
    checker.trusted.dnsNameEntries.push_back({L"gateway"});
    checker.excluded.ipWithMaskEntries.push_back({parseIPv4(L"10.1.0.0"), parseIPv4(L"255.255.0.0")});
    checker.excluded.dnsNameEntries.push_back({L"Gateway"});
  }

  struct Verdict {
    bool trusted;
    bool notExcluded;
  };
  // The verdict on the text; the form over its UTF-8 bytes must give the same.
  Verdict check(const wchar_t* text) const {
    bool notExcluded = true;
    const bool trusted = checker.isTrusted(text, notExcluded);
    // Starting the bytes call from the opposite flag shows that isTrusted writes notExcluded on
    // every call instead of keeping the caller's value.
    bool bytesNotExcluded = !notExcluded;
    EXPECT_EQ(checker.isTrusted(std::string_view(toUtf8(text)), bytesNotExcluded), trusted) << toUtf8(text);
    EXPECT_EQ(bytesNotExcluded, notExcluded) << toUtf8(text);
    return {trusted, notExcluded};
  }

  CInterfaceChecker checker;
};

TEST_F(InterfaceCheckerTest, DecidesTrustAndExclusionTable) {
  struct Case {
    const wchar_t* text;
    bool trusted;
    bool notExcluded;
  };
  const Case cases[] = {
      {L"10.2.3.4", true, true},
      {L"10.1.3.4", true, false},
      {L"192.168.1.1", false, false},
      {L"10.0.0.0", true, true},
      {L"10.255.255.255", true, true},
      {L"11.0.0.0", false, false},
      {L"server1", true, true},
      {L"GATEWAY", true, false},
      {L"server2", false, false},
      {L"0.0.0.0", false, false},
      {L"", false, false},
      {L"s\u00E9rver1", false, false},
      // A name that starts like an address is a name: only a name entry can list it.
      {L"10.2.3.4\u00E9", false, false},
      {L"10.0.0.9.example", false, false},
      {L"10.2.3.4-gw", false, false},
      {L"10.2.3.4.", false, false},
      {L"10.2.3.4.5", false, false},
      {L"10.2.3.0004", false, false},
      // An IPv4-mapped IPv6 address is the IPv4 host; other IPv6 addresses are in no IPv4 list.
      {L"::ffff:10.2.3.4", true, true},
      {L"::FFFF:a01:304", true, false},
      {L"0:0:0:0:0:ffff:192.168.1.1", false, false},
      {L"::ffff:0.0.0.0", false, false},
      {L"2001:db8::10", false, false},
      {L"::10.2.3.4", false, false},
      // Nine groups are no address, not the mapped host 10.0.0.9.
      {L"0:0:0:0:0:ffff:a00:9::", false, false},
      {L"::ffff:10.2.3.4.example", false, false},
  };
  for (const Case& c : cases) {
    const Verdict v = check(c.text);
    EXPECT_EQ(v.trusted, c.trusted) << "'" << c.text << "'";
    EXPECT_EQ(v.notExcluded, c.notExcluded) << "'" << c.text << "'";
  }
}

// Only an address the ranges and masks test says by its "no" that it lies outside the trusted
// networks; of a host name or an IPv6 address it says only that no name entry lists it.
TEST(InterfaceChecker, IPv4AddressOfWhatTheRangesCanPlace) {
  struct Case {
    const wchar_t* text;
    std::uint32_t address;  // 0: none
  };
  const Case cases[] = {
      {L"192.0.2.9", 0xc0000209u}, {L"::ffff:192.0.2.9", 0xc0000209u}, {L"0.0.0.0", 0},
      {L"::ffff:0.0.0.0", 0},      {L"2001:db8::10", 0},                {L"web-portal", 0},
      {L"", 0},                    {L"8.8.8.8.example", 0},          {L"8.8.8.8-gw", 0},
      {L"8.8.8.8:53", 0},          {L" 8.8.8.8", 0},                  {L"0:0:0:0:0:ffff:a00:9::", 0},
  };
  for (const Case& c : cases) {
    std::uint32_t address = 7, fromBytes = 7;
    EXPECT_EQ(ipv4AddressOf(std::wstring_view(c.text), address), c.address != 0) << "'" << c.text << "'";
    EXPECT_EQ(ipv4AddressOf(std::string_view(toUtf8(c.text)), fromBytes), c.address != 0) << "'" << c.text << "'";
    // On false the output keeps its 7, and the wide and UTF-8 forms must yield the same address.
    EXPECT_EQ(address, c.address != 0 ? c.address : 7u);
    EXPECT_EQ(fromBytes, address);
  }
}

// A name that begins like an address, IPv4 or IPv6, is judged by the name entries alone: listed
// it is trusted (and excluded by a listed name), else it is not, wherever the address it begins
// with lies.
TEST_F(InterfaceCheckerTest, NamesThatBeginLikeAddressesAreJudgedAsNames) {
  checker.trusted.dnsNameEntries.push_back({L"10.0.0.9.example"});
  checker.trusted.dnsNameEntries.push_back({L"8.8.8.8-gw"});
  checker.excluded.dnsNameEntries.push_back({L"8.8.8.8-gw"});
  checker.trusted.ipEntries.push_back({parseIPv4(L"8.8.8.8"), parseIPv4(L"8.8.8.8")});
  const struct {
    const wchar_t* text;
    bool trusted;
    bool notExcluded;
  } cases[] = {
      {L"10.0.0.9.example", true, true},  {L"10.0.0.9.example.org", false, false},
      {L"8.8.8.8-gw", true, false},        {L"8.8.8.8.example", false, false},
      {L"8.8.8.8", true, true},            {L"10.0.0.9", true, true},
      {L"2001.db8.example", false, false}, {L"0:0:0:0:0:ffff:808:808::", false, false},
      {L"::ffff:8.8.8.8", true, true},
  };
  for (const auto& c : cases) {
    const Verdict v = check(c.text);
    EXPECT_EQ(v.trusted, c.trusted) << toUtf8(c.text);
    EXPECT_EQ(v.notExcluded, c.notExcluded) << toUtf8(c.text);
  }
}

TEST_F(InterfaceCheckerTest, ListedNamesWithNonAsciiLettersMatchAsciiTexts) {
  checker.trusted.dnsNameEntries.push_back({L"\u0130nside"});
  EXPECT_TRUE(check(L"inside").trusted);
  EXPECT_TRUE(check(L"INSIDE").trusted);
  EXPECT_TRUE(check(L"\u0130NSIDE").trusted);
  EXPECT_FALSE(check(L"insid").trusted);
}

TEST_F(InterfaceCheckerTest, NamesAndAddressesNeverMatchEachOther) {
  checker.trusted.dnsNameEntries.push_back({L"172.16.0.1"});
  EXPECT_FALSE(check(L"172.16.0.1").trusted) << "an address is tested against addresses only";
  CInterfaceChecker byAddress;
  byAddress.trusted.ipWithMaskEntries.push_back({0, 0});
  bool notExcluded = false;
  EXPECT_TRUE(byAddress.isTrusted(L"1.2.3.4", notExcluded)) << "mask 0/0 matches every address";
  EXPECT_TRUE(notExcluded);
  EXPECT_FALSE(byAddress.isTrusted(L"server1", notExcluded)) << "a name never matches an address";
  EXPECT_FALSE(notExcluded);
}

TEST_F(InterfaceCheckerTest, ExclusionAndEntriesIgnoreFlags) {
  EXPECT_TRUE(checker.isExcluded(parseIPv4(L"10.1.200.7")));
  EXPECT_FALSE(checker.isExcluded(parseIPv4(L"10.2.0.1")));
  EXPECT_FALSE(checker.isExcluded(0));
  // The Enabled flags are set to 0, yet the verdicts below stay as before, so isTrusted and
  // hasTrustedEntries do not consult them.
  checker.trusted.ipEntryEnabled = 0;
  checker.trusted.ipWithMaskEntryEnabled = 0;
  checker.trusted.dnsNameEntryEnabled = 0;
  checker.excluded.ipWithMaskEntryEnabled = 0;
  EXPECT_TRUE(check(L"10.1.3.4").trusted);
  EXPECT_FALSE(check(L"10.1.3.4").notExcluded);
  EXPECT_TRUE(checker.hasTrustedEntries());

  CInterfaceChecker copy(checker);
  copy.trusted.ipEntryName = L"Range";
  // The flag set to 0 above also survives clearEntries.
  copy.trusted.clearEntries();
  EXPECT_FALSE(copy.hasTrustedEntries());
  EXPECT_EQ(copy.trusted.ipEntryName, L"Range") << "names stay when entries are cleared";
  EXPECT_EQ(copy.trusted.ipEntryEnabled, 0);
  EXPECT_TRUE(checker.hasTrustedEntries()) << "copies are independent";
  EXPECT_FALSE(CInterfaceChecker().hasTrustedEntries());
}

TEST(DirectionName, CodesToText) {
  EXPECT_EQ(directionName(kDirectionInbound), L"inbound");
  EXPECT_EQ(directionName(kDirectionOutbound), L"outbound");
  EXPECT_EQ(directionName(kDirectionUndefined), L"undefined");
  // Any code that is neither inbound nor outbound, such as 7, yields "undefined".
  EXPECT_EQ(directionName(7), L"undefined");
}

}  // namespace
}  // namespace orvane
