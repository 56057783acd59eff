// Small reads and writes of page items the shaping pages share, beside those of page_items.h
// and property_access.h: values put back, an item's category, the value of a committed item.
// Errors are the list's ComError. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/com/dispatch.h"
#include "platform/oleaut/variant.h"

namespace orvane {

void setStringText(Dispatch& category, std::int32_t id, const std::wstring& text);
// The category that holds a committed item ("parent").
ComPtr<Dispatch> categoryOf(Dispatch& item);
// The value of a committed check box or choice item as a number (a choice's index).
std::int32_t itemNumber(Dispatch& item);

// The values of a page's items as last saved (texts, choice indexes, check boxes, and the
// checks of categories), so that after a refused or failed change the page shows what the model
// holds again instead of a value that was not saved.
class SavedValues {
 public:
  // Reads the current value of the item id (any kind) of the category categoryId.
  void remember(Dispatch& categories, std::int32_t categoryId, std::int32_t id);
  // Reads the current check of the category categoryId.
  void rememberCheck(Dispatch& categories, std::int32_t categoryId);
  // Reads again everything remembered before.
  void rememberAgain(Dispatch& categories);
  // Puts every remembered value back.
  void restore(Dispatch& categories) const;
  // Runs write; when it fails, puts every remembered value back (so the page never shows a value
  // that was not saved), runs afterRestore and rethrows; when it succeeds, remembers the page
  // again.
  void writeOrRestore(Dispatch& categories, const std::function<void()>& write,
                      const std::function<void()>& afterRestore = {});

 private:
  // Category id and item id; kCheck as item id stands for the category's check.
  using Key = std::pair<std::int32_t, std::int32_t>;
  static constexpr std::int32_t kCheck = -65536;

  std::map<Key, Variant> values_;
};

}  // namespace orvane
