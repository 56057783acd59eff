// The built-in firewall analysis from a new family to a classified report: the family made from
// the type file as the console makes it, with the analysis components installed in the models
// folder; a Cisco ASA log chosen as its training source on the data-source page, whose trusted
// networks item gives the networks the components need; "Create Baseline"; and a report over a
// later log with a slow scan and a beacon planted in it, its cluster classified with the
// installed components beside the kernel.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "analysis/runs/cluster_results_object.h"
#include "tests/console/pages/baseline/firewall_road_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Connection;
using testing::FirewallAnalysisRoad;
using testing::joined;
using testing::kCiscoKindPosition;
using testing::kTrustedNetworksItem;
using testing::RecordingNotificator;
using testing::schemaFailures;
using testing::ShownRow;
using testing::shownRows;
using testing::visitors;
using testing::writeAsaLog;

TEST_F(FirewallAnalysisRoad, ANewFamilyTrainsOnItsTrustedNetworksAndItsComponentsFindThePlantedScanAndBeacon) {
  ModelFamilyPtr family = newFirewallFamily();
  ASSERT_TRUE(family);
  const fs::path trainingLog = scratch.path() / "monday.log";
  writeAsaLog(trainingLog, visitors(1), 0);

  // The type's stored-log format offers the Cisco log, and with it the trusted networks item.
  open(*family);
  EXPECT_EQ(choicesOf(kindItem()).back(), L"Cisco Syslog");
  ASSERT_TRUE(chooseKind(kCiscoKindPosition)) << lastMessage();
  EXPECT_EQ(enabledIds(), (std::vector<std::int32_t>{kItemCiscoFile, kTrustedNetworksItem}));
  ASSERT_TRUE(choosePath(kItemCiscoFile, fromUtf8(trainingLog.string()))) << lastMessage();
  saveScreenshot("firewall-training-source.png");

  // The components start used, so training waits for the trusted networks.
  {
    RecordingNotificator notificator;
    train(*family, notificator);
    EXPECT_TRUE(notificator.has(L"Please, specify 'Trusted Interfaces' or 'Trusted IP networks'"));
    // The Status table keeps the refusal after the window closes.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].successful);
    EXPECT_EQ(results[0].details, L"Train failed: Please, specify 'Trusted Interfaces' or 'Trusted IP networks'");
  }
  trustNetwork("10.0.0.0", "255.0.0.0");
  CInterfaceChecker lists;
  family->configuration().loadAddressLists(lists);
  EXPECT_EQ(lists.trusted.ipWithMaskEntries.size(), 1u);

  RecordingNotificator training;
  train(*family, training);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(training.lines));
  EXPECT_TRUE(results[0].successful) << toUtf8(results[0].details);
  EXPECT_EQ(schemaFailures(training.lines), std::vector<std::wstring>{});
  ConcreteModel& cluster = **family->modelsBegin();
  ASSERT_TRUE(cluster.isTrained());

  // Tuesday: the same visitors, a slow scan of a host that serves nobody (one port every 15
  // minutes) and a program calling home every 300 s from a random port.
  std::vector<Connection> tuesday = visitors(2);
  std::vector<Connection> scan, beacon;
  for (int i = 0; i < 5; ++i) scan.push_back({1800 + 900 * i, true, "10.0.0.50", 2000 + i, "203.0.113.8", 51000});
  std::mt19937 ports(3);
  for (int i = 0; i < 20; ++i)
    beacon.push_back({600 + 300 * i, false, "10.0.0.7", std::uniform_int_distribution<int>(30000, 60000)(ports),
                      "203.0.113.50", 443});
  tuesday.insert(tuesday.end(), scan.begin(), scan.end());
  tuesday.insert(tuesday.end(), beacon.begin(), beacon.end());
  const ClassificationPtr report = reportOn(*family, tuesday);

  RecordingNotificator classifying;
  const ClusterClassificationRunResult result = runClassificationWorker({*report, cluster, classifying});
  ASSERT_TRUE(result.results) << toUtf8(joined(classifying.lines));
  EXPECT_EQ(result.classified, static_cast<std::int32_t>(tuesday.size()));
  EXPECT_TRUE(classifying.questionsAfterClusters.empty()) << "every component was trained";
  EXPECT_EQ(schemaFailures(classifying.lines), std::vector<std::wstring>{});

  // Each finding stands on the events of its planted pattern, each of which keeps its kernel verdict.
  const std::wstring main = L"[" + result.results->mainTable() + L"]";
  const auto findings = testing::queryResults(
      result.results->databasePath(),
      L"select a.orvane_ClassifiedByAgent as agent, m.LaddrIP as laddr, m.LaddrPort as lport, m.FaddrIP as faddr, "
      L"m.membership as kernel from [" + result.results->mainTable() + L"_Aspects] a join " + main +
          L" m on m.orvane_EventID = a.orvane_EventID order by m.evtDateTime",
      {L"agent", L"laddr", L"lport", L"faddr", L"kernel"});
  std::vector<std::wstring> scanned, called;
  for (const auto& row : findings) {
    EXPECT_FALSE(row[4].isNull()) << "a finding without its kernel verdict";
    const std::wstring agent = toText(row[0]);
    if (agent == L"Slow scan recognition") scanned.push_back(toText(row[1]) + L":" + toText(row[2]));
    if (agent == L"Periodic sequences") called.push_back(toText(row[1]) + L">" + toText(row[3]));
  }
  EXPECT_EQ(scanned, (std::vector<std::wstring>{L"10.0.0.50:2000", L"10.0.0.50:2001", L"10.0.0.50:2002",
                                                L"10.0.0.50:2003", L"10.0.0.50:2004"}));
  EXPECT_EQ(called, std::vector<std::wstring>(beacon.size(), L"10.0.0.7>203.0.113.50"));
}

