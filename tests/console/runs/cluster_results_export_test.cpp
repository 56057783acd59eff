// A cluster's results as CSV: compared with a file, and the cell rules in a table.
#include "console/runs/cluster_results_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/user_dialogs.h"
#include "platform/win32/folder_lock.h"
#include "tests/console/runs/cluster_results_fixture.h"
#include "tests/console/runs/table_readers.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

struct ClusterResultsExport : testing::ClassifiedReport {
  std::string exported(std::int32_t maxRows) {
    const fs::path file = root / "out" / "cluster.csv";
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(exportClusterResults(*report, *model, file.wstring(), maxRows, &counted));
    return testing::exportedTable(readFile(file));
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
      const auto end = text.find("\r\n", at);
      out.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    return out;
  }
  ExportedRows counted;
};

TEST_F(ClusterResultsExport, WritesTheLeastTypicalRowsUpToTheLimitAsTheGoldenFile) {
  fillResults(247);
  changeSettings([](ClassificationSettings& s) { s.topmostMode = 0x001; });
  const std::string text = exported(100);
  EXPECT_EQ(text, readFile(fs::path(ORVANE_FIXTURES_DIR) / "console" / "cluster_results_100_of_250.csv"));
  EXPECT_EQ(lines(text).size(), 101u);
  EXPECT_EQ(counted.written, 100);
  EXPECT_EQ(counted.events, 250) << "what the limit cut can be told";
  // No limit: every row.
  EXPECT_EQ(lines(exported(0)).size(), 251u);
  EXPECT_EQ(counted.written, 250);
  EXPECT_EQ(counted.events, 250);
}

// A user's script reads the file as a table by its columns' names, with its reader's defaults:
// the names are the columns' and every event is a record, the odd cells (no membership, a host
// holding a comma) included.
TEST_F(ClusterResultsExport, ReadersOfATableByItsColumnsNamesTakeTheNamesAndEveryRow) {
  fillResults(150);
  const fs::path file = root / "out" / "cluster.csv";
  exported(0);
  std::vector<std::string> hosts{"h0", "h0", "a,b"};
  for (int i = 0; i < 150; ++i) hosts.push_back("h" + std::to_string(i));
  testing::expectReadAsTable(file, {"Membership", "host", "proto", "port", "bytes", "Mark"}, hosts);
}

TEST_F(ClusterResultsExport, ColumnsFollowPrincipalVariablesAndExhaustiveSearch) {
  fillResults(2);
  struct Case {
    const char* name;
    std::int32_t topmostMode;
    bool exhaustive;
    const char* header;
  };
  const Case cases[] = {
      {"included", 0x002, false, "Membership,Principal Variables,host,proto,port,bytes,Mark"},
      {"excluded", 0x102, false, "Membership,host,proto,port,bytes,Mark"},
      {"exhaustive: model columns only", 0x001, true, "Membership,Principal Variables,proto,port,bytes,Mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    changeSettings([&](ClassificationSettings& s) {
      s.topmostMode = c.topmostMode;
      s.useExhaustiveSearch = c.exhaustive;
    });
    const auto rows = lines(exported(0));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], c.header);
  }
}

TEST_F(ClusterResultsExport, IsRefusedWithoutResultsOrAWritableFile) {
  const fs::path file = root / "out" / "x.csv";
  fs::create_directories(file.parent_path());
  {
    SCOPED_TRACE("a folder in the file's place");
    fs::create_directories(file);
    EXPECT_FALSE(exportClusterResults(*report, *model, file.wstring(), 0));
    fs::remove(file);
  }
  {
    SCOPED_TRACE("no results database");
    report->deleteClusterResults(*model, true);
    EXPECT_FALSE(exportClusterResults(*report, *model, file.wstring(), 0));
    EXPECT_FALSE(fs::exists(file));
  }
}

// The user's choice of a file, noting whether the report's folder was free meanwhile (no reading
// of the results held its lock, for which a run's publish would wait).
class FileChooserNotingLock final : public UserDialogs {
 public:
  FileChooserNotingLock(fs::path reportFolder, fs::path file)
      : reportFolder_(std::move(reportFolder)), file_(std::move(file)) {}
  bool asked = false;
  bool folderFree = false;

  std::optional<std::wstring> chooseSaveFile(QWidget*, const std::wstring&, const std::wstring&, const std::wstring&,
                                             const std::wstring&) override {
    asked = true;
    folderFree = FolderLock(reportFolder_.wstring(), FolderLock::Mode::ExclusiveIfFree).held();
    return file_.wstring();
  }
  void showMessage(QWidget*, MessageIcon, const std::wstring&, const std::wstring&, Modality) override {}
  Answer ask(QWidget*, MessageIcon, const std::wstring&, const std::wstring&, QuestionButtons) override {
    return Answer::Cancel;
  }
  std::optional<std::wstring> chooseOpenFile(QWidget*, const std::wstring&, const std::wstring&,
                                             const std::wstring&) override {
    return std::nullopt;
  }
  std::optional<std::wstring> chooseFolder(QWidget*, const std::wstring&, const std::wstring&) override {
    return std::nullopt;
  }
  bool openDocument(const std::wstring&) override { return false; }
  int trackMenu(QMenu&, QPoint) override { return 0; }

 private:
  fs::path reportFolder_;
  fs::path file_;
};

