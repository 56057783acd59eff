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
// Both split lines by the one rule of TextLines (platform/win32/text_lines.h): LF ends a line, a
// CR right before it belongs to the end, and a line longer than kLongestTextLine bytes is not
// gathered: reading it throws std::runtime_error naming the reader's file and the line's number.
// Both read through readDataFileAt (platform/win32/data_file_read.h): a failed read throws
// std::runtime_error with the system's text, and a run's Stop ends a read that waits.
//
// A reader belongs to one thread at a time. Readers are not copied.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "analysis/datasource/lines_left_out.h"
#include "platform/win32/text_lines.h"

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
  // Where the line read last lies: the file and the line's number, counted in the file when
  // reading came back to a bookmark (empty lines count too); an empty place before any line.
  virtual InputPlace lastLinePlace() const = 0;

 protected:
  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
};

// Reads the file of a C stream (from the stream's position when the reader is made; the stream's
// own position is not moved). Beyond the one rule, every CR at the end of a line is stripped too
// ("x\r\r\n" and a last "x\r" read as "x"), while a CR inside a line ("x\ry") stays. Bookmarks are
// file offsets, and any offset of a line start is accepted.
class FgetsLineReader : public LineReader {
 public:
  // With ownsFile the destructor closes the stream; otherwise it must outlive the reader. name
  // is the file's path, for errors.
  FgetsLineReader(std::FILE* file, bool ownsFile, std::wstring name = {});
  ~FgetsLineReader() override;

  static constexpr std::size_t kBlockSize = TextLines::kBlockSize;

  bool readLineBytes(std::string_view& line) override;
  LineBookmark getBookmark() override;
  void gotoBookmark(LineBookmark bookmark) override;
  InputPlace lastLinePlace() const override;

 private:
  std::FILE* file_;
  bool ownsFile_;
  std::unique_ptr<TextLines> lines_;  // null without a stream
};

// Reads a file descriptor (from its position when the reader is made, which reading does not
// move) by the one rule alone: a CR not followed by LF, also at the very end of the file, is an
// ordinary character of the line. A bookmark this reader never issued throws "Invalid argument
// value for FileBuffer::gotoBookmark(bmk)" and leaves the reader where it was.
class ReadFileLineReader : public LineReader {
 public:
  static constexpr std::size_t kBlockSize = TextLines::kBlockSize;

  // With ownsHandle the destructor closes the descriptor; otherwise it must outlive the reader.
  // name is the file's path, for errors.
  ReadFileLineReader(int fd, bool ownsHandle, std::wstring name = {});
  ~ReadFileLineReader() override;

  bool readLineBytes(std::string_view& line) override;
  LineBookmark getBookmark() override;
  void gotoBookmark(LineBookmark bookmark) override;
  InputPlace lastLinePlace() const override;

 private:
  int fd_;
  bool ownsHandle_;
  TextLines lines_;
  std::set<LineBookmark> bookmarks_;
};

}  // namespace orvane
