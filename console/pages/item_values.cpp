/*
 * Reads and writes single page items through their "value" and "parent" properties, looking items
 * up by category and id. SavedTexts keeps one text per category and item id pair: remember adds or
 * overwrites a pair, rememberAgain re-reads only the pairs already held, and restore writes each
 * held text back through setStringText.
 */
#include "console/pages/item_values.h"

#include "console/shell/page_items.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

void setStringText(Dispatch& category, std::int32_t id, const std::wstring& text) {
  putProperty(*findStringItem(category, id), L"value", Variant(text));
}

void setChoiceIndex(Dispatch& category, std::int32_t id, std::int32_t index) {
  putProperty(*findChoiceItem(category, id), L"value", Variant(index));
}

ComPtr<Dispatch> categoryOf(Dispatch& item) {
  ComPtr<Dispatch> category = dispatchOf(getProperty(item, L"parent"));
  // A null parent becomes a ComError, so callers can dereference the result without checking it.
  if (!category) throw ComError(E_POINTER, L"The changed item has no category.");
  return category;
}

std::int32_t itemNumber(Dispatch& item) { return toInt32(getProperty(item, L"value")); }

void SavedTexts::remember(Dispatch& categories, std::int32_t categoryId, std::int32_t id) {
  // Remembering the same pair again overwrites its earlier text, so the map never holds two texts
  // for one item.
  texts_[{categoryId, id}] = toText(getProperty(*findStringItem(*findCategory(categories, categoryId), id), L"value"));
}

void SavedTexts::rememberAgain(Dispatch& categories) {
  // Adds no pairs; only items remembered earlier are read again.
  for (auto& [key, text] : texts_)
    text = toText(getProperty(*findStringItem(*findCategory(categories, key.first), key.second), L"value"));
}

void SavedTexts::restore(Dispatch& categories) const {
  for (const auto& [key, text] : texts_) setStringText(*findCategory(categories, key.first), key.second, text);
}

}  // namespace orvane
