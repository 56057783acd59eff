// The built-in firewall analysis from a new family to a classified report: the family made from
// the type file as the console makes it, with the analysis components installed in the models
// folder; a Cisco ASA log chosen as its training source on the data-source page, whose trusted
// networks item gives the networks the components need; "Create Baseline"; and a report over a
// later log with a slow scan and a beacon planted in it, its cluster classified with the
// installed components beside the kernel.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QRadioButton>
#include <algorithm>
#include <ctime>
#include <random>
#include <map>
#include <set>

#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/cluster_results_object.h"
#include "analysis/store/builtin_schemas.h"
#include "analysis/store/model_type_catalogue.h"
#include "analysis/store/settings_paths.h"
#include "console/pages/data_source/add_interface_dialog.h"
#include "console/pages/results/classif_results_controller.h"
#include "console/pages/results/cluster_results_rows.h"
#include "console/pages/data_source/interfaces_edit_dialog.h"
#include "console/pages/common/ip_address_edit.h"
#include "console/runs/cluster_classification_run.h"
#include "console/runs/run_strings.h"
#include "console/nodes/model_family_nodes.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/store/results_database_query.h"
#include "tests/console/pages/data_source/data_source_page_fixture.h"
#include "tests/console/runs/baseline_fixture.h"
#include "tests/modal_dialog_script.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::RecordingNotificator;
using testing_qt::whenOpen;

constexpr std::int32_t kCiscoKindPosition = 5;
constexpr std::int32_t kTrustedNetworksItem = 26;

struct Connection {
  std::int64_t second;  // after the start of the log
  bool inbound;
  std::string local;
  int localPort;
  std::string foreign;
  int foreignPort;
};

