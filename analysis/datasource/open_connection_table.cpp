#include "analysis/datasource/open_connection_table.h"

#include <algorithm>

namespace orvane {

OpenConnectionTable::OpenConnectionTable(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

std::size_t OpenConnectionTable::probe(std::uint32_t connectionId) const noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = homeOf(connectionId);
  while (slots_[i].serial != 0 && slots_[i].connectionId != connectionId) i = (i + 1) & mask;
  return i;
}

std::size_t OpenConnectionTable::find(std::uint32_t connectionId) const noexcept {
  if (slots_.empty()) return kNotFound;
  const std::size_t slot = probe(connectionId);
  return slots_[slot].serial != 0 ? slot : kNotFound;
}

void OpenConnectionTable::growSlots() {
  std::vector<Slot> old;
  old.swap(slots_);
  const std::size_t count = old.empty() ? kInitialSlots : 2 * old.size();
  slots_.assign(count, Slot{0, 0, 0});
  slotShift_ = 32;
  for (std::size_t n = count; n > 1; n >>= 1) --slotShift_;
  for (const Slot& slot : old)
    if (slot.serial != 0) slots_[probe(slot.connectionId)] = slot;
}

// Backward-shift deletion: later entries of the probe run move up into the hole, so no
// tombstones pile up however many connections come and go.
void OpenConnectionTable::erase(std::size_t hole) noexcept {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t next = (hole + 1) & mask; slots_[next].serial != 0; next = (next + 1) & mask) {
    const std::size_t home = homeOf(slots_[next].connectionId);
    // The entry stays when its home lies cyclically in (hole, next].
    const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (stays) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole].serial = 0;
  --size_;
}

bool OpenConnectionTable::isLive(const Queued& queued) const noexcept {
  const std::size_t slot = find(queued.connectionId);
  return slot != kNotFound && slots_[slot].serial == queued.serial;
}

void OpenConnectionTable::pushOrder(Queued queued) {
  if (orderCount_ == order_.size()) {
    std::vector<Queued> larger(order_.empty() ? std::size_t{1024} : 2 * order_.size());
    for (std::size_t k = 0; k < orderCount_; ++k) larger[k] = order_[(orderHead_ + k) & (order_.size() - 1)];
    order_.swap(larger);
    orderHead_ = 0;
  }
  order_[(orderHead_ + orderCount_) & (order_.size() - 1)] = queued;
  ++orderCount_;
}

void OpenConnectionTable::add(std::uint32_t connectionId, std::int32_t direction) {
  // At most half full, so probes stay short.
  if (2 * (size_ + 1) > slots_.size()) growSlots();
  std::size_t slot = probe(connectionId);
  if (slots_[slot].serial != 0) return;
  if (size_ >= capacity_) {
    evictOldest();
    slot = probe(connectionId);
  }
  const std::uint64_t serial = nextSerial_++;
  slots_[slot] = Slot{connectionId, direction, serial};
  ++size_;
  pushOrder(Queued{connectionId, serial});
  // Dropped once the queue holds twice the open connections: a day of logs with a few thousand
  // open at a time would otherwise queue every connection up to twice the capacity (tens of MB).
  if (orderCount_ > 2 * size_ + 64) compactOrder();
}

bool OpenConnectionTable::take(std::uint32_t connectionId, std::int32_t& direction) {
  const std::size_t slot = find(connectionId);
  if (slot == kNotFound) return false;
  direction = slots_[slot].direction;
  erase(slot);
  return true;
}

void OpenConnectionTable::clear() {
  // The storage stays for the next pass over the same log.
  std::fill(slots_.begin(), slots_.end(), Slot{0, 0, 0});
  size_ = 0;
  orderHead_ = 0;
  orderCount_ = 0;
}

void OpenConnectionTable::evictOldest() {
  while (orderCount_ > 0) {
    const Queued oldest = order_[orderHead_];
    orderHead_ = (orderHead_ + 1) & (order_.size() - 1);
    --orderCount_;
    const std::size_t slot = find(oldest.connectionId);
    if (slot != kNotFound && slots_[slot].serial == oldest.serial) {
      erase(slot);
      ++evicted_;
      return;
    }
  }
}

void OpenConnectionTable::compactOrder() {
  // In place: the write position never passes the read position.
  const std::size_t mask = order_.size() - 1;
  const bool marked = markLiveSerials();
  const std::uint64_t first = marked ? order_[orderHead_].serial : 0;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < orderCount_; ++k) {
    const Queued queued = order_[(orderHead_ + k) & mask];
    const bool live = marked ? (liveSerials_[(queued.serial - first) / 64] >> ((queued.serial - first) % 64)) & 1
                             : isLive(queued);
    if (live) order_[(orderHead_ + kept++) & mask] = queued;
  }
  orderCount_ = kept;
}

// The queue holds its entries in the order of their serials, and every open connection has
// its entry there, so the serials of the open connections all lie between the queue's first
// serial and the next one. When that range is not much longer than the queue, one pass over
// the slots marks them, and the queue's entries are told live or stale without a probe each.
bool OpenConnectionTable::markLiveSerials() {
  if (orderCount_ == 0) return false;
  const std::uint64_t first = order_[orderHead_].serial;
  const std::uint64_t span = nextSerial_ - first;
  if (span > 8 * static_cast<std::uint64_t>(orderCount_) + 1024) return false;
  liveSerials_.assign(static_cast<std::size_t>((span + 63) / 64), 0);
  for (const Slot& slot : slots_)
    if (slot.serial >= first) liveSerials_[(slot.serial - first) / 64] |= std::uint64_t{1} << ((slot.serial - first) % 64);
  return true;
}

}  // namespace orvane
