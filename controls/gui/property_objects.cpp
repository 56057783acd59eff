/*
 * Implements the automation wrappers over a grid's categories and items. Each wrapper locks its
 * weak row or manager on every call, so a cleared grid shows up as RPC_E_DISCONNECTED. It reaches
 * the grid through a guarded pointer that turns null once the widget is gone; calls then skip the
 * redraw but still act on the row. Adds build a row, append it to the category and wrap it, while
 * finds resolve the key with keyOf, check the row's kind and then downcast. Value writes and undos
 * change the row first and then ask the grid to show it, and wrapRow picks the wrapper type for a
 * row handed to the observer.
 */
#include "controls/gui/property_objects.h"

#include "controls/gui/property_list.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

// The id in a find key: a 2- or 4-byte integer, or (for the finds that allow it) anything that
// converts to a 4-byte integer.
std::int32_t keyOf(const Variant& key, bool anyConvertible) {
  // deref follows a by-reference VARIANT, so a key passed by reference is read like a direct one.
  const Variant& v = key.deref();
  if (v.vt() == VT_I2) return v.i2();
  if (v.vt() == VT_I4) return v.i4();
  // Example: a double 7.0 converts to 7 when anyConvertible is set; without it, that key ends in
  // E_NOTIMPL, like any key that is not an integer.
  if (anyConvertible) {
    Variant converted;
    if (SUCCEEDED(variantChangeType(converted, v, 0, VT_I4))) return converted.i4();
  }
  throw ComError(E_NOTIMPL, L"Property items are found by their numeric id.");
}

[[noreturn]] void throwWrongKind(std::int32_t id, const wchar_t* kind) {
  throw ComError(E_INVALIDARG,
                 L"Item " + std::to_wstring(id) + L" is not a " + kind + L" property.");
}

template <class Wrapper, class Row>
ComPtr<Wrapper> wrap(const std::shared_ptr<PropertyItem>& item, PropertyList* list) {
  // The cast is unchecked, so callers test the row's kind before they wrap it.
  return makeCom<Wrapper>(std::static_pointer_cast<Row>(item), list);
}

}  // namespace

PropertyObject::PropertyObject(PropertyList* list) : list_(list) {}
PropertyObject::~PropertyObject() = default;

void PropertyObject::throwStale() {
  throw ComError(RPC_E_DISCONNECTED,
                 L"This property object belongs to a list that was cleared or closed; "
                 L"ask the list for its categories again.");
}

// ---- PropCategorySet ----

std::shared_ptr<PropertyItemManager> PropCategorySet::manager() const {
  auto m = manager_.lock();
  // The returned shared_ptr keeps the manager alive for the rest of the call.
  if (!m) throwStale();
  return m;
}

std::int32_t PropCategorySet::count() const {
  return static_cast<std::int32_t>(manager()->categories().size());
}

ComPtr<PropCategory> PropCategorySet::getItemAt(std::int32_t index) const {
  const auto& categories = manager()->categories();
  // Negative positions, including those passed on by findCategory, are rejected here.
  if (index < 0 || static_cast<std::size_t>(index) >= categories.size()) {
    throw ComError(E_INVALIDARG, L"No category at position " + std::to_wstring(index) + L".");
  }
  return makeCom<PropCategory>(categories[static_cast<std::size_t>(index)], list());
}

ComPtr<PropCategory> PropCategorySet::addCategory(std::int32_t uniqueId, const Bstr& name) {
  return makeCom<PropCategory>(manager()->addCategory(uniqueId, name.text()), list());
}

ComPtr<PropCategory> PropCategorySet::findCategory(const Variant& nameOrIndex) const {
  const std::int32_t key = keyOf(nameOrIndex, false);
  // Keys below 1000 are positions, so a category whose id is below 1000 cannot be found by its id.
  // For example, 3 gives the fourth category and 1005 gives the first category with id 1005.
  if (key < 1000) return getItemAt(key);
  for (const auto& category : manager()->categories()) {
    if (category->uniqueId() == key) return makeCom<PropCategory>(category, list());
  }
  throw ComError(E_INVALIDARG, L"No category has the id " + std::to_wstring(key) + L".");
}

// ---- PropCategory ----

