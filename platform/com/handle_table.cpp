/*
 * Maps Dispatch objects to numeric handles and back through two hash maps that are kept in step
 * under one mutex, in a single instance for the whole process. handleOf gives an object the next
 * counter value the first time it is asked and the stored value after that. objectOf looks a
 * handle up, and forget removes both entries. The counter only grows, so a handle that has been
 * forgotten stays unknown.
 */
#include "platform/com/handle_table.h"

#include <random>

namespace orvane {

namespace {
constexpr std::uint32_t kHandleLimit = 0x7fffffffu;
}

HandleTable& HandleTable::instance() {
  static HandleTable table;
  return table;
}

// A random start makes a handle of one run mean nothing in the next.
HandleTable::HandleTable() : next_(1 + std::random_device{}() % 0x10000000u) {}

ObjectHandle HandleTable::handleOf(Dispatch& object) {
  std::lock_guard lock(mutex_);
  if (auto found = handles_.find(&object); found != handles_.end()) return found->second;
  // The check comes before the increment, so no handle reaches the limit; after that, only new
  // objects fail.
  if (next_ >= kHandleLimit)
    throw ComError(E_OUTOFMEMORY, L"The process has used up its object handles");
  const ObjectHandle handle = next_++;
  objects_.emplace(handle, &object);
  handles_.emplace(&object, handle);
  object.hasHandle_ = true;
  return handle;
}

Dispatch& HandleTable::objectOf(ObjectHandle handle) const {
  std::lock_guard lock(mutex_);
  auto found = objects_.find(handle);
  if (found == objects_.end()) throw ComError(E_INVALIDARG, L"Unknown object handle");
  return *found->second;
}

void HandleTable::forget(Dispatch& object) {
  std::lock_guard lock(mutex_);
  if (auto found = handles_.find(&object); found != handles_.end()) {
    // found->second is read before found is erased; reading it afterwards would use an erased
    // iterator.
    objects_.erase(found->second);
    handles_.erase(found);
  }
}

}  // namespace orvane
