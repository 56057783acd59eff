#include "runs_scenario.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/cluster_results_object.h"
#include "analysis/datasource/data_source_description.h"
#include "analysis/datasource/interface_checker.h"
#include "analysis/store/builtin_schemas.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/results_run_notes.h"
#include "analysis/store/run_outcome_record.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/xml_serializer.h"
#include "console/pages/baseline/last_training_lines.h"
#include "console/pages/results/last_analyze_lines.h"
#include "console/runs/baseline_training.h"
#include "console/runs/cluster_classification_run.h"
#include "console/runs/cluster_results_export.h"
#include "console/runs/report_classification.h"
#include "console/runs/run_strings.h"
#include "console/nodes/model_family_nodes.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "tests/analysis/store/model_document_fixtures.h"
#include "tests/analysis/store/port_results.h"

#include "crash_scenario.h"

namespace orvane::crash_testing {
namespace {

namespace fs = std::filesystem;

// Events of h0 in the report's source: more than one commit of the results database.
constexpr int kClassifiedEvents = 20050;
constexpr int kTrainingEvents = 240;

const std::vector<std::string> kRunOperations{"classify-report",
                                              "classify-report-again",
                                              "classify-report-stopped",
                                              "analyze-report-stopped",
                                              "clean-model",
                                              "mark-events",
                                              "retrain-cluster",
                                              "create-family-initialised",
                                              "train-firewall",
                                              "train-firewall-first",
                                              "sort-results-then-classify",
                                              "mark-events-then-classify",
                                              "export-cluster"};
// Events of the run whose results the check puts over those a view's cut write left.
constexpr int kPublishedEvents = 700;

fs::path modelsFolder() { return fs::path(toUtf8(getModelsFolder())); }
fs::path typeFolder() { return modelsFolder() / "Custom"; }
fs::path dataFolder() { return modelsFolder().parent_path() / "csv"; }
fs::path templateFile() { return modelsFolder().parent_path() / "type.xml"; }
fs::path untouchedList() { return modelsFolder().parent_path() / "untouched.txt"; }
fs::path eventsBefore() { return modelsFolder().parent_path() / "events-before.txt"; }
// h0's results database and its main table, one a line, for a check before the store is opened.
fs::path viewedResults() { return modelsFolder().parent_path() / "viewed-results.txt"; }
// The id of the whole Analyze before analyze-report-stopped.
fs::path earlierRun() { return modelsFolder().parent_path() / "earlier-run.txt"; }
// Events of h0 in the second source of analyze-report-stopped.
constexpr int kSecondSourceEvents = 600;

bool isCutViewWrite(const std::string& name) {
  return name == "sort-results-then-classify" || name == "mark-events-then-classify";
}

// Where the user exports h0's results: over a file of theirs, and under a new name. Outside the
// models folder, as the user's own folder is.
fs::path exportFolder() { return modelsFolder().parent_path() / "exports"; }
fs::path exportedOver() { return exportFolder() / "h0.csv"; }
fs::path exportedNew() { return exportFolder() / "h0 new.csv"; }
// The whole export of h0, written once before the run.
fs::path wholeExport() { return modelsFolder().parent_path() / "whole-export.csv"; }
constexpr char kUsersFile[] = "the user's own file\r\n";
// Whether the run's file system made nameless files ("nameless") or not ("named").
fs::path exportFileSystem() { return modelsFolder().parent_path() / "export-file-system.txt"; }

fs::path firewallFolder() { return modelsFolder() / "Firewall Traffic"; }
fs::path edgeFolder() { return firewallFolder() / "Edge"; }
// The firewall family's two trainings as prepared: events of the model and each component's data.
fs::path trainingGenerations() { return modelsFolder().parent_path() / "generations.txt"; }

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Web, secure web and name-lookup events; host h<i % hosts>.
std::string trafficCsv(int events, int hosts) {
  static const char* const protocols[] = {"tcp", "tcp", "udp"};
  static const int ports[] = {80, 443, 53};
  std::string csv = "host,proto,port,bytes\n";
  for (int i = 0; i < events; ++i)
    csv += "h" + std::to_string(i % hosts) + "," + protocols[i % 3] + "," + std::to_string(ports[i % 3]) + "," +
           std::to_string(500 + 300 * (i % 3) + (i * 37) % 80) + "\n";
  return csv;
}

DataSourceDescription csvSource(const wchar_t* table) {
  DataSourceDescription description;
  description.variety = 1;
  auto text = std::make_shared<CsvConnString>();
  text->folder = dataFolder().wstring();
  text->hasHeaders = true;
  description.connection = text;
  description.tableOrView = table;
  return description;
}

// Records nothing, never stops.
class QuietNotificator final : public RunNotificator {
 public:
  void notify(const std::wstring&, LineKind) override {}
  void showMessage(const std::wstring&, const std::wstring&) override {}
  int runModal(const ModalQuestion&) override { return 0; }
  bool isAborted() const override { return false; }
  void finish() override {}
  void showElapsedTime(bool) override {}
};

// Stops the run once it lists a line that isStopLine picks.
class StopAtLine final : public RunNotificator {
 public:
  explicit StopAtLine(std::function<bool(const std::wstring&)> isStopLine) : isStopLine_(std::move(isStopLine)) {}
  void notify(const std::wstring& text, LineKind) override {
    if (isStopLine_(text)) stopped_ = true;
  }
  void showMessage(const std::wstring&, const std::wstring&) override {}
  int runModal(const ModalQuestion&) override { return 0; }
  bool isAborted() const override { return stopped_; }
  void finish() override {}
  void showElapsedTime(bool) override {}

