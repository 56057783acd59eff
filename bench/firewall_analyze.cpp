// A firewall family's whole "Analyze" as the console runs it, over bench_cisco_day's day of
// Cisco ASA traffic (bench/cisco_day_log.h): a family made from the built-in firewall type (its
// analysis schemas fw1-scan.wsc, fw2-aggregate.wsc and fw3-periodic.wsc, installed in the models
// folder, and the port lists the type ships), the day's inside network 10.1.0.0/16 as its
// trusted IP networks, trained on the short day by "Create Baseline" (the cluster, then the
// schemas' training), then a report over the day analyzed by the report's own run
// (classifyAllClusters: read, classify, store, each schema, publish).
//
// Each stage is timed on its own, its bounds taken from the run's own step lines as they reach
// the notificator ("Reading and classifying the events", "Running analysis schema ..."). The
// last schema's step is followed by no line of its own: its end is when its classify call
// returns, seen through the run's schema services (each bound schema wrapped in an object that
// hands every call on unchanged). Stages:
//   open       from the start of the run to its first step line (the cluster's model loaded,
//              the source opened);
//   classify   the events read, classified and stored (up to the first schema's line, so with
//              the first schema bound);
//   <schema>   each schema's step: its classify, its findings committed, the next one bound;
//   publish    from the last schema's end to the run's return: its findings committed, the
//              results closed, their notes written, put in place, the outcome kept.
// Per stage: wall seconds (_s), the process's CPU seconds, every thread's (_cpu_s), the
// resident-set high-water mark during it (_peak_MB) and the longest wait between two lines the
// progress window would show (_line_gap_s). whole_x_classify is the whole Analyze against its
// classification. The program prints the run's lines (the schemas' progress lines counted), its
// Status row, and what the schemas found, with a digest of the findings, so that a change of
// speed can be checked for unchanged findings.
//
// Arguments: the day's connections. 100 000 is there for profiles; the 25 000 000-connection day
// writes a log of about 7 GB and results of about 10 GB, both removed after its run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/datasource/data_source_description.h"
#include "analysis/datasource/interface_checker.h"
#include "analysis/store/builtin_schemas.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/model_type_catalogue.h"
#include "analysis/store/settings_paths.h"
#include "bench/cisco_day_log.h"
#include "bench/cpu_time.h"
#include "bench/peak_memory.h"
#include "console/nodes/model_family_nodes.h"
#include "console/runs/baseline_training.h"
#include "console/runs/report_classification.h"
#include "console/runs/run_strings.h"
#include "console/runs/schema_training.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The short day bench_cisco_day trains its baseline on.
constexpr std::int64_t kTrainingConnections = 4000;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The program's own models folder, settings and registry (in its log folder, removed at its
// end), the automation module registered there, as the schemas make its objects by class id,
// and the built-in schemas installed as the console's start installs them.
void useOwnModelsFolder() {
  static const bool ready = [] {
    const fs::path home = bench::logFolder().file("home");
    fs::create_directories(home);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("ORVANE_REGISTRY", (home / "registry.ini").c_str(), 1);
    const std::string registration =
        std::string(ORVANE_REGSVR_PROGRAM) + " " + ORVANE_AUTOMATION_MODULE + " >/dev/null 2>&1";
    if (std::system(registration.c_str()) != 0) throw std::runtime_error("cannot register the automation module");
    if (!installBuiltinSchemas(getBuiltinModelTypesFolder(), getModelsFolder()).empty())
      throw std::runtime_error("the built-in analysis schemas cannot be installed");
    return true;
  }();
  (void)ready;
}

DataSourceDescription ciscoLog(const fs::path& log) {
  DataSourceDescription description;
  description.variety = kSourceCiscoPix;
  description.tableOrView = fromUtf8(log.string());
  return description;
}

// One stage of the Analyze: its time, CPU and memory high-water mark, and the longest wait
// between two of its lines.
struct Stage {
  std::string name;
  double seconds = 0, cpu = 0, peak = 0, lineGap = 0;
};

