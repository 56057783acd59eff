// NodePool and NodePoolAllocator: the nodes of one node-based container (a std::map) taken from
// a few large blocks instead of one heap block each. A dictionary read back from a document
// enters tens of thousands of values at once and frees them all together; one block for all
// of them makes both a handful of heap calls.
//
// A freed node's room is kept for the container's next node; the blocks go back to the heap
// only when the last allocator sharing the pool is gone. A pool made for a known number of
// nodes starts with room for all of them; after that, blocks double from 8 nodes up to 4096,
// so a container grown node by node leaves at most 4096 nodes' room unused. The allocator moves and swaps with
// its container, so a container's nodes (and iterators into them) survive moving it; a copy of
// a container starts a pool of its own.
//
// Thread rules: those of the container (one thread at a time).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace orvane {

class NodePool {
 public:
  // Whether a pool can serve nodes of this alignment (the heap's own alignment at most).
  static constexpr bool canAlign(std::size_t alignment) noexcept {
    return alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  }

  // size and alignment are those of the one node type the pool serves (canAlign); the first
  // block has room for firstBlock nodes.
  NodePool(std::size_t size, std::size_t alignment, std::size_t firstBlock)
      : typeSize_(size),
        typeAlignment_(alignment),
        size_(roundUp(std::max(size, sizeof(Free)), std::max(alignment, alignof(Free)))),
        nextBlock_(std::max<std::size_t>(firstBlock, kSmallestBlock)) {}
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  ~NodePool() {
    for (std::byte* block : blocks_) ::operator delete(block);
  }

  bool serves(std::size_t size, std::size_t alignment) const noexcept {
    return size == typeSize_ && alignment == typeAlignment_;
  }

  void* allocate() {
    if (free_) {
      Free* node = free_;
      free_ = node->next;
      return node;
    }
    if (used_ == capacity_) addBlock();
    return blocks_.back() + size_ * used_++;
  }
  void deallocate(void* node) noexcept { free_ = ::new (node) Free{free_}; }

 private:
  struct Free {
    Free* next;
  };
  static constexpr std::size_t kSmallestBlock = 8;
  static constexpr std::size_t kLargestGrowth = 4096;
  static std::size_t roundUp(std::size_t n, std::size_t alignment) { return (n + alignment - 1) / alignment * alignment; }

  void addBlock() {
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(static_cast<std::byte*>(::operator new(size_ * nextBlock_)));
    capacity_ = nextBlock_;
    used_ = 0;
    nextBlock_ = std::min(nextBlock_ * 2, std::max(nextBlock_, kLargestGrowth));
  }

  std::size_t typeSize_;
  std::size_t typeAlignment_;
  std::size_t size_;
  std::size_t nextBlock_;
  std::vector<std::byte*> blocks_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  Free* free_ = nullptr;
};

template <typename T>
class NodePoolAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  // The pool is made by the first allocation, for room of expectedNodes nodes.
  explicit NodePoolAllocator(std::size_t expectedNodes = 0) noexcept : expected_(expectedNodes) {}
  template <typename U>
  NodePoolAllocator(const NodePoolAllocator<U>& other) noexcept : pool_(other.pool_), expected_(other.expected_) {}

  // A copied container gets a pool of its own.
  NodePoolAllocator select_on_container_copy_construction() const noexcept { return NodePoolAllocator(); }

  T* allocate(std::size_t n) {
    // Only single nodes of the pool's own type come from it; anything else (no node container
    // asks for it) goes to the heap.
    if (n != 1 || !NodePool::canAlign(alignof(T))) return std::allocator<T>().allocate(n);
    if (!pool_) pool_ = std::make_shared<NodePool>(sizeof(T), alignof(T), expected_);
    if (!pool_->serves(sizeof(T), alignof(T))) return std::allocator<T>().allocate(n);
    return static_cast<T*>(pool_->allocate());
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n != 1 || !pool_ || !pool_->serves(sizeof(T), alignof(T)))
      std::allocator<T>().deallocate(p, n);
    else
      pool_->deallocate(p);
  }

  template <typename U>
  bool operator==(const NodePoolAllocator<U>& other) const noexcept {
    return pool_ == other.pool_;
  }

 private:
  template <typename U>
  friend class NodePoolAllocator;

  std::shared_ptr<NodePool> pool_;
  std::size_t expected_ = 0;
};

}  // namespace orvane
