/*
 * Reads and writes page items by calling their methods by name. It also keeps SavedValues, a map
 * from category id and item id to the last saved Variant. remember and rememberCheck fill the map.
 * writeOrRestore runs a write, then either puts every value back or reads them all again, so the
 * map follows what was last saved.
 */
#include "console/pages/common/item_values.h"

#include <iterator>

#include "console/pages/common/page_items.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

void setStringText(Dispatch& category, std::int32_t id, const std::wstring& text) {
  putProperty(*findStringItem(category, id), L"value", Variant(text));
}

ComPtr<Dispatch> categoryOf(Dispatch& item) {
  ComPtr<Dispatch> category = dispatchOf(getProperty(item, L"parent"));
  // A missing parent comes back as a null object and is reported as an E_POINTER ComError.
  if (!category) throw ComError(E_POINTER, L"The changed item has no category.");
  return category;
}

std::int32_t itemNumber(Dispatch& item) { return toInt32(getProperty(item, L"value")); }

namespace {

// The item id of the category, found by the finder of its kind.
ComPtr<Dispatch> anyItem(Dispatch& category, std::int32_t id) {
  static const wchar_t* const kFinders[] = {L"findStringProperty", L"findSecretProperty", L"findPathProperty",
                                            L"findBoolProperty",   L"findChoiceProperty", L"findPopupEditProperty"};
  // getPropertyType's number indexes kFinders: kind 0 uses findStringProperty and kind 5 uses
  // findPopupEditProperty. Any other number is reported as no such property.
  const std::int32_t kind = toInt32(callMethod(category, L"getPropertyType", {Variant(id)}));
  if (kind < 0 || kind >= static_cast<std::int32_t>(std::size(kFinders)))
    throw ComError(E_INVALIDARG, L"The page has no property " + std::to_wstring(id) + L".");
  ComPtr<Dispatch> item = dispatchOf(callMethod(category, kFinders[kind], {Variant(id)}));
  if (!item) throw ComError(E_INVALIDARG, L"The page has no property " + std::to_wstring(id) + L".");
  return item;
}

}  // namespace

void SavedValues::remember(Dispatch& categories, std::int32_t categoryId, std::int32_t id) {
  values_[{categoryId, id}] = getProperty(*anyItem(*findCategory(categories, categoryId), id), L"value");
}

void SavedValues::rememberCheck(Dispatch& categories, std::int32_t categoryId) {
  // kCheck lies outside the 16-bit range that checkNewItemId allows for item ids, so a category's
  // check never clashes with an item's key.
  values_[{categoryId, kCheck}] = getProperty(*findCategory(categories, categoryId), L"checked");
}

void SavedValues::rememberAgain(Dispatch& categories) {
  for (auto& [key, value] : values_) {
    ComPtr<Dispatch> category = findCategory(categories, key.first);
    value = key.second == kCheck ? getProperty(*category, L"checked") : getProperty(*anyItem(*category, key.second), L"value");
  }
}

void SavedValues::restore(Dispatch& categories) const {
  // The map iterates in key order, and kCheck sorts below every item id, so each category's check
  // is put back before its items.
  for (const auto& [key, value] : values_) {
    ComPtr<Dispatch> category = findCategory(categories, key.first);
    if (key.second == kCheck)
      putProperty(*category, L"checked", value);
    else
      putProperty(*anyItem(*category, key.second), L"value", value);
  }
}

void SavedValues::writeOrRestore(Dispatch& categories, const std::function<void()>& write,
                                 const std::function<void()>& afterRestore) {
  try {
    write();
  } catch (...) {
    // If restore itself throws, that exception leaves instead of write's, and afterRestore does
    // not run.
    restore(categories);
    if (afterRestore) afterRestore();
    throw;
  }
  rememberAgain(categories);
}

}  // namespace orvane