// The run's lines as they arrive, each step line closing the stage before it. Lines come from
// the run's thread, the calling one: the clocks are read right there.
class StageLines final : public RunNotificator {
 public:
  void start() {
    stages_.clear();
    lines_.clear();
    progressLines_ = 0;
    lastProgress_.clear();
    schema_.reset();
    open("open");
  }
  // The run has returned: the stage open now ends (after a last schema, the publication).
  void end() {
    const Stage last = close();
    if (schema_) keep(*schema_);
    schema_.reset();
    keep(last);
  }
  // A schema's classify call returned: its step ends here unless another step line follows,
  // in which case what came between (its findings committed, the next schema bound) is its
  // step's too; after the last schema it is the publication.
  void schemaEnded() {
    schema_ = close();
    open("publish");
  }

  void notify(const std::wstring& text, LineKind) override {
    const Clock::time_point now = Clock::now();
    current_.lineGap = std::max(current_.lineGap, secondsBetween(lastLine_, now));
    lastLine_ = now;
    if (std::regex_search(text, kProgressLine)) {
      ++progressLines_;
      lastProgress_[current_.name] = text;
    } else {
      lines_.push_back(text);
    }
    if (text == run_text::kClassifyingEvents) step("classify");
    else if (text.rfind(kRunningSchema, 0) == 0) step(toUtf8(text.substr(kRunningSchema.size())));
    else if (text == run_text::kChoosingLeastTypical) step("least_typical");
  }
  void showMessage(const std::wstring& text, const std::wstring&) override { notify(text, LineKind::Progress); }
  int runModal(const ModalQuestion&) override { return 0; }
  bool isAborted() const override { return false; }
  void finish() override {}
  void showElapsedTime(bool) override {}

  const std::vector<Stage>& stages() const { return stages_; }
  const std::vector<std::wstring>& lines() const { return lines_; }
  std::int64_t progressLines() const { return progressLines_; }
  // Each stage's last progress line.
  const std::map<std::string, std::wstring>& lastProgress() const { return lastProgress_; }

 private:
  void step(const std::string& name) {
    const Stage before = close();
    if (schema_) {
      schema_->seconds += before.seconds;
      schema_->cpu += before.cpu;
      schema_->peak = std::max(schema_->peak, before.peak);
      schema_->lineGap = std::max(schema_->lineGap, before.lineGap);
      keep(*schema_);
      schema_.reset();
    } else {
      keep(before);
    }
    open(name);
  }
  // A stage ended: printed at once, so that a day whose run takes long (or is cut) shows the
  // stages it has passed.
  void keep(const Stage& stage) {
    stages_.push_back(stage);
    std::printf("stage %s ended: %.2f s, %.2f CPU s, peak %.1f MB, longest wait for a line %.2f s\n",
                stage.name.c_str(), stage.seconds, stage.cpu, stage.peak, stage.lineGap);
    std::fflush(stdout);
  }
  void open(const std::string& name) {
    current_ = {};
    current_.name = name;
    bench::resetPeak();
    cpuAtStart_ = bench::processCpuSeconds();
    startedAt_ = lastLine_ = Clock::now();
  }
  // The stage open now, measured up to now.
  Stage close() {
    const Clock::time_point now = Clock::now();
    Stage done = current_;
    done.seconds = secondsBetween(startedAt_, now);
    done.cpu = bench::processCpuSeconds() - cpuAtStart_;
    done.peak = bench::peakMegabytes();
    done.lineGap = std::max(done.lineGap, secondsBetween(lastLine_, now));
    return done;
  }

  // "fw1-scan.wsc: 123 of the 456 events read (pass 1)": how far a schema's step is.
  const std::wregex kProgressLine{L"^[^:]+\\.wsc: \\d+ of the \\d+ events read \\(pass \\d+\\)$"};
  const std::wstring kRunningSchema =
      std::wstring(run_text::kRunningSchema).substr(0, std::wstring(run_text::kRunningSchema).find(L"%1"));
  std::vector<Stage> stages_;
  Stage current_;
  std::optional<Stage> schema_;  // a schema's step up to its classify's end
  Clock::time_point startedAt_, lastLine_;
  double cpuAtStart_ = 0;
  std::vector<std::wstring> lines_;
  std::int64_t progressLines_ = 0;
  std::map<std::string, std::wstring> lastProgress_;
};

