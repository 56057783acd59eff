// The bound on one line of the text files that data names (logs, lists, CSV tables): a file
// without line ends, or with one line of gigabytes, is refused with an error naming the file
// and the line instead of being gathered into memory without end. Lines are split by one rule
// (text_lines.h).
//
// Stateless; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The longest line, in bytes without its line end (LF, or CR LF), that a reader of data takes.
// Far above any log record or list value; a line this long is damage or malice.
inline constexpr std::size_t kLongestTextLine = std::size_t{4} << 20;

// The number (from 1) of the line that starts at offset in the file fd reads, counted from the
// file's first byte with positioned reads (the descriptor's own position does not move); 0 when
// the bytes before offset cannot be read again.
std::uint64_t lineNumberAt(int fd, std::uint64_t offset) noexcept;

// "Line <line> of '<path>' is longer than <kLongestTextLine> bytes: the file is not read."
// (without the number when line is 0), and the std::runtime_error that says it.
std::string overlongLineText(const std::wstring& path, std::uint64_t line);
[[noreturn]] void throwOverlongLine(const std::wstring& path, std::uint64_t line);

}  // namespace orvane