 private:
  std::function<bool(const std::wstring&)> isStopLine_;
  std::atomic<bool> stopped_{false};
};

// "Create Baseline" of the family, without a window; its rows.
std::vector<TrainResult> trainFamily(ModelFamily& family) {
  QuietNotificator notificator;
  std::vector<TrainResult> rows;
  trainBaseline(BaselineRun{family, notificator,
                            [&family](const SingleClusterPtr& definition, const std::wstring& miscName) {
                              family.createCluster(definition, miscName);
                            },
                            rows});
  return rows;
}

ConcreteModel& firstCluster(ModelFamily& family) {
  if (family.isEmpty()) throw std::runtime_error("the family has no cluster");
  return **family.modelsBegin();
}

ModelFamily& edgeFamily(FileSystemSimpleModelTree& tree) { return familyOf(tree, L"Edge"); }

Classification& daily(ModelFamily& family) {
  const auto report = family.findClassification(L"daily");
  if (report == family.classificationsEnd()) throw std::runtime_error("no report daily");
  return *report->second;
}

std::shared_ptr<ClusterClassificationResults> classify(ModelFamily& family, ConcreteModel& model) {
  QuietNotificator notificator;
  const ClusterClassificationRunResult result =
      classifyReportCluster(ClusterClassificationRun{daily(family), model, notificator});
  if (!result.results) throw std::runtime_error("the classification did not end");
  return result.results;
}

// Stops the run as it starts classifying the events: it publishes results that keep none, with
// the note of the stop, in the place of those of the earlier run.
void classifyStopped(ModelFamily& family, ConcreteModel& model) {
  StopAtLine notificator([](const std::wstring& line) { return line == run_text::kClassifyingEvents; });
  if (!classifyReportCluster(ClusterClassificationRun{daily(family), model, notificator}).stopped)
    throw std::runtime_error("the classification was not stopped");
}

// One number of the first row of a statement, or -1 when it fails (a missing table included).
std::int64_t number(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  std::int64_t value = -1;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

bool execute(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  bool done = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return done;
}

fs::path resultsOf(ModelFamily& family, const ConcreteModel& model) {
  return fs::path(toUtf8(clusterDatabasePath(daily(family).folderPath(), model)));
}

std::string mainTable(const ConcreteModel& model) { return "[" + toUtf8(clusterMainTableName(model)) + "]"; }

// Events in a cluster's results; -1 without a database.
std::int64_t storedEvents(ModelFamily& family, const ConcreteModel& model) {
  const fs::path database = resultsOf(family, model);
  if (!fs::exists(database)) return -1;
  return number(database, "SELECT count(*) FROM " + mainTable(model));
}

// ---- the files no run may change ----

// Every file of the models folder by its path there, with its bytes, but those the run may change.
std::map<std::string, std::string> filesOutside(const std::function<bool(const std::string&)>& mayChange) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(modelsFolder())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = fs::relative(entry.path(), modelsFolder()).string();
    if (!mayChange(path)) files[path] = readFile(entry.path());
  }
  return files;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What each run may change, by the path in the models folder.
std::function<bool(const std::string&)> changeable(const std::string& name) {
  if (name == "train-firewall-first") {
    // The family, and in the type folder the database of its training data the components read,
    // named by a cluster the training makes.
    return [](const std::string& p) {
      return contains(p, "Edge") || (p.rfind("Firewall Traffic/cluster-", 0) == 0 && p.find('/', 17) == std::string::npos);
    };
  }
  if (name == "train-firewall") {
    // The family, and the database of its training data that the components read (in the type
    // folder, named by the cluster; the next training replaces it).
    FileSystemSimpleModelTree tree(firewallFolder().wstring());
    const std::string cluster = toUtf8(firstCluster(edgeFamily(tree)).clusterGUID());
    return [cluster](const std::string& p) { return contains(p, "Edge") || contains(p, cluster); };
  }
  FileSystemSimpleModelTree tree(typeFolder().wstring());
  ModelFamily& net = familyOf(tree, L"Net1");
  const std::string cluster = toUtf8(firstCluster(net).clusterGUID());
  if (name == "clean-model") return [](const std::string& p) { return contains(p, "Net1"); };
  if (name == "create-family-initialised") return [](const std::string& p) { return contains(p, "Beta"); };
  if (name == "retrain-cluster")
    return [cluster](const std::string& p) { return contains(p, cluster) || contains(p, "Net1.xml"); };
  if (name == "analyze-report-stopped") {
    // Of h1 only the record of its last Analyze.
    const std::string second = toUtf8((*std::next(net.modelsBegin()))->clusterGUID());
    return [cluster, second](const std::string& p) {
      return contains(p, cluster) || (contains(p, second) && p.ends_with(".outcome"));
    };
  }
  return [cluster](const std::string& p) { return contains(p, cluster); };
}

std::string untouchedFilesProblem(const std::string& name) {
  const std::map<std::string, std::string> now = filesOutside(changeable(name));
  std::ifstream list(untouchedList(), std::ios::binary);
  std::map<std::string, std::string> before;
  std::string path;
  std::size_t size = 0;
  while (std::getline(list, path) && list >> size) {
    list.get();
    std::string bytes(size, '\0');
    list.read(bytes.data(), static_cast<std::streamsize>(size));
    list.get();
    before[path] = bytes;
  }
  for (const auto& [file, bytes] : before) {
    const auto found = now.find(file);
    if (found == now.end()) return "'" + file + "' is gone, which the run may not change";
    if (found->second != bytes) return "'" + file + "' changed, which the run may not change";
  }
  for (const auto& [file, bytes] : now)
    if (!before.contains(file)) return "'" + file + "' was made, which the run may not make";
  return {};
}

void recordUntouchedFiles(const std::string& name) {
  std::ofstream list(untouchedList(), std::ios::binary);
  for (const auto& [file, bytes] : filesOutside(changeable(name))) list << file << "\n" << bytes.size() << "\n" << bytes << "\n";
}

// ---- the firewall family's training ----

// Connections of three services from the protected 10.0.0.0/8, each opened and torn down.
void writeCiscoLog(const fs::path& path, int connections, int firstPort) {
  static const char* const protocols[] = {"TCP", "TCP", "UDP"};
  static const int ports[] = {80, 443, 53};
  std::string log;
  for (int i = 0; i < connections; ++i) {
    const int service = i % 3;
    const std::string time = "Dec 29 2009 10:" + std::to_string(10 + i / 50) + ":" + std::to_string(10 + i % 50);
    const std::string peer = "outside:192.0.2." + std::to_string(1 + i % 20) + "/" + std::to_string(ports[service]);
    const std::string local = "inside:10.0.0." + std::to_string(1 + i % 5) + "/" + std::to_string(firstPort + i);
    log += time + ": %ASA-6-302013: Built outbound " + protocols[service] + " connection " + std::to_string(i + 1) +
           " for " + peer + " (1.1.1.1/80) to " + local + " (2.2.2.2/1034)\n";
    log += time + ": %ASA-6-302014: Teardown " + protocols[service] + " connection " + std::to_string(i + 1) + " for " +
           peer + " to " + local + " duration 0:00:02 bytes " + std::to_string(500 + 300 * service + (i * 37) % 80) +
           "\n";
  }
  writeFile(path, log);
}

DataSourceDescription ciscoSource(const fs::path& log) {
  DataSourceDescription description;
  description.variety = kSourceCiscoPix;
  description.tableOrView = log.wstring();
  return description;
}

void trainFirewall(ModelFamily& edge) {
  const std::vector<TrainResult> rows = trainFamily(edge);
  if (rows.size() != 1 || !rows[0].successful) throw std::runtime_error("the firewall training failed");
}

// The events the cluster's model learnt from (the count of a continuous column).
std::int64_t learntEvents(ModelFamily& edge) {
  ConcreteModel& model = firstCluster(edge);
  if (!model.isTrained()) return -1;
  const ClusterSettings settings = loadClusterSettings(model.serializer());
  const TrainedCluster trained = loadTrainedCluster(model.serializer(), settings);
  for (std::size_t c = 0; c < settings.columns.size(); ++c)
    if (settings.columns[c].name == L"Bytes") return static_cast<std::int64_t>(trained.statistics[c].N);
  return -1;
}

// The components' trained data of the family, by file name.
std::map<std::string, std::string> componentData() {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(edgeFolder()))
    if (entry.path().extension() == ".xmldata") files[entry.path().filename().string()] = readFile(entry.path());
  return files;
}

void writeGeneration(std::ofstream& out, std::int64_t events, const std::map<std::string, std::string>& data) {
  out << events << "\n" << data.size() << "\n";
  for (const auto& [name, bytes] : data) out << name << "\n" << bytes.size() << "\n" << bytes << "\n";
}

std::pair<std::int64_t, std::map<std::string, std::string>> readGeneration(std::ifstream& in) {
  std::int64_t events = 0;
  std::size_t count = 0;
  in >> events >> count;
  in.get();
  std::map<std::string, std::string> data;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    std::size_t size = 0;
    std::getline(in, name);
    in >> size;
    in.get();
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    in.get();
    data[name] = bytes;
  }
  return {events, data};
}

