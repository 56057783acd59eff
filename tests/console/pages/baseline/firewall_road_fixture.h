// The built-in firewall analysis as the console runs it: a new family made from the type file as
// the console makes it, with the analysis components installed in the models folder; Cisco ASA
// logs of web and mail visitors written for its training and its reports; and the rows of a
// results table as the list shows them.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <QRadioButton>
#include <algorithm>
#include <ctime>
#include <functional>
#include <random>
#include <set>

#include "analysis/runs/cluster_classification_results.h"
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
#include "tests/console/pages/results/title_lines.h"
#include "tests/console/runs/baseline_fixture.h"
#include "tests/modal_dialog_script.h"
#include "tests/support/device_clock.h"

namespace orvane::testing {

namespace fs = std::filesystem;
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

// The log of the connections, each opened and torn down a second later, from `base` (seconds
// from 1970 UTC) on, as a firewall writes it whose clock keeps UTC or, with localClock, the
// process's zone: line after line, stamped as the clock shows each moment.
inline void writeAsaLogFrom(const fs::path& path, std::vector<Connection> connections, std::time_t base,
                            bool localClock) {
  std::stable_sort(connections.begin(), connections.end(),
                   [](const Connection& a, const Connection& b) { return a.second < b.second; });
  std::ofstream log(path, std::ios::binary);
  auto stamp = [base, localClock](std::int64_t second) {
    const std::tm parts = deviceClock(static_cast<std::int64_t>(base) + second, localClock);
    char text[32];
    std::snprintf(text, sizeof text, "%s %02d %04d %02d:%02d:%02d", englishMonth(parts.tm_mon), parts.tm_mday,
                  parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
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

// The log of the connections from 29 Dec 2009 10:00 UTC on plus `day` days.
inline void writeAsaLog(const fs::path& path, std::vector<Connection> connections, int day) {
  std::tm start{};
  start.tm_year = 109;
  start.tm_mon = 11;
  start.tm_mday = 29 + day;
  start.tm_hour = 10;
  writeAsaLogFrom(path, std::move(connections), ::timegm(&start), false);
}

// Six hours of visitors of the web and mail servers, at random moments from random addresses.
inline std::vector<Connection> visitors(std::uint32_t seed) {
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

// Tuesday's visitors with something for each component to find: a slow scan of a host that
// serves nobody (fw1), a burst of 40 connections to the web server in a minute (fw2) and a
// program calling home every 300 s (fw3).
inline std::vector<Connection> dayWithFindings() {
  std::vector<Connection> day = visitors(2);
  for (int i = 0; i < 5; ++i) day.push_back({1800 + 900 * i, true, "10.0.0.50", 2000 + i, "203.0.113.8", 51000});
  for (int i = 0; i < 40; ++i) day.push_back({7200 + i, true, "10.0.0.80", 80, "203.0.113.66", 40000 + i});
  for (int i = 0; i < 20; ++i) day.push_back({600 + 300 * i, false, "10.0.0.7", 41000 + 7 * i, "203.0.113.50", 443});
  return day;
}

inline std::wstring joined(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\n";
  return text;
}

// The lines of a run that report a component failing.
inline std::vector<std::wstring> schemaFailures(const std::vector<std::wstring>& lines) {
  std::vector<std::wstring> failures;
  for (const std::wstring& line : lines)
    if (line.rfind(run_text::kSchemaFailed, 0) == 0) failures.push_back(line);
  return failures;
}

class FirewallAnalysisRoad : public DataSourcePageTest {
 protected:
  static void SetUpTestSuite() {
    DataSourcePageTest::SetUpTestSuite();
    // The components create the automation objects by class id, as the runs do.
    static const bool automationRegistered = [] {
      registerModule(ORVANE_AUTOMATION_MODULE);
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

  void train(ModelFamily& family, RunNotificator& notificator) {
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

  // A new family, renamed to name unless that is empty, trained on Monday's visitors with the
  // log (changed by alterLog, when given, once written) and the trusted network given on its page.
  ModelFamilyPtr trainedFamily(const std::wstring& name, RecordingNotificator& notificator,
                               const std::function<void(const fs::path& log)>& alterLog = {}) {
    ModelFamilyPtr family = newFirewallFamily();
    if (!family) return nullptr;
    if (!name.empty()) {
      EXPECT_TRUE(firewallTree->renameModel(firewallTree->find(L"Firewall1"), name).renamed());
    }
    const fs::path log = scratch.path() / "monday.log";
    writeAsaLog(log, visitors(1), 0);
    if (alterLog) alterLog(log);
    open(*family);
    EXPECT_TRUE(chooseKind(kCiscoKindPosition)) << lastMessage();
    EXPECT_TRUE(choosePath(kItemCiscoFile, fromUtf8(log.string()))) << lastMessage();
    trustNetwork("10.0.0.0", "255.0.0.0");
    train(*family, notificator);
    return family;
  }

  // A new family trained on Monday's visitors as trainedFamily does, with its one row a success;
  // null, with the failure added, otherwise.
  ModelFamilyPtr trainedOnMonday() {
    RecordingNotificator training;
    ModelFamilyPtr family = trainedFamily(L"", training);
    if (family && results.size() == 1u && results[0].successful) return family;
    ADD_FAILURE() << "the first training failed: " << toUtf8(joined(training.lines));
    return nullptr;
  }

  // A family trained on Monday as trainedOnMonday makes it, with Tuesday's visitors chosen on
  // its page for its next training.
  ModelFamilyPtr trainedForTuesday() {
    ModelFamilyPtr family = trainedOnMonday();
    if (!family) return nullptr;
    const fs::path tuesday = scratch.path() / "tuesday.log";
    writeAsaLog(tuesday, visitors(3), 1);
    EXPECT_TRUE(chooseKind(kCiscoKindPosition)) << lastMessage();
    EXPECT_TRUE(choosePath(kItemCiscoFile, fromUtf8(tuesday.string()))) << lastMessage();
    return family;
  }

  // The report "Tuesday" over a log of the connections (a day after training's), its source
  // chosen on its page as the user does.
  ClassificationPtr reportOn(ModelFamily& family, const std::vector<Connection>& connections) {
    const fs::path log = scratch.path() / "tuesday.log";
    writeAsaLog(log, connections, 1);
    return reportOnLog(family, log);
  }

  // The report "Tuesday" over a log written already, its source chosen on its page, with the
  // clock its device keeps when one is given.
  ClassificationPtr reportOnLog(ModelFamily& family, const fs::path& log, const std::wstring& clock = L"") {
    const ClassificationPtr report = family.createClassification(L"Tuesday")->second;
    openReport(family, report);
    EXPECT_TRUE(chooseKind(kCiscoKindPosition)) << lastMessage();
    EXPECT_TRUE(choosePath(kItemCiscoFile, fromUtf8(log.string()))) << lastMessage();
    if (!clock.empty()) chooseDeviceClock(clock);
    return report;
  }

  // The cluster's results view as the report shows it (in splitter); its rows.
  std::shared_ptr<ShownClusterResults> showResults(const ClassificationPtr& report, const ConcreteModelPtr& cluster) {
    std::shared_ptr<ShownClusterResults> table;
    ClassifResultsServices services;
    services.openResults = [&table](std::shared_ptr<ClusterClassificationResults> stored, QWidget* owner) {
      table = openClusterResultsRows(std::move(stored), owner);
      return table;
    };
    const auto view = std::make_shared<ClassifResultsController>(report, cluster, services);
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    EXPECT_TRUE(splitter);
    if (splitter) view->Populate(splitter);
    return table;
  }

  // The lower pane's title of the cluster's results view, as a view opened now shows it.
  std::wstring resultsTitleWithRuns(const ClassificationPtr& report, const ConcreteModelPtr& cluster) {
    if (!showResults(report, cluster)) return L"(no results view)";
    return toText(getProperty(*dispatchOf(getProperty(*splitter, L"lowerDecorator")), L"titleText"));
  }
  // The same without its lines of the runs (which run made the results, how the last ended):
  // what it says of the results themselves.
  std::wstring resultsTitle(const ClassificationPtr& report, const ConcreteModelPtr& cluster) {
    return titleBeyondRuns(resultsTitleWithRuns(report, cluster));
  }

  // The results view shown last, on its own at its size, saved under name beside the test program.
  void saveResultsView(const char* name, int width, int height) {
    QWidget* shown = controlOf(*splitter)->widget();
    shown->setParent(nullptr);
    shown->resize(width, height);
    shown->show();
    QCoreApplication::processEvents();
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    EXPECT_TRUE(shown->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/") +
                                   QString::fromLatin1(name)));
  }

  std::vector<TrainResult> results;
  std::shared_ptr<FileSystemSimpleModelTree> firewallTree;

 private:
  std::optional<std::string> previousData_;
};

// The rows of a results table as the list shows them: each row's cells and its severity image.
struct ShownRow {
  std::vector<std::wstring> cells;
  std::int32_t image;
  bool mentions(const std::wstring& text) const {
    return std::any_of(cells.begin(), cells.end(), [&](const std::wstring& c) { return c == text; });
  }
};

inline std::vector<ShownRow> shownRows(ShownClusterResults& rows) {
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

}  // namespace orvane::testing
