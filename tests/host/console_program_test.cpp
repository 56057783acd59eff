// The shipped orvane-console started as a program: on a real X server (Xvfb), and without any
// display.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/host/console_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

class ConsoleProgram : public testing::ConsoleFixture {
 protected:
  // Starts command in its own process group; returns its id.
  static pid_t spawn(const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  static void stopGroup(pid_t pid) {
    kill(-pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
};

TEST_F(ConsoleProgram, StartsOnARealXServerAndShowsItsWindow) {
  if (system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps)";
  family("Firewall Traffic", "Branch office");
  const QString shot = screenshotPath(QStringLiteral("orvane_console_xvfb.png"));
  QFile::remove(shot);
  const std::string log = (registry_.folder().path() / "console.log").string();
  const std::string command = "unset QT_QPA_PLATFORM WAYLAND_DISPLAY; exec xvfb-run -a -s '-screen 0 1024x768x24' " +
                              std::string(ORVANE_CONSOLE_PROGRAM) + " --screenshot '" + shot.toStdString() + "' >'" +
                              log + "' 2>&1";
  const pid_t pid = spawn(command);
  bool saved = false;
  for (int i = 0; i < 300 && !saved; ++i) {  // up to 30 s on a busy machine
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    saved = QFile::exists(shot) && !QImage(shot).isNull();
  }
  stopGroup(pid);
  ASSERT_TRUE(saved) << "no window picture; the console's output is in " << log;
  const QImage image(shot);
  EXPECT_GE(image.width(), 400);
  EXPECT_GE(image.height(), 300);
  EXPECT_TRUE(fs::is_directory(models() / "Custom Model"));  // the program made its models folder
}

TEST_F(ConsoleProgram, AModuleGoneSinceItsRegistrationIsNamedWithTheWayOut) {
  // As after the clone was moved: the snap-in's registration points into a folder that is gone.
  registry_.registry().root(RootKey::ClassesRoot)
      .createKey(L"CLSID\\" + guidText(CLSID_MMCSnapIn) + L"\\InprocServer32")
      .setString(L"", L"/moved/away/liborvane_management.so");
  const std::string out = (registry_.folder().path() / "out.txt").string();
  // The message box that follows waits for the user: the terminal's text is what is read here.
  const pid_t pid = spawn("QT_QPA_PLATFORM=offscreen exec " + std::string(ORVANE_CONSOLE_PROGRAM) + " >'" + out + "' 2>&1");
  std::string text;
  for (int i = 0; i < 200 && text.find("scripts/run") == std::string::npos; ++i) {  // up to 20 s
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (std::FILE* file = std::fopen(out.c_str(), "r")) {
      char buffer[1024] = {};
      text.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, file));
      std::fclose(file);
    }
  }
  stopGroup(pid);
  EXPECT_NE(text.find("/moved/away/liborvane_management.so"), std::string::npos) << text;
  EXPECT_NE(text.find("Run scripts/run again"), std::string::npos) << text;
}

TEST_F(ConsoleProgram, WithoutADisplaySaysHowToRunIt) {
  const std::string out = (registry_.folder().path() / "out.txt").string();
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              std::string(ORVANE_CONSOLE_PROGRAM) + " >'" + out + "' 2>&1";
  const int status = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::FILE* file = std::fopen(out.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char text[512] = {};
  std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  EXPECT_NE(std::string(text).find("start it with scripts/run, which starts a virtual"), std::string::npos) << text;
}

}  // namespace
}  // namespace orvane
