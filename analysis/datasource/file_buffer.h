// FileBuffer: a file descriptor read forward in blocks of 4096 bytes, byte by byte, with
// bookmarks that are file offsets. ReadFileLineReader assembles its lines from it.
//
// Reading uses pread at the buffer's own 64-bit position, so the descriptor's file position is
// never moved. The descriptor is borrowed and must outlive the buffer. One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <set>

namespace orvane {

class FileBuffer {
 public:
  // Large blocks: a read call per 4 KiB cost more than scanning the bytes it brought.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Starts at the descriptor's current position. The descriptor must be of a file that can be
  // read at any offset (not a pipe or terminal: reading those throws "Illegal seek").
  explicit FileBuffer(int fd);
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  // True when every byte of the file has been taken. May read the next block.
  bool atEnd() { return current_ == end_ && !refill(); }
  // The next byte (0-255) without taking it, or -1 at the end of the file.
  int peek() { return (current_ < end_ || refill()) ? block_[current_] : -1; }
  // The next byte (0-255), taken, or -1 at the end of the file.
  int get() { return (current_ < end_ || refill()) ? block_[current_++] : -1; }

  // The bytes buffered from the next one on (reading the next block when none are left):
  // count of them in size, none at the end of the file. Valid until the buffer moves.
  const unsigned char* buffered(std::size_t& size) {
    size = (current_ < end_ || refill()) ? end_ - current_ : 0;
    return block_.data() + current_;
  }
  // Takes count bytes of those buffered() gave.
  void skip(std::size_t count) noexcept { current_ += count; }

  // Offset in the file of the next byte.
  std::uint64_t position() const noexcept { return blockOffset_ + current_; }

  // Remembers the current position and returns it; it stays valid for the buffer's lifetime.
  std::uint64_t getBookmark();
  // Continues at a position getBookmark returned. Any other value throws std::runtime_error
  // "Invalid argument value for FileBuffer::gotoBookmark(bmk)" and changes nothing.
  void gotoBookmark(std::uint64_t bookmark);

 private:
  // Reads the block that starts at position(); false at the end of the file. A failed read
  // throws std::runtime_error with the system's text.
  bool refill();

  int fd_;
  std::array<unsigned char, kBlockSize> block_{};
  std::size_t current_ = 0;
  std::size_t end_ = 0;
  std::uint64_t blockOffset_ = 0;
  std::set<std::uint64_t> bookmarks_;
};

}  // namespace orvane
