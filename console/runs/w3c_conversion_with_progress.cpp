#include "console/runs/w3c_conversion_with_progress.h"

#include <algorithm>
#include <cstdint>

#include "analysis/datasource/w3c_log_conversion.h"
#include "console/runs/run_strings.h"
#include "platform/ui/qt_text.h"

namespace orvane {

namespace {

constexpr std::uint64_t kMegabyte = 1000 * 1000;
// Of a log whose size is not known, a line for each this many bytes read.
constexpr std::uint64_t kUnsizedLineBytes = 100 * kMegabyte;

QString megabytes(std::uint64_t bytes) { return QString::number(static_cast<double>(bytes) / kMegabyte, 'f', 0); }

}  // namespace

std::wstring convertW3CLogInRun(const std::wstring& logPath, RunNotificator& notificator) {
  // Stop reaches every block of the log, and a read that waits is given up.
  const StopRequestScope stoppable(&notificator);
  notificator.notify(fromQString(toQString(run_text::kConvertingW3CLog).arg(toQString(logPath))), LineKind::Phase);
  std::uint64_t listed = 0;  // the tenths of the log (or the 100 MB) listed so far
  return convertW3CLog(logPath, [&](const W3CConversionProgress& done) {
    if (done.logBytes > 0) {
      const std::uint64_t tenths = done.bytesRead * 10 / done.logBytes;
      if (tenths <= listed) return;
      listed = tenths;
      notificator.notify(fromQString(toQString(run_text::kW3CLogPartRead)
                                         .arg(megabytes(done.bytesRead), megabytes(done.logBytes))
                                         .arg(std::min<std::uint64_t>(100, done.bytesRead * 100 / done.logBytes))),
                         LineKind::Progress);
    } else if (done.bytesRead / kUnsizedLineBytes > listed) {
      listed = done.bytesRead / kUnsizedLineBytes;
      notificator.notify(fromQString(toQString(run_text::kW3CLogBytesRead).arg(megabytes(done.bytesRead))),
                         LineKind::Progress);
    }
  });
}

std::optional<std::wstring> convertW3CLogWithProgress(QWidget* parent, const std::wstring& logPath,
                                                      const std::optional<std::wstring>& keptCopy, SteadyClock clock) {
  std::optional<std::wstring> copy;
  runBehindWindow(parent, std::move(clock), [&](RunNotificator& notificator) {
    try {
      copy = convertW3CLogInRun(logPath, notificator);
    } catch (...) {
      // A stop heard in a read ends the conversion with an error: it is no failure.
      if (!notificator.isAborted()) throw;
    }
    if (copy) return false;
    // The page goes on reading what it read before, which the user learns here before the
    // window goes: it waits for OK.
    const QString log = toQString(logPath);
    const QString kept = keptCopy ? toQString(run_text::kW3CStoppedKeepsCopy).arg(log, toQString(*keptCopy))
                                  : toQString(run_text::kW3CStoppedKeepsSource).arg(log);
    notificator.notify(fromQString(kept), LineKind::Progress);
    return true;
  });
  // A conversion that ended before the Stop was heard has made its copy: the stop came too late.
  return copy;
}

}  // namespace orvane
