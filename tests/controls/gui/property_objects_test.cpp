// The property objects hosts fill a grid through: finding by position and id, the kinds of keys
// accepted, choices from arrays, captions, id truncation, filters, and stale objects.
#include <gtest/gtest.h>

#include "controls/gui/property_objects.h"
#include "platform/oleaut/com_error.h"
#include "tests/controls/gui/com_failure.h"
#include "tests/controls/gui/property_test_support.h"

namespace orvane {
namespace {

using testing::bstrArray;
using testing::variantArray;
using testing_gui::failureOf;

// Uses the shared grid fixture, so each test gets a new PropertyList that is shown, focused and
// wired to a recording observer before the test body runs.
class PropertyObjects : public testing::GridTest {};

// Integer keys are read two ways: the small key 2 is a zero-based position and picks the third
// category added, while 1005 and 1003 match category ids; a 16-bit key works as well as a 32-bit
// one.
TEST_F(PropertyObjects, FindCategoryByPositionBelow1000AndByIdFrom1000) {
  auto set = list->categories();
  set->addCategory(1003, L"First");
  set->addCategory(1004, L"Second");
  set->addCategory(1005, L"Third");
  EXPECT_EQ(set->count(), 3);
  EXPECT_EQ(set->findCategory(Variant(std::int32_t{2}))->name(), L"Third");
  EXPECT_EQ(set->findCategory(Variant(std::int16_t{1005}))->name(), L"Third");
  EXPECT_EQ(set->findCategory(Variant(std::int32_t{1003}))->name(), L"First");
  // One rejected lookup: the key passed and the HRESULT the failure must carry.
  struct Case {
    Variant key;
    HRESULT expected;
  };
  const Case cases[] = {
      {Variant(std::int32_t{1006}), E_INVALIDARG},  // no such id
      {Variant(std::int32_t{3}), E_INVALIDARG},     // position past the end
      {Variant(std::int32_t{-1}), E_INVALIDARG},
      {Variant(L"Third"), E_NOTIMPL},  // names are not looked up
      {Variant(2.0), E_NOTIMPL},
  };
  // Numeric keys that miss fail as invalid arguments (1006 is no id, 3 is one past positions 0 to
  // 2, -1 is below them), while text and floating-point keys fail as not implemented, since no
  // name lookup is done.
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] { set->findCategory(c.key); }), c.expected);
  }
  // getItemAt bounds positions the same way: three categories leave 3 out of range.
  EXPECT_EQ(failureOf([&] { set->getItemAt(3); }), E_INVALIDARG);
}

// Each typed find accepts only items of its own kind, and the path find alone turns numeric text
// such as "7" into an id.
TEST_F(PropertyObjects, FindsTakeNumericKeysAndPathFindsAlsoConvertibleText) {
  auto cat = category(1000, L"Paths");
  cat->addPathProperty(7, L"Database", L"/data/a.mdb");
  cat->addStringProperty(8, L"Host", L"db1");
  EXPECT_EQ(cat->findPathProperty(Variant(L"7"))->value(), L"/data/a.mdb");
  EXPECT_EQ(cat->findPathProperty(Variant(std::int16_t{7}))->name(), L"Database");
  // The string find does not convert text, even when it is all digits.
  EXPECT_EQ(failureOf([&] { cat->findStringProperty(Variant(L"8")); }), E_NOTIMPL);
  // No item has id 9, so a well-formed key still fails as invalid.
  EXPECT_EQ(failureOf([&] { cat->findStringProperty(Variant(std::int32_t{9})); }), E_INVALIDARG);
  EXPECT_EQ(failureOf([&] { cat->findPathProperty(Variant(L"x")); }), E_NOTIMPL);
  // An item of another kind than the find names is refused, never handed out as that kind.
  EXPECT_EQ(failureOf([&] { cat->findBoolProperty(Variant(std::int32_t{8})); }), E_INVALIDARG);
  // Id 8 holds a plain string item, so the path find refuses it as well.
  EXPECT_EQ(failureOf([&] { cat->findPathProperty(Variant(std::int32_t{8})); }), E_INVALIDARG);
  // The string find serves a path item too.
  EXPECT_EQ(cat->findStringProperty(Variant(std::int32_t{7}))->value(), L"/data/a.mdb");
}

