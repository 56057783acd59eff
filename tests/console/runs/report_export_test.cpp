// A report's export of every cluster into one folder.
#include "console/runs/report_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

#include "console/nodes/report_nodes.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/runs/cluster_results_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(ClusterExportFileName, ReplacesWhatNoFileNameMayHold) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"a/b:c", L"a_b_c.csv"},
      {L"\\*?\"<>|", L"_______.csv"},
      {L"line\nbreak\x7f", L"line_break_.csv"},
      {L"host = 'h0'", L"host = 'h0'.csv"},
      {L"..", L"_...csv"},
      {L"", L"_.csv"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(clusterExportFileName(name), file) << toUtf8(name);
}

struct ReportExport : testing::ClassifiedReport {};

TEST_F(ReportExport, ClashingNamesGetASuffixAndAClusterWithoutResultsIsListed) {
  fillResults(3);
  // A second cluster, never classified, whose file name is the first one's but for case.
  std::wstring upper = model->displayName();
  for (wchar_t& c : upper) c = std::towupper(c);
  ASSERT_NE(upper, model->displayName());
  family->createCluster(nullptr, upper);
  ASSERT_EQ(family->modelCount(), 2u);
  const std::wstring stem = clusterExportFileName(model->displayName()).substr(0, model->displayName().size());
  const fs::path folder = root / "export" / "nested";
  const std::vector<ClusterExportFailure> failures = exportReportClusters(*family, *report, folder.wstring()).failures;

  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].cluster, upper);
  EXPECT_FALSE(failures[0].reason.empty());
  const bool classifiedFirst = family->modelsBegin()->get() == model;
  const fs::path written = folder / (toUtf8(stem) + (classifiedFirst ? ".csv" : " (2).csv"));
  EXPECT_EQ(failures[0].fileName, clusterExportFileName(upper).substr(0, upper.size()) +
                                     (classifiedFirst ? L" (2).csv" : L".csv"));
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(readFile(written).substr(0, 11), "Membership,");
}

// A report's Export holds the rows its results list shows of each cluster, for a custom family
// as for a firewall report: the cluster's "Maximum number of reported events" cuts it, and the
// user is told so in the words the firewall report's Export uses (exportCutText).
TEST_F(ReportExport, TheReportedEventsLimitCutsACustomFamilysExportAndTheUserIsTold) {
  fillResults(10);  // 13 rows
  changeSettings([](ClassificationSettings& settings) { settings.maxEvents2Show = 4; });
  ScriptedDialogs dialogs;
  const ScopedUserDialogs shown(dialogs);
  const fs::path folder = root / "export";
  fs::create_directories(folder);
  const fs::path file = folder / clusterExportFileName(model->displayName());

  const ReportExportOutcome outcome = exportReportClusters(*family, *report, folder.wstring());
  ASSERT_EQ(outcome.exported.size(), 1u);
  EXPECT_EQ(outcome.exported[0].rows.written, 4);
  EXPECT_EQ(outcome.exported[0].rows.events, 13);
  EXPECT_EQ(outcome.exported[0].rows.limit, 4);
  const auto lines = [&file] {
    const std::string text = readFile(file);
    return std::count(text.begin(), text.end(), '\n');
  };
  EXPECT_EQ(lines(), 5) << "a header and the 4 rows";
  EXPECT_EQ(exportCutText(L"edge", outcome.exported[0].rows),
            L"The export of 'edge' holds the 4 least typical of its 13 events: the report's \"Maximum number of "
            L"reported events\" is 4. Set a larger number on the report's page to export more of them.");
  EXPECT_EQ(exportCutText(L"edge", ExportedRows{13, 13, 500}), L"") << "nothing cut, nothing to say";

  // The report's node: the folder chosen, the files written, and the cut said in one box.
  fs::remove(file);
  const ModelFamilyPtr owner(family.get(), [](ModelFamily*) {});
  ClassificationGroup node(owner, owner->findClassification(L"daily")->second);
  dialogs.paths = {folder.wstring()};
  EXPECT_EQ(node.OnMenuCommand(nullptr, nullptr, ClassificationGroup::kExportCommand, nullptr), S_OK);
  EXPECT_EQ(lines(), 5);
  EXPECT_EQ(dialogs.messageTexts(), std::vector<std::wstring>{exportCutText(model->displayName(), outcome.exported[0].rows)});
}

}  // namespace
}  // namespace orvane
