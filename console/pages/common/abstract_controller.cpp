/*
 * Gives a controller its property-list observer through a weak reference, fills a list and then
 * hands it that observer, and raises string-resource errors.
 */
#include "console/pages/common/abstract_controller.h"

#include <stdexcept>

#include "platform/com/call_by_name.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/string_resources.h"

namespace orvane {

ComPtr<Dispatch> AbstractController::CreatePropListObserver() {
  std::weak_ptr<AbstractController> self = weak_from_this();
  // weak_from_this is empty unless the controller is owned by a shared pointer; an observer
  // without a live reference could never call back.
  if (self.expired()) throw std::logic_error("A controller handing out an observer must be owned by a shared pointer");
  return createPropListObserver(std::move(self));
}

void AbstractController::fillList(Dispatch& list, const std::function<void(Dispatch& categories)>& fill) {
  const ComPtr<Dispatch> categories = dispatchOf(getProperty(list, L"categories"));
  if (!categories) throw ComError(E_POINTER);
  fill(*categories);
  putProperty(list, L"observer", Variant::fromDispatch(CreatePropListObserver()));
  callMethod(list, L"RefreshNow");
}

// The wide resource text is converted to UTF-8 because std::runtime_error carries a narrow
// message.
void throwResourceError(std::uint32_t id) { throw std::runtime_error(toUtf8(loadResourceString(id))); }

}  // namespace orvane
