/*
 * Tests the functions that store a Variant as an XML element, with its VARTYPE number in a vt
 * attribute and its value as the element text. Values go in through writeVariantElement or
 * writeVariantList and come back through readVariantElement, readVariantList or readVariantValue.
 * The documents are either saved to a scratch folder and loaded again, or kept in memory under a
 * path that no test saves to. The tests check exact round trips under a comma-decimal locale,
 * reusing versus appending elements, refused types that change nothing, and errors on damaged
 * stored values.
 */
#include "platform/xml/variant_element.h"

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/utf8.h"
#include "platform/xml/xml_element.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

// Values of every type a model stores, among them texts and numbers that a loose text form
// would change.
std::vector<Variant> storableValues() {
  // The list mixes integer widths, a negative integer one beyond 2^53 that a double cannot hold, a
  // very large double, the smallest negative subnormal, a float, and texts with blanks or a comma
  // that a locale-aware parser would alter. Any lossy text form therefore shows up as a mismatch.
  return {Variant(),
          Variant::null(),
          Variant(std::int32_t{80}),
          Variant(std::int16_t{-7}),
          Variant(std::int64_t{-9007199254740993}),
          Variant(std::uint8_t{255}),
          Variant(std::uint32_t{4000000000u}),
          Variant(0.1 + 0.2),
          Variant(1e300),
          Variant(-5e-324),
          Variant(0.1f),
          Variant(L"  tcp  "),
          Variant(L""),
          Variant(L"1,5"),
          Variant::fromBool(true),
          Variant::fromBool(false),
          Variant::fromDate(43831.75),
          Variant::fromDate(43831.5 + 0.25 / 86400.0),  // a quarter second the date text cannot hold
          Variant::fromCurrency(Currency{123456789}),
          Variant::fromDecimal(Decimal{4, true, 0, 123456789012345ull})};
}

TEST(VariantElements, EveryStorableTypeRoundTripsThroughAFileUnderAGermanUserLocale) {
  ScratchFolder folder;
  // The locale is set before writing and set back only after the read, so both directions run
  // under the comma locale.
  setUserLocale(kLocaleGerman);
  const std::vector<Variant> values = storableValues();
  {
    // The inner scope destroys the document after the save, so the load below reads a finished
    // file.
    XmlDocument document(folder.wide("v.xml"), true, false, L"Root");
    // With appendNew set to true, each value gets its own Value element in order instead of
    // overwriting one.
    for (const Variant& v : values) writeVariantElement(document.documentElement(), L"Value", v, true);
    document.save();
  }
  XmlDocument loaded(folder.wide("v.xml"), false, false, L"");
  std::vector<Variant> back;
  // readVariantList collects every Value element in document order, so back[i] pairs with
  // values[i].
  readVariantList(loaded.documentElement(), L"Value", back);
  setUserLocale(kLocaleEnglishUS);
  ASSERT_EQ(back.size(), values.size());
  // operator== is used instead of EXPECT_EQ, and the index is streamed so that a failure names the
  // value that was lost.
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(back[i] == values[i]) << "value " << i;
}

TEST(VariantElements, TheElementHoldsTheTypeAndTheText) {
  // Nothing here is saved, so the nonexistent path is never touched.
  XmlDocument document(L"/nonexistent/v.xml", true, false, L"Root");
  XmlNode e = writeVariantElement(document.documentElement(), L"VariantValue", Variant(std::int32_t{80}), false);
  // vt holds the VARTYPE number (3 is VT_I4), and the text is the plain decimal.
  EXPECT_STREQ(e.attribute("vt").value(), "3");
  EXPECT_STREQ(e.child_value(), "80");
  // Without appendNew the same element is reused.
  EXPECT_EQ(writeVariantElement(document.documentElement(), L"VariantValue", Variant::null(), false), e);
  // 1 is VT_NULL: the element stays, but its type and text change.
  EXPECT_STREQ(e.attribute("vt").value(), "1");
  Variant out;
  // readVariantElement looks up the named child and decodes it, so vt 1 comes back as a null
  // Variant.
  readVariantElement(document.documentElement(), L"VariantValue", out);
  EXPECT_TRUE(out.isNull());
  // A by-reference value is stored as the value it refers to.
  Variant target(L"x");
  writeVariantValue(e, Variant::byRef(&target));
  // 8 is VT_BSTR, the type of target, not a by-reference type.
  EXPECT_STREQ(e.attribute("vt").value(), "8");
}

