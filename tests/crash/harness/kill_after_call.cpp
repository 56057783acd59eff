// Preloaded into the crash-test writer (LD_PRELOAD): kills the process with SIGKILL right after
// the n-th file-system call that changes the disk, so a test can cut an operation at every step.
//
// Counted calls: creating a file (open with O_CREAT or O_TMPFILE, creat, mkstemp and kin),
// linkat, rename, unlink, mkdir, rmdir, fsync, fdatasync and sync_file_range, each counted when
// it returns, whatever it returned.
// Counting starts when the writer calls orvane_crash_arm() (found with dlsym), so preparing
// and opening the store before the operation are not cut.
//
//   ORVANE_CRASH_AT=<n>          kill after the n-th counted call (none, or 0: never)
//   ORVANE_CRASH_COUNT_FILE=<p>  on a normal exit, write the number of counted calls there
//   ORVANE_CRASH_START_AT=<n>    after the n-th counted call, run ORVANE_CRASH_STARTER (a shell
//                                command: a second process starting on the store) while this one
//                                stands still there, then go on once the starter has ended or
//                                written to its standard output (a run that started holds its
//                                start until its standard input ends, when this process exits);
//                                a starter still running after kStarterWaitSeconds is left to
//                                run beside it (it may wait for a lock this process holds for a
//                                moment), and waited for at exit.
//                                "arm": when counting starts, before the operation's first call
//   ORVANE_CRASH_REFUSE_NAMELESS=1  open with O_TMPFILE fails with EOPNOTSUPP, uncounted, as on a
//                                file system that makes no nameless files
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::atomic<bool> armed{false};
std::atomic<long> counted{0};

long crashPoint() {
  static const long point = [] {
    const char* text = ::getenv("ORVANE_CRASH_AT");
    return text ? ::atol(text) : 0L;
  }();
  return point;
}

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

constexpr long kStartAtArming = -1;

long startPoint() {
  static const long point = [] {
    const char* text = ::getenv("ORVANE_CRASH_START_AT");
    if (text && ::strcmp(text, "arm") == 0) return kStartAtArming;
    return text ? ::atol(text) : 0L;
  }();
  return point;
}

constexpr int kStarterWaitSeconds = 5;
pid_t lateStarter = 0;
int starterInput = -1;  // the write end of the starter's standard input, closed at exit

