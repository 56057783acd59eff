/*
 * Splits a file into lines by reading blocks at explicit offsets, handing out views into the block
 * when a line lies within it and copying into gathered_ only when it spans blocks. next() drives
 * refill() and measures lengths; seek() repositions without reading. Line numbers are counted only
 * from offset 0; elsewhere overlong() counts them from the file's start.
 */
#include "platform/win32/text_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/data_file_read.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/interruption.h"
#include "platform/win32/text_line_bound.h"

namespace orvane {

// A line within one block is never over the bound: only gathered lines are measured.
static_assert(TextLines::kBlockSize <= kLongestTextLine);

TextLines::TextLines(int fd, std::wstring path, std::uint64_t start)
    : fd_(fd), path_(std::move(path)), block_(std::make_unique<char[]>(kBlockSize)), blockOffset_(start),
      lineStart_(start), numbered_(start == 0) {}

TextLines::TextLines(const std::wstring& path) : TextLines(openRegularFileForReading(path), path) { ownsFile_ = true; }

TextLines::~TextLines() {
  if (ownsFile_) ::close(fd_);
}

bool TextLines::refill() {
  throwIfInterruptionRequested();
  // Called only once the block is used up, so the whole block is skipped; after a seek end_ is 0
  // or the block's end, so blockOffset_ lands on the seek offset.
  blockOffset_ += end_;
  begin_ = end_ = 0;
  end_ = readDataFileAt(fd_, blockOffset_, block_.get(), nextRead_, path_);
  nextRead_ = kBlockSize;
  return end_ > 0;
}

void TextLines::seek(std::uint64_t offset, std::size_t span) {
  if (offset >= blockOffset_ && offset <= blockOffset_ + end_) {
    begin_ = static_cast<std::size_t>(offset - blockOffset_);
  } else {
    blockOffset_ = offset;
    begin_ = end_ = 0;
  }
  // Only the first read after the seek is short: refill resets nextRead_ to a full block.
  if (begin_ == end_) nextRead_ = std::clamp<std::size_t>(span, 1, kBlockSize);
  lineStart_ = offset;
  lineNumber_ = 0;
  numbered_ = offset == 0;
}

void TextLines::overlong() const {
  throwOverlongLine(path_, numbered_ ? lineNumber_ : lineNumberAt(fd_, lineStart_));
}

bool TextLines::next(std::string_view& line) {
  line = {};
  gathered_.clear();
  lineStart_ = position();
  // Counted ahead and taken back at end of file.
  if (numbered_) ++lineNumber_;
  for (;;) {
    if (begin_ == end_ && !refill()) {
      if (gathered_.empty()) {
        if (numbered_) --lineNumber_;
        return false;
      }
      // The last line, ended by the file: a CR at its end is its own.
      if (gathered_.size() > kLongestTextLine) overlong();
      line = gathered_;
      return true;
    }
    const char* const data = block_.get() + begin_;
    const std::size_t size = end_ - begin_;
    const auto* const lf = static_cast<const char*>(std::memchr(data, '\n', size));
    const std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - data) : size;
    // One byte more than the bound may still be the CR of a CR LF end.
    if (gathered_.size() + take > kLongestTextLine + 1) overlong();
    begin_ += lf != nullptr ? take + 1 : take;
    if (lf == nullptr) {
      gathered_.append(data, take);
      continue;
    }
    std::string_view whole(data, take);
    // A line inside one block is returned as a view into block_, with no copy.
    if (!gathered_.empty()) {
      gathered_.append(data, take);
      whole = gathered_;
    }
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    if (whole.size() > kLongestTextLine) overlong();
    line = whole;
    return true;
  }
}

}  // namespace orvane
