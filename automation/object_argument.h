// Object arguments of the automation objects (handlers, callbacks, connections): scripts pass
// "nothing" as EMPTY, NULL or a null object. Stateless.
#pragma once

#include "platform/com/dispatch.h"

namespace orvane {

// The object an argument holds: null for EMPTY, NULL or a null object; anything else but an
// object throws ComError DISP_E_TYPEMISMATCH.
ComPtr<Dispatch> optionalObject(const Variant& value);

}  // namespace orvane