TEST_F(ClusterResultsExport, TheUserChoosesTheFileWhileNoRunWouldWaitForTheChoice) {
  fillResults(7);
  const fs::path file = root / "out" / "chosen.csv";
  fs::create_directories(file.parent_path());
  FileChooserNotingLock chooser(fs::path(toUtf8(report->folderPath())), file);
  const ScopedUserDialogs scope(chooser);
  ASSERT_TRUE(exportClusterResults(*report, *model, L"", 0, &counted));
  EXPECT_TRUE(chooser.asked);
  EXPECT_TRUE(chooser.folderFree) << "the results' folder was held while the user chose";
  EXPECT_EQ(counted.written, 10);
  EXPECT_EQ(lines(testing::exportedTable(readFile(file))).size(), 11u);
}

// The export is the attachment of the mailed report too: a value a log put into an event never
// reaches a spreadsheet as a formula, whichever column holds it.
TEST_F(ClusterResultsExport, NoCellOfEventDataStartsAFormula) {
  fillResults(0);
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(results->databasePath()));
  const std::wstring insert = L"insert into [" + results->mainTable() +
                              L"] (membership, host, proto, port, bytes, orvane_TopmostVariety, orvane_TopmostSummary) "
                              L"values (0.25, ?, ?, -3, -2.5, '', ?)";
  // Each value with the cell it is written as: a cell holding TAB, ';' or '|' is quoted too, and
  // a part of it after one of them that would start a formula gets an apostrophe as well, so that
  // a spreadsheet splitting on any of them finds no formula inside it.
  const std::pair<std::wstring, std::string> formulas[] = {
      {L"=1+2", "'=1+2"},           {L"+cmd|' /C calc'!A0", "\"'+cmd|' /C calc'!A0\""}, {L"-2+3", "'-2+3"},
      {L"@SUM(1+9)", "'@SUM(1+9)"}, {L"\t=1+2", "\"'\t'=1+2\""},                       {L"x;=1+1", "\"x;'=1+1\""}};
  for (const auto& [formula, written] : formulas)
    connection->execute(insert, {Variant(formula), Variant(formula), Variant(formula)}, nullptr);
  changeSettings([](ClassificationSettings& s) { s.topmostMode = 0x001; });
  const std::string text = exported(0);
  for (const auto& [formula, written] : formulas) {
    const std::string cell = toUtf8(formula);
    SCOPED_TRACE(cell);
    // host, proto and the principal variables, each as text; the numbers as they were.
    EXPECT_NE(text.find("," + written + "," + written + ",-3,\"-2.5\""), std::string::npos) << text;
    EXPECT_EQ(text.find("," + cell), std::string::npos) << text;
  }
}

// A continuous column's value goes through the event as a float: the table and the Export show
// the float's shortest text, which reads back as it (the source's own 1185.949 here), not the
// double digits of its copy (1185.94897460938).
TEST_F(ClusterResultsExport, AContinuousValueIsShownAndExportedAsTheSourceGaveIt) {
  const fs::path csv = root / "data" / "train.csv";
  writeFile(csv, readFile(csv) + "h0,tcp,8080,1185.949\n");
  testing::RecordingNotificator notificator;
  const auto run = runClassificationWorker(ClusterClassificationRun{*report, *model, notificator});
  ASSERT_TRUE(run.results);
  run.results->setColumns({L"port", L"bytes"}, false);
  std::wstring shown;
  for (std::int32_t row = 0; row < run.results->rowCount() && shown.empty(); ++row) {
    const Variant cells = run.results->fetchRow(row);
    if (toText(cells.array().data()[1]) == L"8080") shown = toText(cells.array().data()[2]);
  }
  EXPECT_EQ(shown, L"1185.949");
  run.results->releaseResults();
  const std::string text = exported(0);
  EXPECT_NE(text.find(",h0,tcp,8080,\"1185.949\","), std::string::npos) << text;
}

TEST(ExportedCells, FollowTheResultRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<Variant, const wchar_t*> memberships[] = {
      {Variant(0.5), L"0.5000000"},  {Variant(0.01f), L"0.0100000"}, {Variant(1.0), L"1.0000000"},
      {Variant(-1.0), L"n/a"},       {Variant(), L"-"},              {Variant::null(), L"-"},
      {Variant(nan), L"-"},
  };
  for (const auto& [value, text] : memberships) EXPECT_EQ(exportedMembership(value), text) << toUtf8(text);

  const std::pair<Variant, const wchar_t*> values[] = {
      {Variant(L"a,b"), L"a,b"}, {Variant(), L"-"}, {Variant::null(), L"-"}, {Variant(nan), L"-"},
      {Variant(std::numeric_limits<float>::quiet_NaN()), L"-"}, {Variant(42), L"42"}, {Variant(L""), L""},
  };
  for (const auto& [value, text] : values) EXPECT_EQ(exportedValue(value), text) << toUtf8(text);

  struct Verdict {
    Variant variety, summary;
    const wchar_t* text;
  };
  const Verdict verdicts[] = {
      {Variant(L"Classified by Rule {quiet hours}"), Variant(L"s"), L"Classified by Rule "},
      {Variant(L"Reclassified Event"), Variant(L"s"), L"Reclassified Event"},
      {Variant(L"{only}"), Variant(L"s"), L""},
      {Variant(L"a {b} c"), Variant(L"s"), L"a {b} c"},
      {Variant(L""), Variant(L"port 80"), L"port 80"},
      {Variant::null(), Variant(L"port 80"), L"port 80"},
      {Variant::null(), Variant(L""), L"n/a"},
      {Variant(), Variant::null(), L"n/a"},
  };
  for (const Verdict& v : verdicts) EXPECT_EQ(exportedVerdict(v.variety, v.summary), v.text) << toUtf8(v.text);
}

}  // namespace
}  // namespace orvane
