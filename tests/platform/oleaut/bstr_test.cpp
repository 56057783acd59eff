/*
 * Checks that Bstr keeps null text apart from empty text, including through a Variant and back. It
 * also checks that fromVariant accepts only text, following a by-reference variant to its target,
 * and otherwise throws DISP_E_TYPEMISMATCH.
 */
#include "platform/oleaut/bstr.h"

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"

namespace orvane {
namespace {

TEST(Bstr, NullTextIsDistinctFromEmptyTextThroughVariants) {
  const Bstr null;
  const Bstr empty(L"");
  const Bstr fromNullPointer(static_cast<const wchar_t*>(nullptr));
  EXPECT_TRUE(null.isNull());
  EXPECT_TRUE(fromNullPointer.isNull());
  EXPECT_FALSE(empty.isNull());
  // A null Bstr reads as empty text, yet it still compares unequal to an empty one.
  EXPECT_EQ(null.text(), L"");
  EXPECT_NE(null, empty);

  EXPECT_TRUE(null.toVariant().isNullText());
  EXPECT_EQ(empty.toVariant(), Variant(L""));
  // The last entry holds an embedded zero and its length of 3 must survive the round trip.
  for (const Bstr& b : {null, empty, Bstr(L"ab\u00E9"), Bstr(std::wstring(L"x\0y", 3))})
    EXPECT_EQ(Bstr::fromVariant(b.toVariant()), b);
}

TEST(Bstr, OnlyTextVariantsConvert) {
  Variant target(L"ref");
  EXPECT_EQ(Bstr::fromVariant(Variant::byRef(&target)).text(), L"ref");
  // These cover empty, null, integer and floating variants.
  for (const Variant& v : {Variant(), Variant::null(), Variant(std::int32_t{1}), Variant(2.5)}) {
    try {
      Bstr::fromVariant(v);
      ADD_FAILURE() << "type " << v.vt() << " converted";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
    }
  }
}

}  // namespace
}  // namespace orvane