std::shared_ptr<PropertyItemCategory> PropCategory::row() const {
  auto p = row_.lock();
  if (!p) throwStale();
  return p;
}

std::int16_t PropCategory::uniqueId() const { return row()->uniqueId(); }
std::wstring PropCategory::name() const { return row()->name(); }
std::int32_t PropCategory::count() const { return static_cast<std::int32_t>(row()->items().size()); }
bool PropCategory::visible() const { return row()->enabled(); }
void PropCategory::setVisible(bool on) { row()->setEnabled(on); }
bool PropCategory::showCheckbox() const { return row()->showCheckbox(); }
void PropCategory::setShowCheckbox(bool on) { row()->setShowCheckbox(on); }
bool PropCategory::checked() const { return row()->checked(); }
void PropCategory::setChecked(bool on) {
  auto category = row();
  // The state is stored before showValue, so the grid's open editor shows the new check state.
  category->setChecked(on);
  if (list()) list()->showValue(*category);
}
void PropCategory::undoChange(std::int32_t) {
  auto category = row();
  // The grid is told only when the category actually had a change to undo.
  if (category->undoChange() && list()) list()->itemUndone(*category);
}
std::wstring PropCategory::checkboxCaption() const { return row()->checkboxCaption(); }
void PropCategory::setCheckboxCaption(const Bstr& caption) { row()->setCheckboxCaption(caption.text()); }

ComPtr<PropCategorySet> PropCategory::parent() const {
  PropertyItemManager* owner = row()->owner();
  // The set is made over the list's manager, which is the category's owner while both live.
  if (!list() || list()->manager().get() != owner) throwStale();
  return makeCom<PropCategorySet>(list()->manager(), list());
}

template <class Row>
std::shared_ptr<Row> PropCategory::append(std::shared_ptr<Row> item) {
  return row()->add(std::move(item));
}

ComPtr<StringProperty> PropCategory::addStringProperty(std::int32_t id, const Bstr& name,
                                                       const Bstr& value) {
  auto item = append(std::make_shared<PropertyItemString>(id, name.text(), value.text()));
  return makeCom<StringProperty>(item, list());
}

ComPtr<StringProperty> PropCategory::addSecretProperty(std::int32_t id, const Bstr& name,
                                                       const Bstr& value) {
  auto item = append(std::make_shared<PropertyItemStringPassword>(id, name.text(), value.text()));
  // The secret row is wrapped through its string base, the same wrapper that findSecretProperty
  // returns.
  return makeCom<StringProperty>(std::static_pointer_cast<PropertyItemString>(item), list());
}

ComPtr<PathProperty> PropCategory::addPathProperty(std::int32_t id, const Bstr& name,
                                                   const Bstr& value) {
  auto item = append(std::make_shared<PropertyItemPath>(id, name.text(), value.text()));
  return makeCom<PathProperty>(item, list());
}

ComPtr<BoolProperty> PropCategory::addBoolProperty(std::int32_t id, const Bstr& name,
                                                   const Variant& alternativeNames,
                                                   std::int32_t value) {
  auto category = row();
  const Variant& names = alternativeNames.deref();
  if (!names.isArray()) {
    throw ComError(E_INVALIDARG, L"The names of a check box must be an array of texts.");
  }
  // The caption is the last element; an empty array has none (never read outside the array).
  std::wstring caption;
  const auto& data = names.array().data();
  const auto count = static_cast<std::size_t>(names.array().elementCount(1));
  // Example: the array {"Off","On"} has count 2, so the caption is data[1], "On". Any nonzero
  // value starts the box ticked.
  if (count > 0 && count <= data.size()) caption = toText(data[count - 1]);
  auto item = category->add(std::make_shared<PropertyCheckbox>(id, name.text(), value != 0, caption));
  return makeCom<BoolProperty>(item, list());
}

ComPtr<ChoiceProperty> PropCategory::addChoiceProperty(std::int32_t id, const Bstr& name,
                                                       const Variant& allChoices,
                                                       std::int32_t value) {
  auto category = row();
  auto item = std::make_shared<PropertyItemList>(id, name.text());
  item->setChoicesFromArray(allChoices);  // throws before anything is added
  // The index is applied after the choices are set, so it refers to the new list.
  item->setSelectedIndex(value);
  return makeCom<ChoiceProperty>(category->add(item), list());
}

