// The automation objects through which hosts fill and read a property grid: PropCategorySet (all
// categories of one grid), PropCategory, and one object per item kind (StringProperty, which also
// stands for secret, path and popup-edit items, BoolProperty, ChoiceProperty, PathProperty,
// PopupEditorProperty).
//
// Every call that returns an object makes a new wrapper over the same row. A wrapper holds a weak
// reference to its row and a guarded pointer to its grid: it keeps neither alive. After the grid's
// ClearAll (or its destruction) every member of an older wrapper throws ComError
// RPC_E_DISCONNECTED with a sentence saying so, instead of touching a row that no longer exists.
//
// Failures throw ComError: E_INVALIDARG for a position outside the list, an id no item has, an
// item of another kind than the call names, choices that are not an array; E_NOTIMPL for a key
// of a type that is not accepted (names are not looked up); the conversion error for a value that
// does not convert.
//
// Adding and finding never redraw: the host calls RefreshNow or RefreshLater. Writing a value
// (an item's `value`, a category's `checked`) or undoing a change shows the new value at once, in
// the row's open editor too: a value a page puts back after refusing a change never stays
// hidden behind what the user typed.
//
// UndoChange: every item kind and a category's check box remember the value they held before
// the grid's last change of them (typed, ticked, browsed, chosen, answered by a popup's action);
// UndoChange puts it back once. A choice then tells the observer about the item; the other
// kinds tell nobody. A value only written through `value` is never undone.
// GUI-thread only.
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

#include "controls/gui/property_items.h"
#include "controls/gui/property_manager.h"
#include "idl/property_list.h"
#include "platform/com/dispatch_object.h"
#include "platform/com/member_table.h"
#include "platform/oleaut/bstr.h"
#include "platform/oleaut/hresult.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class PropertyList;
class PropCategory;
class StringProperty;
class BoolProperty;
class ChoiceProperty;
class PathProperty;
class PopupEditorProperty;

// The object was invoked after its grid was cleared or destroyed.
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);

// Kind codes of getPropertyType.
enum PropertyTypeCode : std::int32_t {
  kPropertyTypeString = 0,
  kPropertyTypeSecret = 1,
  kPropertyTypePath = 2,
  kPropertyTypeBool = 3,
  kPropertyTypeChoice = 4,
};

// Text arguments as hosts pass them: a null text (or NULL) is taken as empty text.
template <>
struct ArgTraits<Bstr> {
  static Bstr from(const Variant& v) {
    const Variant& value = v.deref();
    if (value.isNullText() || value.isEmptyOrNull()) return Bstr(L"");
    return Bstr(toText(value));
  }
  static Variant to(const Bstr& v) { return v.toVariant(); }
};

// What every wrapper holds besides its row: the grid it belongs to (none once it is destroyed).
class PropertyObject {
 public:
  PropertyList* list() const noexcept { return list_.data(); }

 protected:
  explicit PropertyObject(PropertyList* list);
  ~PropertyObject();
  [[noreturn]] static void throwStale();

 private:
  QPointer<PropertyList> list_;
};

class PropCategorySet : public DispatchObject<PropCategorySet, PropCategorySetSpec>,
                        public PropertyObject {
 public:
  PropCategorySet(std::weak_ptr<PropertyItemManager> manager, PropertyList* list)
      : PropertyObject(list), manager_(std::move(manager)) {}

  std::int32_t count() const;
  // The category at a 0-based position; E_INVALIDARG outside the list.
  ComPtr<PropCategory> getItemAt(std::int32_t index) const;
  ComPtr<PropCategory> addCategory(std::int32_t uniqueId, const Bstr& name);
  // A 2- or 4-byte integer: below 1000 a position, else the first category with that id.
  ComPtr<PropCategory> findCategory(const Variant& nameOrIndex) const;

 private:
  std::shared_ptr<PropertyItemManager> manager() const;
  std::weak_ptr<PropertyItemManager> manager_;
};

