// The shipped orvane-regsvr started as a program: what it says when the registry file cannot
// be used, and when a registration takes classes over from another copy of a module.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/host/console_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class RegsvrProgram : public testing::ConsoleFixture {
 protected:
  struct Run {
    int exitCode = -1;
    std::string output;  // stdout and stderr
  };
  // The module path is single-quoted for the shell and stderr is merged into the pipe. The exit
  // code stays -1 when popen fails or the program does not end with a normal exit.
  static Run regsvr(const std::string& module) {
    Run run;
    const std::string command = std::string(ORVANE_REGSVR_PROGRAM) + " '" + module + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    const int status = pipe ? ::pclose(pipe) : -1;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  // The registry file comes from the fixture as a wide path and is turned into UTF-8 for the
  // streams and for matching against the program's output.
  std::string registryFile() const { return toUtf8(registry_.file()); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(RegsvrProgram, AnUnreadableRegistryFileIsNamedWithTheFixAndLeftAlone) {
  const std::string damaged = "[HKEY_CLASSES_ROOT\\CLSID]\n\"broken value\n";
  std::ofstream(registryFile(), std::ios::binary | std::ios::trunc) << damaged;
  const Run run = regsvr(ORVANE_MANAGEMENT_MODULE);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("the registry file " + registryFile() + " cannot be used"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("line 2"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ORVANE_REGISTRY"), std::string::npos) << run.output;
  // That code must not be shown; the file, the line and the variable are enough.
  EXPECT_EQ(run.output.find("0x80040201"), std::string::npos) << run.output;
  // The file is compared byte for byte, so any rewrite of the damaged file fails here.
  EXPECT_EQ(read(registryFile()), damaged);
}

TEST_F(RegsvrProgram, RegisteringASecondCopyOfAModuleSaysWhichPathItReplaces) {
  // The copy keeps the module's file name in its own folder, so only the directory differs from
  // the registered path.
  const fs::path copy = registry_.folder().path() / "clone" / fs::path(ORVANE_MANAGEMENT_MODULE).filename();
  fs::create_directories(copy.parent_path());
  fs::copy_file(ORVANE_MANAGEMENT_MODULE, copy);

  const Run again = regsvr(ORVANE_MANAGEMENT_MODULE);  // the same path: nothing to say
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.output.find("warning"), std::string::npos) << again.output;

  const Run clone = regsvr(copy.string());
  EXPECT_EQ(clone.exitCode, 0) << clone.output;
  // The warning names the old path first and the new one after it.
  const std::string taken = std::string("was registered for ") + ORVANE_MANAGEMENT_MODULE + "; it now loads " + copy.string();
  EXPECT_NE(clone.output.find(taken), std::string::npos) << clone.output;
}

}  // namespace
}  // namespace orvane
