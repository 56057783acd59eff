/*
 * Reads the machine's total and available memory in bytes: the text of /proc/meminfo is parsed by
 * parseMemInfo, and any figure it leaves at 0 is filled from sysconf's page counts times the page
 * size. The parsing is split out so that it can be given any text.
 */
#include "platform/win32/memory_status.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace orvane {
namespace {

// The kilobytes of the line "<key>: <number> kB"; 0 when the text has no such line.
std::uint64_t kilobytesOf(std::string_view text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Skips lines of other keys, and keys that only start with key: "MemTotalX: 5 kB" does not
    // count for "MemTotal", because the character right after key must be ':'.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
    line.remove_prefix(key.size() + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::uint64_t value = 0;
    // from_chars stops at the first non-digit, so for "MemTotal:   32768 kB" it reads 32768 and
    // ignores " kB". The first line of the key decides, and a line without digits gives 0.
    const auto parsed = std::from_chars(line.data(), line.data() + line.size(), value);
    if (parsed.ec != std::errc()) return 0;
    return value;
  }
  return 0;
}

}  // namespace

MemoryStatus parseMemInfo(std::string_view text) {
  return MemoryStatus{kilobytesOf(text, "MemTotal") * 1024, kilobytesOf(text, "MemAvailable") * 1024};
}

MemoryStatus memoryStatus() {
  // When the file cannot be opened the text is empty, both figures come out 0, and only the
  // sysconf fallback below can fill them.
  std::ifstream in("/proc/meminfo", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MemoryStatus status = parseMemInfo(text);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) {
    const long pages = ::sysconf(_SC_PHYS_PAGES), free = ::sysconf(_SC_AVPHYS_PAGES);
    if (status.totalBytes == 0 && pages > 0) status.totalBytes = static_cast<std::uint64_t>(pages) * page;
    // Kernels before 3.14 have no MemAvailable: the free pages are the lower bound it replaced.
    if (status.availableBytes == 0 && free > 0) status.availableBytes = static_cast<std::uint64_t>(free) * page;
  }
  return status;
}

}  // namespace orvane
