/*
 * Reads a descriptor in blocks with pread. blockOffset_ is the file offset of block_[0], current_
 * is the next unread byte and end_ is the count of bytes held, so position() is blockOffset_ plus
 * current_.
 */
#include "analysis/datasource/file_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "analysis/base/win32_result.h"

namespace orvane {

FileBuffer::FileBuffer(int fd) : fd_(fd) {
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  // An lseek failure (-1) and offset 0 both start reading at offset 0.
  blockOffset_ = start > 0 ? static_cast<std::uint64_t>(start) : 0;
}

bool FileBuffer::refill() {
  // Consumed bytes move the block start forward before the read, so each block starts at
  // position().
  blockOffset_ += current_;
  current_ = 0;
  end_ = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, block_.data(), block_.size(), static_cast<off_t>(blockOffset_));
    if (n < 0 && errno == EINTR) continue;
    checkWin32Result(n >= 0);
    end_ = static_cast<std::size_t>(n);
    return n > 0;
  }
}

std::uint64_t FileBuffer::getBookmark() {
  const std::uint64_t bookmark = position();
  bookmarks_.insert(bookmark);
  return bookmark;
}

void FileBuffer::gotoBookmark(std::uint64_t bookmark) {
  if (bookmarks_.count(bookmark) == 0) {
    throw std::runtime_error("Invalid argument value for FileBuffer::gotoBookmark(bmk)");
  }
  // Within the current block only the index moves; elsewhere the next get reads anew.
  if (bookmark >= blockOffset_ && bookmark <= blockOffset_ + end_) {
    current_ = static_cast<std::size_t>(bookmark - blockOffset_);
  } else {
    blockOffset_ = bookmark;
    current_ = 0;
    end_ = 0;
  }
}

}  // namespace orvane