// A bound schema as the run gets it: every call handed on as it is; the end of each classify
// call told to the lines.
class SchemaCallsSeen final : public Dispatch {
 public:
  SchemaCallsSeen(ComPtr<Dispatch> schema, StageLines& lines) : schema_(std::move(schema)), lines_(lines) {}
  std::optional<DispId> findName(std::wstring_view name) const override {
    const std::optional<DispId> id = schema_->findName(name);
    if (id && name.size() == 8 && std::equal(name.begin(), name.end(), L"classify", [](wchar_t a, wchar_t b) {
          return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(a))) == b;
        }))
      classify_ = *id;
    return id;
  }
  Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) override {
    if (!classify_ || id != *classify_ || !(flags & DISPATCH_METHOD)) return schema_->invoke(id, flags, args);
    struct Ended {
      StageLines& lines;
      ~Ended() { lines.schemaEnded(); }
    } ended{lines_};
    return schema_->invoke(id, flags, args);
  }
  bool answers(const Guid& iid) const override { return schema_->answers(iid); }
  bool supportsErrorInfo(const Guid& iid) const override { return schema_->supportsErrorInfo(iid); }
  bool runStopRequested() const override { return schema_->runStopRequested(); }

 private:
  ComPtr<Dispatch> schema_;
  StageLines& lines_;
  mutable std::optional<DispId> classify_;
};

// The rows of one statement on the results database, the named columns of each.
std::vector<std::vector<Variant>> query(const std::wstring& database, const std::wstring& sql,
                                        const std::vector<std::wstring>& names) {
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(database));
  auto rs = connection->execute(sql);
  std::vector<std::vector<Variant>> rows;
  for (; rs && !rs->eof(); rs->moveNext()) {
    std::vector<Variant> row;
    for (const std::wstring& name : names) row.push_back(rs->value(name));
    rows.push_back(std::move(row));
  }
  return rows;
}

// What the schemas found in the results: the findings (an agent and its text, as the run's mail
// counts them) by agent, the events they flag, and a digest of every flagged event's agent, text
// and id in order.
struct Findings {
  std::int64_t events = 0, findings = 0, flagged = 0;
  std::uint64_t digest = 0xcbf29ce484222325ULL;  // FNV-1a
  std::map<std::wstring, std::pair<std::int64_t, std::int64_t>> byAgent;  // findings, events

  Findings(const std::wstring& database, const std::wstring& main) {
    events = toInt64(query(database, L"select count(*) as n from [" + main + L"]", {L"n"}).at(0).at(0));
    const std::wstring aspects = L"[" + main + L"_Aspects]";
    for (const auto& row : query(database,
                                 L"select orvane_ClassifiedByAgent as agent, count(distinct orvane_TopmostSummary) as n, "
                                 L"count(distinct orvane_EventID) as e from " + aspects +
                                     L" where orvane_ClassifiedByAgent <> '' group by orvane_ClassifiedByAgent",
                                 {L"agent", L"n", L"e"})) {
      byAgent[toText(row[0])] = {toInt64(row[1]), toInt64(row[2])};
      findings += toInt64(row[1]);
    }
    flagged = toInt64(query(database, L"select count(distinct orvane_EventID) as n from " + aspects +
                                          L" where orvane_ClassifiedByAgent <> ''", {L"n"})
                          .at(0)
                          .at(0));
    for (const auto& row : query(database,
                                 L"select orvane_ClassifiedByAgent as agent, orvane_TopmostSummary as summary, "
                                 L"orvane_EventID as id from " + aspects +
                                     L" where orvane_ClassifiedByAgent <> '' order by agent, summary, id",
                                 {L"agent", L"summary", L"id"})) {
      const std::string finding =
          toUtf8(toText(row[0])) + "|" + toUtf8(toText(row[1])) + "|" + std::to_string(toInt64(row[2])) + "\n";
      for (const unsigned char c : finding) digest = (digest ^ c) * 0x100000001b3ULL;
    }
  }
};

