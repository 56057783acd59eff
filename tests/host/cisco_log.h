// Test support for the roads that train on a Cisco firewall log: connections of three services,
// each opened and torn down, with the bytes of its service, all on one day.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace orvane::testing {

// day as the log writes it ("Dec 29 2009").
inline void writeCiscoLog(const std::filesystem::path& path, int connections, const std::string& day = "Dec 29 2009") {
  static const char* const protocols[] = {"TCP", "TCP", "UDP"};
  // The messages of a connection of each protocol: Built and Teardown.
  static const char* const built[] = {"302013", "302013", "302015"};
  static const char* const teardown[] = {"302014", "302014", "302016"};
  static const int ports[] = {80, 443, 53};
  std::ofstream log(path);
  for (int i = 0; i < connections; ++i) {
    const int service = i % 3;
    const std::string time = day + " 10:" + std::to_string(10 + i / 600) + ":" + std::to_string(10 + i % 600 / 20);
    const std::string peer = "outside:192.0.2." + std::to_string(1 + i % 50) + "/" + std::to_string(ports[service]);
    const std::string local = "inside:10.0.0." + std::to_string(1 + i % 7) + "/" + std::to_string(1024 + i);
    log << time << ": %ASA-6-" << built[service] << ": Built outbound " << protocols[service] << " connection " << i + 1 << " for "
        << peer << " (1.1.1.1/80) to " << local << " (2.2.2.2/1034)\n";
    log << time << ": %ASA-6-" << teardown[service] << ": Teardown " << protocols[service] << " connection " << i + 1 << " for " << peer
        << " to " << local << " duration 0:00:02 bytes " << 500 + 300 * service + (i * 37) % 80 << "\n";
  }
}

}  // namespace orvane::testing
