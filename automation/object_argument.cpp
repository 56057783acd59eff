/*
 * Maps a script's object argument to a dispatch pointer, with EMPTY and NULL meaning none.
 */
#include "automation/object_argument.h"

namespace orvane {

ComPtr<Dispatch> optionalObject(const Variant& value) {
  if (value.deref().isEmptyOrNull()) return nullptr;
  return dispatchOf(value);
}

}  // namespace orvane
