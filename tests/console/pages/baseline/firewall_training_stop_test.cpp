// Stop on a firewall family's "Create Baseline" while its analysis components learn: the run
// ends at once, inside the component that works, and the family's baseline (the cluster's
// model and every component's trained data) stays as it was, byte for byte.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "console/runs/training_with_progress.h"
#include "tests/console/pages/baseline/firewall_stop_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::familyFiles;
using testing::FirewallAnalysisRoad;
using testing::joined;
using testing::PhaseStopNotificator;
using testing::RecordedReports;
using testing::saveStoppedProgressWindow;
using testing::kCiscoKindPosition;
using testing::RecordingNotificator;
using testing::schemaFailures;
using testing::visitors;
using testing::writeAsaLog;

// A component that learns after the firewall's own: it saves a mark of its start, then works for
// half a minute unless stopped, then saves a second mark.
constexpr char kSlowComponent[] = R"(<?xml version="1.0"?>
<component>
<registration progid="Orvane.SlowLearner" description="Learns for a long time" version="1.00"/>
<public>
  <property name="yourFullPath"/>
  <property name="model"/>
  <property name="target"/>
  <property name="name"><get/></property>
  <property name="description"><get/></property>
  <property name="trained"><get/></property>
  <method name="train"/>
  <method name="classify"/>
</public>
<script language="JScript"><![CDATA[
var yourFullPath = "";
var model = null;
var target = null;
function get_name() { return "Slow learner"; }
function get_description() { return "Learns for a long time"; }
function get_trained() { return true; }
function mark(variety) {
  var rs = new ActiveXObject("ADODB.Recordset");
  rs.Fields.Append("n", 3);
  rs.Open();
  rs.AddNew();
  rs.Fields.Item("n").Value = 1;
  rs.Update();
  model.saveTrainedClusterData(target.clusterGUID, variety, rs);
}
function train() {
  mark("slow-started");
  var end = new Date().getTime() + 30000;
  while (new Date().getTime() < end) {}
  mark("slow-finished");
}
function classify() {}
]]></script>
</component>
)";

TEST_F(FirewallAnalysisRoad, AStopWhileTheComponentsLearnIsHeardAtOnceAndKeepsTheWholeBaseline) {
  ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  const fs::path folder = fs::path(toUtf8(family->folderPath()));
  const std::string guid = toUtf8((*family->modelsBegin())->clusterGUID());
  ASSERT_TRUE(fs::exists(folder / ("fw2-aggregate-" + guid + ".xmldata"))) << "the components learnt";

  // The slow component joins the family's, and the next training reads another day.
  std::ofstream(fs::path(toUtf8(getModelsFolder())) / "zz-slow.wsc", std::ios::binary) << kSlowComponent;
  {
    const SerializerPtr document = family->configuration().document();
    CustomSchemaMap schemas;
    document->loadCustomSchemas(getModelsFolder(), schemas);
    ASSERT_EQ(schemas.size(), 3u);
    schemas[L"script:" + getModelsFolder() + L"/zz-slow.wsc"] = {};
    document->saveCustomSchemas(getModelsFolder(), schemas);
    document->commit();
  }
  const fs::path tuesday = scratch.path() / "tuesday.log";
  writeAsaLog(tuesday, visitors(3), 1);
  ASSERT_TRUE(chooseKind(kCiscoKindPosition)) << lastMessage();
  ASSERT_TRUE(choosePath(kItemCiscoFile, fromUtf8(tuesday.string()))) << lastMessage();
  const std::map<std::string, std::string> baseline = familyFiles(folder);

  // The user presses Stop as soon as the slow component has started.
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> stopped{false}, ended{false};
  Clock::time_point stoppedAt;
  std::thread user([&] {
    const std::string mark = "slow-started-" + guid + ".xmldata";
    while (!ended && !fs::exists(folder / (mark + ".training")) && !fs::exists(folder / mark))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stoppedAt = Clock::now();
    stopped = true;
  });
  RecordingNotificator stopping;
  stopping.stopWhen = [&] { return stopped.load(); };
  train(*family, stopping);
  ended = true;
  user.join();
  const Clock::duration heardAfter = Clock::now() - stoppedAt;

  ASSERT_TRUE(stopped) << "the slow component never started: " << toUtf8(joined(stopping.lines));
  EXPECT_LT(heardAfter, std::chrono::seconds(10)) << "the component ran on after the stop";
  // The Status table's one row says the stop kept the baseline the cluster had.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].stopped);
  EXPECT_EQ(results[0].details,
            L"Stopped while the cluster was trained: it keeps the baseline it had before this training");
  EXPECT_EQ(schemaFailures(stopping.lines), std::vector<std::wstring>{}) << "a stop is no failure";
  EXPECT_TRUE(familyFiles(folder) == baseline) << "the model and every component's data are as they were";
  for (const auto& [name, bytes] : familyFiles(folder))
    EXPECT_EQ(baseline.count(name), 1u) << name << " was left by the stopped training";
  EXPECT_FALSE(fs::exists(folder.parent_path() / ("cluster-" + guid + ".mdb")))
      << "the database of the training data the components read goes with the stop";
}

