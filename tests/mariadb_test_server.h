// The MariaDB server that scripts/test-services started for this build, if any: its connection
// settings (SERVER, DATABASE, USER, PASSWORD, ODBCSYSINI), empty when none runs. Tests do not
// start one themselves, so that test binaries running side by side never share a server start.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace orvane::test_services {

inline std::map<std::string, std::string> mariaDbSettings() {
  std::map<std::string, std::string> settings;
  std::ifstream in("test-services/mariadb.env");
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) settings[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // A test run beside another one has a database of its own (scripts/test).
  const char* own = std::getenv("ORVANE_TEST_DATABASE");
  if (!settings.empty() && own != nullptr && *own != '\0') settings["DATABASE"] = own;
  return settings;
}

}  // namespace orvane::test_services