// The starter's environment is this one's without the preload and its settings: it is a plain
// second process.
void runStarter() {
  const char* command = ::getenv("ORVANE_CRASH_STARTER");
  if (!command) return;
  std::vector<char*> environment;
  for (char** e = environ; *e; ++e)
    if (::strncmp(*e, "LD_PRELOAD=", 11) != 0 && ::strncmp(*e, "ORVANE_CRASH_", 13) != 0) environment.push_back(*e);
  environment.push_back(nullptr);
  std::string shell = "/bin/sh", option = "-c", text = command;
  char* argv[] = {shell.data(), option.data(), text.data(), nullptr};
  int input[2], output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return;
  if (::pipe2(output, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  ::posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  pid_t pid = 0;
  const bool spawned = ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environment.data()) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  if (spawned) starterInput = input[1];
  else ::close(input[1]);
  // Readable once the starter has written (its start is done) or has ended.
  pollfd said{output[0], POLLIN, 0};
  if (spawned) ::poll(&said, 1, kStarterWaitSeconds * 1000);
  ::close(output[0]);
  if (spawned && ::waitpid(pid, nullptr, WNOHANG) != pid) lateStarter = pid;
}

// Called after each counted call has returned.
void afterCall() {
  if (!armed.load()) return;
  const long n = ++counted;
  if (n == startPoint()) {
    const int saved = errno;  // the caller reads the counted call's
    runStarter();
    errno = saved;
  }
  if (n == crashPoint()) ::kill(::getpid(), SIGKILL);
}

template <class Result>
Result counting(Result result) {
  afterCall();
  return result;
}

mode_t modeArgument(int flags, va_list& arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

bool creates(int flags) { return (flags & (O_CREAT | O_TMPFILE)) != 0; }

__attribute__((destructor)) void waitForLateStarter() {
  // Its standard input ends: a run that started lets its start go.
  if (starterInput >= 0) ::close(starterInput);
  if (lateStarter > 0) ::waitpid(lateStarter, nullptr, 0);
}

bool refusesNameless() {
  static const bool refused = [] {
    const char* text = ::getenv("ORVANE_CRASH_REFUSE_NAMELESS");
    return text && ::strcmp(text, "1") == 0;
  }();
  return refused;
}

bool makesNameless(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

__attribute__((destructor)) void reportCount() {
  const char* path = ::getenv("ORVANE_CRASH_COUNT_FILE");
  if (!path || !armed.exchange(false)) return;
  if (FILE* file = ::fopen(path, "w")) {
    ::fprintf(file, "%ld\n", counted.load());
    ::fclose(file);
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void orvane_crash_arm() {
  if (startPoint() == kStartAtArming) runStarter();
  armed = true;
}

#define ORVANE_OPEN_LIKE(name)                                                          \
  __attribute__((visibility("default"))) int name(const char* path, int flags, ...) {   \
    va_list arguments;                                                                  \
    va_start(arguments, flags);                                                         \
    const mode_t mode = modeArgument(flags, arguments);                                 \
    va_end(arguments);                                                                  \
    static auto real = next<int (*)(const char*, int, ...)>(#name);                     \
    if (makesNameless(flags) && refusesNameless()) {                                    \
      errno = EOPNOTSUPP;                                                               \
      return -1;                                                                        \
    }                                                                                   \
    const int fd = real(path, flags, mode);                                             \
    return creates(flags) ? counting(fd) : fd;                                          \
  }
ORVANE_OPEN_LIKE(open)
ORVANE_OPEN_LIKE(open64)
#undef ORVANE_OPEN_LIKE

#define ORVANE_OPENAT_LIKE(name)                                                                \
  __attribute__((visibility("default"))) int name(int dirfd, const char* path, int flags, ...) { \
    va_list arguments;                                                                          \
    va_start(arguments, flags);                                                                 \
    const mode_t mode = modeArgument(flags, arguments);                                         \
    va_end(arguments);                                                                          \
    static auto real = next<int (*)(int, const char*, int, ...)>(#name);                        \
    if (makesNameless(flags) && refusesNameless()) {                                            \
      errno = EOPNOTSUPP;                                                                       \
      return -1;                                                                                \
    }                                                                                           \
    const int fd = real(dirfd, path, flags, mode);                                              \
    return creates(flags) ? counting(fd) : fd;                                                  \
  }
ORVANE_OPENAT_LIKE(openat)
ORVANE_OPENAT_LIKE(openat64)
#undef ORVANE_OPENAT_LIKE

__attribute__((visibility("default"))) int creat(const char* path, mode_t mode) {
  static auto real = next<int (*)(const char*, mode_t)>("creat");
  return counting(real(path, mode));
}
__attribute__((visibility("default"))) int mkstemp(char* pattern) {
  static auto real = next<int (*)(char*)>("mkstemp");
  return counting(real(pattern));
}
__attribute__((visibility("default"))) int mkostemp(char* pattern, int flags) {
  static auto real = next<int (*)(char*, int)>("mkostemp");
  return counting(real(pattern, flags));
}
__attribute__((visibility("default"))) int mkstemps(char* pattern, int suffix) {
  static auto real = next<int (*)(char*, int)>("mkstemps");
  return counting(real(pattern, suffix));
}
__attribute__((visibility("default"))) int mkostemps(char* pattern, int suffix, int flags) {
  static auto real = next<int (*)(char*, int, int)>("mkostemps");
  return counting(real(pattern, suffix, flags));
}
__attribute__((visibility("default"))) int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  return counting(real(from, to));
}
__attribute__((visibility("default"))) int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  return counting(real(fromDir, from, toDir, to));
}
__attribute__((visibility("default"))) int renameat2(int fromDir, const char* from, int toDir, const char* to,
                                                     unsigned flags) {
  static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return counting(real(fromDir, from, toDir, to, flags));
}
__attribute__((visibility("default"))) int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return counting(real(fromDir, from, toDir, to, flags));
}
__attribute__((visibility("default"))) int unlink(const char* path) {
  static auto real = next<int (*)(const char*)>("unlink");
  return counting(real(path));
}
__attribute__((visibility("default"))) int unlinkat(int dirfd, const char* path, int flags) {
  static auto real = next<int (*)(int, const char*, int)>("unlinkat");
  return counting(real(dirfd, path, flags));
}
__attribute__((visibility("default"))) int mkdir(const char* path, mode_t mode) {
  static auto real = next<int (*)(const char*, mode_t)>("mkdir");
  return counting(real(path, mode));
}
__attribute__((visibility("default"))) int mkdirat(int dirfd, const char* path, mode_t mode) {
  static auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
  return counting(real(dirfd, path, mode));
}
__attribute__((visibility("default"))) int rmdir(const char* path) {
  static auto real = next<int (*)(const char*)>("rmdir");
  return counting(real(path));
}
__attribute__((visibility("default"))) int fsync(int fd) {
  static auto real = next<int (*)(int)>("fsync");
  return counting(real(fd));
}
__attribute__((visibility("default"))) int fdatasync(int fd) {
  static auto real = next<int (*)(int)>("fdatasync");
  return counting(real(fd));
}
// Starts writing a range of the file out: the results store calls it after each commit of an
// unfinished file, and a cut there must leave what a cut after the commit left.
__attribute__((visibility("default"))) int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  static auto real = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
  return counting(real(fd, offset, count, flags));
}

}  // extern "C"
