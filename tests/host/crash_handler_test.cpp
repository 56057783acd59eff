// The console's crash handler, in a child process that then crashes.
#include "host/crash_handler.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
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
    EXPECT_NE(text.str().find("Version: "), std::string::npos);
    EXPECT_NE(text.str().find("Build id: "), std::string::npos);
    EXPECT_NE(text.str().find(" UTC\n"), std::string::npos);
    // The next start says once that this run crashed and where the report is.
    const std::optional<std::string> notice = takeLastCrashNotice(report);
    ASSERT_TRUE(notice.has_value());
    EXPECT_NE(notice->find(report), std::string::npos);
    EXPECT_FALSE(takeLastCrashNotice(report).has_value());
  }
}

// Read at run time, so the compiler can neither drop the recursion nor call it endless.
volatile bool keepRecursing = true;

int recurseUntilTheStackEnds(int depth) {
  volatile char room[4096];
  room[0] = static_cast<char>(depth);
  return (keepRecursing ? recurseUntilTheStackEnds(depth + 1) : 0) + room[0];
}

TEST(CrashHandler, AStackOverflowIsReportedToo) {
  testing::ScratchFolder folder;
  const std::string report = (folder.path() / "crash.txt").string();
  const pid_t child = fork();
  if (child == 0) {
    installCrashHandler(report);
    recurseUntilTheStackEnds(0);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("orvane-console stopped on signal 11"), std::string::npos) << text.str();
}

TEST(CrashHandler, TheDefaultReportLiesInTheUsersStateFolder) {
  testing::ScratchFolder folder;
  ::setenv("XDG_STATE_HOME", folder.path().c_str(), 1);
  EXPECT_EQ(defaultCrashReportPath(), (folder.path() / "orvane" / "orvane-console-crash.txt").string());
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "orvane"));
}

}  // namespace
}  // namespace orvane
