/*
 * Builds and looks up the items of a property page by calling the page objects' methods by name. A
 * page is a collection of categories read through Count and getItemAt, and items are added and
 * found through each category's add…Property and find…Property methods. Each item add first passes
 * checkNewItemId, which refuses ids outside 16 bits and ids that any category of the page already
 * uses. File, read-only and integer items are path or string items with one more property set
 * after adding. Object results that come back null become ComError(E_POINTER).
 */
#include "console/pages/common/page_items.h"

#include <limits>
#include <stdexcept>

#include "platform/com/call_by_name.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {
namespace {

ComPtr<Dispatch> objectResult(const Variant& result) {
  ComPtr<Dispatch> object = dispatchOf(result);
  // A method or property that returns no object is turned into an E_POINTER ComError.
  if (!object) throw ComError(E_POINTER);
  return object;
}

bool categoryHasItem(Dispatch& category, std::int32_t id) {
  try {
    // The id is probed with getPropertyType. E_INVALIDARG means the category lacks that id; any
    // other error, such as a failed call, propagates.
    callMethod(category, L"getPropertyType", {Variant(id)});
    return true;
  } catch (const ComError& error) {
    if (error.hr() == E_INVALIDARG) return false;
    throw;
  }
}

ComPtr<Dispatch> findItem(Dispatch& category, std::wstring_view find, std::int32_t id) {
  return objectResult(callMethod(category, find, {Variant(id)}));
}

void enableItem(Dispatch& category, std::wstring_view find, std::int32_t id, bool enable) {
  putProperty(*findItem(category, find, id), L"enabled", Variant::fromBool(enable));
}

// texts: one caption beside the box, or the texts of its two states.
ComPtr<Dispatch> addCheckBox(Dispatch& category, std::int32_t id, const std::wstring& name, bool value,
                             const std::vector<std::wstring>& texts) {
  checkNewItemId(category, id);
  // The initial state is passed as the number 1 or 0, and the texts as a string array.
  return objectResult(callMethod(category, L"addBoolProperty",
                                 {Variant(id), Variant(name), makeBstrArray(texts), Variant(std::int32_t{value ? 1 : 0})}));
}

}  // namespace

ComPtr<Dispatch> findCategory(Dispatch& categories, std::int32_t categoryId) {
  // Scans Count categories in order and compares each one's UniqueID. The first match is returned,
  // and no match throws std::out_of_range rather than a ComError.
  const std::int32_t count = toInt32(getProperty(categories, L"Count"));
  for (std::int32_t i = 0; i < count; ++i) {
    ComPtr<Dispatch> category = objectResult(callMethod(categories, L"getItemAt", {Variant(i)}));
    if (uniqueIdOf(*category) == categoryId) return category;
  }
  throw std::out_of_range("The page has no category " + std::to_string(categoryId));
}

ComPtr<Dispatch> addCategory(Dispatch& categories, std::int32_t categoryId, const std::wstring& name) {
  // categoryId is not checked here; the ids that checkNewItemId checks are item ids.
  return objectResult(callMethod(categories, L"addCategory", {Variant(categoryId), Variant(name)}));
}

void checkNewItemId(Dispatch& category, std::int32_t id) {
  // Ids must fit in -32768..32767, so 40000 is refused before any call reaches the page.
  if (id < std::numeric_limits<std::int16_t>::min() || id > std::numeric_limits<std::int16_t>::max())
    throw std::invalid_argument("Item id " + std::to_string(id) + " does not fit in 16 bits");
  // The whole page, reached through the category's parent, is scanned, so an id must be unique
  // across all categories, not only within this one.
  ComPtr<Dispatch> page = objectResult(getProperty(category, L"parent"));
  const std::int32_t count = toInt32(getProperty(*page, L"Count"));
  for (std::int32_t i = 0; i < count; ++i) {
    ComPtr<Dispatch> other = objectResult(callMethod(*page, L"getItemAt", {Variant(i)}));
    if (categoryHasItem(*other, id))
      throw std::invalid_argument("Item id " + std::to_string(id) + " is already used on this page");
  }
}

ComPtr<Dispatch> addStringItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                               const std::wstring& value) {
  checkNewItemId(category, id);
  return objectResult(callMethod(category, L"addStringProperty", {Variant(id), Variant(name), Variant(value)}));
}

ComPtr<Dispatch> addPathItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                             const std::wstring& value) {
  checkNewItemId(category, id);
  return objectResult(callMethod(category, L"addPathProperty", {Variant(id), Variant(name), Variant(value)}));
}

