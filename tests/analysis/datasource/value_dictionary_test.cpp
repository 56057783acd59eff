/*
 * Checks ValueDictionary, which gives each distinct value an index in order of first addition and
 * keeps a count per value; values match ignoring case and surrounding blanks, a number across
 * numeric types, and EMPTY with NULL. Iteration yields entries in value order while valueAt and
 * entryAt go by index, so the tests check both orders after add, setCount, eraseRange, copying,
 * moving and swapping. assignDistinct fills a dictionary at once and, on a repeated value, returns
 * the first repeat's position and leaves the dictionary as it was.
 */
#include "analysis/datasource/value_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/oleaut/com_error.h"

namespace orvane {
namespace {

// Uses add, so a repeated text raises a count instead of making an entry.
ValueDictionary letters(std::initializer_list<const wchar_t*> texts) {
  ValueDictionary d;
  for (const wchar_t* t : texts) d.add(Variant(t));
  return d;
}

// Counts after these adds: "tcp" 3 from tcp, TCP and "tcp "; "udp" 1; 80 2 from both types; NULL 2
// with EMPTY.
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

  // find matches as add does: the tab, the blanks and the case are ignored.
  auto found = d.find(Variant(L" UDP\t"));
  ASSERT_NE(found, d.end());
  EXPECT_EQ(found->second.index, 1);
  EXPECT_EQ(d.find(Variant(L"gre")), d.end());
  // Indices outside 0 to size minus one throw.
  EXPECT_THROW(d.valueAt(5), std::out_of_range);
  EXPECT_THROW(d.valueAt(-1), std::out_of_range);
}

// Values above every entry go in at the end, as a log's time stamps come; a value the ordering
// puts level with the last entry, in another form, is no new value.
TEST(ValueDictionary, ValuesAddedInRisingOrderKeepTheirIndicesAndOrder) {
  ValueDictionary d;
  const double day = 40176.0;
  // Each date is above every entry so far, so it takes the next index and goes last in value
  // order.
  for (int s = 0; s < 100; ++s) EXPECT_EQ(d.add(Variant::fromDate(day + s / 86400.0)), s);
  EXPECT_EQ(d.add(Variant::fromDate(day + 99 / 86400.0)), 99);
  // A double equal to the date's value matches it, bringing entry 99's count to 3.
  EXPECT_EQ(d.add(Variant(day + 99 / 86400.0)), 99) << "the last date's value as a double";
  // Below every entry, this date still takes the next index, 100, but iterates first among the
  // dates.
  EXPECT_EQ(d.add(Variant::fromDate(day - 1.0)), 100) << "below them all";
  EXPECT_EQ(d.add(Variant(L"Tcp")), 101);
  EXPECT_EQ(d.add(Variant(L"tcp ")), 101) << "the last entry in another case";
  // In the expected order this number comes before every date and the text after them.
  EXPECT_EQ(d.add(Variant(std::int32_t{7})), 102) << "a number among the dates";
  std::vector<std::int32_t> order;
  for (const auto& [value, entry] : d) order.push_back(entry.index);
  std::vector<std::int32_t> expected{102, 100};
  for (std::int32_t s = 0; s < 100; ++s) expected.push_back(s);
  expected.push_back(101);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(d.entryAt(99).count, 3);
  EXPECT_EQ(d.valueAt(99).vt(), VT_DATE) << "the first form added is kept";
}

TEST(ValueDictionary, SetCountKeepsTheStoredCount) {
  ValueDictionary d = letters({L"a"});
  // For an absent value setCount adds it at the next index with the given count; for a present one
  // it replaces the count, and "A" matches "a".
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
  // eraseRange removes indices from up to but not including to: {1, 3} drops b and c; an empty or
  // reversed range drops nothing; a to past the end stops at the end, and a negative from starts
  // at 0.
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
      // Remaining entries are renumbered without gaps, and find returns the new index.
      EXPECT_EQ(d.entryAt(i).index, i);
      EXPECT_EQ(d.find(d.valueAt(i))->second.index, i);
    }
  }
  ValueDictionary d = letters({L"a", L"b", L"c", L"d"});
  d.eraseRange(1, 3);
  EXPECT_EQ(d.find(Variant(L"b")), d.end());
  // Two entries remain, so the next index is 2.
  EXPECT_EQ(d.add(Variant(L"e")), 2) << "new values continue after the remaining ones";
}