// getPropertyType reports one code per kind, and a popup edit reports the string code.
TEST_F(PropertyObjects, PropertyTypeCodesAndPopupItemsReadAsStrings) {
  auto cat = category(1000, L"All");
  cat->addStringProperty(1, L"s", L"text");
  cat->addSecretProperty(2, L"p", L"pw");
  cat->addPathProperty(3, L"f", L"/x");
  cat->addBoolProperty(4, L"b", bstrArray({L"No", L"Yes"}), 1);
  cat->addChoiceProperty(5, L"c", bstrArray({L"a"}), 0);
  cat->addPopupEdit(6, L"e", L"filter text", L"Edit", {}, {});
  // Pairs of (id, expected type code): string 0, secret 1, path 2, bool 3, choice 4, popup edit 0.
  const std::pair<int, int> expected[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 0}};
  for (auto [id, code] : expected) {
    EXPECT_EQ(cat->getPropertyType(Variant(std::int32_t{id})), code) << "id " << id;
  }
  // Because it reads as a string, the popup edit is served by the string find, and its value is
  // the filter text it was added with.
  EXPECT_EQ(cat->findStringProperty(Variant(std::int32_t{6}))->value(), L"filter text");
  EXPECT_EQ(cat->findSecretProperty(Variant(std::int32_t{2}))->value(), L"pw");
  // The secret find refuses the plain string item with id 1.
  EXPECT_EQ(failureOf([&] { cat->findSecretProperty(Variant(std::int32_t{1})); }), E_INVALIDARG);
  // All six kinds count as items of the category.
  EXPECT_EQ(cat->count(), 6);
}

// Choices can come as an array of BSTRs or an array of VARIANTs, and both read back as an array of
// BSTRs.
TEST_F(PropertyObjects, ChoicesFromArraysOfTextsAndOfVariants) {
  auto cat = category(1000, L"Choices");
  auto texts = cat->addChoiceProperty(1, L"t", bstrArray({L"one", L"two", L"three"}), 1);
  // The BSTR array reads back unchanged and the selected index 1 is kept as given.
  EXPECT_EQ(texts->choices(), bstrArray({L"one", L"two", L"three"}));
  EXPECT_EQ(texts->value(), 1);
  // Each element of a VARIANT array is turned into text: Null becomes "" and the integer 7 becomes
  // "7".
  auto mixed = cat->addChoiceProperty(
      2, L"v", variantArray({Variant(L"text"), Variant::null(), Variant(std::int32_t{7})}), 0);
  EXPECT_EQ(mixed->choices(), bstrArray({L"text", L"", L"7"}));
  // Writing choices keeps the selected index; writing the index stores any number.
  mixed->setChoices(bstrArray({L"x"}));
  mixed->setValue(5);
  EXPECT_EQ(mixed->value(), 5);
  EXPECT_EQ(mixed->choices(), bstrArray({L"x"}));
}

// Non-array choices make the add fail and add no item; on an existing item, the failed write
// clears its choices.
TEST_F(PropertyObjects, ChoicesThatAreNoArrayAddNothingAndLeaveNoChoicesOnWrite) {
  auto cat = category(1000, L"Choices");
  // A plain string is not split on its commas and is refused like any other value that is not an
  // array.
  EXPECT_EQ(failureOf([&] { cat->addChoiceProperty(1, L"c", Variant(L"a,b"), 0); }), E_INVALIDARG);
  // An array of 4-byte integers is refused, unlike the BSTR and VARIANT arrays accepted above.
  SafeArray numbers = SafeArray::vector(2, VT_I4);
  EXPECT_EQ(failureOf([&] { cat->addChoiceProperty(1, L"c", Variant::fromArray(numbers), 0); }),
            E_INVALIDARG);
  // An element that does not convert to text fails with the conversion's error.
  SafeArray objects = SafeArray::vector(1, VT_VARIANT);
  // The only element is an error value, which has no text form.
  objects.data()[0] = Variant::fromScode(E_FAIL);
  EXPECT_EQ(failureOf([&] { cat->addChoiceProperty(1, L"c", Variant::fromArray(objects), 0); }),
            DISP_E_TYPEMISMATCH);
  // None of the three failed adds left a partly built item behind.
  EXPECT_EQ(cat->count(), 0);
  auto choice = cat->addChoiceProperty(2, L"c", bstrArray({L"a", L"b"}), 0);
  // The failed write is reported as invalid...
  EXPECT_EQ(failureOf([&] { choice->setChoices(Variant(std::int32_t{1})); }), E_INVALIDARG);
  // ...and the earlier {"a", "b"} is gone, so the choices read back as an empty array.
  EXPECT_EQ(choice->choices(), bstrArray({}));
}

