// The console's one crash handler. On a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
// an uncaught exception included) it writes a report (the signal and the call stack) to
// reportPath, tells on standard error where the report is, and lets the signal end the process
// as it would have. Only async-signal-safe calls run in the handler; the path is fixed when
// installed. Install once, from main, before the window opens.
#pragma once

#include <string>

namespace orvane {

// $XDG_STATE_HOME/orvane/orvane-console-crash.txt (~/.local/state/orvane/...); the folder is
// created.
std::string defaultCrashReportPath();
void installCrashHandler(const std::string& reportPath);

}  // namespace orvane
