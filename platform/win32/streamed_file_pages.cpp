#include "platform/win32/streamed_file_pages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/win32/file_ops.h"

namespace orvane {

StreamedFilePages::StreamedFilePages(const std::wstring& path) noexcept {
  try {
    fd_ = openRegularFileForReading(path);
  } catch (...) {
    fd_ = -1;  // the file is written all the same, only cached as any other
    return;
  }
  struct stat file{};
  if (::fstat(fd_, &file) == 0) start_ = sent_ = released_ = file.st_size;
}

StreamedFilePages::~StreamedFilePages() {
  if (fd_ >= 0) ::close(fd_);
}

void StreamedFilePages::settle() noexcept {
  struct stat file{};
  if (fd_ < 0 || ::fstat(fd_, &file) != 0) return;
  const off_t end = file.st_size;
  // Pages rewritten before sent_ (the trees' upper levels) go to the disk with the system's own
  // write-back; only the new end is started here.
  if (end > sent_) {
    ::sync_file_range(fd_, sent_, end - sent_, SYNC_FILE_RANGE_WRITE);
    sent_ = end;
  }
  const off_t releasable = end - kKeptBytes;
  if (releasable > released_) {
    const off_t from = std::max(start_, released_ - kKeptBytes);
    ::posix_fadvise(fd_, from, releasable - from, POSIX_FADV_DONTNEED);
    released_ = releasable;
  }
}

}  // namespace orvane