// The log of the connections, each opened and torn down a second later, from 29 Dec 2009 10:00
// on plus `day` days.
void writeAsaLog(const fs::path& path, std::vector<Connection> connections, int day) {
  std::stable_sort(connections.begin(), connections.end(),
                   [](const Connection& a, const Connection& b) { return a.second < b.second; });
  std::ofstream log(path, std::ios::binary);
  std::tm start{};
  start.tm_year = 109;
  start.tm_mon = 11;
  start.tm_mday = 29 + day;
  start.tm_hour = 10;
  const std::time_t base = ::timegm(&start);
  auto stamp = [base](std::int64_t second) {
    const std::time_t at = base + static_cast<std::time_t>(second);
    std::tm parts{};
    ::gmtime_r(&at, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%b %d %Y %H:%M:%S", &parts);
    return std::string(text);
  };
  int id = 0;
  for (const Connection& c : connections) {
    ++id;
    const std::string foreign = "outside:" + c.foreign + "/" + std::to_string(c.foreignPort);
    const std::string local = "inside:" + c.local + "/" + std::to_string(c.localPort);
    log << stamp(c.second) << ": %ASA-6-302013: Built " << (c.inbound ? "inbound" : "outbound") << " TCP connection "
        << id << " for " << foreign << " (" << c.foreign << "/" << c.foreignPort << ") to " << local << " ("
        << c.local << "/" << c.localPort << ")\n";
    log << stamp(c.second + 1) << ": %ASA-6-302014: Teardown TCP connection " << id << " for " << foreign << " to "
        << local << " duration 0:00:01 bytes " << 400 + c.foreignPort % 7 * 60 << "\n";
  }
}

// Six hours of visitors of the web and mail servers, at random moments from random addresses.
std::vector<Connection> visitors(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> gap(5, 40), host(1, 250), service(0, 2);
  static const std::pair<const char*, int> servers[] = {{"10.0.0.80", 80}, {"10.0.0.80", 443}, {"10.0.0.25", 25}};
  std::vector<Connection> rows;
  for (std::int64_t second = 0; second < 6 * 3600; second += gap(rng)) {
    const auto& [server, port] = servers[service(rng)];
    rows.push_back({second, true, server, port, "198.51.100." + std::to_string(host(rng)), 1024 + host(rng) * 97});
  }
  return rows;
}

std::wstring joined(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\n";
  return text;
}

// The lines of a run that report a component failing.
std::vector<std::wstring> schemaFailures(const std::vector<std::wstring>& lines) {
  std::vector<std::wstring> failures;
  for (const std::wstring& line : lines)
    if (line.rfind(run_text::kSchemaFailed, 0) == 0) failures.push_back(line);
  return failures;
}

class FirewallAnalysisRoad : public testing::DataSourcePageTest {
 protected:
  static void SetUpTestSuite() {
    DataSourcePageTest::SetUpTestSuite();
    // The components create the automation objects by class id, as the runs do.
    static const bool automationRegistered = [] {
      testing::registerModule(ORVANE_AUTOMATION_MODULE);
      return true;
    }();
    (void)automationRegistered;
  }
  void SetUp() override {
    DataSourcePageTest::SetUp();
    if (const char* old = ::getenv("XDG_DATA_HOME")) previousData_ = old;
    ::setenv("XDG_DATA_HOME", (scratch.path() / "data").c_str(), 1);
  }
  void TearDown() override {
    DataSourcePageTest::TearDown();
    if (previousData_) ::setenv("XDG_DATA_HOME", previousData_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

  // The console's start and its "New > Analysis" on the firewall type's node.
  ModelFamilyPtr newFirewallFamily() {
    EXPECT_TRUE(installBuiltinSchemas(getBuiltinModelTypesFolder(), getModelsFolder()).empty());
    const ModelTypeCatalogue catalogue;
    const auto type = std::find_if(catalogue.begin(), catalogue.end(),
                                   [](const ModelTypeDescriptor& t) { return t.typeName == L"Firewall Traffic"; });
    if (type == catalogue.end()) {
      ADD_FAILURE() << "no firewall type in the catalogue";
      return nullptr;
    }
    firewallTree = std::make_shared<FileSystemSimpleModelTree>(getModelsFolder() + L"/Firewall Traffic");
    ModelFamilyGroupNode group(*type, firewallTree);
    EXPECT_EQ(group.OnMenuCommand(nullptr, nullptr, ModelFamilyGroupNode::kCreateFamilyCommand, nullptr), S_OK);
    return firewallTree->find(L"Firewall1")->second;
  }

  void train(ModelFamily& family, RecordingNotificator& notificator) {
    results.clear();
    runBaselineWorker(BaselineRun{
        family, notificator,
        [&family](const SingleClusterPtr& definition, const std::wstring& miscName) {
          family.createCluster(definition, miscName);
        },
        results});
  }

  // Gives the trusted network through the page's item, as the user does in its dialogs.
  void trustNetwork(const char* address, const char* mask) {
    ComPtr<Dispatch> popup =
        dispatchOf(callMethod(*details(), L"findPopupEditProperty", {Variant(kTrustedNetworksItem)}));
    ComPtr<Dispatch> action = dispatchOf(getProperty(*popup, L"action"));
    ASSERT_TRUE(action);
    whenOpen([address, mask](QDialog& dialog) {
      auto& lists = static_cast<CInterfacesEditDlg&>(dialog);
      whenOpen([address, mask](QDialog& entryDialog) {
        auto& entry = static_cast<AddInterfaceDialog&>(entryDialog);
        entry.kindButton(kEntryMask)->click();
        entry.maskAddress()->setText(QString::fromLatin1(address));
        entry.mask()->setText(QString::fromLatin1(mask));
        entry.accept();
      });
      lists.addEntry(0);
      lists.accept();
    });
    callMethod(*action, L"onClick", {Variant(std::wstring()), Variant(kTrustedNetworksItem)});
  }

  // Monday's visitors as the training log, chosen on the family's page (already open), the inside
  // network trusted, and "Create Baseline": the training's lines.
  std::vector<std::wstring> trainOnMonday(ModelFamily& family) {
    const fs::path trainingLog = scratch.path() / "monday.log";
    writeAsaLog(trainingLog, visitors(1), 0);
    EXPECT_TRUE(chooseKind(kCiscoKindPosition)) << lastMessage();
    EXPECT_TRUE(choosePath(kItemCiscoFile, fromUtf8(trainingLog.string()))) << lastMessage();
    trustNetwork("10.0.0.0", "255.0.0.0");
    RecordingNotificator training;
    train(family, training);
    return training.lines;
  }

  // The report "Tuesday" over a log of the connections (a day after training's), its source
  // chosen on its page as the user does.
  ClassificationPtr reportOn(ModelFamily& family, const std::vector<Connection>& connections) {
    const fs::path log = scratch.path() / "tuesday.log";
    writeAsaLog(log, connections, 1);
    const ClassificationPtr report = family.createClassification(L"Tuesday")->second;
    openReport(family, report);
    EXPECT_TRUE(chooseKind(kCiscoKindPosition)) << lastMessage();
    EXPECT_TRUE(choosePath(kItemCiscoFile, fromUtf8(log.string()))) << lastMessage();
    return report;
  }

  std::vector<TrainResult> results;
  std::shared_ptr<FileSystemSimpleModelTree> firewallTree;

 private:
  std::optional<std::string> previousData_;
};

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
    EXPECT_TRUE(results.empty());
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

// The rows of a results table as the list shows them: each row's cells and its severity image.
struct ShownRow {
  std::vector<std::wstring> cells;
  std::int32_t image;
  bool mentions(const std::wstring& text) const {
    return std::any_of(cells.begin(), cells.end(), [&](const std::wstring& c) { return c == text; });
  }
};

std::vector<ShownRow> shownRows(ShownClusterResults& rows) {
  std::vector<ShownRow> shown;
  for (std::int32_t i = 0; i < rows.rowCount(); ++i) {
    Variant cells;
    rows.fetchRow(i, cells);
    ShownRow row{{}, rows.getImageIndex(i)};
    for (const Variant& cell : cells.array().data()) row.cells.push_back(toText(cell));
    shown.push_back(std::move(row));
  }
  return shown;
}

TEST_F(FirewallAnalysisRoad, TheResultsTableListsWhatTheAnalysesFoundFirstAndTellsTheOtherEventsApart) {
  ModelFamilyPtr family = newFirewallFamily();
  ASSERT_TRUE(family);
  ASSERT_TRUE(firewallTree->renameModel(firewallTree->find(L"Firewall1"), L"Edge").renamed());
  // The new family's first page: no source yet, and nothing to complain about.
  open(*family);
  EXPECT_TRUE(dialogs.shown.empty()) << lastMessage();

  const std::vector<std::wstring> training = trainOnMonday(*family);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(training));
  ASSERT_TRUE(results[0].successful) << toUtf8(results[0].details);
  EXPECT_NE(std::find(training.begin(), training.end(), L"Model Edge : Baseline Created"), training.end())
      << toUtf8(joined(training));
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
  std::shared_ptr<ShownClusterResults> table;
  ClassifResultsServices services;
  services.openResults = [&table](std::shared_ptr<ClusterClassificationResults> stored, QWidget* owner) {
    table = openClusterResultsRows(std::move(stored), owner);
    return table;
  };
  const auto view = std::make_shared<ClassifResultsController>(report, cluster, services);
  splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
  ASSERT_TRUE(splitter);
  view->Populate(splitter);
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
  ModelFamilyPtr family = newFirewallFamily();
  ASSERT_TRUE(family);
  open(*family);
  const std::vector<std::wstring> training = trainOnMonday(*family);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(training));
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
  listed.markEvents({firstOf[L"203.0.113.8"].first}, 0.95f, true);
  listed.markEvents({firstOf[L"203.0.113.50"].first}, 0.01f, true);
  result.results->releaseResults();

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    RecordingNotificator again;
    result = runClassificationWorker({*report, cluster, again});
    ASSERT_TRUE(result.results) << toUtf8(joined(again.lines));
    for (const auto& [foreign, mark] : {std::pair{std::wstring(L"203.0.113.8"), 0.95f},
                                        std::pair{std::wstring(L"203.0.113.50"), 0.01f}}) {
      const auto rows = testing::queryResults(
          result.results->databasePath(),
          L"select membership from [" + result.results->mainTable() + L"] where FaddrIP = '" + foreign +
              L"' and LaddrPort = " + firstOf[foreign].second,
          {L"membership"});
      ASSERT_EQ(rows.size(), 1u) << toUtf8(foreign);
      EXPECT_FLOAT_EQ(static_cast<float>(toDouble(rows[0][0])), mark) << toUtf8(foreign);
    }
    // The other events of both findings still head the list.
    const auto found = testing::queryResults(
        result.results->databasePath(),
        L"select count(*) as n from [" + result.results->mainTable() + L"] where membership < 1e-7 and FaddrIP in "
        L"('203.0.113.8', '203.0.113.50')",
        {L"n"});
    EXPECT_EQ(toInt32(found[0][0]), 23);
  }
}

}  // namespace
}  // namespace orvane