TEST_F(FirewallAnalysisRoad, TheResultsTableListsWhatTheAnalysesFoundFirstAndTellsTheOtherEventsApart) {
  ModelFamilyPtr family = newFirewallFamily();
  ASSERT_TRUE(family);
  ASSERT_TRUE(firewallTree->renameModel(firewallTree->find(L"Firewall1"), L"Edge").renamed());
  // The new family's first page: no source yet, and nothing to complain about.
  open(*family);
  EXPECT_TRUE(dialogs.shown.empty()) << lastMessage();

  const fs::path trainingLog = scratch.path() / "monday.log";
  writeAsaLog(trainingLog, visitors(1), 0);
  ASSERT_TRUE(chooseKind(kCiscoKindPosition)) << lastMessage();
  ASSERT_TRUE(choosePath(kItemCiscoFile, fromUtf8(trainingLog.string()))) << lastMessage();
  trustNetwork("10.0.0.0", "255.0.0.0");
  RecordingNotificator training;
  train(*family, training);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(training.lines));
  ASSERT_TRUE(results[0].successful) << toUtf8(results[0].details);
  EXPECT_TRUE(training.has(L"Model Edge : Baseline Created")) << toUtf8(joined(training.lines));
  const ConcreteModelPtr cluster = *family->modelsBegin();

  // Tuesday: the visitors of another day, a slow scan of a host that serves nobody and a program
  // calling home every 300 s.
  std::vector<Connection> tuesday = visitors(2);
  for (int i = 0; i < 5; ++i) tuesday.push_back({1800 + 900 * i, true, "10.0.0.50", 2000 + i, "203.0.113.8", 51000});
  for (int i = 0; i < 20; ++i)
    tuesday.push_back({600 + 300 * i, false, "10.0.0.7", 40000 + 7 * i, "203.0.113.50", 443});
  const std::size_t planted = 25;
  const ClassificationPtr report = reportOn(*family, tuesday);
  RecordingNotificator classifying;
  ASSERT_TRUE(runClassificationWorker({*report, *cluster, classifying}).results) << toUtf8(joined(classifying.lines));
  EXPECT_TRUE(classifying.has(L"Model Edge : Analysis Completed")) << toUtf8(joined(classifying.lines));

  // The cluster's results view as the report shows it.
  const std::shared_ptr<ShownClusterResults> table = showResults(report, cluster);
  ASSERT_TRUE(table);
  const std::vector<ShownRow> rows = shownRows(*table);
  ASSERT_GT(rows.size(), planted);

  // First every event of the scan and of the beacon, Critical at membership 0.
  for (std::size_t i = 0; i < planted; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(rows[i].mentions(L"203.0.113.8") || rows[i].mentions(L"203.0.113.50"));
    EXPECT_EQ(rows[i].cells.at(0), L"0.0000000");
    EXPECT_EQ(rows[i].image, 0);
  }
  // Then the other events, which the model rates each by how typical it is.
  std::set<std::wstring> memberships;
  for (std::size_t i = planted; i < rows.size(); ++i) {
    EXPECT_FALSE(rows[i].mentions(L"203.0.113.8") || rows[i].mentions(L"203.0.113.50")) << i;
    EXPECT_NE(rows[i].cells.at(0), L"0.0000000") << i;
    memberships.insert(rows[i].cells.at(0));
  }
  EXPECT_GT(memberships.size(), rows.size() / 4) << "the model tells the visitors apart";

  // The picture shows where the findings end and the ranked events begin.
  QWidget* shown = controlOf(*splitter)->widget();
  shown->setParent(nullptr);
  shown->resize(1100, 760);
  shown->show();
  QCoreApplication::processEvents();
  // The list scrolls by rows.
  for (QAbstractScrollArea* list :
       controlOf(*dispatchOf(getProperty(*splitter, L"lowerControl")))->widget()->findChildren<QAbstractScrollArea*>())
    if (std::string(list->metaObject()->className()) == "orvane::VirtualListView")
      list->verticalScrollBar()->setValue(static_cast<int>(planted) - 6);
  QCoreApplication::processEvents();
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  EXPECT_TRUE(shown->grab().save(QCoreApplication::applicationDirPath() +
                                 QStringLiteral("/screenshots/firewall-results-table.png")));
}