// The firewall family Edge trained with its components on one log (the generation before), and
// the other log as its source: what the training the run repeats learns (the generation after)
// is recorded, then the family is put back as it was before it.
// The firewall family "Edge", never trained, its source the log "before.log".
void prepareFirewallFamily() {
  if (!installBuiltinSchemas(getBuiltinModelTypesFolder(), getModelsFolder()).empty())
    throw std::runtime_error("the analysis components cannot be installed");
  const std::string registration = std::string(ORVANE_REGSVR_PROGRAM) + " " + ORVANE_AUTOMATION_MODULE + " >/dev/null 2>&1";
  if (std::system(registration.c_str()) != 0) throw std::runtime_error("cannot register the automation module");
  writeCiscoLog(dataFolder() / "before.log", 40, 2000);
  writeCiscoLog(dataFolder() / "after.log", 60, 3000);
  FileSystemSimpleModelTree tree(firewallFolder().wstring());
  ModelFamily& edge = *tree.createModelFromFile(L"Edge", getBuiltinModelTypesFolder() + L"/FirewallTraffic.xml",
                                                [](ModelFamily& family) { writeNewFamilySettings(family); })->second;
  CInterfaceChecker networks;
  networks.trusted.ipWithMaskEntries.push_back(IPv4Pair{0x0A000000u, 0xFF000000u});
  edge.configuration().saveAddressLists(networks);
  edge.configuration().saveDataSource(ciscoSource(dataFolder() / "before.log"), true, false);
}