class PropCategory : public DispatchObject<PropCategory, PropCategorySpec>, public PropertyObject {
 public:
  PropCategory(std::weak_ptr<PropertyItemCategory> row, PropertyList* list)
      : PropertyObject(list), row_(std::move(row)) {}

  std::int16_t uniqueId() const;
  std::wstring name() const;
  std::int32_t count() const;
  bool visible() const;
  void setVisible(bool on);
  ComPtr<PropCategorySet> parent() const;
  bool showCheckbox() const;
  void setShowCheckbox(bool on);
  bool checked() const;
  void setChecked(bool on);
  void undoChange(std::int32_t fireNotification);
  std::wstring checkboxCaption() const;
  void setCheckboxCaption(const Bstr& caption);

  ComPtr<StringProperty> addStringProperty(std::int32_t id, const Bstr& name, const Bstr& value);
  ComPtr<StringProperty> addSecretProperty(std::int32_t id, const Bstr& name, const Bstr& value);
  ComPtr<PathProperty> addPathProperty(std::int32_t id, const Bstr& name, const Bstr& value);
  // The caption is the element at the upper bound of an array of texts (an empty array gives
  // none). Not an array: E_INVALIDARG and nothing is added.
  ComPtr<BoolProperty> addBoolProperty(std::int32_t id, const Bstr& name,
                                       const Variant& alternativeNames, std::int32_t value);
  // Choices from an array of BSTR or VARIANT; on failure nothing is added.
  ComPtr<ChoiceProperty> addChoiceProperty(std::int32_t id, const Bstr& name,
                                           const Variant& allChoices, std::int32_t value);
  // `actionObject` is kept alive by the row; `action` is how the popup editor calls it.
  ComPtr<PopupEditorProperty> addPopupEdit(std::int32_t id, const Bstr& name, const Bstr& value,
                                           const Bstr& buttonName, ComPtr<Dispatch> actionObject,
                                           PopupAction action);
  // The same with an automation object whose "onClick" (text, id) is the action; EMPTY, NULL,
  // an omitted argument or a null object give an item without action. The item is appended
  // first; an object without "onClick" then fails the call (DISP_E_UNKNOWNNAME).
  ComPtr<PopupEditorProperty> addPopupEditProperty(std::int32_t id, const Bstr& name,
                                                   const Bstr& value, const Bstr& buttonName,
                                                   const Variant& action);

  // Finds take the id in a VARIANT holding a 2- or 4-byte integer (path and popup finds also
  // accept anything that converts to one); other keys E_NOTIMPL, an unknown id or an item of
  // another kind E_INVALIDARG. The string find serves string, secret, path and popup-edit items.
  ComPtr<StringProperty> findStringProperty(const Variant& key) const;
  ComPtr<StringProperty> findSecretProperty(const Variant& key) const;
  ComPtr<BoolProperty> findBoolProperty(const Variant& key) const;
  ComPtr<ChoiceProperty> findChoiceProperty(const Variant& key) const;
  ComPtr<PathProperty> findPathProperty(const Variant& key) const;
  ComPtr<PopupEditorProperty> findPopupEditProperty(const Variant& key) const;
  std::int32_t getPropertyType(const Variant& key) const;

  void enableProperties(std::int32_t doEnable);
  // Lists the category's enabled items right below the category's own row (rows of them already
  // there are replaced, so a repeated call adds nothing) and marks it expanded.
  void expand();

  std::shared_ptr<PropertyItemCategory> row() const;

 private:
  std::shared_ptr<PropertyItem> find(const Variant& key, bool anyConvertible) const;
  template <class Row>
  std::shared_ptr<Row> append(std::shared_ptr<Row> item);
  std::weak_ptr<PropertyItemCategory> row_;
};

// Members shared by the item wrappers.
template <class Self, class Row, class Spec>
class ItemProperty : public DispatchObject<Self, Spec>, public PropertyObject {
 public:
  ItemProperty(std::weak_ptr<Row> row, PropertyList* list)
      : PropertyObject(list), row_(std::move(row)) {}