// The analyst marks the first listed probe of the scan Good and the first listed beacon call Bad;
// each run after keeps both marks, however the analyses rate those events again.
TEST_F(FirewallAnalysisRoad, TheAnalystsMarksOnFindingsStandThroughTheNextRuns) {
  RecordingNotificator training;
  ModelFamilyPtr family = trainedFamily(L"", training);
  ASSERT_TRUE(family);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(training.lines));
  ConcreteModel& cluster = **family->modelsBegin();

  std::vector<Connection> tuesday = visitors(2);
  for (int i = 0; i < 5; ++i) tuesday.push_back({1800 + 900 * i, true, "10.0.0.50", 2000 + i, "203.0.113.8", 51000});
  for (int i = 0; i < 20; ++i)
    tuesday.push_back({600 + 300 * i, false, "10.0.0.7", 40000 + 7 * i, "203.0.113.50", 443});
  const ClassificationPtr report = reportOn(*family, tuesday);
  RecordingNotificator first;
  ClusterClassificationRunResult result = runClassificationWorker({*report, cluster, first});
  ASSERT_TRUE(result.results) << toUtf8(joined(first.lines));

  // The first listed event of each finding, by its local port, marked as the list marks it.
  ClusterClassificationResults::impl& listed = result.results->openResults();
  std::map<std::wstring, std::pair<std::int32_t, std::wstring>> firstOf;  // foreign host -> (row, local port)
  for (std::int32_t row = 0; row < result.results->rowCount() && firstOf.size() < 2; ++row) {
    ASSERT_TRUE(listed.moveTo(row));
    const std::wstring foreign = toText(listed.field(L"FaddrIP"));
    if ((foreign == L"203.0.113.8" || foreign == L"203.0.113.50") && !firstOf.count(foreign))
      firstOf[foreign] = {row, toText(listed.field(L"LaddrPort"))};
  }
  ASSERT_EQ(firstOf.size(), 2u);
  // Good as the list marks it; Bad as the list marks it, never less severe than the finding.
  listed.markEvents({firstOf[L"203.0.113.8"].first}, 0.95f, true);
  listed.markEvents({firstOf[L"203.0.113.50"].first}, 0.01f, true, true);
  result.results->releaseResults();

  const auto membershipOf = [&](const std::wstring& foreign) {
    const auto rows = testing::queryResults(
        result.results->databasePath(),
        L"select membership from [" + result.results->mainTable() + L"] where FaddrIP = '" + foreign +
            L"' and LaddrPort = " + firstOf[foreign].second,
        {L"membership"});
    return rows.size() == 1u ? std::optional<double>(toDouble(rows[0][0])) : std::nullopt;
  };
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RecordingNotificator again;
    result = runClassificationWorker({*report, cluster, again});
    ASSERT_TRUE(result.results) << toUtf8(joined(again.lines));
    // The Good move is meant: that event leaves the findings at the mark.
    const std::optional<double> good = membershipOf(L"203.0.113.8");
    ASSERT_TRUE(good);
    EXPECT_FLOAT_EQ(static_cast<float>(*good), 0.95f);
    // The confirmed-bad event stays a finding, ranked among the findings where the analyses put it.
    const std::optional<double> bad = membershipOf(L"203.0.113.50");
    ASSERT_TRUE(bad);
    EXPECT_LT(*bad, 1e-7);
    // The other events of the Good-marked finding and every event of the Bad-marked one head
    // the list.
    const auto found = testing::queryResults(
        result.results->databasePath(),
        L"select count(*) as n from [" + result.results->mainTable() + L"] where membership < 1e-7 and FaddrIP in "
        L"('203.0.113.8', '203.0.113.50')",
        {L"n"});
    EXPECT_EQ(toInt32(found[0][0]), 24);
    ClusterClassificationResults::impl& shown = result.results->openResults();
    std::set<std::int32_t> findingEvents;
    for (const auto& finding : shown.analysesFindings()) findingEvents.insert(finding.begin(), finding.end());
    std::int32_t badRow = -1;
    for (std::int32_t row = 0; row < result.results->rowCount() && badRow < 0; ++row) {
      ASSERT_TRUE(shown.moveTo(row));
      if (toText(shown.field(L"FaddrIP")) == L"203.0.113.50" &&
          toText(shown.field(L"LaddrPort")) == firstOf[L"203.0.113.50"].second)
        badRow = row;
    }
    EXPECT_GE(badRow, 0);
    EXPECT_LT(badRow, static_cast<std::int32_t>(findingEvents.size()));
    result.results->releaseResults();
  }
}

}  // namespace
}  // namespace orvane
