// Small reads and writes of page items the shaping pages share, beside those of page_items.h
// and property_access.h: a string item's text put back, an item's category, the value of a
// committed item. Errors are the list's ComError. GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/com/dispatch.h"

namespace orvane {

void setStringText(Dispatch& category, std::int32_t id, const std::wstring& text);
void setChoiceIndex(Dispatch& category, std::int32_t id, std::int32_t index);
// The category that holds a committed item ("parent").
ComPtr<Dispatch> categoryOf(Dispatch& item);
// The value of a committed check box or choice item as a number (a choice's index).
std::int32_t itemNumber(Dispatch& item);

// The texts of a page's string items as last saved, so that a refused change can show the
// saved texts again instead of one the model does not hold.
class SavedTexts {
 public:
  // Reads the current text of the item id of the category categoryId.
  void remember(Dispatch& categories, std::int32_t categoryId, std::int32_t id);
  // Reads the current texts of every item remembered before.
  void rememberAgain(Dispatch& categories);
  // Puts every remembered text back.
  void restore(Dispatch& categories) const;

 private:
  std::map<std::pair<std::int32_t, std::int32_t>, std::wstring> texts_;
};

}  // namespace orvane
