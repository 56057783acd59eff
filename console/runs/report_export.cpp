#include "console/runs/report_export.h"

#include <set>
#include <stdexcept>

#include "analysis/store/model_tree.h"
#include "console/runs/cluster_results_export.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path_utilities.h"

namespace orvane {

namespace {

constexpr const wchar_t* kNotExported = L"The cluster has no results, or its file could not be written.";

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

ReportExportOutcome exportReportClusters(ModelFamily& family, const Classification& report, const std::wstring& folder) {
  createDirectoryTree(folder);
  ReportExportOutcome outcome;
  std::vector<ClusterExportFailure>& failures = outcome.failures;
  std::set<std::wstring> taken;
  for (auto it = family.modelsBegin(); it != family.modelsEnd(); ++it) {
    const ConcreteModel& model = **it;
    const std::wstring wanted = clusterExportFileName(model.displayName());
    std::wstring fileName = wanted;
    for (int number = 2; taken.count(foldCase(fileName)) > 0; ++number) fileName = withSuffix(wanted, number);
    taken.insert(foldCase(fileName));
    try {
      ExportedRows rows;
      if (exportReportedEvents(report, model, concatPath(folder, fileName), &rows))
        outcome.exported.push_back({model.displayName(), fileName, rows});
      else
        failures.push_back({model.displayName(), fileName, kNotExported});
    } catch (const std::exception& error) {
      failures.push_back({model.displayName(), fileName, fromUtf8(error.what())});
    }
  }
  return outcome;
}

}  // namespace orvane
