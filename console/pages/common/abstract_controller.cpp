#include "console/pages/common/abstract_controller.h"

#include <stdexcept>

#include "platform/oleaut/utf8.h"
#include "platform/win32/string_resources.h"

namespace orvane {

ComPtr<Dispatch> AbstractController::CreatePropListObserver() {
  std::weak_ptr<AbstractController> self = weak_from_this();
  if (self.expired()) throw std::logic_error("A controller handing out an observer must be owned by a shared pointer");
  return createPropListObserver(std::move(self));
}

void throwResourceError(std::uint32_t id) { throw std::runtime_error(toUtf8(loadResourceString(id))); }

}  // namespace orvane