void print(const StageLines& run, const std::vector<TrainResult>& rows, const Findings& found) {
  std::printf("\nthe run's lines (%lld progress lines of the schemas left out):\n",
              static_cast<long long>(run.progressLines()));
  for (const std::wstring& line : run.lines()) std::printf("  %s\n", toUtf8(line).c_str());
  std::printf("each schema's last progress line:\n");
  for (const auto& [stage, line] : run.lastProgress()) std::printf("  %s\n", toUtf8(line).c_str());
  for (const TrainResult& row : rows)
    std::printf("Status: %s %s: %s\n", toUtf8(row.name).c_str(), row.successful ? "Successful" : "Failed",
                toUtf8(row.details).c_str());
  std::printf("%-18s %9s %9s %9s %11s\n", "stage", "seconds", "cpu s", "peak MB", "line gap s");
  for (const Stage& s : run.stages())
    std::printf("%-18s %9.2f %9.2f %9.1f %11.2f\n", s.name.c_str(), s.seconds, s.cpu, s.peak, s.lineGap);
  std::printf("events stored %lld; findings %lld on %lld flagged events; digest %016llx\n",
              static_cast<long long>(found.events), static_cast<long long>(found.findings),
              static_cast<long long>(found.flagged), static_cast<unsigned long long>(found.digest));
  for (const auto& [agent, counts] : found.byAgent)
    std::printf("  %s: %lld findings, %lld events\n", toUtf8(agent).c_str(), static_cast<long long>(counts.first),
                static_cast<long long>(counts.second));
  std::printf("\n");
  std::fflush(stdout);
}

