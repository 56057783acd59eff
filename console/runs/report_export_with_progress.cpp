/*
 * Runs the report's Export, or a single cluster's Export, inside the progress window. Each public
 * function hands exportBehindWindow a piece of work that writes with the window's notificator and
 * returns whether the window must stay open until OK. exportBehindWindow shows the elapsed time
 * and the first phase line, keeps any exception until the timer is off, drops the interruption of
 * a Stop and rethrows anything else. The outcome is filled by reference inside the work and
 * returned once the window has closed.
 */
#include "console/runs/report_export_with_progress.h"

#include <exception>

#include "analysis/base/notificator.h"
#include "analysis/store/model_tree.h"
#include "console/runs/run_strings.h"
#include "platform/ui/qt_text.h"
#include "platform/win32/interruption.h"

namespace orvane {

namespace {

// Runs an Export behind the window (runBehindWindow) with its elapsed time and first line; the
// interruption of a Stop is no failure.
void exportBehindWindow(QWidget* parent, SteadyClock clock, const std::function<bool(RunNotificator&)>& work) {
  runBehindWindow(parent, std::move(clock), [&](RunNotificator& notificator) {
    notificator.showElapsedTime(true);
    notificator.notify(run_text::kExportStarts, LineKind::Phase);
    bool keepOpen = false;
    std::exception_ptr failure;
    try {
      keepOpen = work(notificator);
    } catch (...) {
      // Only an interruption after the run was aborted is dropped; an interruption without a Stop,
      // or any other error after one, is kept and rethrown after the timer is turned off.
      if (!notificator.isAborted() || !isInterruption(std::current_exception())) failure = std::current_exception();
    }
    notificator.showElapsedTime(false);
    if (failure) std::rethrow_exception(failure);
    return keepOpen;
  });
}

}  // namespace

ReportExportOutcome exportReportWithProgress(QWidget* parent, ModelFamily& family, const Classification& report,
                                             const std::wstring& folder, SteadyClock clock) {
  ReportExportOutcome outcome;
  exportBehindWindow(parent, std::move(clock), [&](RunNotificator& notificator) {
    outcome = exportReportClusters(family, report, folder, &notificator);
    // Nothing was cut by a Stop, so returning false lets the window close by itself.
    if (outcome.notExported.empty()) return false;
    // The total counts every cluster tried: 3 written, 1 failed and 2 not exported give 3 and 6 as
    // the line's two arguments.
    const std::size_t clusters = outcome.exported.size() + outcome.failures.size() + outcome.notExported.size();
    notificator.notify(
        fromQString(toQString(run_text::kExportFolderStopped).arg(outcome.exported.size()).arg(clusters)),
        LineKind::Progress);
    for (const ClusterExportFailure& cluster : outcome.notExported)
      notificator.notify(cluster.cluster + L" (" + cluster.fileName + L"): " + cluster.reason, LineKind::Progress);
    return true;
  });
  return outcome;
}

ClusterExportEnd exportClusterWithProgress(QWidget* parent, const Classification& report, const ConcreteModel& model,
                                           const std::wstring& file, SteadyClock clock) {
  ClusterExportEnd end;
  exportBehindWindow(parent, std::move(clock), [&](RunNotificator& notificator) {
    end.kind = exportCluster(report, model, shownClusterName(model), file, &end.rows, &notificator);
    // A written file closes the window by itself; NotWritten and Stopped each leave one line and
    // keep the window open for OK.
    if (end.kind == ClusterExportEnd::Kind::Written) return false;
    notificator.notify(end.kind == ClusterExportEnd::Kind::Stopped
                           ? fromQString(toQString(run_text::kExportFileStopped).arg(toQString(file)))
                           : std::wstring(run_text::kExportNotWritten),
                       LineKind::Progress);
    return true;
  });
  return end;
}

}  // namespace orvane
