/*
 * Writes each cluster of a family to its own CSV file in one folder and builds the texts that
 * describe what was written. exportReportClusters gives every cluster a file name that the file
 * system accepts and that no other cluster uses, even when case is ignored. It hands each cluster
 * to exportCluster and sorts the result into exported rows, failures, and clusters a Stop cut or
 * never reached. While writing, exportCluster lists progress lines through exportProgressLines.
 * After the loop, exported results older than the newest results of another run are marked as
 * results of an earlier Analyze.
 */
#include "console/runs/report_export.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "analysis/base/notificator.h"
#include "analysis/store/model_tree.h"
#include "console/runs/cluster_results_export.h"
#include "console/runs/run_naming.h"
#include "console/runs/run_notificator.h"
#include "console/runs/run_strings.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_text.h"
#include "platform/win32/interruption.h"
#include "platform/win32/path_utilities.h"
#include "platform/win32/string_resources.h"

namespace orvane {

namespace {

constexpr const wchar_t* kNotExported = L"The cluster has no results, or its file could not be written.";
// A file of fewer rows is written within a few seconds: its tenths are not listed.
constexpr std::int64_t kRowsWorthListing = 100000;

// Expects the four-character ".csv" ending that clusterExportFileName gives: "a.csv" with 2
// becomes "a (2).csv".
std::wstring withSuffix(const std::wstring& fileName, int number) {
  const std::wstring stem = fileName.substr(0, fileName.size() - 4);
  return stem + L" (" + std::to_wstring(number) + L").csv";
}

std::wstring exportStartText(const std::wstring& cluster, const std::wstring& path) {
  return fromQString(toQString(run_text::kExportingCluster).arg(toQString(cluster), toQString(path)));
}

ExportProgress exportProgressLines(RunNotificator& notificator) {
  // listed: the tenths listed so far. The writing calls this one function object, never a copy.
  return [&notificator, listed = std::int64_t{0}](std::int64_t written, std::int64_t rows) mutable {
    // A file of fewer than 100000 rows lists no progress.
    if (rows < kRowsWorthListing) return;
    // With 250000 rows, 50000 written gives tenths 2. A line is listed only when tenths grows, so
    // at most ten lines appear.
    const std::int64_t tenths = written * 10 / rows;
    if (tenths <= listed) return;
    listed = tenths;
    notificator.notify(fromQString(toQString(run_text::kExportRowsWritten)
                                       .arg(written)
                                       .arg(rows)
                                       .arg(std::min<std::int64_t>(100, written * 100 / rows))),
                       LineKind::Progress);
  };
}

}  // namespace

std::wstring clusterExportFileName(const std::wstring& displayName) {
  std::wstring name = displayName;
  for (wchar_t& c : name)
    if (std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos || c < 0x20 || c == 0x7f) c = L'_';
  // An empty name or one made only of dots gets a leading underscore: "" becomes "_.csv" and ".."
  // becomes "_...csv".
  if (name.find_first_not_of(L'.') == std::wstring::npos) name = L"_" + name;
  return name + L".csv";
}

std::wstring exportOfEarlierAnalyzeText(const std::wstring& cluster, const ExportedRows& exported) {
  // There is no note unless the results are marked as earlier and their run is known.
  if (!exported.ofEarlierAnalyze || !exported.madeBy) return {};
  return formatMessage(run_text::kExportOfEarlierAnalyze, {cluster, runNameText(*exported.madeBy)});
}

std::wstring exportedFileText(const std::wstring& cluster, const std::wstring& path, const ExportedRows& exported) {
  const std::wstring rows = std::to_wstring(exported.written);
  // Without a known run, the unnamed-run form leaves out the run's name.
  if (!exported.madeBy) return formatMessage(run_text::kExportedFileOfUnnamedRun, {path, rows, cluster});
  return formatMessage(run_text::kExportedFileOfRun, {path, rows, cluster, runNameText(*exported.madeBy)});
}

std::wstring exportedClustersText(const std::wstring& folder, const std::vector<ExportedCluster>& exported) {
  std::wstring text;
  for (const ExportedCluster& cluster : exported) {
    std::wstring paragraph =
        exportedFileText(cluster.cluster, folder.empty() ? cluster.fileName : concatPath(folder, cluster.fileName),
                         cluster.rows);
    for (const std::wstring& note :
         {exportOfEarlierAnalyzeText(cluster.cluster, cluster.rows), exportCutText(cluster.cluster, cluster.rows)})
      if (!note.empty()) paragraph += L"\n" + note;
    // Paragraphs are separated by one blank line.
    text += (text.empty() ? L"" : L"\n\n") + paragraph;
  }
  return text;
}

std::wstring exportCutText(const std::wstring& cluster, const ExportedRows& exported) {
  // There is no note when every event was written.
  if (exported.written >= exported.events) return {};
  return L"The export of '" + cluster + L"' holds the " + std::to_wstring(exported.written) + L" least typical of its " +
         std::to_wstring(exported.events) + L" events: the report's \"Maximum number of reported events\" is " +
         std::to_wstring(exported.limit) + L". Set a larger number on the report's page to export more of them.";
}

ClusterExportKind exportCluster(const Classification& report, const ConcreteModel& model, const std::wstring& shownName,
                                const std::wstring& path, ExportedRows* rows, RunNotificator* notificator) {
  // The statements and rows of the writing hear the Stop.
  const StopRequestScope stoppable(notificator);
  if (notificator) notificator->notify(exportStartText(shownName, path), LineKind::Progress);
  try {
    const ExportProgress progress = notificator ? exportProgressLines(*notificator) : ExportProgress{};
    if (!exportReportedEvents(report, model, path, rows, progress)) return ClusterExportKind::NotWritten;
    // The earlier-Analyze check runs only when rows are collected and their run is known.
    if (rows && rows->madeBy) rows->ofEarlierAnalyze = resultsOfEarlierAnalyze(report, model, *rows->madeBy);
    return ClusterExportKind::Written;
  } catch (...) {
    // An exception counts as the Stop only when a stop was asked for and it is an interruption.
    // Anything else goes to the caller, where exportReportClusters lists a std::exception as the
    // cluster's failure.
    if (notificator && notificator->isAborted() && isInterruption(std::current_exception()))
      return ClusterExportKind::Stopped;
    throw;
  }
}

ReportExportOutcome exportReportClusters(ModelFamily& family, const Classification& report, const std::wstring& folder,
                                         RunNotificator* notificator) {
  createDirectoryTree(folder);
  ReportExportOutcome outcome;
  std::vector<ClusterExportFailure>& failures = outcome.failures;
  std::set<std::wstring> taken;
  for (auto it = family.modelsBegin(); it != family.modelsEnd(); ++it) {
    const ConcreteModel& model = **it;
    const std::wstring wanted = clusterExportFileName(model.displayName());
    std::wstring fileName = wanted;
    // Names collide regardless of case. Clusters "A" and "a" both want a.csv: the second gets "a
    // (2).csv", and a third gets "a (3).csv". Each suffixed candidate is checked against taken as
    // well.
    for (int number = 2; taken.count(foldCase(fileName)) > 0; ++number) fileName = withSuffix(wanted, number);
    // The name is reserved before the Stop check, so clusters skipped after a Stop keep the file
    // names they would have had.
    taken.insert(foldCase(fileName));
    if (notificator && notificator->isAborted()) {
      outcome.notExported.push_back({model.displayName(), fileName, run_text::kExportNotReachedByStop});
      continue;
    }
    const std::wstring path = concatPath(folder, fileName);
    try {
      ExportedRows rows;
      switch (exportCluster(report, model, model.displayName(), path, &rows, notificator)) {
        case ClusterExportKind::Written:
          outcome.exported.push_back({model.displayName(), fileName, rows});
          break;
        case ClusterExportKind::NotWritten:
          failures.push_back({model.displayName(), fileName, kNotExported});
          break;
        case ClusterExportKind::Stopped:
          outcome.notExported.push_back({model.displayName(), fileName, run_text::kExportCutByStop});
          break;
      }
    } catch (const std::exception& error) {
      // The exception's message is read as UTF-8.
      failures.push_back({model.displayName(), fileName, fromUtf8(error.what())});
    }
  }
  // Results older than another cluster's in the same export are of an earlier Analyze too
  // (one that did not reach them, or whose record is gone).
  const ResultsMadeBy* newest = nullptr;
  // The newest results are those with the latest time among exported clusters with a known run.
  for (const ExportedCluster& cluster : outcome.exported)
    if (cluster.rows.madeBy && (!newest || cluster.rows.madeBy->at > newest->at)) newest = &*cluster.rows.madeBy;
  // Results of the newest run itself, or of the same time, are not marked.
  for (ExportedCluster& cluster : outcome.exported)
    if (newest && cluster.rows.madeBy && cluster.rows.madeBy->run != newest->run &&
        cluster.rows.madeBy->at < newest->at)
      cluster.rows.ofEarlierAnalyze = true;
  return outcome;
}

}  // namespace orvane
