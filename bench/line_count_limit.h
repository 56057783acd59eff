// The physical limit of reading a log line by line: counting its LF bytes with memchr over
// 1 MiB blocks read straight from the file (in the page cache). Readers are measured as a
// share of this figure, taken in the same run.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::bench {

inline std::int64_t countLinesMemchr(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  std::vector<char> block(std::size_t{1} << 20);
  std::int64_t lines = 0;
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n <= 0) break;
    const char* at = block.data();
    const char* const end = at + n;
    while ((at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr) {
      ++lines;
      ++at;
    }
  }
  ::close(fd);
  return lines;
}

}  // namespace orvane::bench
