#include "console/runs/report_export_with_progress.h"

#include <exception>

#include "analysis/base/notificator.h"
#include "analysis/store/model_tree.h"
#include "console/runs/run_strings.h"
#include "platform/ui/qt_text.h"
#include "platform/win32/interruption.h"

namespace orvane {

namespace {

// Runs work behind the window, which closes by itself at the end unless work's last word asks
// the user to read it (keepOpen); what work throws, but for a Stop's interruption, is thrown
// once the window has closed.
void runBehindWindow(QWidget* parent, SteadyClock clock, const std::function<bool(RunNotificator&)>& work) {
  CNotificatorDlg dialog(parent, std::move(clock));
  dialog.setClosesAtEnd(true);
  std::exception_ptr failure;
  dialog.run([&](RunNotificator& notificator) {
    notificator.showElapsedTime(true);
    notificator.notify(run_text::kExportStarts, LineKind::Phase);
    bool keepOpen = false;
    try {
      keepOpen = work(notificator);
    } catch (...) {
      if (!notificator.isAborted() || !isInterruption(std::current_exception())) failure = std::current_exception();
    }
    notificator.showElapsedTime(false);
    if (keepOpen) dialog.callOnGuiThread([&dialog] { dialog.setClosesAtEnd(false); });
    notificator.finish();
  });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

ReportExportOutcome exportReportWithProgress(QWidget* parent, ModelFamily& family, const Classification& report,
                                             const std::wstring& folder, SteadyClock clock) {
  ReportExportOutcome outcome;
  runBehindWindow(parent, std::move(clock), [&](RunNotificator& notificator) {
    outcome = exportReportClusters(family, report, folder, &notificator);
    if (outcome.notExported.empty()) return false;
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
  runBehindWindow(parent, std::move(clock), [&](RunNotificator& notificator) {
    // The statement and the rows hear the Stop.
    const StopRequestScope stoppable(&notificator);
    notificator.notify(exportStartText(shownClusterName(model), file), LineKind::Progress);
    try {
      end.kind = exportReportedEvents(report, model, file, &end.rows, exportProgressLines(notificator))
                     ? ClusterExportEnd::Kind::Written
                     : ClusterExportEnd::Kind::NotWritten;
    } catch (...) {
      if (!notificator.isAborted() || !isInterruption(std::current_exception())) throw;
      end.kind = ClusterExportEnd::Kind::Stopped;
    }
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