TEST(ValueDictionary, CopiesAreIndependent) {
  // "x" is added twice, giving count 2.
  ValueDictionary original = letters({L"x", L"y", L"x"});
  ValueDictionary copy(original);
  ValueDictionary assigned;
  assigned.add(Variant(L"old"));
  // assign replaces "old" instead of merging with it.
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
  // A moved-to dictionary renumbers on erase like any other, y going from 1 to 0.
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
    // The entry takes the referent's value at the time of add; changing the target and letting it
    // go out of scope leaves the entry "tcp".
    EXPECT_EQ(d.add(Variant::byRef(&target)), 0);
    target = Variant(L"udp");
  }
  EXPECT_FALSE(d.valueAt(0).isByRef());
  EXPECT_EQ(d.valueAt(0), Variant(L"tcp"));
  EXPECT_EQ(d.add(Variant(L"TCP")), 0);
  EXPECT_EQ(d.add(Variant(L"udp")), 1);
}

// Values a saved dictionary may hold: texts that differ in case, blanks and scripts, numbers
// of several types, dates and NULL, in an order unrelated to their value order.
std::vector<Variant> mixedValues() {
  std::vector<Variant> values;
  const wchar_t* const words[] = {L"tcp", L"Udp", L"\u00C4rger", L"\u00E4rger2", L"\u0416ук", L"zeta", L"a b",
                                  L"[x]", L"_y", L"session-10", L"session-9", L"Session-100", L"\u0130z", L""};
  for (int i = 0; i < 40; ++i) {
    const std::wstring word = words[i % 14];
    values.push_back(Variant(i % 3 == 0 ? L" " + word + std::to_wstring(i) : word + std::to_wstring(i)));
  }
  for (int i = 0; i < 8; ++i) {
    values.push_back(Variant(std::int32_t{i * 7 - 20}));
    values.push_back(Variant(i * 2.25 + 0.5));
    values.push_back(Variant::fromDate(43831.0 + i));
  }
  values.push_back(Variant::null());
  values.push_back(Variant::fromBool(true));
  std::mt19937 rng(5);
  std::shuffle(values.begin(), values.end(), rng);
  return values;
}

TEST(ValueDictionary, DistinctValuesAssignedAtOnceEqualTheSameEnteredOneByOne) {
  const std::vector<Variant> values = mixedValues();
  ValueDictionary oneByOne;
  std::vector<std::int32_t> counts;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Counts cycle from 1 to 5, so an entry's count is checked as well as its value.
    counts.push_back(static_cast<std::int32_t>(i % 5 + 1));
    oneByOne.setCount(values[i], counts.back());
  }
  ASSERT_EQ(oneByOne.size(), static_cast<std::int32_t>(values.size())) << "the values are distinct";
  ValueDictionary atOnce;
  atOnce.add(Variant(L"replaced"));
  std::vector<Variant> taken = values;
  // -1 means no value repeated, and "replaced" is dropped.
  ASSERT_EQ(atOnce.assignDistinct(taken, counts), -1);
  ASSERT_EQ(atOnce.size(), oneByOne.size());
  for (std::int32_t i = 0; i < atOnce.size(); ++i) {
    EXPECT_EQ(atOnce.valueAt(i), oneByOne.valueAt(i)) << i;
    EXPECT_EQ(atOnce.entryAt(i).count, oneByOne.entryAt(i).count) << i;
  }
  std::vector<std::int32_t> orderAtOnce, orderOneByOne;
  for (const auto& [value, entry] : atOnce) orderAtOnce.push_back(entry.index);
  for (const auto& [value, entry] : oneByOne) orderOneByOne.push_back(entry.index);
  EXPECT_EQ(orderAtOnce, orderOneByOne) << "the same value order";
  // Lookups and additions afterwards behave as in a dictionary built one value at a time.
  EXPECT_EQ(atOnce.find(Variant(L"  TCP0 "))->second.index, oneByOne.find(Variant(L"tcp0"))->second.index);
  EXPECT_EQ(atOnce.find(Variant(L"replaced")), atOnce.end());
  EXPECT_EQ(atOnce.add(Variant(L"new")), oneByOne.add(Variant(L"new")));
  // Case matching goes beyond ASCII: both dictionaries give these two forms the same index.
  EXPECT_EQ(atOnce.add(Variant(L"\u00E4RGER21")), oneByOne.add(Variant(L"\u00C4rger21")));
}

