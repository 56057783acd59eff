// A folder of generated logs for one benchmark program: made under the temporary folder at its
// first use and removed, with everything in it, when the program exits.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace orvane::bench {

class LogFolder {
 public:
  LogFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~LogFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The program's folder.
inline LogFolder& logFolder() {
  static LogFolder instance;
  return instance;
}

}  // namespace orvane::bench
