/*
 * Turns a manager's categories into the grid's flat row list and patches that list after one row
 * changes. fillRows walks the categories in insertion order and emits each enabled category
 * followed by its enabled items. rebuildRowsBelow keeps the rows up to the changed one and builds
 * the rest again the same way. Both mark every category they list as expanded.
 */
#include "controls/gui/property_manager.h"

namespace orvane {

std::shared_ptr<PropertyItemCategory> PropertyItemManager::addCategory(std::int32_t uniqueId,
                                                                       std::wstring name) {
  // The manager passes itself as owner; rebuildRowsBelow compares that pointer to refuse rows that
  // belong to another manager.
  auto category = std::make_shared<PropertyItemCategory>(uniqueId, std::move(name), this);
  categories_.push_back(category);
  return category;
}

std::vector<PropertyItem*> PropertyItemManager::enabledItems(const PropertyItemCategory& category) {
  std::vector<PropertyItem*> items;
  for (const auto& item : category.items()) {
    // The pointers stay owned by the category's shared_ptrs, and the row list only borrows them.
    if (item->enabled()) items.push_back(item.get());
  }
  return items;
}

PropertyRows PropertyItemManager::fillRows() {
  PropertyRows rows;
  for (const auto& category : categories_) {
    if (!category->enabled()) continue;
    rows.push_back(category.get());
    for (PropertyItem* item : enabledItems(*category)) rows.push_back(item);
    category->setExpanded(true);
  }
  return rows;
}

void PropertyItemManager::rebuildRowsBelow(PropertyRows& rows, int changedRow) {
  if (changedRow < 0 || static_cast<std::size_t>(changedRow) >= rows.size()) return;
  PropertyItem* changed = rows[static_cast<std::size_t>(changedRow)];
  // The changed row itself anchors the rebuild (not the first item sharing its id, which may
  // sit in another category): a category lists its own items again, an item the items after it.
  const PropertyItemCategory* anchor =
      changed->isCategory() ? static_cast<const PropertyItemCategory*>(changed) : changed->parent();
  if (!anchor || anchor->owner() != this) return;
  // Example: rows [A,a1,a2,a3,B,b1] and changedRow 1 (a1) are cut to [A,a1]. a1 sets `after` only
  // after its own test, so a2 and a3 follow if they are enabled, then B and b1. If a2 is disabled
  // the result is [A,a1,a3,B,b1].
  rows.resize(static_cast<std::size_t>(changedRow) + 1);
  bool after = changed->isCategory();
  for (const auto& item : anchor->items()) {
    if (after && item->enabled()) rows.push_back(item.get());
    if (item.get() == changed) after = true;
  }
  if (changed->isCategory()) static_cast<PropertyItemCategory*>(changed)->setExpanded(true);
  bool following = false;
  for (const auto& category : categories_) {
    if (following && category->enabled()) {
      rows.push_back(category.get());
      category->setExpanded(true);
      for (PropertyItem* item : enabledItems(*category)) rows.push_back(item);
    }
    if (category.get() == anchor) following = true;
  }
}

}  // namespace orvane
