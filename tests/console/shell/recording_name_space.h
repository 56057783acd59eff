// A console name space that records what nodes insert (numbering the items from 100) and delete.
#pragma once

#include <vector>

#include "platform/ui/console_interfaces.h"

namespace orvane::testing {

class RecordingNameSpace : public IConsoleNameSpace2 {
 public:
  HRESULT InsertItem(ScopeDataItem& item) override {
    item.id = 100 + static_cast<ScopeItem>(inserted.size());
    inserted.push_back(item);
    return S_OK;
  }
  HRESULT DeleteItem(ScopeItem item, bool) override {
    deleted.push_back(item);
    return S_OK;
  }
  std::vector<ScopeDataItem> inserted;
  std::vector<ScopeItem> deleted;
};

}  // namespace orvane::testing
