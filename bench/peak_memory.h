// Resident-set high-water mark of a benchmark program (Linux /proc).
#pragma once

#include <fstream>
#include <string>

namespace orvane::bench {

// The high-water mark in MB since the program started or resetPeak() was last called.
inline double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

// Restarts the high-water mark at the current resident size.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace orvane::bench
