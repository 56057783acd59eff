#include "platform/win32/text_line_bound.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/oleaut/utf8.h"

namespace orvane {

std::uint64_t lineNumberAt(int fd, std::uint64_t offset) noexcept {
  std::vector<char> block(std::size_t{1} << 16);
  std::uint64_t line = 1;
  for (std::uint64_t at = 0; at < offset;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), offset - at));
    const ssize_t n = ::pread(fd, block.data(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    line += static_cast<std::uint64_t>(std::count(block.data(), block.data() + n, '\n'));
    at += static_cast<std::uint64_t>(n);
  }
  return line;
}

std::uint64_t firstOverlongLine(std::string_view text) noexcept {
  std::uint64_t line = 1;
  for (std::size_t start = 0; start < text.size(); ++line) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end - start > kLongestTextLine) return line;
    start = end + 1;
  }
  return 0;
}

std::string overlongLineText(const std::wstring& path, std::uint64_t line) {
  return (line > 0 ? "Line " + std::to_string(line) + " of '" : "A line of '") + toUtf8(path) + "' is longer than " +
         std::to_string(kLongestTextLine) + " bytes: the file is not read.";
}

void throwOverlongLine(const std::wstring& path, std::uint64_t line) {
  throw std::runtime_error(overlongLineText(path, line));
}

}  // namespace orvane
