// The documentation tests read each file whole, as text.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orvane::docs_testing {

inline std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace orvane::docs_testing