// A bool item takes its checkbox caption from the last element of its name array and reads any
// nonzero start value as true.
TEST_F(PropertyObjects, BoolCaptionIsTheLastAlternativeName) {
  auto cat = category(1000, L"Flags");
  // Start value 5 is nonzero, so value() is true, and the caption is "On", the second of the two
  // names.
  auto two = cat->addBoolProperty(1, L"Enabled", variantArray({Variant(L"Off"), Variant(L"On")}), 5);
  EXPECT_TRUE(two->value());
  EXPECT_EQ(std::static_pointer_cast<PropertyCheckbox>(two->row())->caption(), L"On");
  // An empty name array leaves the caption empty, and start value 0 reads as false.
  auto none = cat->addBoolProperty(2, L"Empty", variantArray({}), 0);
  EXPECT_EQ(none->row()->caption(), L"");
  EXPECT_FALSE(none->value());
  // A name argument that is not an array fails, so the category still holds only the two items
  // added above.
  EXPECT_EQ(failureOf([&] { cat->addBoolProperty(3, L"Bad", Variant(L"On"), 0); }), E_INVALIDARG);
  EXPECT_EQ(cat->count(), 2);
}

// Ids keep only their low 16 bits, read back as signed.
TEST_F(PropertyObjects, IdsAreStoredIn16Bits) {
  auto cat = category(1000, L"Ids");
  // 70000 - 65536 = 4464, so the stored id is 4464.
  auto item = cat->addStringProperty(70000, L"Wide", L"");
  EXPECT_EQ(item->uniqueId(), 4464);
  // The full 70000 no longer matches anything, while 4464 finds the item.
  EXPECT_EQ(failureOf([&] { cat->findStringProperty(Variant(std::int32_t{70000})); }), E_INVALIDARG);
  EXPECT_EQ(cat->findStringProperty(Variant(std::int32_t{4464}))->name(), L"Wide");
  // 0xFFFF is 65535, which reads as -1 in a signed 16-bit value.
  auto negative = cat->addStringProperty(0xFFFF, L"Minus one", L"");
  EXPECT_EQ(negative->uniqueId(), -1);
  EXPECT_EQ(cat->findStringProperty(Variant(std::int32_t{-1}))->name(), L"Minus one");
  // Ids need not be unique: the first match wins.
  cat->addStringProperty(4464, L"Second", L"");
  // "Wide" and "Second" both have id 4464, and the search returns "Wide", the one added first.
  EXPECT_EQ(cat->findStringProperty(Variant(std::int16_t{4464}))->name(), L"Wide");
}

// Filter text reads back exactly as written, a null BSTR clears it, and the row splits it into
// (description, pattern) pairs.
TEST_F(PropertyObjects, FileFiltersReadBackAsWritten) {
  auto path = category(1000, L"Files")->addPathProperty(1, L"Database", L"");
  // Descriptions and patterns alternate between '|' separators, and the text ends in "||".
  const std::wstring filters = L"MS Access Files (*.mdb)|*.mdb|All Files (*.*)|*.*||";
  path->setFileFilters(filters);
  EXPECT_EQ(path->fileFilters(), filters);
  // After filters are set, browseButtonClicked reads true.
  EXPECT_TRUE(path->browseButtonClicked());
  // A null BSTR clears the filters to an empty string.
  path->setFileFilters(Bstr());
  EXPECT_EQ(path->fileFilters(), L"");
  path->setFileFilters(filters);
  // The closing "||" adds no third pair, so the two descriptions give exactly two pairs, the
  // second being ("All Files (*.*)", "*.*").
  const auto pairs = std::static_pointer_cast<PropertyItemPath>(path->row())->filterPairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1], std::make_pair(std::wstring(L"All Files (*.*)"), std::wstring(L"*.*")));
}

