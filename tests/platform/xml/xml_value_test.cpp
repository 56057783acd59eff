/*
 * Tests XmlValue, which reads and writes one attribute's text as typed values, together with the
 * XmlElement attribute helpers. The fixture gives each test a fresh in-memory document and reads
 * the raw attribute bytes through pugixml to see exactly what a setter wrote. It sets the user
 * locale back to US English afterwards. Writers produce fixed forms whatever the locale. Readers
 * accept what the automation conversions accept, fall back where the code defines a fallback, and
 * otherwise throw ComError or runtime_error.
 */
#include "platform/xml/xml_value.h"

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/utf8.h"

#include <cmath>
#include <limits>
#include "platform/xml/xml_element.h"

namespace orvane {
namespace {

struct XmlValues : ::testing::Test {
  XmlValues() : document(L"/nonexistent/v.xml", true, false, L"Root"), root(document.documentElement()) {}
  // Runs after every test, so a test that switched the locale leaves US English behind.
  ~XmlValues() override { setUserLocale(kLocaleEnglishUS); }
  // ensureAttribute creates the attribute when it is absent, so attr works before anything has
  // been written.
  XmlValue attr(const std::wstring& name) { return root.ensureAttribute(name); }
  // Reads the stored bytes directly, not what a getter would make of them.
  std::string text(const std::wstring& name) { return root.node().attribute(toUtf8(name).c_str()).value(); }
  XmlDocument document;
  XmlElement root;
};

TEST_F(XmlValues, WritersGiveTheFixedTextFormsInEveryUserLocale) {
  for (Lcid locale : {kLocaleEnglishUS, kLocaleGerman}) {
    SCOPED_TRACE(locale);
    setUserLocale(locale);
    attr(L"t").setBool(true);
    EXPECT_EQ(text(L"t"), "True");
    attr(L"f").setBool(false);
    EXPECT_EQ(text(L"f"), "False");
    attr(L"n").setLong(-12345);
    EXPECT_EQ(text(L"n"), "-12345");
    attr(L"d").setDouble(0.1);
    EXPECT_EQ(text(L"d"), "0.1");
    attr(L"f1").setFloat(0.1f);
    // A float is printed with ten significant digits, so 0.1f shows its binary error.
    EXPECT_EQ(text(L"f1"), "0.1000000015");
    attr(L"tiny").setDouble(1e-20);
    EXPECT_EQ(text(L"tiny"), "1e-20");
    attr(L"big").setFloat(1234567.5f);
    EXPECT_EQ(text(L"big"), "1234567.5");
    attr(L"v").setVariant(Variant(2.5));
    EXPECT_EQ(text(L"v"), "2.5");
    attr(L"v").setVariant(Variant(0.1 + 0.2));  // shortest exact, not %.10g
    EXPECT_EQ(text(L"v"), "0.30000000000000004");
    attr(L"v").setVariant(Variant::fromDate(43831.5));
    // The date form uses month/day order and a 12-hour clock even under the German locale.
    EXPECT_EQ(text(L"v"), "1/1/2020 12:00:00 PM");
    attr(L"v").setVariant(Variant::null());
    // A null writes empty text.
    EXPECT_EQ(text(L"v"), "");
    attr(L"date").setDate(43831.25);
    EXPECT_EQ(text(L"date"), "1/1/2020 6:00:00 AM");
    // and every one reads back
    EXPECT_TRUE(attr(L"t").getBool());
    EXPECT_EQ(attr(L"n").getLong(), -12345);
    EXPECT_EQ(attr(L"f1").getFloat(), 0.1f);
    EXPECT_EQ(attr(L"d").getDouble(), 0.1);
    EXPECT_EQ(attr(L"date").getDate(), 43831.25);
  }
}

TEST_F(XmlValues, ReadersAcceptTheAutomationFormsAndFailOnOthers) {
  struct {
    const wchar_t* text;
    bool ok;
    bool value;
  } bools[] = {{L"True", true, true}, {L"false", true, false}, {L"1", true, true}, {L"0", true, false},
               {L"-1", true, true}, {L"", false, false}, {L"yes", false, false}};
  for (const auto& c : bools) {
    SCOPED_TRACE(c.text);
    attr(L"b").setString(c.text);
    if (c.ok) {
      EXPECT_EQ(attr(L"b").getBool(), c.value);
    } else {
      EXPECT_THROW(attr(L"b").getBool(), ComError);
    }
  }
  attr(L"n").setString(L"12");
  EXPECT_EQ(attr(L"n").getLong(), 12);
  // 99999999999 is beyond the 32-bit range, so it fails instead of being truncated.
  for (const wchar_t* bad : {L"", L"abc", L"99999999999"}) {
    attr(L"n").setString(bad);
    EXPECT_THROW(attr(L"n").getLong(), ComError) << bad;
  }
  attr(L"n").setString(L"abc");
  try {
    attr(L"n").getLong();
  } catch (const ComError& e) {
    // Text that is not a number reports DISP_E_TYPEMISMATCH.
    EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
  }
  // Under a German user locale "1,5" is still no number here: the forms are fixed.
  setUserLocale(kLocaleGerman);
  attr(L"x").setString(L"1.5");
  EXPECT_EQ(attr(L"x").getDouble(), 1.5);
}

// Plain digits are read without the general conversion; every text reads as that conversion
// reads it, at the edges of the range and just beyond them included.
TEST_F(XmlValues, LongsReadAsTheAutomationConversionReadsThem) {
  // The list covers leading zeros, the int32 limits and one past each, blanks on either side,
  // signs, exponent and grouping forms, a fraction, and an Arabic-Indic digit. The digit-only path
  // must agree with the full conversion on every one of them.
  for (const wchar_t* text :
       {L"0", L"7", L"-7", L"007", L"-0", L"123456789", L"-123456789", L"999999999", L"1234567890", L"2147483647",
        L"-2147483648", L"2147483648", L"-2147483649", L"99999999999", L"00000000000012", L" 12", L"12 ", L"+12",
        L"-", L"", L"--1", L"1e3", L"1,000", L"12.5", L"\u0661"}) {
    SCOPED_TRACE(toUtf8(text));
    attr(L"n").setString(text);
    Variant expected;
    // The expected result comes from the automation conversion with user overrides off under US
    // English. Success or failure must match, not just the value.
    const HRESULT hr = variantChangeType(expected, Variant(std::wstring(text)), VARIANT_NOUSEROVERRIDE, VT_I4,
                                         kLocaleEnglishUS);
    if (hr >= 0) {
      EXPECT_EQ(attr(L"n").getLong(), expected.i4());
    } else {
      EXPECT_THROW(attr(L"n").getLong(), ComError);
    }
  }
}

TEST_F(XmlValues, DatesFallBackToNumbersAndThenToTheNullDate) {
  struct {
    const wchar_t* text;
    double date;
  } cases[] = {{L"1/2/2020", 43832.0}, {L"43832.5", 43832.5}, {L"soon", 0.0}, {L"", 0.0}};
  for (const auto& c : cases) {
    attr(L"d").setString(c.text);
    EXPECT_EQ(attr(L"d").getDate(), c.date) << c.text;
  }
}

TEST_F(XmlValues, ComparisonOperatorsMapToCodesByTheirFirstCharacters) {
  struct {
    const wchar_t* text;
    int code;
  } cases[] = {{L"=", 0}, {L"<>", 1}, {L"<x", 1}, {L"<", 2}, {L"<=", 3}, {L">", 4}, {L">=", 5}, {L">x", 5},
               {L"like", 6}, {L"LIKE", 6}, {L"between", 0}, {L"?", 0}, {L"", 0}};
  for (const auto& c : cases) {
    attr(L"op").setString(c.text);
    EXPECT_EQ(attr(L"op").getComparisonOperation(), c.code) << c.text;
  }
  for (int code = 0; code <= 6; ++code) {
    attr(L"op").setComparisonOperation(code);
    EXPECT_EQ(attr(L"op").getComparisonOperation(), code);
  }
  // 9 has no text form, so the setter leaves the previous like in place.
  attr(L"op").setComparisonOperation(9);
  EXPECT_EQ(text(L"op"), "like");  // unchanged
}

TEST_F(XmlValues, CheckedEnumerationsRefuseNumbersOutsideTheirTables) {
  attr(L"k").setLong(2);
  try {
    // KernelVariety has no value 2, and the message names both the number and the enumeration.
    attr(L"k").getKernelVariety();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid Value 2 for enum KernelVariety");
  }
  attr(L"k").setLong(300);
  EXPECT_THROW(attr(L"k").getMiningDataType(), std::runtime_error);
  attr(L"k").setLong(264);
  // 264 is in the MiningDataType table, while 300 is not.
  EXPECT_EQ(attr(L"k").getMiningDataType(), 264);
  attr(L"k").setLong(11);
  EXPECT_EQ(attr(L"k").getStandardPowerDegrees(), 11);
  attr(L"k").setLong(3);
  EXPECT_THROW(attr(L"k").getLearningAlgorithm(), std::runtime_error);
}

TEST_F(XmlValues, ValuesThatCannotBeReadBackAreRefusedWithoutChangingTheText) {
  attr(L"v").setString(L"kept");
  // An SCODE, infinity and a float NaN have no text that reads back, so each is refused before the
  // stored text is touched.
  for (const Variant& v : {Variant::fromScode(5), Variant(std::numeric_limits<double>::infinity()),
                           Variant(std::nanf(""))}) {
    EXPECT_THROW(attr(L"v").setVariant(v), std::runtime_error);
    EXPECT_EQ(text(L"v"), "kept");
  }
}

TEST_F(XmlValues, ElementAttributesHaveDefaultsAndCanBeTrimmed) {
  // The read helpers return the default for an absent attribute without creating it.
  EXPECT_EQ(root.readLong(L"missing", 7), 7);
  EXPECT_TRUE(root.isAttributeMissing(L"missing"));  // reading added nothing
  EXPECT_TRUE(root.readBool(L"missing", true));
  EXPECT_EQ(root.readString(L"missing", L"d"), L"d");
  try {
    // Unlike the read helpers, attribute throws attribute_missing naming the attribute.
    root.attribute(L"missing");
    FAIL() << "no exception";
  } catch (const attribute_missing& e) {
    EXPECT_STREQ(e.what(), "Missing attribute; name=missing");
  }
  root.ensureAttribute(L"x");
  EXPECT_FALSE(root.isAttributeMissing(L"x"));
  EXPECT_EQ(root.attribute(L"x").getString(), L"");
  root.ensureAttribute(L"name").setString(L"n");
  root.ensureAttribute(L"a");
  root.ensureAttribute(L"b");
  // The kept name is matched regardless of case, so Name keeps name while x, a and b are removed.
  root.removeAttributesExcept(L"Name");
  std::vector<std::string> left;
  for (auto a : root.node().attributes()) left.emplace_back(a.name());
  EXPECT_EQ(left, std::vector<std::string>{"name"});
}

}  // namespace
}  // namespace orvane