ComPtr<PopupEditorProperty> PropCategory::addPopupEdit(std::int32_t id, const Bstr& name,
                                                       const Bstr& value, const Bstr& buttonName,
                                                       ComPtr<Dispatch> actionObject,
                                                       PopupAction action) {
  auto item = append(
      std::make_shared<PropertyItemEditPopup>(id, name.text(), value.text(), buttonName.text()));
  // The action is attached only after the append, so the row is already in the category while it
  // has no action.
  item->setAction(std::move(actionObject), std::move(action));
  return makeCom<PopupEditorProperty>(item, list());
}

ComPtr<PopupEditorProperty> PropCategory::addPopupEditProperty(std::int32_t id, const Bstr& name,
                                                               const Bstr& value,
                                                               const Bstr& buttonName,
                                                               const Variant& actionValue) {
  const Variant& given = actionValue.deref();
  // VT_ERROR is how an omitted optional automation argument arrives.
  const bool none = given.isEmptyOrNull() || given.vt() == VT_ERROR;
  const ComPtr<Dispatch> action = none ? ComPtr<Dispatch>() : dispatchOf(given);
  auto added = addPopupEdit(id, name, value, buttonName, {}, {});
  if (action) {
    // The item stays appended when the lookup fails, as hosts of this call expect.
    const NamedMember onClick(action, L"onClick");
    // The lambda holds its own copy of the looked-up member, and the editor's text and the item id
    // become its two arguments.
    added->row()->setAction(action, [onClick](const std::wstring& text, std::int32_t uniqueId) {
      return onClick.call({Variant(text), Variant(uniqueId)});
    });
  }
  return added;
}

std::shared_ptr<PropertyItem> PropCategory::find(const Variant& key, bool anyConvertible) const {
  const std::int32_t id = keyOf(key, anyConvertible);
  auto item = row()->find(id);
  if (!item) throw ComError(E_INVALIDARG, L"No item has the id " + std::to_wstring(id) + L".");
  return item;
}

ComPtr<StringProperty> PropCategory::findStringProperty(const Variant& key) const {
  auto item = find(key, false);
  if (!item->isTextKind()) throwWrongKind(item->uniqueId(), L"text");
  // Any row that isTextKind accepts is wrapped through the PropertyItemString base.
  return wrap<StringProperty, PropertyItemString>(item, list());
}

ComPtr<StringProperty> PropCategory::findSecretProperty(const Variant& key) const {
  auto item = find(key, false);
  if (item->kind() != PropertyKind::Secret) throwWrongKind(item->uniqueId(), L"secret");
  return wrap<StringProperty, PropertyItemString>(item, list());
}

ComPtr<BoolProperty> PropCategory::findBoolProperty(const Variant& key) const {
  auto item = find(key, false);
  if (item->kind() != PropertyKind::Bool) throwWrongKind(item->uniqueId(), L"bool");
  return wrap<BoolProperty, PropertyCheckbox>(item, list());
}

ComPtr<ChoiceProperty> PropCategory::findChoiceProperty(const Variant& key) const {
  auto item = find(key, false);
  if (item->kind() != PropertyKind::Choice) throwWrongKind(item->uniqueId(), L"choice");
  return wrap<ChoiceProperty, PropertyItemList>(item, list());
}

ComPtr<PathProperty> PropCategory::findPathProperty(const Variant& key) const {
  auto item = find(key, true);
  if (item->kind() != PropertyKind::Path) throwWrongKind(item->uniqueId(), L"path");
  return wrap<PathProperty, PropertyItemPath>(item, list());
}

ComPtr<PopupEditorProperty> PropCategory::findPopupEditProperty(const Variant& key) const {
  auto item = find(key, true);
  if (item->kind() != PropertyKind::PopupEdit) throwWrongKind(item->uniqueId(), L"popup edit");
  return wrap<PopupEditorProperty, PropertyItemEditPopup>(item, list());
}

