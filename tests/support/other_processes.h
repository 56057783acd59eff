// Tests of two processes on one models folder: bodies run in processes of their own (fork(2),
// so they share the test's fixture as it was), a bounded number of rounds each, and report
// what they saw through a tally file.
//
// The round counts keep such tests to a few seconds; ORVANE_PROCESS_RACE_ROUNDS=<n> runs n
// rounds instead (the long form, run by hand).
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace orvane::testing {

inline int raceRounds(int fallback) {
  const char* text = ::getenv("ORVANE_PROCESS_RACE_ROUNDS");
  return text != nullptr && ::atoi(text) > 0 ? ::atoi(text) : fallback;
}

// Runs body in a process of its own, which exits with what body returns (1 when it throws).
inline pid_t inOtherProcess(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  return pid;
}

inline int exitCodeOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// For a sibling process: true until the parent has collected it.
inline bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

// For a child: true once it has ended, its exit code then in code.
inline bool ended(pid_t child, int& code) {
  int status = 0;
  if (::waitpid(child, &status, WNOHANG) != child) return false;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

// What a process saw: its attempts, how many failed and the first failure's text.
struct Tally {
  int attempts = 0;
  int failures = -1;  // -1: the process wrote no tally
  std::string first;
};

inline void writeTally(const std::filesystem::path& file, int attempts, int failures, const std::string& first) {
  std::ofstream(file) << attempts << " " << failures << " " << first;
}

inline Tally readTally(const std::filesystem::path& file) {
  Tally tally;
  std::ifstream in(file);
  in >> tally.attempts >> tally.failures;
  std::getline(in, tally.first);
  return tally;
}

}  // namespace orvane::testing