// The analysis components of the firewall type, in the order a training runs them.
constexpr std::array<const char*, 3> kComponents = {"fw1-scan.wsc", "fw2-aggregate.wsc", "fw3-periodic.wsc"};

// Which analysis component a training runs now: the one whose file in the models folder was
// opened last (each is read when it is bound, just before it learns); 0 before the first,
// 1 to 3 after. Asked from the run's checks, on any thread.
class ComponentWatch {
 public:
  explicit ComponentWatch(const fs::path& modelsFolder)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, modelsFolder.c_str(), IN_OPEN);
  }
  ~ComponentWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  ComponentWatch(const ComponentWatch&) = delete;
  ComponentWatch& operator=(const ComponentWatch&) = delete;

  bool watching() const { return fd_ >= 0; }
  // Before a training: none runs yet.
  void reset() {
    current();
    std::lock_guard lock(mutex_);
    current_ = 0;
  }
  int current() {
    std::lock_guard lock(mutex_);
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        for (std::size_t i = 0; i < kComponents.size(); ++i)
          if (event->len > 0 && std::string(event->name) == kComponents[i]) current_ = static_cast<int>(i) + 1;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return current_;
  }

 private:
  int fd_;
  std::mutex mutex_;
  int current_ = 0;
};

// The steps a firewall training lists as each starts; the components' in the order of kComponents.
const std::vector<std::wstring> kTrainingSteps = {L"Counting the events",
                                                  L"Reading the events",
                                                  L"Learning from ",
                                                  L"Copying the training events for the analysis schemas",
                                                  L"Training analysis schema fw1-scan.wsc",
                                                  L"Training analysis schema fw2-aggregate.wsc",
                                                  L"Training analysis schema fw3-periodic.wsc"};
constexpr std::size_t kFirstComponentStep = 5;

