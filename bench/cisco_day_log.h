// The generated day of Cisco ASA traffic that the day benchmarks read: Built and Teardown
// messages of every connection (web, secure web and name lookups from a few hundred inside hosts
// of 10.1.0.0/16 to servers outside), a few thousand connections open at any time. Shared so that
// the classification's day and the whole firewall Analyze's day are the same log.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/log_folder.h"

namespace orvane::bench {

// Connections built before the first one is torn down.
inline constexpr int kCiscoDayOpenConnections = 3000;

inline std::string ciscoDayStamp(std::int64_t second) {
  char text[48];
  std::snprintf(text, sizeof text, "<166>Dec 29 2009 %02d:%02d:%02d: ", static_cast<int>(second / 3600 % 24),
                static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
  return text;
}

// connections connections over one day in the program's log folder, each torn down
// kCiscoDayOpenConnections connections after it was built; written once per length and seed.
inline std::filesystem::path ciscoDayLog(std::int64_t connections, unsigned seed) {
  const std::filesystem::path path =
      logFolder().file("day-" + std::to_string(connections) + "-" + std::to_string(seed) + ".log");
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 300.0);
  static const char* const protocols[] = {"TCP", "TCP", "UDP"};
  static const int ports[] = {80, 443, 53};
  static const int bytes[] = {4000, 12000, 300};
  auto address = [](std::int64_t i) {
    return "10.1." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1);
  };
  auto teardown = [&](std::int64_t c, std::int64_t second) {
    const int kind = static_cast<int>(c % 3);
    out << ciscoDayStamp(second) << "%ASA-6-30201" << (kind == 2 ? "6" : "4") << ": Teardown " << protocols[kind]
        << " connection " << c << " for outside:192.0.2." << (c % 40) << "/" << ports[kind] << " to inside:"
        << address(c % 700) << "/" << (1024 + c % 60000) << " duration 0:00:" << (10 + c % 50) << " bytes "
        << static_cast<long>(std::max(0.0, bytes[kind] + noise(rng))) << (kind == 2 ? "\n" : " TCP FINs\n");
  };
  for (std::int64_t c = 0; c < connections + kCiscoDayOpenConnections; ++c) {
    const std::int64_t second = c * 86400 / (connections + kCiscoDayOpenConnections);
    if (c < connections) {
      const int kind = static_cast<int>(c % 3);
      out << ciscoDayStamp(second) << "%ASA-6-30201" << (kind == 2 ? "5" : "3") << ": Built outbound "
          << protocols[kind] << " connection " << c << " for outside:192.0.2." << (c % 40) << "/" << ports[kind]
          << " (192.0.2." << (c % 40) << "/" << ports[kind] << ") to inside:" << address(c % 700) << "/"
          << (1024 + c % 60000) << " (198.51.100.1/" << (1024 + c % 60000) << ")\n";
    }
    if (c >= kCiscoDayOpenConnections) teardown(c - kCiscoDayOpenConnections, second);
  }
  return path;
}

}  // namespace orvane::bench