  std::int16_t uniqueId() const { return row()->uniqueId(); }
  std::wstring name() const { return row()->name(); }
  bool enabled() const { return row()->enabled(); }
  void setEnabled(bool on) { row()->setEnabled(on); }
  ComPtr<PropCategory> parent() const;

  std::shared_ptr<Row> row() const {
    auto p = row_.lock();
    if (!p) PropertyObject::throwStale();
    return p;
  }

 private:
  std::weak_ptr<Row> row_;
};

class StringProperty : public ItemProperty<StringProperty, PropertyItemString, StringPropertySpec> {
 public:
  using ItemProperty::ItemProperty;
  std::wstring value() const { return row()->value(); }
  void setValue(const Bstr& value);
  void undoChange(std::int32_t fireNotification);
  bool isInteger() const { return row()->integerOnly(); }
  void setIsInteger(bool on) { row()->setIntegerOnly(on); }
  bool isDateTime() const { return row()->dateTime(); }
  void setIsDateTime(bool on) { row()->setDateTime(on); }
  bool isReadonly() const { return row()->readOnly(); }
  void setIsReadonly(bool on) { row()->setReadOnly(on); }
};

class BoolProperty : public ItemProperty<BoolProperty, PropertyCheckbox, BoolPropertySpec> {
 public:
  using ItemProperty::ItemProperty;
  bool value() const { return row()->value(); }
  void setValue(bool on);
  void undoChange(std::int32_t fireNotification);
  bool isReadonly() const { return row()->readOnly(); }
  void setIsReadonly(bool on) { row()->setReadOnly(on); }
};

class ChoiceProperty : public ItemProperty<ChoiceProperty, PropertyItemList, ChoicePropertySpec> {
 public:
  using ItemProperty::ItemProperty;
  std::int32_t value() const { return row()->selectedIndex(); }
  void setValue(std::int32_t index);
  // A new array of BSTR, lower bound 0.
  Variant choices() const;
  void setChoices(const Variant& choices) { row()->setChoicesFromArray(choices); }
  // Restores the index chosen before the last change made in the grid's drop-down and tells the
  // observer about this item (whichever row is current); nothing without such a change.
  void undoChange(std::int32_t fireNotification);
};

class PathProperty : public ItemProperty<PathProperty, PropertyItemPath, PathPropertySpec> {
 public:
  using ItemProperty::ItemProperty;
  std::wstring value() const { return row()->value(); }
  void setValue(const Bstr& value);
  std::wstring fileFilters() const { return row()->fileFilters(); }
  void setFileFilters(const Bstr& filters) { row()->setFileFilters(filters.text()); }
  bool browseButtonClicked() const { return true; }
  // Restores the value held before the last browse taken from the grid's path editor, without
  // notification; nothing without such a browse.
  void undoChange(std::int32_t fireNotification);
};

class PopupEditorProperty
    : public ItemProperty<PopupEditorProperty, PropertyItemEditPopup, PopupEditorPropertySpec> {
 public:
  using ItemProperty::ItemProperty;
  std::wstring buttonText() const { return row()->buttonText(); }
  void setButtonText(const Bstr& text) { row()->setButtonText(text.text()); }
  std::wstring value() const { return row()->value(); }
  void setValue(const Bstr& value);
  void undoChange(std::int32_t fireNotification);
  ComPtr<Dispatch> action() const { return row()->actionObject(); }
};

template <class Self, class Row, class Spec>
ComPtr<PropCategory> ItemProperty<Self, Row, Spec>::parent() const {
  auto category = std::static_pointer_cast<PropertyItemCategory>(row()->parent()->shared_from_this());
  return makeCom<PropCategory>(category, list());
}

// The wrapper the observer gets for a row: PropCategory, PathProperty, StringProperty (string,
// secret, popup edit), BoolProperty or ChoiceProperty.
ComPtr<Dispatch> wrapRow(PropertyItem& row, PropertyList* list);

}  // namespace orvane
