// Runs one of the project's shell scripts against stand-in programs, without root and without
// touching the machine: the sandbox's bin/ folder is the script's whole PATH. It holds links to
// the few real tools the scripts use and stand-ins, written by the test, for the programs whose
// effect is the point (dpkg-query, apt-get, id, cmake, xvfb-run ...); what is not there (sudo,
// say) is not installed as far as the script can tell. Stand-ins record their calls with
// record NAME ARGS..., one line per call, read back with calls(NAME).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/win32/scratch_folder.h"

namespace orvane::testing {

class ScriptSandbox {
 public:
  struct Result {
    int status = -1;
    std::string output;  // stdout and stderr together, in order
  };

  ScriptSandbox() {
    std::filesystem::create_directories(bin());
    std::filesystem::create_directories(folder_.path() / "calls");
    for (const char* tool : {"bash", "cat", "dirname", "env", "grep", "mkdir", "nproc", "realpath", "rm", "sed",
                             "touch", "tr", "wc"})
      linkTool(tool);
    standIn("record", "name=$1; shift\necho \"$*\" >>'" + (folder_.path() / "calls").string() + "'/\"$name\"\n");
  }

  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path bin() const { return folder_.path() / "bin"; }

  // A program named name in bin/: a bash script with body.
  void standIn(const std::string& name, const std::string& body) const { writeScript(bin() / name, body); }
  static void writeScript(const std::filesystem::path& file, const std::string& body) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/bash\n" << body;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  }

  // The calls of a stand-in that records under name, one line each.
  std::vector<std::string> calls(const std::string& name) const {
    std::vector<std::string> lines;
    std::ifstream in(folder_.path() / "calls" / name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Runs script with bash, with only PATH (bin/), HOME (the sandbox) and environment set.
  Result run(const std::filesystem::path& script, const std::map<std::string, std::string>& environment = {},
             const std::string& arguments = {}) const {
    const std::filesystem::path out = folder_.path() / "output.txt";
    std::string command = "/usr/bin/env -i PATH='" + bin().string() + "' HOME='" + folder_.path().string() + "'";
    for (const auto& [name, value] : environment) command += " " + name + "='" + value + "'";
    command += " /bin/bash '" + script.string() + "' " + arguments + " >'" + out.string() + "' 2>&1 </dev/null";
    Result result;
    const int status = std::system(command.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    result.output.assign(std::istreambuf_iterator<char>(in), {});
    return result;
  }

 private:
  void linkTool(const std::string& name) const {
    for (const char* dir : {"/usr/bin", "/bin"}) {
      const std::filesystem::path tool = std::filesystem::path(dir) / name;
      if (std::filesystem::exists(tool)) {
        std::filesystem::create_symlink(tool, bin() / name);
        return;
      }
    }
  }

  ScratchFolder folder_;
};

}  // namespace orvane::testing
