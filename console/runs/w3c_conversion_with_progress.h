// The comma-separated copy of a W3C log (analysis/datasource/w3c_log_conversion.h) made behind
// the progress window, when the data-source page takes a W3C log: however large the log, the
// page waits in the window's event loop, not on the GUI thread, shows how much is read, and
// Stop ends the conversion within a block of the log, leaving the copy that stood before and
// saying so.
#pragma once

#include <optional>
#include <string>

#include "console/runs/progress_dialog.h"

class QWidget;

namespace orvane {

// The conversion on a run's worker: its start, and a line each time another tenth of the log is
// read (each 100 MB of a log whose size is not known); the notificator's Stop reaches every
// block of the log (StopRequestScope). Returns the copy's path; throws what the conversion
// throws, ComError E_ABORT when stopped.
std::wstring convertW3CLogInRun(const std::wstring& logPath, RunNotificator& notificator);

// The conversion behind the progress window: the copy's path, or nothing when the user stopped
// it. A conversion that ends closes the window by itself; a stopped one leaves it open until the
// user closes it, its last line saying that the log was not converted and what the data source
// still reads: keptCopy, the copy of a W3C log it read before (none: it stays as it was). What
// the conversion throws is thrown here once the window has closed, for the page to show.
std::optional<std::wstring> convertW3CLogWithProgress(QWidget* parent, const std::wstring& logPath,
                                                      const std::optional<std::wstring>& keptCopy = std::nullopt,
                                                      SteadyClock clock = {});

}  // namespace orvane
