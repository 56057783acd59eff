// A report's export of every cluster into one folder.
#include "console/runs/report_export.h"

#include <gtest/gtest.h>

#include <cwctype>

#include "platform/oleaut/utf8.h"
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
  const auto failures = exportReportClusters(*family, *report, folder.wstring());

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

}  // namespace
}  // namespace orvane
