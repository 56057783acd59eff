// Opaque checked handles: how an object crosses an interface that passes objects "by address".
//
// A handle is a number that means something only to this process's table: an address is never
// handed out or accepted. Handles are positive and below 2^31, so they survive a 32-bit
// integer argument and a script's numbers unchanged; they are never reused within a process.
// The table does not keep objects alive: whoever created an object keeps it, and a dead
// object's handle becomes unknown. An unknown handle, or one of an object of another class
// than the caller expects, is ComError E_INVALIDARG.
//
// Thread-safe: the table is shared by the whole process (one copy, in the core library).
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/com/dispatch.h"
#include "platform/oleaut/com_error.h"

namespace orvane {

using ObjectHandle = std::int64_t;

class HandleTable {
 public:
  static HandleTable& instance();

  // The object's handle; the same object always gets the same handle.
  ObjectHandle handleOf(Dispatch& object);
  // The live object of a handle; throws ComError E_INVALIDARG when unknown.
  Dispatch& objectOf(ObjectHandle handle) const;
  // Called by a dying object.
  void forget(Dispatch& object);

 private:
  HandleTable();
  mutable std::mutex mutex_;
  std::unordered_map<ObjectHandle, Dispatch*> objects_;
  std::unordered_map<const Dispatch*, ObjectHandle> handles_;
  std::uint32_t next_;
};

inline ObjectHandle handleOf(Dispatch& object) { return HandleTable::instance().handleOf(object); }

// The object of a handle as class T; E_INVALIDARG when unknown or of another class.
template <class T>
T& objectOfHandle(ObjectHandle handle) {
  auto* object = dynamic_cast<T*>(&HandleTable::instance().objectOf(handle));
  if (!object) throw ComError(E_INVALIDARG, L"The handle names an object of another kind");
  return *object;
}

}  // namespace orvane