void prepareFirewallTraining() {
  prepareFirewallFamily();
  FileSystemSimpleModelTree tree(firewallFolder().wstring());
  ModelFamily& edge = edgeFamily(tree);
  trainFirewall(edge);
  std::ofstream generations(trainingGenerations(), std::ios::binary);
  writeGeneration(generations, learntEvents(edge), componentData());
  if (componentData().empty()) throw std::runtime_error("the components kept no trained data");

  const fs::path kept = modelsFolder().parent_path() / "edge-before";
  fs::remove_all(kept);
  fs::copy(edgeFolder(), kept, fs::copy_options::recursive);
  edge.configuration().saveDataSource(ciscoSource(dataFolder() / "after.log"), true, false);
  trainFirewall(edge);
  writeGeneration(generations, learntEvents(edge), componentData());
  fs::remove_all(edgeFolder());
  fs::copy(kept, edgeFolder(), fs::copy_options::recursive);
  fs::remove_all(kept);
}

// ---- what the pages show of the last runs ----

// The cluster's pages say of its last training what the record kept beside its baseline says:
// a success only of the run that saved the baseline in place, never of a baseline that is gone
// or was replaced since (the baseline's time is then all they say).
std::string shownTrainingProblem(const ConcreteModel& model) {
  const ClusterTrainingOutcome shown = lastTrainingOf(model);
  if (!shown.unreadable.empty()) return "the last training does not read: " + toUtf8(shown.unreadable);
  const TrainingStamp baseline = model.serializer().loadTrainingStamp();
  if (model.isTrained() && baseline.run.empty()) return "the baseline names no run";
  if (!shown.record) return {};
  if (shown.record->status == RunStatus::Successful && !model.isTrained())
    return "the page says the training succeeded on a cluster without a baseline";
  if (shown.record->status == RunStatus::Successful && shown.record->run != baseline.run)
    return "the page shows the success of run " + toUtf8(shown.record->run) + " beside the baseline of run " +
           toUtf8(baseline.run);
  return {};
}

// The cluster's results view says of the last Analyze what the record kept beside the results
// says: a success only as the outcome of the results' own run, none over no results.
std::string shownAnalyzeProblem(ModelFamily& family, const ConcreteModel& model) {
  Classification& report = daily(family);
  const std::wstring inPlace = resultsRunAt(resultsOf(family, model).wstring());
  const bool results = fs::exists(resultsOf(family, model));
  std::optional<ResultsMadeBy> made;
  if (results) made = ResultsMadeBy{inPlace, 0, L""};
  const std::optional<RunOutcomeRecord> record = loadAnalyzeOutcome(report, model);
  const std::vector<std::wstring> lines = lastAnalyzeLines(record, made, results);
  if (!record || lines.empty() || record->status != RunStatus::Successful) return {};
  const std::wstring lastAnalyze = L"Last Analyze";
  if (lines.front().find(lastAnalyze) != std::wstring::npos)
    return "the view says that the Analyze of run " + toUtf8(record->run) + " succeeded beside " +
           (results ? "the results of run " + toUtf8(inPlace) : std::string("no results"));
  return {};
}

// A first training of Edge, whole or cut anywhere: the family has no cluster, a cluster without a
// baseline, or its trained cluster with the training kept as a success; and the start's repairs
// name a cut training as a training's, promising no baseline or results from before it, which
// the family never had.
std::string checkFirstFirewallTraining() {
  FileSystemSimpleModelTree tree(firewallFolder().wstring());
  if (!tree.problems().empty()) return "the store opened with problems: " + toUtf8(tree.problems().front());
  for (const std::wstring& line : tree.repairs())
    for (const wchar_t* promise :
         {L"classification", L"baseline before it", L"previous baseline", L"results before it", L"baseline it had"})
      if (line.find(promise) != std::wstring::npos) return "the start said: " + toUtf8(line);
  for (const fs::directory_entry& entry : fs::directory_iterator(firewallFolder()))
    if (entry.path().extension() == ".intent") return "an intent record stays: " + entry.path().string();
  if (const std::string left = cutSaveLeftBelow(firewallFolder()); !left.empty()) return left;
  for (const fs::directory_entry& entry : fs::directory_iterator(edgeFolder()))
    if (entry.path().extension() == ".training") return "staged data stays: " + entry.path().string();
  ModelFamily& edge = edgeFamily(tree);
  if (edge.isEmpty() || !firstCluster(edge).isTrained()) return {};
  try {
    // Cut once the baseline stood, before its outcome was kept: the pages say the baseline's time.
    const std::optional<RunOutcomeRecord> last = loadTrainingOutcome(firstCluster(edge));
    if (last && last->status != RunStatus::Successful) return "the cluster's last training is kept as no success";
    return shownTrainingProblem(firstCluster(edge));
  } catch (const std::exception& error) {
    return std::string("the cluster's last training does not read: ") + error.what();
  }
}

std::string checkFirewallTraining() {
  FileSystemSimpleModelTree tree(firewallFolder().wstring());
  if (!tree.problems().empty()) return "the store opened with problems: " + toUtf8(tree.problems().front());
  for (const fs::directory_entry& entry : fs::directory_iterator(firewallFolder()))
    if (entry.path().extension() == ".intent") return "an intent record stays: " + entry.path().string();
  if (const std::string left = cutSaveLeftBelow(firewallFolder()); !left.empty()) return left;
  for (const fs::directory_entry& entry : fs::directory_iterator(edgeFolder()))
    if (entry.path().extension() == ".training") return "staged data stays: " + entry.path().string();
  std::ifstream generations(trainingGenerations(), std::ios::binary);
  const auto before = readGeneration(generations);
  const auto after = readGeneration(generations);
  const std::int64_t events = learntEvents(edgeFamily(tree));
  const std::map<std::string, std::string> data = componentData();
  try {
    const std::optional<RunOutcomeRecord> last = loadTrainingOutcome(firstCluster(edgeFamily(tree)));
    if (!last || last->status != RunStatus::Successful) return "the cluster's last training is not kept as a success";
    if (const std::string shown = shownTrainingProblem(firstCluster(edgeFamily(tree))); !shown.empty()) return shown;
  } catch (const std::exception& error) {
    return std::string("the cluster's last training does not read: ") + error.what();
  }
  if (events == before.first && data == before.second) return {};
  if (events == after.first && data == after.second) return {};
  std::string files;
  for (const auto& [name, bytes] : data)
    files += " " + name + (before.second.count(name) && before.second.at(name) == bytes  ? "(before)"
                           : after.second.count(name) && after.second.at(name) == bytes ? "(after)"
                                                                                         : "(neither)");
  return "the model learnt from " + std::to_string(events) + " events (before: " + std::to_string(before.first) +
         ", after: " + std::to_string(after.first) + ") beside the components' data" + files;
}

