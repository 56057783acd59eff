// AbstractController: the base of every page controller. A page's PropertyList calls the
// controller back through a PropListObserver (made by CreatePropListObserver and put in the
// list's "observer"): each committed change reaches the handler of the changed item's kind,
// each drop-down request OnDropdownRequest. Handlers answer true when they recognised the item
// by its unique id and acted on it (the list then rebuilds the rows below it); the defaults
// answer false and an empty VARIANT.
//
// The observer holds a plain pointer to its controller: the controller must outlive the list
// it observes (pages clear their list before their controller goes). A failure a handler
// raises is shown by the observer (failure_rule.h) and the change is answered false. GUI
// thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class AbstractController {
 public:
  virtual ~AbstractController() = default;

  // control: the created result-view control.
  virtual void Populate(const ComPtr<Dispatch>& control) = 0;
  virtual bool OnCategoryChanged(const ComPtr<Dispatch>& /*category*/) { return false; }
  virtual bool OnChoiceChanged(const ComPtr<Dispatch>& /*item*/) { return false; }
  virtual bool OnBoolChanged(const ComPtr<Dispatch>& /*item*/) { return false; }
  virtual bool OnPathChanged(const ComPtr<Dispatch>& /*item*/) { return false; }
  virtual bool OnStringChanged(const ComPtr<Dispatch>& /*item*/) { return false; }
  // The choices the item's list shows now (an array of texts), or EMPTY to keep its own.
  virtual Variant OnDropdownRequest(const ComPtr<Dispatch>& /*item*/) { return Variant(); }

  // A new observer bound to this controller, for the "observer" of a PropertyList.
  ComPtr<Dispatch> CreatePropListObserver();
};

// Raises std::runtime_error with the text of the module's string resource id (a missing id
// raises the resource lookup's own error).
[[noreturn]] void throwResourceError(std::uint32_t id);

}  // namespace orvane
