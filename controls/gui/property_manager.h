// The categories of one property grid and how they become rows.
//
// The manager owns every category and, through them, every item; the grid owns the manager and
// replaces it on ClearAll (which also drops the observer connection, as a new manager has none).
// A row list is the grid's list of category and item rows in display order; the manager's
// algorithms fill and rewrite it but never own its rows.
//
// GUI-thread only.
#pragma once

#include <memory>
#include <vector>

#include "controls/gui/property_items.h"
#include "controls/gui/property_observer.h"

namespace orvane {

using PropertyRows = std::vector<PropertyItem*>;

class PropertyItemManager {
 public:
  PropertyItemManager() = default;
  PropertyItemManager(const PropertyItemManager&) = delete;
  PropertyItemManager& operator=(const PropertyItemManager&) = delete;

  const std::vector<std::shared_ptr<PropertyItemCategory>>& categories() const noexcept {
    return categories_;
  }
  // Appends a visible, collapsed category without a check box.
  std::shared_ptr<PropertyItemCategory> addCategory(std::int32_t uniqueId, std::wstring name);

  // The rows of every visible category followed by its enabled items, in order; each listed
  // category is marked expanded.
  PropertyRows fillRows();

  // After the row at `changedRow` changed: every row after it is replaced by the enabled items
  // that follow it in its category (all of them when the row is a category, which is then
  // expanded), then every following visible category, expanded, with its enabled items.
  // Nothing changes when changedRow is outside the list or its row is not of this manager.
  void rebuildRowsBelow(PropertyRows& rows, int changedRow);

  // The enabled items of a category (the rows a toggle inserts or removes).
  static std::vector<PropertyItem*> enabledItems(const PropertyItemCategory& category);

  // The connection to the host (none after construction).
  PropertyListObserver* observer() const noexcept { return observer_.get(); }
  void setObserver(std::shared_ptr<PropertyListObserver> observer) { observer_ = std::move(observer); }

 private:
  std::vector<std::shared_ptr<PropertyItemCategory>> categories_;
  std::shared_ptr<PropertyListObserver> observer_;
};

}  // namespace orvane
