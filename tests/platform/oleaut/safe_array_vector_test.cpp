/*
 * Checks SafeArrayVector, a one-dimensional vector kept in a Variant's array, and the helpers that
 * build variant arrays from lists. attach takes the caller's array when it already has the wanted
 * element type, leaving the caller empty. Otherwise it builds a copy with each element converted,
 * leaving the caller's array as it was. When it refuses, it throws and takes nothing. Elements are
 * read by index through at and size, and detach returns the array as a Variant.
 */
#include "platform/oleaut/safe_array_vector.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {
namespace {

// Copies the elements out by index, so a whole vector can be compared in one EXPECT_EQ.
std::vector<Variant> elementsOf(const SafeArrayVector& v) {
  std::vector<Variant> out;
  for (std::int64_t i = 0; i < v.size(); ++i) out.push_back(v.at(i));
  return out;
}

// An empty Variant attaches as an empty vector rather than throwing.
TEST(SafeArrayVector, AttachTakesOverOrConverts) {
  Variant texts = makeBstrArray({L"a", L"b"});
  SafeArrayVector same = SafeArrayVector::attach(texts, VT_BSTR);
  EXPECT_EQ(elementsOf(same), (std::vector<Variant>{Variant(L"a"), Variant(L"b")}));
  EXPECT_TRUE(texts.isEmpty());  // taken over

  SafeArray numbers = SafeArray::vector(3, VT_I4);
  for (int i = 0; i < 3; ++i) numbers.data()[i] = Variant(std::int32_t{i + 1});
  Variant held = Variant::fromArray(numbers);
  Variant byReference = Variant::byRef(&held);
  SafeArrayVector converted = SafeArrayVector::attach(byReference, VT_BSTR);
  EXPECT_EQ(elementsOf(converted), (std::vector<Variant>{Variant(L"1"), Variant(L"2"), Variant(L"3")}));
  EXPECT_EQ(held, Variant::fromArray(numbers));  // copied: the caller's array stays
  EXPECT_EQ(converted.detach().vt(), VT_ARRAY | VT_BSTR);

  Variant empty;
  EXPECT_TRUE(SafeArrayVector::attach(empty).empty());
}

TEST(SafeArrayVector, AttachConvertsEachElementOfAVariantArray) {
  // What a script's array is: VT_VARIANT elements of mixed types.
  SafeArray mixed = SafeArray::vector(3);
  mixed.data()[0] = Variant(std::int32_t{1});
  mixed.data()[1] = Variant(2.5);
  mixed.data()[2] = Variant(L"3");
  Variant held = Variant::fromArray(mixed);
  // Each element is converted on its own, so 1, 2.5 and "3" all become floats. The same held array
  // is attached twice because converting leaves it in place.
  const SafeArrayVector singles = SafeArrayVector::attach(held, VT_R4);
  EXPECT_EQ(elementsOf(singles), (std::vector<Variant>{Variant(1.0f), Variant(2.5f), Variant(3.0f)}));
  const SafeArrayVector texts = SafeArrayVector::attach(held, VT_BSTR);
  EXPECT_EQ(elementsOf(texts), (std::vector<Variant>{Variant(L"1"), Variant(L"2.5"), Variant(L"3")}));

  mixed.data()[2] = Variant(L"three");
  Variant bad = Variant::fromArray(mixed);
  try {
    SafeArrayVector::attach(bad, VT_R4);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
  }
  EXPECT_EQ(bad, Variant::fromArray(mixed));  // nothing taken
}

// A non-array and a two-dimensional array are each refused with std::invalid_argument and a
// message of their own, before anything is taken.
TEST(SafeArrayVector, AttachRefusesWhatIsNoVector) {
  Variant number(std::int32_t{5});
  Variant matrix = Variant::fromArray(SafeArray::matrix(2, 2));
  try {
    SafeArrayVector::attach(number);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid argument passed to attach()");
  }
  try {
    SafeArrayVector::attach(matrix);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Only one-dimensional arrays are supported");
  }
  EXPECT_EQ(matrix.array().dimensions(), 2);  // nothing taken
}

// resize keeps the leading elements and fills new slots with the given value. After shrinking to
// 0, detach returns an empty Variant. Indexing past the end throws ComError.
TEST(SafeArrayVector, ResizeKeepsAndFills) {
  SafeArrayVector v(2, Variant(L"x"));
  v.at(1) = Variant(L"y");
  v.resize(5, Variant(L"z"));
  EXPECT_EQ(elementsOf(v), (std::vector<Variant>{Variant(L"x"), Variant(L"y"), Variant(L"z"), Variant(L"z"),
                                                  Variant(L"z")}));
  v.resize(1);
  EXPECT_EQ(elementsOf(v), std::vector<Variant>{Variant(L"x")});
  EXPECT_THROW(v.at(1), ComError);
  v.resize(0);
  EXPECT_TRUE(v.detach().isEmpty());
  // A BSTR vector converts what it is filled with.
  SafeArrayVector texts(2, Variant(std::int32_t{7}), VT_BSTR);
  EXPECT_EQ(texts.at(0), Variant(L"7"));
}

// The helpers give zero-based arrays of the stated element type, but an empty list becomes an
// empty Variant, not a zero-length array.
TEST(VariantArrays, ListsBecomeArraysAndEmptyListsEmpty) {
  const Variant texts = makeVariantArrayFromStrings({L"Data Sources", L"Data Compiler"});
  ASSERT_EQ(texts.vt(), VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(texts.array().data(), (std::vector<Variant>{Variant(L"Data Sources"), Variant(L"Data Compiler")}));
  EXPECT_EQ(makeBstrArray({L"a"}).vt(), VT_ARRAY | VT_BSTR);
  EXPECT_EQ(makeVariantArray({Variant(1.0)}).array().lowerBound(1), 0);
  EXPECT_TRUE(makeBstrArray({}).isEmpty());
  EXPECT_TRUE(makeVariantArrayFromStrings({}).isEmpty());
  EXPECT_TRUE(makeVariantArray({}).isEmpty());
}

}  // namespace
}  // namespace orvane