// ---- the checks of each run ----

std::string checkClassification(FileSystemSimpleModelTree& tree, bool again) {
  ModelFamily& net = familyOf(tree, L"Net1");
  const ConcreteModel& model = firstCluster(net);
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(toUtf8(daily(net).folderPath()))))
    if (contains(entry.path().filename().string(), "unfinished")) return "'" + entry.path().string() + "' stays";
  const std::int64_t events = storedEvents(net, model);
  const std::int64_t before = again ? std::stoll(readFile(eventsBefore())) : -1;
  if (events != before && events != kClassifiedEvents)
    return "the results hold " + std::to_string(events) + " events, neither the " + std::to_string(before) +
           " before the run nor the " + std::to_string(kClassifiedEvents) + " after it";
  const std::string table = mainTable(model);
  if (events >= 0 && number(resultsOf(net, model), "SELECT count(*) FROM [" + table.substr(1, table.size() - 2) +
                                                       "_Aspects]") != events)
    return "the aspects rows do not match the events";
  const std::string aspects = table.substr(1, table.size() - 2) + "_Aspects";
  if (events >= 0 && number(resultsOf(net, model), "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                                   "name = 'idx_" + aspects + "'") != 1)
    return "the results lack the index of their aspects";
  return {};
}

// The results of the earlier run, without a note of a stop, or those of the stopped run, whose
// note says what they keep: never a stopped run's results that do not say so.
std::string checkStoppedClassification(FileSystemSimpleModelTree& tree) {
  ModelFamily& net = familyOf(tree, L"Net1");
  const ConcreteModel& model = firstCluster(net);
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(toUtf8(daily(net).folderPath()))))
    if (contains(entry.path().filename().string(), "unfinished")) return "'" + entry.path().string() + "' stays";
  const std::int64_t events = storedEvents(net, model);
  const std::int64_t before = std::stoll(readFile(eventsBefore()));
  const std::int64_t kept = number(resultsOf(net, model), "SELECT number FROM orvane_RunNotes WHERE kind = 'stopped'");
  if (events == before && kept < 0) return {};
  if (kept >= 0 && events == kept) return {};
  return "the results hold " + std::to_string(events) + " events (" + std::to_string(before) +
         " before the run) and their note of a stop says " + std::to_string(kept);
}

// What the results of a cluster say of the run that made them, and the cluster's record of its
// last Analyze ("" each when there is none); a record that does not read throws.
struct AnalyzeState {
  std::wstring resultsRun, recordRun;
  std::optional<RunOutcomeRecord> record;
};

AnalyzeState analyzeStateOf(ModelFamily& family, ConcreteModel& model) {
  AnalyzeState state;
  ModelColumns columns;
  model.serializer().loadModelColumns(columns);
  ClusterClassificationResults results(daily(family), model, columns, true);
  if (const std::optional<ResultsMadeBy> made = results.runNotes().madeBy) state.resultsRun = made->run;
  results.releaseResults();
  state.record = loadAnalyzeOutcome(daily(family), model);
  if (state.record) state.recordRun = state.record->run;
  return state;
}

// Each cluster's results and outcome are the earlier whole run's or the stopped one's: h0's
// outcome never newer than its results, h1's results always the earlier run's, and a stopped
// run's outcome of h1 (kept after h0's) saying that the run did not reach it.
std::string checkStoppedAnalyze(FileSystemSimpleModelTree& tree) {
  ModelFamily& net = familyOf(tree, L"Net1");
  ConcreteModel& h0 = firstCluster(net);
  ConcreteModel& h1 = **std::next(net.modelsBegin());
  const std::wstring earlier = fromUtf8(readFile(earlierRun()));
  AnalyzeState first, second;
  try {
    first = analyzeStateOf(net, h0);
    second = analyzeStateOf(net, h1);
  } catch (const std::exception& error) {
    return std::string("an outcome does not read: ") + error.what();
  }
  if (!first.record || !second.record) return "a cluster lost the record of its last Analyze";
  for (ConcreteModel* cluster : {&h0, &h1})
    if (const std::string shown = shownAnalyzeProblem(net, *cluster); !shown.empty()) return shown;
  const std::int64_t events = storedEvents(net, h0);
  const bool firstNew = first.resultsRun != earlier;
  if (events != (firstNew ? kSecondSourceEvents : kClassifiedEvents))
    return "h0's results hold " + std::to_string(events) + " events, not those of the run that made them";
  if (first.recordRun != earlier && !firstNew) return "h0's outcome is of a run whose results it does not hold";
  if (first.recordRun != earlier && first.record->status != RunStatus::Successful)
    return "h0's outcome of the stopped run is not a success";
  if (second.resultsRun != earlier || storedEvents(net, h1) != kClassifiedEvents)
    return "h1's results are not those of the earlier run";
  if (second.recordRun != earlier) {
    if (first.recordRun != second.recordRun) return "h1's outcome is of the stopped run, h0's is not";
    if (second.record->status != RunStatus::Stopped || second.record->details != run_text::kClusterNotAnalyzedByStop)
      return "h1's outcome of the stopped run does not say that it was not analyzed";
  }
  return {};
}

