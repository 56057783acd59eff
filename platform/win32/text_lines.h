// TextLines: the lines of a text file that data names, by the one rule every reader of such
// files follows (the log readers, the CSV and W3C tables, the value lists, the W3C conversion):
//
// - a line ends at LF; a CR right before the LF belongs to the line end, any other CR to the
//   line; the last line may end with the file instead;
// - a line holds at most kLongestTextLine bytes without its end (text_line_bound.h); a longer
//   one is an error naming the file and the line's number, met once that many bytes and two
//   more have come without an end (so no more than that is ever gathered);
// - bytes are not decoded (a reader decodes what it hands out), and no byte value ends the file
//   early: only its end does.
//
// Empty lines are lines too: what a reader does with them, with a byte-order mark, or with the
// other bytes of a line is the reader's own rule. Before each block the thread's interruption is
// asked (platform/win32/interruption.h: ComError E_ABORT), and every read goes through
// readDataFileAt (data_file_read.h), so a run's Stop ends a read that waits too, and a file that
// poses as regular is refused. Positions are 64-bit offsets into the file.
//
// One thread at a time; a borrowed descriptor must outlive the lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane {

class TextLines {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // Reads the file fd (borrowed) from offset start (a line's first byte). path names the file
  // in errors.
  TextLines(int fd, std::wstring path, std::uint64_t start = 0);
  // Opens the file at path as openRegularFileForReading does (file_ops.h: what it throws is
  // thrown) and reads it from its start; the file is closed with the lines.
  explicit TextLines(const std::wstring& path);
  ~TextLines();
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;

  // Points line at the next line's bytes without its end and returns true; at the end of the
  // file empties line and returns false. The bytes stay valid until the next call or seek.
  // Throws the overlong-line error, and what readDataFileAt throws.
  bool next(std::string_view& line);

  // The offset of the next line's first byte.
  std::uint64_t position() const noexcept { return blockOffset_ + begin_; }
  // The offset of the first byte of the line next() returned last.
  std::uint64_t lineStart() const noexcept { return lineStart_; }
  // The number (from 1) of the line next() returned last; 0 when not known (after a seek to an
  // offset other than 0).
  std::uint64_t lineNumber() const noexcept { return lineNumber_; }
  // Goes on at offset, which must be a line's first byte. When the bytes there are not at hand,
  // the next read takes at most span of them (at least one; then whole blocks again): a reader
  // that wants one record of a known length reads that, not a block.
  void seek(std::uint64_t offset, std::size_t span = kBlockSize);

  const std::wstring& path() const noexcept { return path_; }
  int descriptor() const noexcept { return fd_; }

 private:
  bool refill();
  [[noreturn]] void overlong() const;

  int fd_;
  bool ownsFile_ = false;
  std::wstring path_;
  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;  // block_[begin_, end_) is not taken yet
  std::size_t end_ = 0;
  std::uint64_t blockOffset_ = 0;  // the file offset of block_[0]
  std::size_t nextRead_ = kBlockSize;  // bytes the next refill asks for
  std::uint64_t lineStart_ = 0;
  std::uint64_t lineNumber_ = 0;
  bool numbered_ = true;
  std::string gathered_;  // a line across blocks
};

}  // namespace orvane
