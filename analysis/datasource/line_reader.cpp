/*
 * Implements the two line readers on top of TextLines, with readLine decoding from UTF-8 whatever
 * readLineBytes hands out. Each reader starts at the position its stream or descriptor had when it
 * was made. Each loops past lines that come out empty and drops a byte-order mark only when the
 * line starts at offset 0. The stream reader also strips trailing CRs, and the descriptor reader
 * accepts back only bookmarks it issued. Both report the last line's place through
 * placeOfLastLine.
 */
#include "analysis/datasource/line_reader.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/oleaut/utf8.h"
#include "platform/win32/text_line_bound.h"

namespace orvane {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The line's bytes without a UTF-8 byte-order mark when the line starts the file.
std::string_view withoutByteOrderMark(std::string_view bytes, bool startsFile) {
  // A line shorter than the mark yields a shorter prefix that compares unequal, so nothing is
  // removed.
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

namespace {

// Where the line the lines gave last lies.
InputPlace placeOfLastLine(const TextLines& lines) {
  if (lines.lineStart() == lines.position()) return {};  // no line read since the start or a seek
  const std::uint64_t number = lines.lineNumber();
  // A line number of 0 means TextLines does not know it, so it is counted in the file up to the
  // line's start.
  return {lines.path(), number != 0 ? number : lineNumberAt(lines.descriptor(), lines.lineStart())};
}

// The start of reading: the stream's or the descriptor's position.
std::uint64_t startOf(off_t position) { return position > 0 ? static_cast<std::uint64_t>(position) : 0; }

}  // namespace

FgetsLineReader::FgetsLineReader(std::FILE* file, bool ownsFile, std::wstring name)
    : file_(file), ownsFile_(ownsFile) {
  // Without a stream lines_ stays null, and every method then answers as at the end of the input.
  if (file != nullptr) lines_ = std::make_unique<TextLines>(::fileno(file), std::move(name), startOf(::ftello(file)));
}

FgetsLineReader::~FgetsLineReader() {
  // The lines are dropped before the stream is closed, since they read the stream's descriptor.
  lines_.reset();
  if (ownsFile_ && file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool FgetsLineReader::readLineBytes(std::string_view& line) {
  line = {};
  if (!lines_) return false;
  for (;;) {
    // Taken before next, which moves the position past the line it returns.
    const bool startsFile = lines_->position() == 0;
    std::string_view bytes;
    if (!lines_->next(bytes)) return false;
    while (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    bytes = withoutByteOrderMark(bytes, startsFile);
    // A line that is empty after stripping (such as "\r\r\n") is skipped, and the loop reads on.
    if (!bytes.empty()) {
      line = bytes;
      return true;
    }
  }
}

LineBookmark FgetsLineReader::getBookmark() { return lines_ ? lines_->position() : 0; }

void FgetsLineReader::gotoBookmark(LineBookmark bookmark) {
  if (lines_) lines_->seek(bookmark);
}

InputPlace FgetsLineReader::lastLinePlace() const { return lines_ ? placeOfLastLine(*lines_) : InputPlace{}; }

ReadFileLineReader::ReadFileLineReader(int fd, bool ownsHandle, std::wstring name)
    : fd_(fd), ownsHandle_(ownsHandle), lines_(fd, std::move(name), startOf(::lseek(fd, 0, SEEK_CUR))) {}

ReadFileLineReader::~ReadFileLineReader() {
  if (ownsHandle_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ReadFileLineReader::readLineBytes(std::string_view& line) {
  line = {};
  for (;;) {
    const bool startsFile = lines_.position() == 0;
    std::string_view bytes;
    if (!lines_.next(bytes)) return false;
    bytes = withoutByteOrderMark(bytes, startsFile);
    if (!bytes.empty()) {
      line = bytes;
      return true;
    }
  }
}

LineBookmark ReadFileLineReader::getBookmark() {
  const LineBookmark bookmark = lines_.position();
  // Every issued position is remembered, so gotoBookmark can refuse positions this reader never
  // gave.
  bookmarks_.insert(bookmark);
  return bookmark;
}

void ReadFileLineReader::gotoBookmark(LineBookmark bookmark) {
  // The check comes before the seek, so a refused bookmark leaves the reading position unchanged.
  if (bookmarks_.count(bookmark) == 0)
    throw std::runtime_error("Invalid argument value for FileBuffer::gotoBookmark(bmk)");
  lines_.seek(bookmark);
}

InputPlace ReadFileLineReader::lastLinePlace() const { return placeOfLastLine(lines_); }

}  // namespace orvane