std::string checkClean(FileSystemSimpleModelTree& tree) {
  ModelFamily& net = familyOf(tree, L"Net1");
  int trainedWithResults = 0, cleaned = 0;
  for (auto it = net.modelsBegin(); it != net.modelsEnd(); ++it) {
    const bool trained = (*it)->isTrained();
    const bool results = fs::exists(resultsOf(net, **it));
    trainedWithResults += trained && results ? 1 : 0;
    cleaned += !trained && !results ? 1 : 0;
  }
  for (auto it = net.modelsBegin(); it != net.modelsEnd(); ++it) {
    if (const std::string shown = shownTrainingProblem(**it); !shown.empty()) return shown;
    if (const std::string shown = shownAnalyzeProblem(net, **it); !shown.empty()) return shown;
  }
  const int clusters = static_cast<int>(net.modelCount());
  if (clusters != 2 || (trainedWithResults != clusters && cleaned != clusters))
    return std::to_string(trainedWithResults) + " of " + std::to_string(clusters) +
           " clusters trained with results and " + std::to_string(cleaned) + " cleaned";
  return {};
}

std::string checkMarks(FileSystemSimpleModelTree& tree) {
  ModelFamily& net = familyOf(tree, L"Net1");
  ConcreteModel& model = firstCluster(net);
  if (!model.isTrained()) return "the marked cluster lost its training";
  PrecedentSet precedents;
  model.serializer().loadPrecedents(precedents);
  const std::int64_t marked = number(resultsOf(net, model), "SELECT count(*) FROM " + mainTable(model) +
                                                                " WHERE orvane_TopmostVariety = 'Reclassified Event'");
  // The model file is written before the database commits: marked rows never go without
  // their precedents.
  if (marked != 0 && marked != 2) return std::to_string(marked) + " rows marked of 2";
  if (marked == 2 && precedents.empty()) return "rows marked without their precedents";
  if (precedents.size() > 2) return std::to_string(precedents.size()) + " precedents for 2 rows";
  return {};
}

void exportCluster(ModelFamily& family, const fs::path& file) {
  if (!exportClusterResults(daily(family), firstCluster(family), file.wstring(), 0))
    throw std::runtime_error("the Export of h0 did not write " + file.string());
}

// Each file is the user's as it was, missing (the new one), or the whole Export; a copy the cut
// left beside one (named while the file system makes no nameless files, or between its naming
// and its rename) the next Export of that file takes away, writing it whole.
std::string checkExport(FileSystemSimpleModelTree& tree) {
  const std::string whole = readFile(wholeExport());
  if (fs::exists(exportedOver()) && readFile(exportedOver()) != kUsersFile && readFile(exportedOver()) != whole)
    return "the user's file is neither as it was nor the whole Export";
  if (fs::exists(exportedNew()) && readFile(exportedNew()) != whole) return "the new file is not the whole Export";
  if (!fs::exists(exportedOver())) return "the user's file is gone";
  // A file made where none stood takes its name straight from nameless: no copy of it is ever
  // named beside it.
  if (readFile(exportFileSystem()) == "nameless")
    for (const fs::directory_entry& entry : fs::directory_iterator(exportFolder()))
      if (savedFileOfTemporary(entry.path().filename().wstring()) == exportedNew().filename().wstring())
        return "a copy of the new file stays beside it: " + entry.path().string();
  if (cutSaveLeftBelow(exportFolder()).empty()) return {};
  ModelFamily& net = familyOf(tree, L"Net1");
  for (const fs::path& file : {exportedOver(), exportedNew()}) exportCluster(net, file);
  if (const std::string left = cutSaveLeftBelow(exportFolder()); !left.empty()) return "after the next Export, " + left;
  if (readFile(exportedOver()) != whole || readFile(exportedNew()) != whole) return "the next Export did not write whole";
  std::size_t files = 0;
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(exportFolder())) ++files;
  return files == 2 ? std::string() : "the export folder holds " + std::to_string(files) + " files, not 2";
}

std::string checkRetrain(FileSystemSimpleModelTree& tree) {
  ModelFamily& net = familyOf(tree, L"Net1");
  ConcreteModel& model = firstCluster(net);
  if (!model.isTrained()) return "the retrained cluster lost its training";
  try {
    // The first training's record, or the retraining's.
    const std::optional<RunOutcomeRecord> last = loadTrainingOutcome(model);
    if (!last || last->status != RunStatus::Successful) return "the cluster's last training is not kept as a success";
  } catch (const std::exception& error) {
    return std::string("the cluster's last training does not read: ") + error.what();
  }
  if (const std::string shown = shownTrainingProblem(model); !shown.empty()) return shown;
  const ClusterSettings settings = loadClusterSettings(model.serializer());
  loadTrainedCluster(model.serializer(), settings);
  return {};
}

std::string checkCreation(FileSystemSimpleModelTree& tree) {
  const auto beta = tree.find(L"Beta");
  if (beta == tree.end()) return fs::exists(typeFolder() / "Beta") ? "a folder of Beta stays" : "";
  if (beta->second->modelCount() != 1) return "Beta has " + std::to_string(beta->second->modelCount()) + " clusters";
  if (!contains(readFile(typeFolder() / "Beta.xml"), "SequenceSettings")) return "Beta has no settings";
  return {};
}

}  // namespace

