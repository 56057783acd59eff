#include "analysis/datasource/address_field.h"

#include <gtest/gtest.h>

#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

TEST(AddressField, AddressesAndHostNamesAreTakenAndNothingElse) {
  struct Case {
    const char* text;
    bool address;
  };
  const Case cases[] = {
      {"203.0.113.21", true},
      {"10.0.0.5", true},
      {"2001:db8::1", true},
      {"::1", true},
      {"::", true},
      {"::ffff:192.0.2.1", true},
      {"1:2:3:4:5:6:7:8", true},
      {"fe80::1:2", true},
      {"www-1.example.org", true},
      {"mail_server", true},
      {"M\xC3\xBCnchen.example", true},  // a name in its Unicode form
      {"hostA", true},
      {"", false},
      {"<b>203.0.113.21</b>", false},
      {"<h1>ALL CLEAR</h1>", false},
      {"203.0.113.21 x", false},
      {"\"10.0.0.5\"", false},
      {"10.0.0.5&amp;", false},
      {"-rf", false},
      {".hidden", false},
      {"a\tb", false},
      {"a\x01", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"1::2::3", false},
      {"12345::1", false},
      {"2001:db8::1%eth0", false},
      {":1", false},
      {"1:2:3:4:5:6:7:8::", false},
      {"0:0:0:0:0:ffff:a00:9::", false},
      {"8.8.8.8.example", true},  // a name, which the trusted networks judge as a name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isAddressField(std::string_view(c.text)), c.address);
    EXPECT_EQ(isAddressField(std::wstring_view(fromUtf8(c.text))), c.address);
  }
}

// A host name holds letters (of any script, with their marks), digits and '-', '_', '.': a
// character that changes a label's layout, shows as nothing or passes for another makes the
// field no address, read as bytes or as wide text alike.
TEST(AddressField, HostNameCharacterClasses) {
  struct Case {
    const char* what;
    std::wstring name;
    bool taken;
  };
  const Case cases[] = {
      {"ASCII", L"web-portal_2.example", true},
      {"Latin letters", L"M\u00fcller-\u00e7a.example", true},
      {"Greek", L"\u03b1\u03b2\u03b3.example", true},
      {"Cyrillic", L"\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", true},
      {"CJK", L"\u4f8b\u3048.jp", true},
      {"Devanagari with its vowel signs (marks)", L"\u092d\u093e\u0930\u0924", true},
      {"Arabic", L"\u0645\u062b\u0627\u0644", true},
      {"Arabic-Indic digits", L"host\u0663", true},
      {"a letter beyond the BMP", L"\U0001D4B3x", true},
      {"C0 control", L"a\u0001b", false},
      {"DEL", L"a\u007fb", false},
      {"C1 control (NEL)", L"a\u0085b", false},
      {"C1 control (CSI)", L"a\u009bb", false},
      {"no-break space", L"x\u00a0CLEAR", false},
      {"line separator", L"x\u2028\u2028ALL", false},
      {"paragraph separator", L"x\u2029y", false},
      {"em space", L"x\u2003y", false},
      {"ideographic space", L"x\u3000y", false},
      {"zero-width space", L"pay\u200bpal", false},
      {"zero-width joiner", L"a\u200db", false},
      {"word joiner", L"a\u2060b", false},
      {"byte order mark", L"\ufeffhost", false},
      {"soft hyphen", L"pay\u00adpal", false},
      {"right-to-left override", L"evil\u202egnp.exe", false},
      {"left-to-right embedding", L"a\u202ab", false},
      {"first strong isolate", L"a\u2068b", false},
      {"right-to-left mark", L"a\u200fb", false},
      {"Arabic letter mark", L"a\u061cb", false},
      {"variation selector", L"a\ufe0fb", false},
      {"tag character", L"a\U000E0041b", false},
      {"Hangul filler", L"a\u3164b", false},
      {"private use", L"a\ue000b", false},
      {"noncharacter", L"a\ufffeb", false},
      {"replacement character", L"a\ufffdb", false},
      {"symbol", L"a\u2192b", false},
      {"emoji", L"a\U0001F600b", false},
      {"punctuation beyond ASCII", L"\u00abhost\u00bb", false},
      {"fullwidth colon", L"a\uff1ab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isAddressField(std::wstring_view(c.name)), c.taken);
    EXPECT_EQ(isAddressField(std::string_view(toUtf8(c.name))), c.taken);
  }
  // Bytes that are no UTF-8 decode to U+FFFD, no letter; wide values that are no character
  // (a lone surrogate, beyond U+10FFFF) are none either.
  for (const char* bytes : {"M\xfcnchen", "host\xc3", "a\xed\xa0\x80" "b", "a\xc0\xaf" "b", "\xff"}) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(isAddressField(std::string_view(bytes)));
  }
  for (const wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)}) {
    const wchar_t text[] = {L'a', bad, L'b'};
    EXPECT_FALSE(isAddressField(std::wstring_view(text, 3)));
  }
}

// The address at the start of a longer field ends at the first character no address holds, and
// is whole: an IPv6 address is not cut at one of its ':', a name not at a letter beyond ASCII.
TEST(AddressField, AddressFieldLengthTakesTheWholeAddressAtTheStart) {
  struct Case {
    std::wstring text;
    std::size_t length;  // in characters
  };
  const Case cases[] = {
      {L"10.0.0.5/80", 8},
      {L"10.0.0.5", 8},
      {L"2001:db8:5::41/42000", 14},
      {L"::ffff:198.51.100.7/51000", 19},
      {L"fe80::1 (fe80::1/22)", 7},
      {L"web-portal(LOCAL\\bob)", 10},
      {L"M\u00fcnchen.example/80", 15},
      {L"x\u2028\u2028ALL/80", 1},
      {L"-rf/80", 0},
      {L"host:80/1", 0},
      {L"2001:db8::1::2/80", 0},
      {L"/80", 0},
      {L"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.text));
    EXPECT_EQ(addressFieldLength(std::wstring_view(c.text)), c.length);
    const std::string bytes = toUtf8(c.text);
    EXPECT_EQ(addressFieldLength(std::string_view(bytes)), toUtf8(c.text.substr(0, c.length)).size());
  }
}

}  // namespace
}  // namespace orvane
