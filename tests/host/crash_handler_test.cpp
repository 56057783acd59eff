// The console's crash handler, in a child process that then crashes.
#include "host/crash_handler.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

struct CrashCase {
  int signal;
  const char* name;
};

TEST(CrashHandler, WritesAReportAndEndsTheProcessByTheSameSignal) {
  for (const CrashCase& c : {CrashCase{SIGSEGV, "Segmentation fault"}, CrashCase{SIGABRT, "Aborted"}}) {
    testing::ScratchFolder folder;
    const std::string report = (folder.path() / "crash.txt").string();
    const pid_t child = fork();
    if (child == 0) {
      installCrashHandler(report);
      raise(c.signal);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("orvane-console stopped on signal " + std::to_string(c.signal)), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find(c.name), std::string::npos);
    EXPECT_NE(text.str().find("Call stack:\n"), std::string::npos);
  }
}

TEST(CrashHandler, TheDefaultReportLiesInTheUsersStateFolder) {
  testing::ScratchFolder folder;
  ::setenv("XDG_STATE_HOME", folder.path().c_str(), 1);
  EXPECT_EQ(defaultCrashReportPath(), (folder.path() / "orvane" / "orvane-console-crash.txt").string());
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "orvane"));
}

}  // namespace
}  // namespace orvane
