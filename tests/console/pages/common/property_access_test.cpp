// Reading a page's properties through a category object reached by name.
#include "console/pages/common/property_access.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/com/dispatch_object.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

class FakeProperty : public DispatchObject<FakeProperty> {
 public:
  // Exposes value as read/write and choices as read-only by name, which is all that
  // PropCategoryRef reaches.
  static MemberTable<FakeProperty> members() {
    return MemberTable<FakeProperty>()
        .property(L"value", 3, &FakeProperty::value, &FakeProperty::setValue)
        .get(L"choices", 5, &FakeProperty::choices);
  }
  Variant value() const { return value_; }
  void setValue(Variant v) { value_ = std::move(v); }
  Variant choices() const { return choices_; }

  Variant value_;
  Variant choices_;
};

// A category of properties by id: kind and object.
class FakeCategory : public DispatchObject<FakeCategory> {
 public:
  static MemberTable<FakeCategory> members() {
    // All five find methods share one lookup, so an id is found under any kind's method name; the
    // kind is only reported by getPropertyType.
    return MemberTable<FakeCategory>()
        .method(L"getPropertyType", 16, &FakeCategory::getPropertyType)
        .method(L"findStringProperty", 12, &FakeCategory::find)
        .method(L"findBoolProperty", 13, &FakeCategory::find)
        .method(L"findChoiceProperty", 14, &FakeCategory::find)
        .method(L"findSecretProperty", 17, &FakeCategory::find)
        .method(L"findPathProperty", 19, &FakeCategory::find);
  }
  // map::at throws std::out_of_range for an unknown id.
  std::int32_t getPropertyType(std::int32_t id) const { return items.at(id).first; }
  ComPtr<Dispatch> find(std::int32_t id) const {
    auto found = items.find(id);
    // An unknown id answers null instead of throwing.
    return found == items.end() ? nullptr : ComPtr<Dispatch>(found->second.second);
  }
  // Replaces any item already stored under the same id.
  ComPtr<FakeProperty> add(std::int32_t id, std::int32_t kind, Variant value) {
    auto item = makeCom<FakeProperty>();
    item->value_ = std::move(value);
    items[id] = {kind, item};
    return item;
  }
  std::map<std::int32_t, std::pair<std::int32_t, ComPtr<FakeProperty>>> items;
};

class PropertyAccess : public ::testing::Test {
 protected:
  PropertyAccess() {
    // Ids 1 to 7 hold text "12", empty text, a secret, a path, a check box, a choice with selected
    // index 2 out of three, and text "0.25".
    category_->add(1, 0, Variant(std::wstring(L"12")));
    category_->add(2, 0, Variant(std::wstring()));
    category_->add(3, 1, Variant(std::wstring(L"s3cret")));
    category_->add(4, 2, Variant(std::wstring(L"/var/log/fw.log")));
    category_->add(5, 3, Variant::fromBool(true));
    SafeArray periods = SafeArray::vector(3, VT_BSTR);
    periods.data()[0] = Variant(std::wstring(L"Use All Data"));
    periods.data()[1] = Variant(std::wstring(L"From a specific date to a specific date"));
    periods.data()[2] = Variant(std::wstring(L"Last X days"));
    // The choice's value is the selected index 2, so its text reads back as the third entry, "Last
    // X days".
    category_->add(6, 4, Variant(std::int32_t{2}))->choices_ = Variant::fromArray(std::move(periods));
    category_->add(7, 0, Variant(std::wstring(L"0.25")));
  }
  ComPtr<FakeCategory> category_ = makeCom<FakeCategory>();
  // Declared after category_, so it is built from a category that already exists, since members
  // initialise in declaration order.
  PropCategoryRef page_{category_};
};

TEST_F(PropertyAccess, TextOfEachKind) {
  EXPECT_EQ(page_[1].getText(), L"12");
  EXPECT_EQ(page_[3].getText(), L"s3cret");
  EXPECT_EQ(page_.at(4).getText(), L"/var/log/fw.log");
  EXPECT_EQ(page_[5].getText(), L"");  // a check box has no text
  // A choice's text is the entry at its selected index, not the index itself.
  EXPECT_EQ(page_[6].getText(), L"Last X days");
}

TEST_F(PropertyAccess, NumbersAndFlags) {
  EXPECT_EQ(page_[1].getInteger(), 12);
  EXPECT_EQ(page_[6].getInteger(), 2);  // the selected index
  // Empty text has no integer in it and throws std::runtime_error.
  EXPECT_THROW(page_[2].getInteger(), std::runtime_error);
  EXPECT_DOUBLE_EQ(page_[7].getDouble(), 0.25);
  EXPECT_FLOAT_EQ(page_[7].getFloat(), 0.25f);
  EXPECT_TRUE(page_[5].getBool());
  // setBool writes through to the FakeProperty, so the next getBool reads false.
  page_[5].setBool(false);
  EXPECT_FALSE(page_[5].getBool());
}

TEST_F(PropertyAccess, AMissingPropertyIsAnErrorNamingIt) {
  // Id 9 has a kind but a null object, so find answers null and getText reports E_INVALIDARG with
  // the id in its description.
  category_->items[9] = {0, nullptr};
  try {
    page_[9].getText();
    FAIL();
  } catch (const ComError& error) {
    EXPECT_EQ(error.hr(), E_INVALIDARG);
    EXPECT_NE(error.description().find(L"9"), std::wstring::npos);
  }
}

TEST(GuidText, NamesAControlClassInBraces) {
  // The GUID is written in upper-case hex groups 8-4-4-4-12 inside braces, the usual registry form
  // of a class id.
  EXPECT_EQ(guidToBstr(Guid{}), L"{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(guidToBstr(guid("A52231BF-852D-4DA3-99F5-F896ABA59A31")), L"{A52231BF-852D-4DA3-99F5-F896ABA59A31}");
}

}  // namespace
}  // namespace orvane