// A new family of the firewall type, as "New > Analysis" makes it, with the day's inside
// network trusted and the short day as its training source; its folder goes with it.
struct FirewallScene {
  FirewallScene() {
    useOwnModelsFolder();
    const ModelTypeCatalogue catalogue;
    const auto type = std::find_if(catalogue.begin(), catalogue.end(),
                                   [](const ModelTypeDescriptor& t) { return t.typeName == L"Firewall Traffic"; });
    if (type == catalogue.end()) throw std::runtime_error("no firewall type among the built-in model types");
    folder = fs::path(toUtf8(getModelsFolder())) / toUtf8(type->typeName);
    tree = std::make_shared<FileSystemSimpleModelTree>(folder.wstring());
    family = tree->createModelFromFile(tree->uniqueModelName(type->namePrefix), type->filePath,
                                       [](ModelFamily& made) { writeNewFamilySettings(made); })
                 ->second;
    CInterfaceChecker networks;
    networks.trusted.ipWithMaskEntries.push_back(IPv4Pair{0x0A010000u, 0xFFFF0000u});
    family->configuration().saveAddressLists(networks);
    family->configuration().saveDataSource(ciscoLog(bench::ciscoDayLog(kTrainingConnections, 1)), true, false);
  }
  ~FirewallScene() {
    report.reset();
    family.reset();
    tree.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  FirewallScene(const FirewallScene&) = delete;
  FirewallScene& operator=(const FirewallScene&) = delete;

  // "Create Baseline": the cluster trained, then its schemas; the Status rows.
  std::vector<TrainResult> train() {
    StageLines lines;
    std::vector<TrainResult> rows;
    ModelFamily& made = *family;
    trainBaseline(BaselineRun{made, lines,
                              [&made](const SingleClusterPtr& definition, const std::wstring& miscName) {
                                made.createCluster(definition, miscName);
                              },
                              rows});
    return rows;
  }

  // The report over the day, its source chosen as its page stores it.
  void reportOn(const fs::path& day) {
    report = family->createClassification(L"Day")->second;
    family->configuration().saveDataSource(ciscoLog(day), false, true, report.get());
  }

  // The report's "Analyze", each bound schema seen by lines.
  std::vector<TrainResult> analyze(StageLines& lines) {
    ModelFamily& made = *family;
    const auto services = [&made, &lines] {
      SchemaServices installed = installedSchemaServices(made.parentFolder(), made.name());
      installed.bindSchema = [bind = installed.bindSchema, &lines](const ScriptObjectSettings& settings) {
        return ComPtr<Dispatch>(makeCom<SchemaCallsSeen>(bind(settings), lines));
      };
      return installed;
    };
    return classifyAllClusters({*report, made, lines, nullptr, {}, services});
  }

  std::wstring resultsDatabase() const {
    return clusterDatabasePath(report->folderPath(), **family->modelsBegin());
  }
  std::wstring mainTable() const { return clusterMainTableName(**family->modelsBegin()); }

  fs::path folder;
  std::shared_ptr<FileSystemSimpleModelTree> tree;
  ModelFamilyPtr family;
  ClassificationPtr report;
};

void analyzeDay(benchmark::State& state) {
  const std::int64_t connections = state.range(0);
  FirewallScene scene;
  const Clock::time_point trainingStart = Clock::now();
  const std::vector<TrainResult> training = scene.train();
  state.counters["train_s"] = secondsBetween(trainingStart, Clock::now());
  if (training.size() != 1 || !training[0].successful)
    return state.SkipWithError(("the training failed: " + (training.empty() ? std::string("no row")
                                                                               : toUtf8(training[0].details)))
                                   .c_str());
  const fs::path day = bench::ciscoDayLog(connections, 2);
  scene.reportOn(day);
  StageLines lines;
  std::vector<TrainResult> rows;
  double wholeSeconds = 0, wholeCpu = 0;
  for (auto _ : state) {
    lines.start();
    const double cpuBefore = bench::processCpuSeconds();
    const Clock::time_point start = Clock::now();
    rows = scene.analyze(lines);
    lines.end();
    wholeSeconds = secondsBetween(start, Clock::now());
    wholeCpu = bench::processCpuSeconds() - cpuBefore;
  }
  std::error_code ignored;
  fs::remove(day, ignored);
  const Findings found(scene.resultsDatabase(), scene.mainTable());
  print(lines, rows, found);
  // A schema that fails leaves the run's other figures standing: they are kept, and the run is
  // marked as not completed (the Status row above says why).
  const bool completed = rows.size() == 1 && rows[0].successful;
  if (!completed) std::printf("THE ANALYZE DID NOT COMPLETE\n\n");
  state.counters["completed"] = completed ? 1 : 0;

  double wholePeak = 0, classifySeconds = 0;
  for (const Stage& s : lines.stages()) {
    state.counters[s.name + "_s"] = s.seconds;
    state.counters[s.name + "_cpu_s"] = s.cpu;
    state.counters[s.name + "_peak_MB"] = s.peak;
    state.counters[s.name + "_line_gap_s"] = s.lineGap;
    wholePeak = std::max(wholePeak, s.peak);
    if (s.name == "classify") classifySeconds = s.seconds;
  }
  state.counters["whole_s"] = wholeSeconds;
  state.counters["whole_cpu_s"] = wholeCpu;
  state.counters["whole_peak_MB"] = wholePeak;
  if (classifySeconds > 0) state.counters["whole_x_classify"] = wholeSeconds / classifySeconds;
  state.counters["events"] = static_cast<double>(found.events);
  state.counters["findings"] = static_cast<double>(found.findings);
  state.counters["flagged_events"] = static_cast<double>(found.flagged);
}
void BM_FirewallAnalyze(benchmark::State& state) {
  try {
    analyzeDay(state);
  } catch (const ComError& failure) {
    state.SkipWithError(toUtf8(failure.description()).c_str());
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
  }
}
BENCHMARK(BM_FirewallAnalyze)->ArgName("connections")->Arg(100000)->Arg(2000000)->Arg(25000000)->Iterations(1)
    ->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
