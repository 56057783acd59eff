#include "analysis/datasource/value_dictionary.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/oleaut/com_error.h"

namespace orvane {
namespace {

ValueDictionary letters(std::initializer_list<const wchar_t*> texts) {
  ValueDictionary d;
  for (const wchar_t* t : texts) d.add(Variant(t));
  return d;
}

TEST(ValueDictionary, NumbersDistinctValuesInOrderOfFirstAddition) {
  ValueDictionary d;
  EXPECT_EQ(d.add(Variant(L"tcp")), 0);
  EXPECT_EQ(d.add(Variant(L"udp")), 1);
  EXPECT_EQ(d.add(Variant(L"TCP")), 0);
  EXPECT_EQ(d.add(Variant(L"tcp ")), 0);
  EXPECT_EQ(d.add(Variant(std::int32_t{80})), 2);
  EXPECT_EQ(d.add(Variant(80.0)), 2) << "one number in two types is one value";
  EXPECT_EQ(d.add(Variant::null()), 3);
  EXPECT_EQ(d.add(Variant()), 3) << "EMPTY and NULL are one value";
  // "icmp" sorts before "tcp" but still gets the next index.
  EXPECT_EQ(d.add(Variant(L"icmp")), 4);

  ASSERT_EQ(d.size(), 5);
  EXPECT_EQ(d.valueAt(0), Variant(L"tcp")) << "the first form added is kept";
  EXPECT_EQ(d.entryAt(0).count, 3);
  EXPECT_EQ(d.entryAt(1).count, 1);
  EXPECT_EQ(d.entryAt(2).count, 2);
  EXPECT_EQ(d.entryAt(3).count, 2);
  EXPECT_EQ(d.valueAt(4), Variant(L"icmp"));

  auto found = d.find(Variant(L" UDP\t"));
  ASSERT_NE(found, d.end());
  EXPECT_EQ(found->second.index, 1);
  EXPECT_EQ(d.find(Variant(L"gre")), d.end());
  EXPECT_THROW(d.valueAt(5), std::out_of_range);
  EXPECT_THROW(d.valueAt(-1), std::out_of_range);
}

TEST(ValueDictionary, SetCountKeepsTheStoredCount) {
  ValueDictionary d = letters({L"a"});
  auto entry = d.setCount(Variant(L"new"), 7);
  EXPECT_EQ(entry->second.index, 1);
  EXPECT_EQ(entry->second.count, 7) << "not 8: the stored count replaces the added one";
  d.setCount(Variant(L"A"), 4);
  EXPECT_EQ(d.entryAt(0).count, 4);
  EXPECT_EQ(d.size(), 2);
}

TEST(ValueDictionary, EraseRangeRenumbersLaterEntries) {
  struct Case {
    std::int32_t from, to;
    std::vector<const wchar_t*> left;
  };
  const Case cases[] = {
      {1, 3, {L"a", L"d"}},
      {0, 1, {L"b", L"c", L"d"}},
      {2, 2, {L"a", L"b", L"c", L"d"}},
      {3, 1, {L"a", L"b", L"c", L"d"}},
      {2, 99, {L"a", L"b"}},
      {-5, 1, {L"b", L"c", L"d"}},
  };
  for (const Case& c : cases) {
    ValueDictionary d = letters({L"a", L"b", L"c", L"d"});
    d.eraseRange(c.from, c.to);
    ASSERT_EQ(d.size(), static_cast<std::int32_t>(c.left.size())) << c.from << ".." << c.to;
    for (std::int32_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(d.valueAt(i), Variant(c.left[static_cast<std::size_t>(i)]));
      EXPECT_EQ(d.entryAt(i).index, i);
      EXPECT_EQ(d.find(d.valueAt(i))->second.index, i);
    }
  }
  ValueDictionary d = letters({L"a", L"b", L"c", L"d"});
  d.eraseRange(1, 3);
  EXPECT_EQ(d.find(Variant(L"b")), d.end());
  EXPECT_EQ(d.add(Variant(L"e")), 2) << "new values continue after the remaining ones";
}

TEST(ValueDictionary, CopiesAreIndependent) {
  ValueDictionary original = letters({L"x", L"y", L"x"});
  ValueDictionary copy(original);
  ValueDictionary assigned;
  assigned.add(Variant(L"old"));
  assigned.assign(original);
  original.eraseRange(0, 1);
  original.add(Variant(L"z"));
  for (const ValueDictionary* d : {&copy, &assigned}) {
    ASSERT_EQ(d->size(), 2);
    EXPECT_EQ(d->valueAt(0), Variant(L"x"));
    EXPECT_EQ(d->entryAt(0).count, 2);
    EXPECT_EQ(d->find(Variant(L"y"))->second.index, 1);
    EXPECT_EQ(d->find(Variant(L"old")), d->end());
  }
  ValueDictionary moved(std::move(copy));
  EXPECT_EQ(moved.valueAt(1), Variant(L"y"));
  moved.eraseRange(0, 1);
  EXPECT_EQ(moved.find(Variant(L"y"))->second.index, 0);
}

// The dictionary outlives the variables that by-reference values point at.
TEST(ValueDictionary, ByReferenceValueIsEnteredAsItsReferent) {
  ValueDictionary d;
  {
    Variant target(L"tcp");
    EXPECT_EQ(d.add(Variant::byRef(&target)), 0);
    target = Variant(L"udp");
  }
  EXPECT_FALSE(d.valueAt(0).isByRef());
  EXPECT_EQ(d.valueAt(0), Variant(L"tcp"));
  EXPECT_EQ(d.add(Variant(L"TCP")), 0);
  EXPECT_EQ(d.add(Variant(L"udp")), 1);
}

TEST(ValueDictionary, TextsOfValuesInIndexOrder) {
  ValueDictionary d;
  d.add(Variant::null());
  d.add(Variant(L"x"));
  d.add(Variant(std::int32_t{5}));
  d.add(Variant(2.5));
  EXPECT_EQ(variantsToStrings(d), (std::vector<std::wstring>{L"", L"x", L"5", L"2.5"}));
  EXPECT_TRUE(variantsToStrings(ValueDictionary()).empty());
}

}  // namespace
}  // namespace orvane