TEST(ValueDictionary, AssigningARepeatedValueNamesTheFirstRepeatAndChangesNothing) {
  struct Case {
    const char* what;
    std::vector<Variant> values;
    std::int64_t repeat;
  };
  // The result is the position of the first value equal to an earlier one: in b, a, c, A, B that
  // is A at 3, ahead of B at 4.
  const Case cases[] = {
      {"case", {Variant(L"a"), Variant(L"b"), Variant(L"A")}, 2},
      {"blanks", {Variant(L"x "), Variant(L"\t x"), Variant(L"y")}, 1},
      {"Latin-1 and Cyrillic capitals", {Variant(L"\u00FC"), Variant(L"\u0416"), Variant(L"\u0436"), Variant(L"\u00DC")}, 2},
      {"a number in two types", {Variant(std::int32_t{80}), Variant(L"p"), Variant(80.0)}, 2},
      {"NULL and EMPTY", {Variant::null(), Variant(L"q"), Variant()}, 2},
      {"the earliest repeat of two", {Variant(L"b"), Variant(L"a"), Variant(L"c"), Variant(L"A"), Variant(L"B")}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "kept" stays the only entry after each refused assignment.
    ValueDictionary d = letters({L"kept"});
    std::vector<Variant> values = c.values;
    const std::vector<std::int32_t> counts(values.size(), 1);
    EXPECT_EQ(d.assignDistinct(values, counts), c.repeat);
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.valueAt(0), Variant(L"kept"));
    // The repeated value is still in the caller's vector at the returned position.
    EXPECT_EQ(values[static_cast<std::size_t>(c.repeat)], c.values[static_cast<std::size_t>(c.repeat)]);
  }
  ValueDictionary d;
  std::vector<Variant> values{Variant(L"a")};
  // One count per value is required; a size mismatch throws.
  EXPECT_THROW(d.assignDistinct(values, {1, 2}), std::invalid_argument);
}

// Entries live in blocks the dictionary owns: room freed by an erase is taken again, and
// moving, swapping or reusing a dictionary that was moved from must keep every entry where
// its lookups find it.
TEST(ValueDictionary, EntriesSurviveErasingMovingAndSwappingDictionaries) {
  auto numbered = [](const wchar_t* prefix, int from, int to) {
    ValueDictionary d;
    for (int i = from; i < to; ++i) d.add(Variant(prefix + std::to_wstring(i)));
    return d;
  };
  auto expectNumbered = [](const ValueDictionary& d, const wchar_t* prefix, std::vector<int> numbers) {
    ASSERT_EQ(d.size(), static_cast<std::int32_t>(numbers.size()));
    for (std::int32_t i = 0; i < d.size(); ++i) {
      const Variant expected(prefix + std::to_wstring(numbers[static_cast<std::size_t>(i)]));
      EXPECT_EQ(d.valueAt(i), expected);
      const auto found = d.find(expected);
      ASSERT_NE(found, d.end());
      EXPECT_EQ(found->second.index, i);
    }
  };
  auto range = [](int from, int to) {
    std::vector<int> numbers;
    for (int i = from; i < to; ++i) numbers.push_back(i);
    return numbers;
  };

  // 300 added, 280 erased, 300 more added: 320 entries, a0 to a9 then a290 to a599, indexed 0 to
  // 319.
  ValueDictionary a = numbered(L"a", 0, 300);
  a.eraseRange(10, 290);
  for (int i = 300; i < 600; ++i) a.add(Variant(L"a" + std::to_wstring(i)));
  std::vector<int> kept = range(0, 10);
  for (int i : range(290, 600)) kept.push_back(i);
  expectNumbered(a, L"a", kept);

  ValueDictionary b = numbered(L"b", 0, 50);
  // Move-assigned over 50 entries of its own.
  b = std::move(a);
  expectNumbered(b, L"a", kept);
  // The moved-from dictionary, once cleared, is used again.
  a.clear();
  for (int i = 0; i < 40; ++i) a.add(Variant(L"c" + std::to_wstring(i)));
  expectNumbered(a, L"c", range(0, 40));

  std::swap(a, b);
  expectNumbered(a, L"a", kept);
  expectNumbered(b, L"c", range(0, 40));
  {
    // b is copied from copy just before copy is destroyed, so b must hold entries of its own.
    ValueDictionary copy(a);
    a.clear();
    expectNumbered(copy, L"a", kept);
    b = copy;
  }
  expectNumbered(b, L"a", kept);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.add(Variant(L"again")), 0);
}

// NULL gives an empty text and numbers their plain form, listed by index.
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
