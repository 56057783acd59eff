#include "host/crash_handler.h"

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace orvane {
namespace {

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

constexpr std::size_t kPathSize = 4096;
char reportPath_[kPathSize];
char notePath_[kPathSize];
char buildId_[2 * 64 + 1] = "unknown";
// Room for the handler when the thread's own stack is what overflowed.
constexpr std::size_t kAlternateStackSize = 64 * 1024;
alignas(16) char alternateStack_[kAlternateStackSize];

void writeText(int fd, const char* text) {
  if (write(fd, text, std::strlen(text)) < 0) {
    // Nothing more can be done inside a crash.
  }
}

// Decimal digits, zero-padded to width; no library call (none is async-signal-safe enough).
void writeNumber(int fd, long long number, int width = 0) {
  char digits[24];
  int at = sizeof digits;
  digits[--at] = '\0';
  const bool negative = number < 0;
  unsigned long long value = negative ? 0ull - static_cast<unsigned long long>(number) : number;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
    --width;
  } while ((value || width > 0) && at > 1);
  if (negative) digits[--at] = '-';
  writeText(fd, digits + at);
}

// strsignal may allocate or take a lock: the names the handler can see are spelled here.
const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGILL: return "Illegal instruction";
    case SIGFPE: return "Floating point exception";
    case SIGABRT: return "Aborted";
    default: return "fatal signal";
  }
}

// "YYYY-MM-DD hh:mm:ss UTC" from the clock, by arithmetic (gmtime is not async-signal-safe).
void writeUtcTime(int fd) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long seconds = now.tv_sec;
  long long days = seconds / 86400;
  const long long inDay = seconds % 86400;
  // Civil date of a day count since 1970-01-01 (the proleptic Gregorian calendar).
  days += 719468;
  const long long era = days / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  writeNumber(fd, year, 4);
  writeText(fd, "-");
  writeNumber(fd, month, 2);
  writeText(fd, "-");
  writeNumber(fd, day, 2);
  writeText(fd, " ");
  writeNumber(fd, inDay / 3600, 2);
  writeText(fd, ":");
  writeNumber(fd, inDay / 60 % 60, 2);
  writeText(fd, ":");
  writeNumber(fd, inDay % 60, 2);
  writeText(fd, " UTC");
}

// A fresh file at path, never one a link there points to: whatever stands at the path (a link
// planted there included) is removed first, and the file is created anew without following links.
int createFresh(const char* path) {
  unlink(path);
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void onFatalSignal(int signal) {
  const int fd = reportPath_[0] != '\0' ? createFresh(reportPath_) : -1;
  if (fd >= 0) {
    writeText(fd, "orvane-console stopped on signal ");
    writeNumber(fd, signal);
    writeText(fd, " (");
    writeText(fd, signalName(signal));
    writeText(fd, ").\nVersion: " ORVANE_VERSION "\nBuild id: ");
    writeText(fd, buildId_);
    writeText(fd, "\nTime: ");
    writeUtcTime(fd);
    writeText(fd, "\nCall stack:\n");
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
    const int note = createFresh(notePath_);
    if (note >= 0) close(note);
    writeText(STDERR_FILENO, "Orvane has encountered a problem and will be closed. The crash report is here:\n");
    writeText(STDERR_FILENO, reportPath_);
    writeText(STDERR_FILENO, "\nTo investigate further, send the file to the Orvane support team.\n");
  } else {
    writeText(STDERR_FILENO, "Orvane has encountered a problem and will be closed. No crash report could be written.\n");
  }
  // SA_RESETHAND has restored the default action; the signal ends the process as it would have.
  raise(signal);
}

// The GNU build id of the program, as hexadecimal text, read once at installation.
int findBuildId(dl_phdr_info* info, std::size_t, void*) {
  if (info->dlpi_name && info->dlpi_name[0] != '\0') return 0;  // the main program only
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_NOTE) continue;
    const char* at = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
    const char* end = at + header.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
      const char* name = at + sizeof(ElfW(Nhdr));
      const char* desc = name + ((note->n_namesz + 3) & ~3u);
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
          note->n_descsz <= 64) {
        static const char hex[] = "0123456789abcdef";
        for (unsigned j = 0; j < note->n_descsz; ++j) {
          const auto byte = static_cast<unsigned char>(desc[j]);
          buildId_[2 * j] = hex[byte >> 4];
          buildId_[2 * j + 1] = hex[byte & 15];
        }
        buildId_[2 * note->n_descsz] = '\0';
        return 1;
      }
      at = desc + ((note->n_descsz + 3) & ~3u);
    }
  }
  return 1;
}

std::string notePathOf(const std::string& reportPath) { return reportPath + ".unseen"; }

}  // namespace

std::string defaultCrashReportPath() {
  namespace fs = std::filesystem;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  fs::path folder;
  if (state && *state) {
    folder = state;
  } else {
    if (!home || !*home) {
      // Without HOME the account's own home folder, never a folder others share.
      const passwd* account = getpwuid(getuid());
      home = account ? account->pw_dir : nullptr;
    }
    if (!home || !*home) return {};
    folder = fs::path(home) / ".local/state";
  }
  folder /= "orvane";
  std::error_code ignored;
  fs::create_directories(folder.parent_path(), ignored);
  mkdir(folder.c_str(), 0700);
  // The folder must be this user's own and private: the report names the program's insides.
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid()) return {};
  if ((status.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return {};
  return (folder / "orvane-console-crash.txt").string();
}

void installCrashHandler(const std::string& reportPath) {
  std::strncpy(reportPath_, reportPath.c_str(), sizeof reportPath_ - 1);
  std::strncpy(notePath_, notePathOf(reportPath).c_str(), sizeof notePath_ - 1);
  dl_iterate_phdr(findBuildId, nullptr);
  // Load the unwinder now: backtrace's first call may allocate, which a handler must not.
  void* warmUp[1];
  backtrace(warmUp, 1);
  stack_t alternate {};
  alternate.ss_sp = alternateStack_;
  alternate.ss_size = sizeof alternateStack_;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signal, &action, nullptr);
}

std::optional<std::string> takeLastCrashNotice(const std::string& reportPath) {
  if (reportPath.empty()) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::remove(notePathOf(reportPath), error)) return std::nullopt;
  return "The last run of Orvane stopped unexpectedly. Its crash report is here:\n" + reportPath;
}

}  // namespace orvane