bool isRunOperation(const std::string& name) {
  return std::find(kRunOperations.begin(), kRunOperations.end(), name) != kRunOperations.end();
}

void prepareRun(const std::string& name) {
  if (name == "train-firewall-first") {
    prepareFirewallFamily();
    recordUntouchedFiles(name);
    return;
  }
  if (name == "train-firewall") {
    prepareFirewallTraining();
    recordUntouchedFiles(name);
    return;
  }
  writeFile(dataFolder() / "train.csv", trafficCsv(kTrainingEvents, 2));
  writeFile(dataFolder() / "classify.csv", trafficCsv(2 * kClassifiedEvents, 2));
  writeFile(dataFolder() / "second.csv", trafficCsv(2 * kSecondSourceEvents, 2));
  const std::string columns = "ColNameHeader=True\nFormat=CSVDelimited\nCol1=host Text\nCol2=proto Text\n"
                              "Col3=port Long\nCol4=bytes Double\n";
  writeFile(dataFolder() / "Schema.ini",
            "[train.csv]\n" + columns + "[classify.csv]\n" + columns + "[second.csv]\n" + columns);
  writeFile(templateFile(), "<MiningModel typeName=\"Firewall Traffic\"/>");

  FileSystemSimpleModelTree tree(typeFolder().wstring());
  tree.createModel(L"Other", [](ModelFamily& family) { writeNewFamilySettings(family); });
  ModelFamily& net = *tree.createModel(L"Net1", [](ModelFamily& family) { writeNewFamilySettings(family); })->second;
  SerializerPtr document = net.configuration().document();
  ModelColumns modelColumns;
  modelColumns.push_back(store_testing::definition(L"proto", MiningDataType::kDiscreteText));
  modelColumns.push_back(store_testing::definition(L"port", MiningDataType::kDiscreteInteger));
  modelColumns.push_back(store_testing::definition(L"bytes", MiningDataType::kContinuousFloat));
  document->saveModelColumns(modelColumns);
  TrainingSettings training;
  training.kernelAlgorithm = 1;
  training.algorithmType = LearningResults::kFuzzyAlgorithm;
  training.basisEventCount = 5;
  training.maxIterationsNum = 100;
  training.maxOptimizationPrecision = 0.001f;
  training.samplingPercentage = 1.0f;
  training.holdoutPercentage = 0.0f;
  document->saveTrainingSettings(training);
  document->commit();
  net.configuration().saveTrafficTypeConfig(TrafficTypeConfig{});
  Clusterization clusterization;
  clusterization.columnNames = {L"host"};
  net.configuration().saveClusterization(clusterization);
  net.configuration().saveDataSource(csvSource(L"train#csv"), true, false);

  trainFamily(net);
  if (net.modelCount() != 2 || !firstCluster(net).isTrained()) throw std::runtime_error("the training failed");
  Classification& report = *net.createClassification(L"daily")->second;
  net.configuration().saveDataSource(csvSource(L"classify#csv"), false, true, &report);

  ConcreteModel& model = firstCluster(net);
  if (name == "classify-report-again" || name == "classify-report-stopped") {
    classify(net, model)->releaseResults();
    // The results of the earlier run: a third of the events taken out.
    const std::string table = mainTable(model);
    if (!execute(resultsOf(net, model), "DELETE FROM " + table + " WHERE port = 53; DELETE FROM [" +
                                            table.substr(1, table.size() - 2) +
                                            "_Aspects] WHERE orvane_EventID NOT IN (SELECT orvane_EventID FROM " +
                                            table + ")"))
      throw std::runtime_error("cannot take events out of the results");
    writeFile(eventsBefore(), std::to_string(storedEvents(net, model)));
  } else if (name == "analyze-report-stopped") {
    QuietNotificator whole;
    for (const TrainResult& row : classifyAllClusters({report, net, whole}))
      if (!row.successful) throw std::runtime_error("the earlier Analyze failed");
    const std::optional<RunOutcomeRecord> record = loadAnalyzeOutcome(report, model);
    if (!record) throw std::runtime_error("the earlier Analyze kept no outcome");
    writeFile(earlierRun(), toUtf8(record->run));
    // Opened once, as a view's first opening writes their index: the bytes kept are those the
    // check's opening leaves.
    for (auto it = net.modelsBegin(); it != net.modelsEnd(); ++it) analyzeStateOf(net, **it);
    net.configuration().saveDataSource(csvSource(L"second#csv"), false, true, &report);
  } else if (name == "clean-model") {
    // The report's Analyze, which keeps each cluster's outcome beside its results.
    QuietNotificator whole;
    for (const TrainResult& row : classifyAllClusters({report, net, whole}))
      if (!row.successful) throw std::runtime_error("the Analyze before the clean failed");
  } else if (name == "export-cluster") {
    classify(net, model)->releaseResults();
    exportCluster(net, wholeExport());
    writeFile(exportedOver(), kUsersFile);
  } else if (name == "mark-events" || isCutViewWrite(name)) {
    classify(net, model)->releaseResults();
    writeFile(viewedResults(), resultsOf(net, model).string() + "\n" + toUtf8(clusterMainTableName(model)) + "\n");
  }
  recordUntouchedFiles(name);
}