std::int32_t PropCategory::getPropertyType(const Variant& key) const {
  // A popup-edit row reports the string code; any kind not listed, Choice included, reports the
  // choice code.
  switch (find(key, false)->kind()) {
    case PropertyKind::Secret: return kPropertyTypeSecret;
    case PropertyKind::Path: return kPropertyTypePath;
    case PropertyKind::String:
    case PropertyKind::PopupEdit: return kPropertyTypeString;
    case PropertyKind::Bool: return kPropertyTypeBool;
    default: return kPropertyTypeChoice;
  }
}

void PropCategory::enableProperties(std::int32_t doEnable) {
  // Any nonzero doEnable enables the items, and every item of the category is set; no row is
  // rebuilt here.
  for (const auto& item : row()->items()) item->setEnabled(doEnable != 0);
}

void PropCategory::expand() {
  auto category = row();
  if (list()) {
    // The grid inserts the rows; without a grid only the expanded flag is set.
    list()->expandCategory(*category);
  } else {
    category->setExpanded(true);
  }
}

// ---- items ----

namespace {

// Writes a row's value and shows it at once where the grid shows that row.
template <class Row, class Value>
void writeShown(Row& row, Value value, PropertyList* list) {
  // The value is stored before showValue reads it; without a grid the write still takes effect on
  // the row.
  row.setValue(std::move(value));
  if (list) list->showValue(row);
}

template <class Row>
void undoShown(Row& row, PropertyList* list) {
  // undoChange reports whether anything was restored, and the grid is told only then.
  if (row.undoChange() && list) list->itemUndone(row);
}

}  // namespace

void StringProperty::setValue(const Bstr& value) { writeShown(*row(), value.text(), list()); }
void StringProperty::undoChange(std::int32_t) { undoShown(*row(), list()); }
void BoolProperty::setValue(bool on) { writeShown(*row(), on, list()); }
void BoolProperty::undoChange(std::int32_t) { undoShown(*row(), list()); }
void PathProperty::setValue(const Bstr& value) { writeShown(*row(), value.text(), list()); }
void PopupEditorProperty::setValue(const Bstr& value) { writeShown(*row(), value.text(), list()); }
void PopupEditorProperty::undoChange(std::int32_t) { undoShown(*row(), list()); }

void ChoiceProperty::setValue(std::int32_t index) {
  auto item = row();
  item->setSelectedIndex(index);
  // The index is stored first and then shown, as writeShown does for the other kinds.
  if (list()) list()->showValue(*item);
}

Variant ChoiceProperty::choices() const {
  const auto& texts = row()->choices();
  // An empty choice list yields a zero-length array.
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(texts.size()), VT_BSTR);
  for (std::size_t i = 0; i < texts.size(); ++i) array.data()[i] = Variant(texts[i]);
  return Variant::fromArray(std::move(array));
}

void ChoiceProperty::undoChange(std::int32_t) {
  auto item = row();
  // With nothing to restore, the grid is not told.
  if (!item->undoChange()) return;
  if (list()) list()->itemUndone(*item);
}

void PathProperty::undoChange(std::int32_t) { undoShown(*row(), list()); }

ComPtr<Dispatch> wrapRow(PropertyItem& row, PropertyList* list) {
  // shared_from_this requires the row to be owned by a shared_ptr, as rows appended by a category
  // are.
  auto shared = row.shared_from_this();
  switch (row.kind()) {
    case PropertyKind::Category:
      return ComPtr<Dispatch>(wrap<PropCategory, PropertyItemCategory>(shared, list));
    case PropertyKind::Path:
      return ComPtr<Dispatch>(wrap<PathProperty, PropertyItemPath>(shared, list));
    case PropertyKind::String:
    case PropertyKind::Secret:
    case PropertyKind::PopupEdit:
      // Secret and popup-edit rows reach the observer as a StringProperty, not as their own
      // wrapper types.
      return ComPtr<Dispatch>(wrap<StringProperty, PropertyItemString>(shared, list));
    case PropertyKind::Bool:
      return ComPtr<Dispatch>(wrap<BoolProperty, PropertyCheckbox>(shared, list));
    case PropertyKind::Choice:
      return ComPtr<Dispatch>(wrap<ChoiceProperty, PropertyItemList>(shared, list));
  }
  // Reached only for a kind that the switch does not list, and the observer then gets a null
  // object.
  return {};
}

}  // namespace orvane
