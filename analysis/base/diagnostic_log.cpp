#include "analysis/base/diagnostic_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/module_path.h"
#include "platform/win32/path.h"
#include "platform/win32/system_time.h"

namespace orvane {

namespace {

// Worker threads read the switch while another thread may set it.
std::atomic<bool> gDiagnosticsEnabled{false};

void append(const std::string& bytes) noexcept {
  try {
    const std::wstring path = diagnosticLogPath();
    if (path.empty()) return;
    const int fd = ::open(toUtf8(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    writeAll(fd, bytes);
    ::close(fd);
  } catch (...) {
    // A diagnostic line is never worth failing the caller.
  }
}

}  // namespace

bool diagnosticsEnabled() noexcept { return gDiagnosticsEnabled.load(std::memory_order_relaxed); }

void setDiagnosticsEnabled(bool enabled) noexcept {
  gDiagnosticsEnabled.store(enabled, std::memory_order_relaxed);
}

std::wstring diagnosticLogPath() {
  try {
    return diagnosticLogPathFor(executablePath());
  } catch (...) {
    // Without the executable's path there is no log file; the log is never worth a failure.
    return {};
  }
}

std::wstring diagnosticLogPathFor(const std::wstring& executable) {
  // Cut at the extension of the file name only: a '.' in a folder name ("/opt/v1.2/bin") must
  // not cut the path.
  return joinPath(parentFolder(executable), fileNameWithoutExtension(executable) + L".log");
}

int debugLogText(const std::wstring& text) noexcept {
  if (!diagnosticsEnabled()) return 0;
  try {
    append(toUtf8(text));
  } catch (...) {
    // A diagnostic line that cannot be written must not change what the caller does.
  }
  return 0;
}

void debugLogChars(std::size_t count, const wchar_t* chars) noexcept {
  if (!diagnosticsEnabled() || chars == nullptr) return;
  try {
    append(toUtf8(std::wstring_view(chars, count)));
  } catch (...) {
    // A diagnostic line that cannot be written must not change what the caller does.
  }
}

std::wstring diagnosticStamp(const SystemTime& utc) {
  const int hour12 = utc.hour % 12 == 0 ? 12 : utc.hour % 12;
  return formatString(L"%d/%d/%04d %d:%02d:%02d %s", utc.month, utc.day, utc.year, hour12,
                      utc.minute, utc.second, utc.hour < 12 ? L"AM" : L"PM");
}

void debugLogStamped(const std::wstring& text) noexcept {
  if (!diagnosticsEnabled()) return;
  try {
    debugLogText(diagnosticStamp(utcTime()) + L" " + text);
  } catch (...) {
    // A diagnostic line that cannot be written must not change what the caller does.
  }
}

}  // namespace orvane
