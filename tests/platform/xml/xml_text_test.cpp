/*
 * Tests the conversions between wide text and the UTF-8 forms used in the files. xmlEscapedUtf8
 * turns characters XML cannot hold into backslash escapes and doubles literal backslashes, and
 * xmlUnescapedText reverses this or returns nothing for a damaged escape. xmlStandInUtf8 replaces
 * such characters with U+FFFD, and xmlTextUtf8 throws on them.
 */
#include "platform/xml/xml_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/hostile_values.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// The escaped form is part of the files: it must stay as it is written here.
TEST(XmlText, TheEscapedFormWritesWhatXmlCannotHoldAndBackslashesAsEscapes) {
  struct Case {
    std::wstring text;
    std::string escaped;
  };
  const Case cases[] = {
      {L"plain <&> text", "plain <&> text"},
      {L"a\0b"s, "a\\u0000b"},
      {L"\x01\x08\x0B\x0C\x0E\x1F", "\\u0001\\u0008\\u000B\\u000C\\u000E\\u001F"},
      {L"\t\n\r stay", "\t\n\r stay"},
      {std::wstring{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xFFFE), static_cast<wchar_t>(0xFFFF)},
       "\\uD800\\uFFFE\\uFFFF"},
      {std::wstring(1, static_cast<wchar_t>(0x110000)), "\\U00110000"},
      {L"\\u0041 \\", "\\\\u0041 \\\\"},
      {L"\xFDD0\x7F\x85\xFFFD", "\xEF\xB7\x90\x7F\xC2\x85\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(xmlEscapedUtf8(c.text), c.escaped);
    const std::optional<std::wstring> back = xmlUnescapedText(c.escaped);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == c.text);
  }
  for (const testing::HostileValue& value : testing::hostileValues()) {
    SCOPED_TRACE(value.name);
    const std::optional<std::wstring> back = xmlUnescapedText(xmlEscapedUtf8(value.text));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == value.text);
    EXPECT_TRUE(xmlCanHoldText(fromUtf8(xmlEscapedUtf8(value.text))));
    EXPECT_TRUE(xmlCanHoldText(fromUtf8(xmlStandInUtf8(value.text))));
  }
}

TEST(XmlText, AnEscapeThatIsNoneIsRefused) {
  // The cases are a bare backslash, an unknown letter, too few or non-hex digits, and an x form.
  for (const char* damaged : {"\\", "a\\", "\\q", "\\u12", "\\u12G4", "\\U0000001", "\\x41"}) {
    SCOPED_TRACE(damaged);
    EXPECT_FALSE(xmlUnescapedText(damaged).has_value());
  }
}

TEST(XmlText, NamesHaveNoEscapeAndControlCharactersAreRefusedInThem) {
  // A tab is allowed, so the name comes back unchanged.
  EXPECT_EQ(xmlTextUtf8(L"Name\t", "A name"), "Name\t");
  EXPECT_THROW(xmlTextUtf8(L"Na\x01me", "A name"), std::runtime_error);
  EXPECT_THROW(xmlTextUtf8(std::wstring(1, static_cast<wchar_t>(0xFFFE)), "A name"), std::runtime_error);
  EXPECT_EQ(xmlStandInUtf8(L"a\0b\x1F"s), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

}  // namespace
}  // namespace orvane
