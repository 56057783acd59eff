/*
 * Counts every block against one limit. allocate and reallocate ask fits before calling the system
 * allocator, and each block carries a Header with its requested size, so reallocate and release
 * can adjust used_ without being told the size.
 */
#include "platform/script/heap_memory.h"

#include <cstdlib>

namespace orvane {
namespace {

// The size of a block, kept in front of it; the header keeps the block aligned for any type.
struct alignas(std::max_align_t) Header {
  std::size_t size;
};

Header* headerOf(void* block) noexcept { return static_cast<Header*>(block) - 1; }

}  // namespace

bool HeapMemory::fits(std::size_t more) noexcept {
  // Written this way so the sum never overflows: with limit 100, used 90 and more 20, 20 <= 100
  // holds but 90 <= 80 fails.
  if (more <= limit_ && used_ <= limit_ - more) return true;
  refused_ = true;
  return false;
}

void* HeapMemory::allocate(std::size_t size) noexcept {
  if (!fits(size)) return nullptr;
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  // A system failure returns null without setting refused_; only fits sets it.
  if (!header) return nullptr;
  header->size = size;
  used_ += size;
  return header + 1;
}

void* HeapMemory::reallocate(void* block, std::size_t size) noexcept {
  if (!block) return allocate(size);
  Header* header = headerOf(block);
  const std::size_t old = header->size;
  // Shrinking is never checked against the limit; only the growth is.
  if (size > old && !fits(size - old)) return nullptr;
  auto* moved = static_cast<Header*>(std::realloc(header, sizeof(Header) + size));
  if (!moved) return nullptr;
  moved->size = size;
  // used_ changes only after realloc succeeds, so a refused or failed resize leaves the count
  // matching the untouched block.
  used_ = used_ - old + size;
  return moved + 1;
}

void HeapMemory::release(void* block) noexcept {
  if (!block) return;
  Header* header = headerOf(block);
  used_ -= header->size;
  std::free(header);
}

}  // namespace orvane
