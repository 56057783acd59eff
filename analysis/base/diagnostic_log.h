// The diagnostic log: trace lines of training, classification, the learning algorithms and the
// database source, appended to a text file beside the program's executable.
//
// Writing is governed by one process-wide switch that starts off; nothing in the system turns it
// on, so by default no call touches the disk. The file is "<folder of the executable>/<the
// executable's file name without its extension>.log", written as UTF-8 with LF line ends. It is
// opened for each call and closed before the call returns; each call's text is appended with
// one write, so the texts of concurrent calls do not interleave. A log call never throws and
// never changes the caller's state: when the file cannot be written the text is dropped.
// Thread-safe.
#pragma once

#include <cstddef>
#include <string>

#include "analysis/base/text_utilities.h"
#include "platform/oleaut/ole_date.h"

namespace orvane {

bool diagnosticsEnabled() noexcept;
void setDiagnosticsEnabled(bool enabled) noexcept;

// Path of the log file (whether or not the switch is on); "" when the executable's path cannot
// be read.
std::wstring diagnosticLogPath();

// The log file of an executable: its folder, its file name without the extension, ".log"
// ("/opt/v1.2/bin/tool.bin" gives "/opt/v1.2/bin/tool.log", "/usr/bin/tool" "/usr/bin/tool.log").
std::wstring diagnosticLogPathFor(const std::wstring& executable);

// Appends the text as it is when the switch is on (no line end is added). Returns 0.
int debugLogText(const std::wstring& text) noexcept;

// Appends the text of formatString(format, args...) when the switch is on. Returns 0.
template <class... Args>
int debugLog(const wchar_t* format, const Args&... args) noexcept {
  if (!diagnosticsEnabled()) return 0;
  try {
    return debugLogText(formatString(format, args...));
  } catch (...) {
    // A diagnostic line that cannot be formatted must not change what the caller does.
    return 0;
  }
}

// Appends count characters (no terminating NUL needed) when the switch is on.
void debugLogChars(std::size_t count, const wchar_t* chars) noexcept;

// Appends "<date> <time> <text>" when the switch is on: the current UTC date and time in the
// short formats of English (United States). No line end is added: callers end their texts
// with "\n".
void debugLogStamped(const std::wstring& text) noexcept;

// The "<date> <time>" of debugLogStamped for a given time: "M/d/yyyy h:mm:ss AM"
// ("12/5/2026 3:04:05 PM").
std::wstring diagnosticStamp(const SystemTime& utc);

}  // namespace orvane
