// OpenConnectionTable: the connections of a connection log whose opening was read and whose
// closing was not yet, with the direction each was opened in. The table's size is bounded:
// when it is full the oldest connection is dropped, so a log whose closings are missing can be
// read for any length with memory that follows the connections open at a time.
//
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// Connections whose Built message was read and whose Teardown was not, by connection number,
// in a table of bounded size.
class OpenConnectionTable {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

  explicit OpenConnectionTable(std::size_t capacity = kDefaultCapacity);

  // Enters a connection; a number already there keeps its first direction. When the table is
  // full the oldest entry is dropped first.
  void add(std::uint32_t connectionId, std::int32_t direction);
  // Removes the connection and gives its direction; false when it is not there.
  bool take(std::uint32_t connectionId, std::int32_t& direction);
  // Forgets every entry (the evicted count stays).
  void clear();

  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  // Entries dropped because the table was full.
  std::uint64_t evictedCount() const noexcept { return evicted_; }
  // Entries of the insertion-order queue, stale ones included: at most about twice size(),
  // so the memory follows the open connections, not the connections ever seen.
  std::size_t queuedCount() const noexcept { return orderCount_; }

 private:
  // Open addressing with linear probing: a day of logs adds and takes millions of connections,
  // and node-based maps spend most of their time allocating and freeing nodes.
  struct Slot {
    std::uint32_t connectionId;
    std::int32_t direction;
    std::uint64_t serial;  // 0: free
  };
  struct Queued {
    std::uint32_t connectionId;
    std::uint64_t serial;
  };
  static constexpr std::size_t kNotFound = ~std::size_t{0};
  static constexpr std::size_t kInitialSlots = std::size_t{1} << 13;

  std::size_t homeOf(std::uint32_t connectionId) const noexcept {
    return static_cast<std::uint32_t>(connectionId * 2654435769u) >> slotShift_;
  }
  // The slot holding the number, or the free slot that ends its probe run.
  std::size_t probe(std::uint32_t connectionId) const noexcept;
  std::size_t find(std::uint32_t connectionId) const noexcept;
  void erase(std::size_t slot) noexcept;
  void growSlots();
  bool isLive(const Queued& queued) const noexcept;
  void pushOrder(Queued queued);
  void evictOldest();
  void compactOrder();
  bool markLiveSerials();

  std::size_t capacity_;
  std::vector<Slot> slots_;
  unsigned slotShift_ = 32;
  std::size_t size_ = 0;
  // Insertion order as a ring; entries taken since are skipped (their serial no longer matches).
  std::vector<Queued> order_;
  std::size_t orderHead_ = 0;
  std::size_t orderCount_ = 0;
  std::uint64_t nextSerial_ = 1;
  std::uint64_t evicted_ = 0;
  // compactOrder's marks of the open connections' serials (kept for its next call).
  std::vector<std::uint64_t> liveSerials_;
};

}  // namespace orvane
