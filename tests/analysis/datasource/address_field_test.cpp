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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isAddressField(std::string_view(c.text)), c.address);
    EXPECT_EQ(isAddressField(std::wstring_view(fromUtf8(c.text))), c.address);
  }
}

}  // namespace
}  // namespace orvane
