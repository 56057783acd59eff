#include "analysis/datasource/line_reader.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/oleaut/utf8.h"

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

FgetsLineReader::FgetsLineReader(std::FILE* file, bool ownsFile)
    : file_(file), ownsFile_(ownsFile), atFileStart_(file != nullptr && ::ftello(file) == 0) {}

FgetsLineReader::~FgetsLineReader() {
  if (ownsFile_ && file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  ::free(buffer_);
}

bool FgetsLineReader::readLine(std::wstring& line) {
  line.clear();
  if (file_ == nullptr) return false;
  for (;;) {
    // getline counts the bytes itself, so NUL bytes and bytes >= 0x80 are ordinary line content.
    const ssize_t n = ::getline(&buffer_, &bufferSize_, file_);
    if (n < 0) return false;
    std::size_t length = static_cast<std::size_t>(n);
    while (length > 0 && (buffer_[length - 1] == '\n' || buffer_[length - 1] == '\r')) --length;
    const std::string_view bytes = withoutByteOrderMark(std::string_view(buffer_, length), atFileStart_);
    atFileStart_ = false;
    if (!bytes.empty()) {
      line = fromUtf8(bytes);
      return true;
    }
  }
}

LineBookmark FgetsLineReader::getBookmark() {
  if (file_ == nullptr) return 0;
  const off_t position = ::ftello(file_);
  return position > 0 ? static_cast<LineBookmark>(position) : 0;
}

void FgetsLineReader::gotoBookmark(LineBookmark bookmark) {
  if (file_ != nullptr && ::fseeko(file_, static_cast<off_t>(bookmark), SEEK_SET) == 0)
    atFileStart_ = bookmark == 0;
}

ReadFileLineReader::ReadFileLineReader(int fd, bool ownsHandle)
    : fd_(fd), ownsHandle_(ownsHandle), buffer_(fd) {}

ReadFileLineReader::~ReadFileLineReader() {
  if (ownsHandle_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ReadFileLineReader::readLine(std::wstring& line) {
  line.clear();
  bytes_.clear();
  const bool startsFile = buffer_.position() == 0;
  for (;;) {
    const int c = buffer_.get();
    if (c < 0) break;
    if (c == '\n' || (c == '\r' && buffer_.peek() == '\n')) {
      if (c == '\r') buffer_.get();
      if (withoutByteOrderMark(bytes_, startsFile).empty()) {
        bytes_.clear();
        continue;
      }
      break;
    }
    bytes_.push_back(static_cast<char>(c));
  }
  const std::string_view bytes = withoutByteOrderMark(bytes_, startsFile);
  if (bytes.empty()) return false;
  line = fromUtf8(bytes);
  return true;
}

LineBookmark ReadFileLineReader::getBookmark() { return buffer_.getBookmark(); }

void ReadFileLineReader::gotoBookmark(LineBookmark bookmark) { buffer_.gotoBookmark(bookmark); }

}  // namespace orvane
