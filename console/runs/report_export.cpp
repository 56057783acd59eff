#include "console/runs/report_export.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "analysis/base/notificator.h"
#include "analysis/store/model_tree.h"
#include "console/runs/cluster_results_export.h"
#include "console/runs/run_notificator.h"
#include "console/runs/run_strings.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_text.h"
#include "platform/win32/interruption.h"
#include "platform/win32/path_utilities.h"

namespace orvane {

namespace {

constexpr const wchar_t* kNotExported = L"The cluster has no results, or its file could not be written.";
// A file of fewer rows is written within a few seconds: its tenths are not listed.
constexpr std::int64_t kRowsWorthListing = 100000;

std::wstring withSuffix(const std::wstring& fileName, int number) {
  const std::wstring stem = fileName.substr(0, fileName.size() - 4);
  return stem + L" (" + std::to_wstring(number) + L").csv";
}

}  // namespace

std::wstring clusterExportFileName(const std::wstring& displayName) {
  std::wstring name = displayName;
  for (wchar_t& c : name)
    if (std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos || c < 0x20 || c == 0x7f) c = L'_';
  if (name.find_first_not_of(L'.') == std::wstring::npos) name = L"_" + name;
  return name + L".csv";
}

std::wstring exportCutText(const std::wstring& cluster, const ExportedRows& exported) {
  if (exported.written >= exported.events) return {};
  return L"The export of '" + cluster + L"' holds the " + std::to_wstring(exported.written) + L" least typical of its " +
         std::to_wstring(exported.events) + L" events: the report's \"Maximum number of reported events\" is " +
         std::to_wstring(exported.limit) + L". Set a larger number on the report's page to export more of them.";
}

std::wstring exportStartText(const std::wstring& cluster, const std::wstring& path) {
  return fromQString(toQString(run_text::kExportingCluster).arg(toQString(cluster), toQString(path)));
}

ExportProgress exportProgressLines(RunNotificator& notificator) {
  auto listed = std::make_shared<std::int64_t>(0);  // the tenths listed so far
  return [&notificator, listed](std::int64_t written, std::int64_t rows) {
    if (rows < kRowsWorthListing) return;
    const std::int64_t tenths = written * 10 / rows;
    if (tenths <= *listed) return;
    *listed = tenths;
    notificator.notify(fromQString(toQString(run_text::kExportRowsWritten)
                                       .arg(written)
                                       .arg(rows)
                                       .arg(std::min<std::int64_t>(100, written * 100 / rows))),
                       LineKind::Progress);
  };
}

ReportExportOutcome exportReportClusters(ModelFamily& family, const Classification& report, const std::wstring& folder,
                                         RunNotificator* notificator) {
  createDirectoryTree(folder);
  ReportExportOutcome outcome;
  std::vector<ClusterExportFailure>& failures = outcome.failures;
  std::set<std::wstring> taken;
  // The statements and rows of each cluster's writing hear the Stop.
  std::optional<StopRequestScope> stoppable;
  if (notificator) stoppable.emplace(notificator);
  const auto stopped = [notificator] { return notificator && notificator->isAborted(); };
  for (auto it = family.modelsBegin(); it != family.modelsEnd(); ++it) {
    const ConcreteModel& model = **it;
    const std::wstring wanted = clusterExportFileName(model.displayName());
    std::wstring fileName = wanted;
    for (int number = 2; taken.count(foldCase(fileName)) > 0; ++number) fileName = withSuffix(wanted, number);
    taken.insert(foldCase(fileName));
    if (stopped()) {
      outcome.notExported.push_back({model.displayName(), fileName, run_text::kExportNotReachedByStop});
      continue;
    }
    const std::wstring path = concatPath(folder, fileName);
    if (notificator) notificator->notify(exportStartText(model.displayName(), path), LineKind::Progress);
    try {
      ExportedRows rows;
      if (exportReportedEvents(report, model, path, &rows, notificator ? exportProgressLines(*notificator) : ExportProgress{}))
        outcome.exported.push_back({model.displayName(), fileName, rows});
      else
        failures.push_back({model.displayName(), fileName, kNotExported});
    } catch (const std::exception& error) {
      if (stopped() && isInterruption(std::current_exception()))
        outcome.notExported.push_back({model.displayName(), fileName, run_text::kExportCutByStop});
      else
        failures.push_back({model.displayName(), fileName, fromUtf8(error.what())});
    }
  }
  return outcome;
}

}  // namespace orvane