ComPtr<Dispatch> addBoolItem(Dispatch& category, std::int32_t id, const std::wstring& name, bool value,
                             const std::wstring& caption) {
  // Passes one text, a caption beside the box, unlike the two state texts of addTwoWayBool.
  return addCheckBox(category, id, name, value, {caption});
}

ComPtr<Dispatch> addChoiceItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                               const std::vector<std::wstring>& choices, std::int32_t selected) {
  checkNewItemId(category, id);
  return objectResult(callMethod(category, L"addChoiceProperty",
                                 {Variant(id), Variant(name), makeBstrArray(choices), Variant(selected)}));
}

ComPtr<Dispatch> addSecretItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                               const std::wstring& value) {
  checkNewItemId(category, id);
  return objectResult(callMethod(category, L"addSecretProperty", {Variant(id), Variant(name), Variant(value)}));
}

ComPtr<Dispatch> addPopupItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                              const std::wstring& value, const std::wstring& button, const ComPtr<Dispatch>& action) {
  checkNewItemId(category, id);
  // The action object is passed as a dispatch variant after the button text.
  return objectResult(callMethod(category, L"addPopupEditProperty",
                                 {Variant(id), Variant(name), Variant(value), Variant(button),
                                  Variant::fromDispatch(action)}));
}

ComPtr<Dispatch> addFileItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                             const std::wstring& value, const std::wstring& filters) {
  ComPtr<Dispatch> item = addPathItem(category, id, name, value);
  // The filters are set on the path item once it is added, so addPathItem's id check has already
  // run.
  putProperty(*item, L"fileFilters", Variant(filters));
  return item;
}

ComPtr<Dispatch> addTwoWayBool(Dispatch& category, std::int32_t id, const std::wstring& name, bool value,
                               const std::wstring& whenFalse, const std::wstring& whenTrue) {
  return addCheckBox(category, id, name, value, {whenFalse, whenTrue});
}

ComPtr<Dispatch> addReadOnlyText(Dispatch& category, std::int32_t id, const std::wstring& name,
                                 const std::wstring& value) {
  ComPtr<Dispatch> item = addStringItem(category, id, name, value);
  // A string item made read-only after it is added; its id check comes from addStringItem.
  putProperty(*item, L"isReadonly", Variant::fromBool(true));
  return item;
}

ComPtr<Dispatch> addIntegerItem(Dispatch& category, std::int32_t id, const std::wstring& name,
                                const std::wstring& value) {
  ComPtr<Dispatch> item = addStringItem(category, id, name, value);
  // Still a string item, with isInteger set, so its value stays text, e.g. "42".
  putProperty(*item, L"isInteger", Variant::fromBool(true));
  return item;
}

ComPtr<Dispatch> findStringItem(Dispatch& category, std::int32_t id) {
  return findItem(category, L"findStringProperty", id);
}

ComPtr<Dispatch> findChoiceItem(Dispatch& category, std::int32_t id) {
  return findItem(category, L"findChoiceProperty", id);
}

ComPtr<Dispatch> findBoolItem(Dispatch& category, std::int32_t id) {
  return findItem(category, L"findBoolProperty", id);
}

// The id that findCategory compares against, read from UniqueID as a 32-bit number.
std::int32_t uniqueIdOf(Dispatch& item) { return toInt32(getProperty(item, L"UniqueID")); }

void setChoices(Dispatch& choiceItem, const std::vector<std::wstring>& choices, std::int32_t selected) {
  // The choices go first so that the value set next is an index into the new list; for example, 2
  // picks its third text.
  putProperty(choiceItem, L"choices", makeBstrArray(choices));
  putProperty(choiceItem, L"value", Variant(selected));
}

// Each enabler finds the item with the finder for its kind, then sets enabled to the given flag.
void enableStringProperty(Dispatch& category, std::int32_t id, bool enable) {
  enableItem(category, L"findStringProperty", id, enable);
}
void enablePathProperty(Dispatch& category, std::int32_t id, bool enable) {
  enableItem(category, L"findPathProperty", id, enable);
}
void enableChoiceProperty(Dispatch& category, std::int32_t id, bool enable) {
  enableItem(category, L"findChoiceProperty", id, enable);
}
void enableBoolProperty(Dispatch& category, std::int32_t id, bool enable) {
  enableItem(category, L"findBoolProperty", id, enable);
}
void enablePopupEditProperty(Dispatch& category, std::int32_t id, bool enable) {
  enableItem(category, L"findPopupEditProperty", id, enable);
}

}  // namespace orvane
