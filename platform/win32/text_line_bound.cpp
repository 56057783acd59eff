/*
 * Counts lines up to an offset for error messages, and builds the overlong-line error text that
 * throwOverlongLine throws.
 */
#include "platform/win32/text_line_bound.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/oleaut/utf8.h"
#include "platform/win32/data_file_read.h"

namespace orvane {

std::uint64_t lineNumberAt(int fd, std::uint64_t offset) noexcept {
  try {
    std::vector<char> block(std::size_t{1} << 16);
    std::uint64_t line = 1;
    for (std::uint64_t at = 0; at < offset;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), offset - at));
      const std::size_t n = readDataFileAt(fd, at, block.data(), want, {});
      // A file shorter than offset yields 0 rather than a wrong count.
      if (n == 0) return 0;
      line += static_cast<std::uint64_t>(std::count(block.data(), block.data() + n, '\n'));
      at += n;
    }
    return line;
  } catch (...) {
    return 0;  // the error that asked for the number is given without it
  }
}

std::string overlongLineText(const std::wstring& path, std::uint64_t line) {
  return (line > 0 ? "Line " + std::to_string(line) + " of '" : "A line of '") + toUtf8(path) + "' is longer than " +
         std::to_string(kLongestTextLine) + " bytes: the file is not read.";
}

void throwOverlongLine(const std::wstring& path, std::uint64_t line) {
  throw std::runtime_error(overlongLineText(path, line));
}

}  // namespace orvane
