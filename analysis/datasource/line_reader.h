// Line-by-line reading of text files: every text input of the system (firewall logs, port
// lists, previews of log files) goes through LineReader.
//
// Both readers decode the bytes of a file themselves as UTF-8; a byte that does not start a
// valid UTF-8 sequence becomes U+FFFD and decoding goes on with the next byte (fromUtf8 of
// platform/oleaut/utf8.h). Lines are split on bytes before decoding, so a character whose bytes
// are split across two reads comes out whole, and no byte value ends the input early: only the
// end of the file does. Positions are 64-bit, so files of 4 GiB and more are read whole.
//
// Empty lines are skipped: readLine returns the next line that holds at least one character,
// without its line end. A last line without a line end is returned whole. A UTF-8 byte-order
// mark at the very start of the file (offset 0, as files exported on Windows often begin) is
// not part of the first line, also when reading comes back to offset 0.
//
// A line longer than kLongestTextLine bytes (platform/win32/text_line_bound.h) is not gathered:
// reading it throws std::runtime_error naming the reader's file and the line's number.
//
// A reader belongs to one thread at a time. Readers are not copied.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/datasource/file_buffer.h"

namespace orvane {

// A position in the input that the reader which issued it can return to: the byte offset of the
// next line's first byte.
using LineBookmark = std::uint64_t;

class LineReader {
 public:
  virtual ~LineReader() = default;
  // Points line at the bytes of the next non-empty line (without its line end or a leading
  // byte-order mark) and returns true; at the end of the input empties line and returns false.
  // The bytes are not decoded and stay valid until the next call on the reader. Readers of
  // ASCII formats parse them directly and decode only the text they hand out.
  virtual bool readLineBytes(std::string_view& line) = 0;
  // Stores the next non-empty line, decoded from UTF-8, in line and returns true; at the end
  // of the input clears line and returns false.
  bool readLine(std::wstring& line);
  // The position of the next line, to come back to with gotoBookmark any number of times.
  virtual LineBookmark getBookmark() = 0;
  // Continues reading at a position that getBookmark of this reader returned.
  virtual void gotoBookmark(LineBookmark bookmark) = 0;

 protected:
  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
};

// Reads a C stream. Only LF ends a line; every CR and LF at the end of a line is stripped, so
// CR LF files read as LF files, while a CR inside a line ("x\ry") stays. Read failures count as
// the end of the input (nothing is thrown). Bookmarks are stream offsets (ftello/fseeko), and
// any offset of a line start is accepted. The stream is read ahead in blocks of kBlockSize
// bytes: while the reader reads it, the stream's own position is the end of the block read.
class FgetsLineReader : public LineReader {
 public:
  // The stream must be open for reading (binary or text mode read the same on this system).
  // With ownsFile the destructor closes it; otherwise it must outlive the reader. name is the
  // file's path, for the error of a line that is too long.
  FgetsLineReader(std::FILE* file, bool ownsFile, std::wstring name = {});
  ~FgetsLineReader() override;

  static constexpr std::size_t kBlockSize = 64 * 1024;

  bool readLineBytes(std::string_view& line) override;
  LineBookmark getBookmark() override;
  void gotoBookmark(LineBookmark bookmark) override;

 private:
  // Reads the next block of the stream; false at its end or on a read failure.
  bool refill();
  LineBookmark position() const noexcept { return blockOffset_ + begin_; }
  // Throws the error of a line too long that starts at start.
  [[noreturn]] void overlong(LineBookmark start) const;

  std::FILE* file_;
  bool ownsFile_;
  std::wstring name_;
  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;          // block_[begin_, end_) is not yet taken
  std::size_t end_ = 0;
  LineBookmark blockOffset_ = 0;   // stream offset of block_[0]
  LineBookmark nextRead_ = 0;      // stream offset the next block is read from
  std::string gathered_;           // a line that spans blocks
};

// Reads a file descriptor through a FileBuffer of 64 KiB blocks. LF, and CR followed by LF,
// end a line; a CR that is not followed by LF (also at the very end of the file) is an ordinary
// character of the line. Read failures throw std::runtime_error with the system's text; a
// bookmark this reader never issued throws "Invalid argument value for
// FileBuffer::gotoBookmark(bmk)" and leaves the reader where it was.
class ReadFileLineReader : public LineReader {
 public:
  // Reading starts at the descriptor's current position. With ownsHandle the destructor closes
  // the descriptor; otherwise it must outlive the reader. name is the file's path, for the
  // error of a line that is too long.
  ReadFileLineReader(int fd, bool ownsHandle, std::wstring name = {});
  ~ReadFileLineReader() override;

  bool readLineBytes(std::string_view& line) override;
  LineBookmark getBookmark() override;
  void gotoBookmark(LineBookmark bookmark) override;

 private:
  int fd_;
  bool ownsHandle_;
  std::wstring name_;
  FileBuffer buffer_;
  std::string bytes_;  // a line that spans blocks, gathered
};

}  // namespace orvane