// The progress window lists each step of a firewall training as it starts, the events it
// reads and learns from included, while the run goes on.
TEST_F(FirewallAnalysisRoad, AFirewallTrainingListsEachStepAsItStarts) {
  ModelFamilyPtr family = trainedForTuesday();
  ASSERT_TRUE(family);
  const auto connections = static_cast<std::int64_t>(visitors(3).size());

  RecordingNotificator training;
  train(*family, training);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(training.lines));
  EXPECT_EQ(training.lines,
            (std::vector<std::wstring>{L"Start training", L"Please wait while Orvane is processing the data.",
                                       L"If size of the data is large - it may take minutes or hours to finish.",
                                       L"Counting the events", L"Reading the events",
                                       L"Learning from " + std::to_wstring(connections) + L" events",
                                       L"Copying the training events for the analysis schemas",
                                       L"Training analysis schema fw1-scan.wsc",
                                       L"Training analysis schema fw2-aggregate.wsc",
                                       L"Training analysis schema fw3-periodic.wsc",
                                       L"Model Firewall1 : Baseline Created"}));

  // The window as the user sees it while the second component learns.
  bool seen = false;
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [&seen, poll] {
    auto* dialog = dynamic_cast<CNotificatorDlg*>(QApplication::activeModalWidget());
    if (!dialog) return;
    const std::vector<std::wstring>& lines = dialog->lines();
    if (!seen && std::find(lines.begin(), lines.end(), L"Training analysis schema fw2-aggregate.wsc") != lines.end()) {
      seen = true;
      dialog->resize(dialog->sizeHint().expandedTo(dialog->size()));
      EXPECT_TRUE(dialog->grab().save(testing::screenshotPath("firewall_training_steps.png")));
    }
    if (dialog->state() != ProgressLog::State::Finished) return;
    dialog->button()->click();
    poll->deleteLater();
  });
  poll->start(1);
  const std::vector<TrainResult> rows =
      trainWithProgress(nullptr, *family, [&family](const SingleClusterPtr& definition, const std::wstring& miscName) {
        family->createCluster(definition, miscName);
      });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].successful);
}

// The user presses Stop in the middle of each step of a training (the checks of a first
// training counted per step say where that is): the run ends in that step, no later one
// starts, the objects the components work with show no box that would hold the stopping run,
// the run says the baseline before it stays, and it does.
TEST_F(FirewallAnalysisRoad, AStopInsideEachStepShowsNoBoxAndSaysTheBaselineStays) {
  ModelFamilyPtr family = trainedForTuesday();
  ASSERT_TRUE(family);
  const fs::path folder = fs::path(toUtf8(family->folderPath()));
  const ConcreteModelPtr cluster = *family->modelsBegin();
  ComponentWatch watch(fs::path(toUtf8(getModelsFolder())));
  ASSERT_TRUE(watch.watching());
  RecordedReports reports;

  PhaseStopNotificator counting(kTrainingSteps);
  train(*family, counting);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(counting.lines()));
  EXPECT_TRUE(reports.texts().empty());

  for (std::size_t step = 1; step <= kTrainingSteps.size(); ++step) {
    SCOPED_TRACE(toUtf8(kTrainingSteps[step - 1]));
    ASSERT_GT(counting.checksIn(step), 10) << "the step asks whether to stop while it works";
    const std::map<std::string, std::string> baseline = familyFiles(folder);
    watch.reset();
    PhaseStopNotificator stopping(kTrainingSteps);
    stopping.stopAt(step, counting.checksIn(step) / 2);
    train(*family, stopping);
    const std::vector<std::wstring> lines = stopping.lines();

    EXPECT_EQ(stopping.stoppedIn(), static_cast<int>(step)) << toUtf8(joined(lines));
    EXPECT_EQ(stopping.lastStep(), step) << "no later step started after the stop";
    const std::size_t component = step >= kFirstComponentStep ? step - kFirstComponentStep + 1 : 0;
    EXPECT_EQ(watch.current(), static_cast<int>(component)) << "no later component was bound";
    EXPECT_EQ(reports.texts(), std::vector<std::wstring>{}) << "a stop the user asked for shows no box";
    EXPECT_EQ(schemaFailures(lines), std::vector<std::wstring>{}) << "a stop is no failure";
    // The Status table's one row says the stop kept the baseline the cluster had.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].stopped);
    EXPECT_EQ(results[0].details,
              L"Stopped while the cluster was trained: it keeps the baseline it had before this training");
    EXPECT_EQ(lines.back(), L"Stopped; Firewall1 keeps the baseline it had before this training") << toUtf8(joined(lines));
    EXPECT_TRUE(familyFiles(folder) == baseline) << "the model and every component's data are as they were";
    EXPECT_TRUE(cluster->isTrained());
    if (step == kFirstComponentStep + 1) saveStoppedProgressWindow(lines, "firewall_training_stopped_in_fw2.png");
  }
}

}  // namespace
}  // namespace orvane
