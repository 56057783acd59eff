#include "analysis/datasource/line_reader.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>

#include "platform/oleaut/utf8.h"
#include "platform/win32/text_line_bound.h"

namespace orvane {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The line's bytes without a UTF-8 byte-order mark when the line starts the file.
std::string_view withoutByteOrderMark(std::string_view bytes, bool startsFile) {
  if (startsFile && bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  return bytes;
}

}  // namespace

bool LineReader::readLine(std::wstring& line) {
  std::string_view bytes;
  if (!readLineBytes(bytes)) {
    line.clear();
    return false;
  }
  fromUtf8(bytes, line);
  return true;
}

FgetsLineReader::FgetsLineReader(std::FILE* file, bool ownsFile, std::wstring name)
    : file_(file), ownsFile_(ownsFile), name_(std::move(name)), block_(std::make_unique<char[]>(kBlockSize)) {
  const off_t start = file != nullptr ? ::ftello(file) : 0;
  blockOffset_ = nextRead_ = start > 0 ? static_cast<LineBookmark>(start) : 0;
}

FgetsLineReader::~FgetsLineReader() {
  if (ownsFile_ && file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool FgetsLineReader::refill() {
  blockOffset_ = nextRead_;
  begin_ = end_ = 0;
  // A short count is the end of the stream or a failure: both end the input.
  end_ = std::fread(block_.get(), 1, kBlockSize, file_);
  nextRead_ += end_;
  return end_ > 0;
}

bool FgetsLineReader::readLineBytes(std::string_view& line) {
  line = {};
  if (file_ == nullptr) return false;
  for (;;) {
    const LineBookmark start = position();
    const bool startsFile = start == 0;
    gathered_.clear();
    std::string_view bytes;
    bool ended = false;  // a line end or the end of the stream was reached with bytes taken
    bool any = false;
    // A line within the block is handed out from there; one across blocks is gathered.
    for (;;) {
      if (begin_ == end_ && !refill()) break;
      any = true;
      const char* const data = block_.get() + begin_;
      const std::size_t size = end_ - begin_;
      const auto* const lf = static_cast<const char*>(std::memchr(data, '\n', size));
      const std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - data) : size;
      begin_ += lf != nullptr ? take + 1 : take;
      if (lf != nullptr && gathered_.empty()) {
        bytes = std::string_view(data, take);
        ended = true;
        break;
      }
      // One CR more than the bound may still be the line end's.
      if (gathered_.size() + take > kLongestTextLine + 1) overlong(start);
      gathered_.append(data, take);
      if (lf != nullptr) break;
    }
    if (!ended) {
      if (!any && gathered_.empty()) return false;
      bytes = gathered_;
    }
    while (!bytes.empty() && (bytes.back() == '\r' || bytes.back() == '\n')) bytes.remove_suffix(1);
    if (bytes.size() > kLongestTextLine) overlong(start);
    bytes = withoutByteOrderMark(bytes, startsFile);
    if (!bytes.empty()) {
      line = bytes;
      return true;
    }
    if (!any) return false;
  }
}

void FgetsLineReader::overlong(LineBookmark start) const {
  throwOverlongLine(name_, lineNumberAt(::fileno(file_), start));
}

LineBookmark FgetsLineReader::getBookmark() { return file_ != nullptr ? position() : 0; }

void FgetsLineReader::gotoBookmark(LineBookmark bookmark) {
  if (file_ == nullptr || ::fseeko(file_, static_cast<off_t>(bookmark), SEEK_SET) != 0) return;
  blockOffset_ = nextRead_ = bookmark;
  begin_ = end_ = 0;
}

ReadFileLineReader::ReadFileLineReader(int fd, bool ownsHandle, std::wstring name)
    : fd_(fd), ownsHandle_(ownsHandle), name_(std::move(name)), buffer_(fd) {}

ReadFileLineReader::~ReadFileLineReader() {
  if (ownsHandle_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ReadFileLineReader::readLineBytes(std::string_view& line) {
  line = {};
  bytes_.clear();
  const bool startsFile = buffer_.position() == 0;
  std::uint64_t start = buffer_.position();  // of the line being read
  // Whole spans up to the next LF are taken at once; a CR right before the LF belongs to the
  // line end (also when the two lie in different blocks: it is the last byte gathered).
  for (;;) {
    std::size_t size = 0;
    const unsigned char* const data = buffer_.buffered(size);
    if (size == 0) break;
    const auto* const lf = static_cast<const unsigned char*>(std::memchr(data, '\n', size));
    const std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - data) : size;
    if (lf != nullptr && bytes_.empty()) {
      // The whole line lies in the block: handed out from there, with no copy. The block stays
      // as it is until the next call (skip only moves the read position).
      std::string_view whole(reinterpret_cast<const char*>(data), take);
      if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
      whole = withoutByteOrderMark(whole, startsFile);
      buffer_.skip(take + 1);
      if (whole.empty()) {
        start = buffer_.position();
        continue;
      }
      line = whole;
      return true;
    }
    // One CR more than the bound may still be the line end's.
    if (bytes_.size() + take > kLongestTextLine + 1) throwOverlongLine(name_, lineNumberAt(fd_, start));
    bytes_.append(reinterpret_cast<const char*>(data), take);
    buffer_.skip(lf != nullptr ? take + 1 : take);
    if (lf == nullptr) continue;
    if (!bytes_.empty() && bytes_.back() == '\r') bytes_.pop_back();
    if (bytes_.size() > kLongestTextLine) throwOverlongLine(name_, lineNumberAt(fd_, start));
    if (!withoutByteOrderMark(bytes_, startsFile).empty()) break;
    bytes_.clear();
    start = buffer_.position();
  }
  const std::string_view bytes = withoutByteOrderMark(bytes_, startsFile);
  if (bytes.empty()) return false;
  line = bytes;
  return true;
}

LineBookmark ReadFileLineReader::getBookmark() { return buffer_.getBookmark(); }

void ReadFileLineReader::gotoBookmark(LineBookmark bookmark) { buffer_.gotoBookmark(bookmark); }

}  // namespace orvane