void runRun(const std::string& name, void (*arm)()) {
  if (name == "train-firewall" || name == "train-firewall-first") {
    FileSystemSimpleModelTree firewall(firewallFolder().wstring());
    ModelFamily& edge = edgeFamily(firewall);
    arm();
    trainFirewall(edge);
    return;
  }
  if (name == "export-cluster") writeFile(exportFileSystem(), ::getenv("ORVANE_CRASH_REFUSE_NAMELESS") ? "named" : "nameless");
  FileSystemSimpleModelTree tree(typeFolder().wstring());
  ModelFamily& net = familyOf(tree, L"Net1");
  ConcreteModel& model = firstCluster(net);
  arm();
  if (name == "classify-report" || name == "classify-report-again") {
    classify(net, model);
  } else if (name == "classify-report-stopped") {
    classifyStopped(net, model);
  } else if (name == "analyze-report-stopped") {
    // Stopped once the first cluster's outcome is listed, before the second.
    StopAtLine stopping([](const std::wstring& line) { return line.rfind(run_text::kModelLine, 0) == 0; });
    const std::vector<TrainResult> rows = classifyAllClusters({daily(net), net, stopping});
    if (rows.size() != 2 || !rows[0].successful || !rows[1].stopped)
      throw std::runtime_error("the Analyze did not stop between its clusters");
  } else if (name == "clean-model") {
    net.resetTraining();
  } else if (name == "mark-events" || name == "mark-events-then-classify") {
    ModelColumns columns;
    model.serializer().loadModelColumns(columns);
    ClusterClassificationResults results(daily(net), model, columns, true);
    results.openResults().markEvents({0, 1}, 0.01f, false);
  } else if (name == "sort-results-then-classify") {
    ModelColumns columns;
    model.serializer().loadModelColumns(columns);
    ClusterClassificationResults results(daily(net), model, columns, true);
    results.setColumns({L"port", L"bytes"}, false);
    if (results.sortByColumn(2) != 0) throw std::runtime_error("the results did not sort");
  } else if (name == "export-cluster") {
    for (const fs::path& file : {exportedOver(), exportedNew()}) exportCluster(net, file);
  } else if (name == "retrain-cluster") {
    std::vector<TrainResult> rows;
    trainSingleCluster({&net, nullptr}, model, rows);
    if (rows.size() != 1 || !rows[0].successful) throw std::runtime_error("the retraining failed");
  } else if (name == "create-family-initialised") {
    tree.createModelFromFile(L"Beta", templateFile().wstring(), [](ModelFamily& family) { writeNewFamilySettings(family); });
  } else {
    throw std::runtime_error("unknown run " + name);
  }
}

// What a view's cut write left is put right before a new run's results take the file's place:
// they open whole, with every event of that run.
std::string publishOverCutViewWrite() {
  std::ifstream recorded(viewedResults());
  std::string database, table;
  std::getline(recorded, database);
  std::getline(recorded, table);
  testing::publishPortResults(database, kPublishedEvents, fromUtf8(table));
  // Opening them would play a journal left beside them back into them: it is looked for first.
  const bool journal = fs::exists(database + "-journal");
  const std::string problem = testing::resultsProblem(database, kPublishedEvents, table);
  if (!problem.empty()) return "the new results: " + problem;
  return journal ? "a journal stayed beside the new results" : std::string();
}

// The console's view of the new results, after the store's opening.
std::string checkViewOfNewResults(FileSystemSimpleModelTree& tree) {
  ModelFamily& net = familyOf(tree, L"Net1");
  ConcreteModel& model = firstCluster(net);
  ModelColumns columns;
  model.serializer().loadModelColumns(columns);
  ClusterClassificationResults results(daily(net), model, columns, true);
  const std::int32_t rows = results.rowCount();
  if (rows != kPublishedEvents) return "the view shows " + std::to_string(rows) + " rows of the new results";
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(toUtf8(daily(net).folderPath()))))
    if (contains(entry.path().filename().string(), "journal")) return "'" + entry.path().string() + "' stays";
  return {};
}

std::string checkRun(const std::string& name) {
  if (name == "train-firewall-first") {
    const std::string problem = checkFirstFirewallTraining();
    return problem.empty() ? untouchedFilesProblem(name) : problem;
  }
  if (name == "train-firewall") {
    const std::string problem = checkFirewallTraining();
    return problem.empty() ? untouchedFilesProblem(name) : problem;
  }
  if (isCutViewWrite(name)) {
    const std::string problem = publishOverCutViewWrite();
    if (!problem.empty()) return problem;
  }
  FileSystemSimpleModelTree tree(typeFolder().wstring());
  if (!tree.problems().empty()) return "the store opened with problems: " + toUtf8(tree.problems().front());
  for (const fs::directory_entry& entry : fs::directory_iterator(typeFolder()))
    if (entry.path().extension() == ".intent") return "an intent record stays: " + entry.path().string();
  if (const std::string left = cutSaveLeftBelow(typeFolder()); !left.empty()) return left;
  std::string problem;
  if (name == "classify-report" || name == "classify-report-again")
    problem = checkClassification(tree, name == "classify-report-again");
  else if (name == "classify-report-stopped")
    problem = checkStoppedClassification(tree);
  else if (name == "analyze-report-stopped")
    problem = checkStoppedAnalyze(tree);
  else if (name == "clean-model")
    problem = checkClean(tree);
  else if (name == "mark-events")
    problem = checkMarks(tree);
  else if (name == "export-cluster")
    problem = checkExport(tree);
  else if (isCutViewWrite(name))
    problem = checkViewOfNewResults(tree);
  else if (name == "retrain-cluster")
    problem = checkRetrain(tree);
  else
    problem = checkCreation(tree);
  return problem.empty() ? untouchedFilesProblem(name) : problem;
}

}  // namespace orvane::crash_testing
