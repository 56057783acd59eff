// How much memory the computer has: our stand-in for GlobalMemoryStatusEx, read from the
// kernel's /proc/meminfo (MemTotal, and MemAvailable: what new allocations can take without
// pushing other programs out to swap), else from sysconf's page counts.
//
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

struct MemoryStatus {
  std::uint64_t totalBytes = 0;      // the physical memory; 0 when it cannot be read
  std::uint64_t availableBytes = 0;  // what can be allocated now; 0 when it cannot be read
};

MemoryStatus memoryStatus();

// The two figures from the text of a /proc/meminfo ("MemTotal:   32768 kB" lines); a figure
// the text lacks stays 0.
MemoryStatus parseMemInfo(std::string_view text);

}  // namespace orvane
