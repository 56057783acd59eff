// A report's export of every cluster into one folder.
#include "console/runs/report_export.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cwctype>
#include <memory>

#include "console/nodes/report_nodes.h"
#include "console/runs/report_export_with_progress.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_user_dialogs.h"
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
  EXPECT_EQ(testing::exportedTable(readFile(written)).substr(0, 11), "Membership,");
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
    const std::string text = testing::exportedTable(readFile(file));
    return std::count(text.begin(), text.end(), '\n');
  };
  EXPECT_EQ(lines(), 5) << "a header and the 4 rows";
  EXPECT_EQ(exportCutText(L"edge", outcome.exported[0].rows),
            L"The export of 'edge' holds the 4 least typical of its 13 events: the report's \"Maximum number of "
            L"reported events\" is 4. Set a larger number on the report's page to export more of them.");
  EXPECT_EQ(exportCutText(L"edge", ExportedRows{13, 13, 500}), L"") << "nothing cut, nothing to say";

  // The report's node: the folder chosen, the files written, and in one closing box the file with
  // the run its results are of (the file holds the table alone), then the cut.
  fs::remove(file);
  const ModelFamilyPtr owner(family.get(), [](ModelFamily*) {});
  ClassificationGroup node(owner, owner->findClassification(L"daily")->second);
  dialogs.paths = {folder.wstring()};
  EXPECT_EQ(node.OnMenuCommand(nullptr, nullptr, ClassificationGroup::kExportCommand, nullptr), S_OK);
  EXPECT_EQ(lines(), 5);
  const std::wstring fileText = exportedFileText(model->displayName(), file.wstring(), outcome.exported[0].rows);
  EXPECT_EQ(fileText.rfind(file.wstring() + L" holds 4 of the events of '" + model->displayName() +
                               L"', from the Analyze of ",
                           0),
            0u)
      << toUtf8(fileText);
  EXPECT_EQ(dialogs.messageTexts(),
            std::vector<std::wstring>{fileText + L"\n" + exportCutText(model->displayName(), outcome.exported[0].rows)});
  ASSERT_EQ(dialogs.shown.size(), 2u) << "the folder chooser, then the box";
  const std::unique_ptr<QMessageBox> box =
      makeMessageBox(nullptr, dialogs.shown[1].icon, dialogs.shown[1].caption, dialogs.shown[1].text, QMessageBox::Ok);
  box->show();
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  box->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/export_closing_box.png"));
}

// What the progress window did during an Export: seen up, its lines once ended, and how long a
// Stop took to end the Export.
struct ExportWindowWatch {
  bool seen = false;
  bool stopped = false;
  std::vector<std::wstring> lines;
  std::chrono::steady_clock::duration stopTook{};
  std::unique_ptr<QTimer> timer;
};

// Watches the window from the GUI thread's event loop; with stop, presses Stop once the window
// lists the first file's line, and OK once the stopped Export has ended (a screenshot of it).
void watchExportWindow(ExportWindowWatch& watch, bool stop) {
  watch.timer = std::make_unique<QTimer>();
  QTimer* timer = watch.timer.get();
  auto stoppedAt = std::make_shared<std::chrono::steady_clock::time_point>();
  QObject::connect(timer, &QTimer::timeout, [&watch, timer, stop, stoppedAt] {
    auto* window = dynamic_cast<CNotificatorDlg*>(QApplication::activeModalWidget());
    if (!window) return;
    watch.seen = true;
    if (!stop) return;
    if (!watch.stopped) {
      const std::vector<std::wstring>& lines = window->lines();
      if (std::none_of(lines.begin(), lines.end(), [](const std::wstring& line) { return line.rfind(L"Exporting", 0) == 0; }))
        return;  // not writing a file yet
      *stoppedAt = std::chrono::steady_clock::now();
      window->button()->click();
      watch.stopped = true;
      return;
    }
    if (window->state() == ProgressLog::State::Finished && watch.lines.empty()) {
      watch.stopTook = std::chrono::steady_clock::now() - *stoppedAt;
      watch.lines = window->lines();
      QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
      window->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/export_stopped.png"));
      window->button()->click();
      timer->stop();
    }
  });
  timer->start(5);
}

// A cluster that lists every one of its many events.
struct LargeReportExport : testing::ClassifiedReport {
  static constexpr std::int64_t kEvents = 150000;
  void SetUp() override {
    ClassifiedReport::SetUp();
    growResults(kEvents);
    changeSettings([](ClassificationSettings& s) { s.maxEvents2Show = 0; });
    folder = root / "export";
    fs::create_directories(folder);
  }
  std::vector<std::string> filesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path folder;
};

// The Export writes behind the progress window, which closes by itself at its end; a Stop ends
// it within a second and leaves under the chosen name only what was there before.
TEST_F(LargeReportExport, WritesBehindTheProgressWindowAndAStopLeavesNothingUnderTheName) {
  const fs::path file = folder / "report.csv";
  {
    SCOPED_TRACE("whole");
    ExportWindowWatch whole;
    watchExportWindow(whole, false);
    const ClusterExportEnd end = exportClusterWithProgress(nullptr, *report, *model, file.wstring());
    EXPECT_TRUE(whole.seen) << "written behind the progress window";
    ASSERT_EQ(end.kind, ClusterExportEnd::Kind::Written);
    EXPECT_EQ(end.rows.written, kEvents);
    const std::string text = testing::exportedTable(readFile(file));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kEvents + 1);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"report.csv"});
  }
  {
    SCOPED_TRACE("stopped over a file of that name");
    writeFile(file, "what was there before\r\n");
    ExportWindowWatch stopped;
    watchExportWindow(stopped, true);
    const ClusterExportEnd end = exportClusterWithProgress(nullptr, *report, *model, file.wstring());
    ASSERT_TRUE(stopped.stopped);
    EXPECT_EQ(end.kind, ClusterExportEnd::Kind::Stopped);
    EXPECT_LT(stopped.stopTook, std::chrono::seconds(1));
    EXPECT_EQ(readFile(file), "what was there before\r\n");
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"report.csv"}) << "no part of the Export is left";
    const std::wstring said = L"Stopped: " + file.wstring() + L" was not written; a file that was there before is as it was.";
    EXPECT_NE(std::find(stopped.lines.begin(), stopped.lines.end(), said), stopped.lines.end())
        << ::testing::PrintToString(stopped.lines);
  }
  {
    SCOPED_TRACE("a custom family's Export into a folder, stopped");
    fs::remove(file);
    ExportWindowWatch stopped;
    watchExportWindow(stopped, true);
    const ReportExportOutcome outcome = exportReportWithProgress(nullptr, *family, *report, folder.wstring());
    ASSERT_TRUE(stopped.stopped);
    EXPECT_LT(stopped.stopTook, std::chrono::seconds(1));
    EXPECT_TRUE(outcome.exported.empty());
    ASSERT_EQ(outcome.notExported.size(), 1u);
    EXPECT_EQ(outcome.notExported[0].cluster, model->displayName());
    EXPECT_EQ(outcome.notExported[0].reason, L"the Export was stopped while its file was written");
    EXPECT_TRUE(filesInFolder().empty());
    const std::wstring said = model->displayName() + L" (" + outcome.notExported[0].fileName +
                              L"): the Export was stopped while its file was written";
    EXPECT_NE(std::find(stopped.lines.begin(), stopped.lines.end(), said), stopped.lines.end())
        << ::testing::PrintToString(stopped.lines);
  }
}

}  // namespace
}  // namespace orvane
