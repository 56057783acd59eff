// AbstractController: the base of every page controller. A page's PropertyList calls the
// controller back through a PropListObserver (made by CreatePropListObserver and put in the
// list's "observer"; observer_objects.h): each committed change reaches the handler of the
// changed item's kind, each drop-down request OnDropdownRequest. Handlers answer true when they
// recognised the item by its unique id and acted on it (the list then rebuilds the rows below
// it); the defaults answer false and an empty VARIANT.
//
// A controller that hands out an observer is owned by a shared pointer: the observer holds a
// weak reference, so a list that outlives its page calls nothing. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "console/shell/observer_objects.h"
#include "platform/com/dispatch.h"

namespace orvane {

class AbstractController : public PropertyChangeHandler, public std::enable_shared_from_this<AbstractController> {
 public:
  // control: the created result-view control.
  virtual void Populate(const ComPtr<Dispatch>& control) = 0;

  // A new observer bound to this controller, for the "observer" of a PropertyList. Throws
  // std::logic_error when the controller is not owned by a shared pointer.
  ComPtr<Dispatch> CreatePropListObserver();

 protected:
  // Fills the PropertyList list (fill gets its categories), hands it this controller's observer
  // and shows it. A list without categories is ComError E_POINTER.
  void fillList(Dispatch& list, const std::function<void(Dispatch& categories)>& fill);
};

// Raises std::runtime_error with the text of the module's string resource id (a missing id
// raises the resource lookup's own error).
[[noreturn]] void throwResourceError(std::uint32_t id);

}  // namespace orvane