// Null BSTR texts read back as empty strings, and the item flags read back as booleans.
TEST_F(PropertyObjects, NullTextsAreEmptyAndFlagsReadBackAsBooleans) {
  auto cat = category(1000, L"Texts");
  auto item = cat->addStringProperty(1, Bstr(), Bstr());
  EXPECT_EQ(item->name(), L"");
  EXPECT_EQ(item->value(), L"");
  cat->setCheckboxCaption(Bstr());
  EXPECT_EQ(cat->checkboxCaption(), L"");
  // Only two flags are set, so isDateTime keeps its default false.
  item->setIsInteger(true);
  item->setIsReadonly(true);
  EXPECT_TRUE(item->isInteger());
  EXPECT_TRUE(item->isReadonly());
  EXPECT_FALSE(item->isDateTime());
  // The parent chain goes from item to its category, id 1000, and then to the category set, which
  // holds this one category.
  EXPECT_EQ(item->parent()->uniqueId(), 1000);
  EXPECT_EQ(item->parent()->parent()->count(), 1);
}

// Wrappers taken before clearAll fail with RPC_E_DISCONNECTED instead of acting on the emptied
// list.
TEST_F(PropertyObjects, ObjectsOfAClearedListReportThatTheyAreStale) {
  auto set = list->categories();
  auto cat = set->addCategory(1000, L"Old");
  auto item = cat->addStringProperty(1, L"Name", L"v");
  auto choice = cat->addChoiceProperty(2, L"Choice", bstrArray({L"a"}), 0);
  // The refresh builds rows for the category and its items before the list is cleared.
  list->refreshNow();
  list->clearAll();
  // One call on each kind of wrapper held: the category set, the category, a string item and a
  // choice item, covering both reads and writes.
  const std::function<void()> calls[] = {
      [&] { set->count(); },
      [&] { set->addCategory(1001, L"New"); },
      [&] { cat->name(); },
      [&] { cat->addStringProperty(3, L"x", L""); },
      [&] { cat->expand(); },
      [&] { item->value(); },
      [&] { item->setValue(L"x"); },
      [&] { choice->undoChange(0); },
  };
  // Every call, reads included, fails with the same disconnection error.
  for (const auto& call : calls) EXPECT_EQ(failureOf(call), RPC_E_DISCONNECTED);
  EXPECT_EQ(list->rowCount(), 0);
  // A category set fetched again after the clear is a live, empty set.
  EXPECT_EQ(list->categories()->count(), 0);
}

// Disabled items and hidden categories are left out of the rows, and changes appear only after
// refreshNow.
TEST_F(PropertyObjects, DisabledItemsAndHiddenCategoriesAreNotListed) {
  auto first = category(1000, L"First");
  first->addStringProperty(1, L"A", L"");
  first->addStringProperty(2, L"B", L"");
  auto second = category(1001, L"Second");
  second->addStringProperty(3, L"C", L"");
  second->setVisible(false);
  // Disables item B by its id 2.
  first->findStringProperty(Variant(std::int32_t{2}))->setEnabled(false);
  list->refreshNow();
  // Hiding Second leaves out its item C as well as its own row, and First is listed already
  // expanded.
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"First", L"A"}));
  EXPECT_TRUE(first->row()->expanded());
  // Changes show only at the next refresh.
  first->enableProperties(false);
  EXPECT_EQ(list->rowCount(), 2);
  list->refreshNow();
  // With all its items disabled, First is listed alone.
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"First"}));
  second->setVisible(true);
  list->refreshNow();
  // Showing Second again brings back both its row and item C.
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"First", L"Second", L"C"}));
}

// expand places a category's items under that category's own row, whatever row is selected, and a
// second call adds nothing.
TEST_F(PropertyObjects, ExpandIsAnchoredOnItsCategoryAndSafeToRepeat) {
  auto first = category(1000, L"First");
  first->addStringProperty(1, L"A", L"");
  auto second = category(1001, L"Second");
  second->addStringProperty(2, L"B", L"");
  second->addStringProperty(3, L"C", L"");
  list->refreshNow();
  // Toggling the Second row collapses it and removes B and C from the rows.
  list->toggleRow(rowNamed(L"Second"));
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"First", L"A", L"Second"}));
  list->selectRow(1);  // the row selected does not decide where the items go
  // The second call must not insert B and C a second time.
  second->expand();
  second->expand();
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"First", L"A", L"Second", L"B", L"C"}));
  EXPECT_TRUE(second->row()->expanded());
  // Expanding rows below the selected row leaves the selection on row 1.
  EXPECT_EQ(list->currentRow(), 1);
}

}  // namespace
}  // namespace orvane
