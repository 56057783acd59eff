#include "host/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace orvane {
namespace {

char reportPath_[4096];

void writeText(int fd, const char* text) {
  if (write(fd, text, std::strlen(text)) < 0) {
    // Nothing more can be done inside a crash.
  }
}

void writeNumber(int fd, int number) {
  char digits[16];
  int at = sizeof digits;
  digits[--at] = '\0';
  bool negative = number < 0;
  unsigned value = negative ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value && at > 1);
  if (negative) digits[--at] = '-';
  writeText(fd, digits + at);
}

void onFatalSignal(int signal) {
  const int fd = open(reportPath_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    writeText(fd, "orvane-console stopped on signal ");
    writeNumber(fd, signal);
    writeText(fd, " (");
    writeText(fd, strsignal(signal));
    writeText(fd, ").\nCall stack:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
    writeText(STDERR_FILENO, "Orvane has encountered a problem and will be closed. The crash report is here:\n");
    writeText(STDERR_FILENO, reportPath_);
    writeText(STDERR_FILENO, "\nTo investigate further, send the file to the Orvane support team.\n");
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

std::string defaultCrashReportPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path folder = state && *state ? std::filesystem::path(state)
                                                 : std::filesystem::path(home ? home : "/tmp") / ".local/state";
  folder /= "orvane";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return (folder / "orvane-console-crash.txt").string();
}

void installCrashHandler(const std::string& reportPath) {
  std::strncpy(reportPath_, reportPath.c_str(), sizeof reportPath_ - 1);
  // Load the unwinder now: backtrace's first call may allocate, which a handler must not.
  void* warmUp[1];
  backtrace(warmUp, 1);
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signal, &action, nullptr);
}

}  // namespace orvane
