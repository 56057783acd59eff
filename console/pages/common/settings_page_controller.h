// SettingsPageController: the base of the pages whose PropertyList shows settings stored in the
// model and writes every accepted change back at once (the shaping pages under "Advanced").
// A page fills the list from the stored settings and remembers, in savedValues(), the items its
// write reads; save() reads the page and writes it. When the write is refused or fails, the
// page shows the saved values again, brings the items that follow them in line
// (afterRestore) and lets the failure pass to the list's observer, which shows it; after a
// write that succeeds the values shown are the saved ones. GUI thread only.
#pragma once

#include "console/pages/common/abstract_controller.h"
#include "console/pages/common/item_values.h"

namespace orvane {

class SettingsPageController : public AbstractController {
 public:
  // control: the PropertyList.
  void Populate(const ComPtr<Dispatch>& control) override { attachList(control); }

  const ComPtr<Dispatch>& propertyList() const noexcept { return propertyList_; }

 protected:
  // Fills the list, hands it this page's observer and shows it.
  void attachList(const ComPtr<Dispatch>& list);
  // Reads the page and writes it; the page goes back to the saved values when that fails.
  void save();
  SavedValues& savedValues() noexcept { return savedValues_; }

 private:
  // Fills the empty list from the stored settings and remembers the items write reads.
  virtual void fill(Dispatch& categories) = 0;
  // Stores what the page shows; throws when a value is refused or cannot be stored.
  virtual void write(Dispatch& categories) = 0;
  // Brings the items that follow the restored values in line with them.
  virtual void afterRestore(Dispatch&) {}

  ComPtr<Dispatch> propertyList_;
  SavedValues savedValues_;
};

}  // namespace orvane
