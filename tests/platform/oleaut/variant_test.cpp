#include "platform/oleaut/variant.h"

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

TEST(Variant, NullTextIsDistinctFromEmptyText) {
  Variant nullText = Variant::nullText();
  Variant empty(L"");
  EXPECT_EQ(nullText.vt(), VT_BSTR);
  EXPECT_TRUE(nullText.isNullText());
  EXPECT_FALSE(empty.isNullText());
  EXPECT_EQ(nullText.bstr(), L"");
  EXPECT_FALSE(nullText == empty);
}

TEST(Variant, TypedAccessorRejectsOtherType) {
  Variant v(std::int32_t{7});
  EXPECT_EQ(v.i4(), 7);
  try {
    (void)v.r8();
    FAIL() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(e.source(), kConversionErrorSource);
  }
}

TEST(Variant, ArrayCopiesAreDeep) {
  SafeArray a = SafeArray::matrix(2, 3);
  a.at({1, 2}) = Variant(L"x");
  Variant v = Variant::fromArray(std::move(a));
  EXPECT_EQ(v.vt(), VT_ARRAY | VT_VARIANT);
  Variant copy = v;
  copy.array().at({1, 2}) = Variant(1.5);
  EXPECT_EQ(v.array().at({1, 2}).bstr(), L"x");
  // Element (j, r) sits at r * columns + j.
  EXPECT_EQ(v.array().data()[2 * 2 + 1].bstr(), L"x");
  EXPECT_THROW(v.array().at({2, 0}), ComError);
}

// Dimensions whose product overflows 64 bits or exceeds what a vector can hold are refused as
// out of memory, never wrapped into a smaller array.
TEST(SafeArray, ElementCountsThatCannotBeHeldAreOutOfMemory) {
  const std::int64_t huge = std::int64_t{1} << 40;
  for (const auto& [columns, rows] : {std::pair{huge, huge}, std::pair{huge, std::int64_t{1} << 23},
                                      std::pair{std::int64_t{1} << 62, std::int64_t{4}},
                                      std::pair{huge, std::int64_t{1} << 20}}) {
    try {
      SafeArray::matrix(columns, rows);
      FAIL() << columns << " x " << rows << " was made";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_OUTOFMEMORY) << columns << " x " << rows;
    }
  }
  EXPECT_EQ(SafeArray::matrix(0, huge).data().size(), 0u);
}

TEST(Variant, ByRefReachesTarget) {
  Variant target(L"abc");
  Variant ref = Variant::byRef(&target);
  EXPECT_EQ(ref.vt(), VT_BYREF | VT_BSTR);
  EXPECT_EQ(ref.deref().bstr(), L"abc");
}

TEST(Variant, MoveLeavesSourceEmpty) {
  Variant a(L"text");
  Variant b(std::move(a));
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(b.bstr(), L"text");
}

struct Utf8Case {
  std::string bytes;
  std::wstring text;
};

TEST(Utf8, DecodesAndReplacesInvalidBytes) {
  const Utf8Case cases[] = {
      {"abc", L"abc"},
      {"\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
      {"a\xFF" "b", L"a\uFFFDb"},
      {"\xC0\xAF", L"\uFFFD\uFFFD"},        // overlong '/'
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xE2\x82", L"\uFFFD\uFFFD"},        // truncated
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromUtf8(c.bytes), c.text) << c.bytes;
  }
  EXPECT_EQ(toUtf8(L"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}

// Runs of ASCII are narrowed in bulk: what lies around them, and what was in the text before,
// must come out as it did character by character.
TEST(Utf8, EncodesAsciiRunsAndOtherCharactersAfterWhatIsThere) {
  const Utf8Case cases[] = {
      {"", L""},
      {"plain ascii text, long enough to be a run", L"plain ascii text, long enough to be a run"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC" "10", L"\u00E9t\u00E9 \u20AC10"},
      {"a\xF0\x9F\x98\x80" "b", L"a\U0001F600b"},
      {"x\xEF\xBF\xBDy", std::wstring(L"x") + wchar_t(0xD800) + L"y"},  // a lone surrogate
      {"\x7F\xC2\x80", L"\u007F\u0080"},                                 // the edge of ASCII
  };
  for (const auto& c : cases) {
    std::string out = "kept:";
    appendUtf8(c.text, out);
    EXPECT_EQ(out, "kept:" + c.bytes) << c.bytes;
    EXPECT_EQ(toUtf8(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace orvane
