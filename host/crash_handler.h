// The console's one crash handler. On a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
// an uncaught exception included) it writes a report to reportPath: the program's version and
// build id, the time (UTC), the signal and the call stack. It tells on standard error where the
// report is, leaves a note for the next start, and lets the signal end the process as it would
// have. The handler runs on a stack of its own, so a stack overflow is reported too. Only
// async-signal-safe calls run in the handler; the path, version and build id are fixed when
// installed. Install once, from main, before the window opens.
#pragma once

#include <optional>
#include <string>

namespace orvane {

// $XDG_STATE_HOME/orvane/orvane-console-crash.txt (~/.local/state/orvane/..., with the home
// folder of the user's account when HOME is not set); the folder is created private (0700).
// "" when there is no such folder of the user's own: no report is written then. The report
// replaces whatever stands at its path and never follows a link there.
std::string defaultCrashReportPath();
void installCrashHandler(const std::string& reportPath);

// When the run before this one crashed (its note lies beside reportPath), the text telling the
// user so and where its report is; the note is removed, so it is told once. Nothing otherwise.
std::optional<std::string> takeLastCrashNotice(const std::string& reportPath);

}  // namespace orvane