TEST(VariantElements, RefusedValuesChangeNothing) {
  XmlDocument document(L"/nonexistent/v.xml", true, false, L"Root");
  XmlNode root = document.documentElement();
  // One stored item is the baseline that the refused writes below must leave untouched.
  writeVariantList(root, L"Item", {Variant(std::int32_t{1})});
  // A two-element VT_I4 vector wrapped in a Variant is a type the writer refuses with a fixed
  // message.
  SafeArray array = SafeArray::vector(2, VT_I4);
  try {
    writeVariantElement(root, L"Item", Variant::fromArray(array), true);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Saving SafeArrays is not implemented");
  }
  // The first value is storable and the SCODE is not. The read below shows that the whole list is
  // checked before any child is replaced, so the old Item survives.
  EXPECT_THROW(writeVariantList(root, L"Item", {Variant(std::int32_t{2}), Variant::fromScode(1)}), std::runtime_error);
  std::vector<Variant> back;
  readVariantList(root, L"Item", back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].i4(), 1);
}

TEST(VariantElements, ListsReplaceEveryChildAndReadAtAnyDepth) {
  XmlDocument document(L"/nonexistent/v.xml", true, false, L"Root");
  XmlNode root = document.documentElement();
  // Other is added first to show that writing a list clears every child of the parent, not only
  // those named Item.
  appendChildElement(root, L"Other");
  writeVariantList(root, L"Item", {Variant(L"a"), Variant(std::int32_t{2})});
  EXPECT_FALSE(childElement(root, L"Other"));
  // appendChildElement returns the new Deeper node, so a third Item is placed one level down.
  writeVariantElement(appendChildElement(root, L"Deeper"), L"Item", Variant(L"c"), true);
  // back starts with one entry, and the size of 3 (two direct Items plus one nested) shows that
  // readVariantList replaces its contents instead of appending.
  std::vector<Variant> back{Variant(L"stale")};
  readVariantList(root, L"Item", back);
  ASSERT_EQ(back.size(), 3u);
  // Document order puts the nested Item after the two direct ones.
  EXPECT_EQ(back[2].bstr(), L"c");
}

TEST(VariantElements, BadStoredValuesAreErrors) {
  XmlDocument document(L"/nonexistent/v.xml", true, false, L"Root");
  XmlNode root = document.documentElement();
  XmlNode e = appendChildElement(root, L"V");
  // A fresh element with no vt fails with attribute_missing before its text is looked at.
  EXPECT_THROW(readVariantValue(e), attribute_missing);
  XmlElement(e).ensureAttribute(L"vt").setLong(VT_I4);
  XmlValue(e).setString(L"eighty");
  // Text that does not convert to the VT_I4 number is a ComError, not a default value.
  EXPECT_THROW(readVariantValue(e), ComError);
  XmlElement(e).ensureAttribute(L"vt").setLong(VT_DISPATCH);
  // VT_DISPATCH, an object type, cannot be read from text and is refused as a ComError too.
  EXPECT_THROW(readVariantValue(e), ComError);
  Variant out(L"unchanged");
  // A missing element is a ComError, and out is left as it was.
  EXPECT_THROW(readVariantElement(root, L"Missing", out), ComError);
  EXPECT_EQ(out.bstr(), L"unchanged");
}

}  // namespace
}  // namespace orvane
