// The console's crash handler, in a child process that then crashes.
#include "host/crash_handler.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

// A signal paired with the name the report is expected to give it.
struct CrashCase {
  int signal;
  const char* name;
};

TEST(CrashHandler, WritesAReportAndEndsTheProcessByTheSameSignal) {
  for (const CrashCase& c : {CrashCase{SIGSEGV, "Segmentation fault"}, CrashCase{SIGABRT, "Aborted"}}) {
    testing::ScratchFolder folder;
    const std::string report = (folder.path() / "crash.txt").string();
    const pid_t child = fork();
    // The child installs the handler and raises the signal. _exit(0) runs only if the process
    // survives the signal, which the WIFSIGNALED check then rejects.
    if (child == 0) {
      installCrashHandler(report);
      raise(c.signal);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    // The handler must re-raise the same signal, so the parent sees the child end by SIGSEGV or
    // SIGABRT rather than by an exit code.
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
    // The notice is handed out once. A second call for the same report finds nothing.
    EXPECT_FALSE(takeLastCrashNotice(report).has_value());
  }
}

// Read at run time, so the compiler can neither drop the recursion nor call it endless.
volatile bool keepRecursing = true;

// Each frame reserves 4096 volatile bytes, so the stack is used up quickly. Reading room[0] after
// the call keeps the call from becoming a tail call that would reuse the frame.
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
  // The overflow ends the child with SIGSEGV, and the report is still written, even though the
  // thread's own stack is exhausted when the handler runs.
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("orvane-console stopped on signal 11"), std::string::npos) << text.str();
}

// The report of a crashing child process at report, its status returned.
int crashWithReportAt(const std::string& report) {
  // Returns the raw waitpid status for the caller to decode with WIFSIGNALED.
  const pid_t child = fork();
  if (child == 0) {
    installCrashHandler(report);
    raise(SIGSEGV);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// An unopened file gives an empty string, because nothing is streamed into text.
std::string textOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CrashHandler, ALinkPlantedAtTheReportPathIsReplacedNotFollowed) {
  testing::ScratchFolder folder;
  const std::filesystem::path report = folder.path() / "crash.txt";
  const std::filesystem::path victim = folder.path() / "victim.txt";
  { std::ofstream(victim) << "kept\n"; }
  // Both the report path and the same path with ".unseen" appended are links to victim. The crash
  // must leave victim's text untouched and put a regular file at the report path.
  std::filesystem::create_symlink(victim, report);
  std::filesystem::create_symlink(victim, report.string() + ".unseen");
  const int status = crashWithReportAt(report.string());
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(textOf(victim), "kept\n");
  EXPECT_FALSE(std::filesystem::is_symlink(report));
  EXPECT_NE(textOf(report).find("orvane-console stopped on signal 11"), std::string::npos);
  EXPECT_TRUE(takeLastCrashNotice(report.string()).has_value());
}

// Sets an environment variable for the scope (unsets it for nullptr) and restores it after.
class EnvironmentSetting {
 public:
  // The old value is copied before anything changes. name_ keeps only the pointer, so the string
  // passed in must outlive the object, as the literals used here do.
  EnvironmentSetting(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // Restores the remembered value, or unsets the variable if there was none.
  ~EnvironmentSetting() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(CrashHandler, TheDefaultReportLiesInTheUsersPrivateStateFolder) {
  testing::ScratchFolder folder;
  const EnvironmentSetting state("XDG_STATE_HOME", folder.path().c_str());
  std::filesystem::create_directory(folder.path() / "orvane");
  // The folder is opened to everyone first. Asking for the path must narrow it to the owner's
  // read, write and search bits.
  std::filesystem::permissions(folder.path() / "orvane", std::filesystem::perms::all);
  EXPECT_EQ(defaultCrashReportPath(), (folder.path() / "orvane" / "orvane-console-crash.txt").string());
  EXPECT_EQ(std::filesystem::status(folder.path() / "orvane").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(CrashHandler, WithoutHomeTheReportLiesInTheAccountsHomeFolderNotInTmp) {
  const EnvironmentSetting state("XDG_STATE_HOME", nullptr);
  const EnvironmentSetting home("HOME", nullptr);
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  // With both variables unset, the path comes from the account's home in the password database. If
  // that home is not a folder, an empty path is expected instead of a shared location.
  if (!std::filesystem::is_directory(account->pw_dir)) {
    EXPECT_EQ(defaultCrashReportPath(), "") << "no home folder: no report rather than a shared folder";
    return;
  }
  EXPECT_EQ(defaultCrashReportPath(),
            (std::filesystem::path(account->pw_dir) / ".local/state/orvane/orvane-console-crash.txt").string());
}

}  // namespace
}  // namespace orvane
