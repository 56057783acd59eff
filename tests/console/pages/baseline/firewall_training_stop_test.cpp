// Stop on a firewall family's "Create Baseline" while its analysis components learn: the run
// ends at once, inside the component that works, and the family's baseline (the cluster's
// model and every component's trained data) stays as it was, byte for byte.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "console/runs/progress_dialog.h"
#include "platform/com/error_guard.h"
#include "tests/console/pages/baseline/firewall_road_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::FirewallAnalysisRoad;
using testing::joined;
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

// Every file of the family's own folder (not its reports) with its bytes.
std::map<std::string, std::string> familyFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  return files;
}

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
  EXPECT_TRUE(results.empty()) << "a stopped training has no row";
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

// What the objects the components call would show in a box, as the console's sink shows it.
class RecordedReports {
 public:
  RecordedReports() {
    setErrorReportSink([this](const ErrorReport& report) {
      std::lock_guard lock(mutex_);
      texts_.push_back(report.caption + L": " + report.text);
    });
  }
  ~RecordedReports() { setErrorReportSink({}); }
  RecordedReports(const RecordedReports&) = delete;
  RecordedReports& operator=(const RecordedReports&) = delete;
  std::vector<std::wstring> texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::wstring> texts_;
};

// The progress window as the user sees it at the end of a stopped run with these lines: the
// lines, Stop pressed, then the run's end.
void saveStoppedProgressWindow(const std::vector<std::wstring>& lines, const char* name) {
  CNotificatorDlg dialog(nullptr);
  auto* poll = new QTimer(&dialog);
  bool pressed = false;
  QObject::connect(poll, &QTimer::timeout, &dialog, [&] {
    if (!pressed && dialog.lines().size() > lines.size()) {
      dialog.button()->click();
      pressed = true;
    } else if (dialog.state() == ProgressLog::State::Finished) {
      poll->stop();
      dialog.resize(dialog.sizeHint().expandedTo(dialog.size()));
      const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
      QDir().mkpath(folder);
      EXPECT_TRUE(dialog.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
      dialog.button()->click();
    }
  });
  poll->start(5);
  dialog.run([&lines](RunNotificator& run) {
    for (const std::wstring& line : lines) run.notify(line, LineKind::Progress);
    for (int i = 0; i < 2000 && !run.isAborted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
}

// The user presses Stop while each analysis component learns, in the middle of its work (the
// checks of a first training counted per component say where that is): the objects the
// component works with show no box that would hold the stopping run, the run says the baseline
// before it stays, and it does.
TEST_F(FirewallAnalysisRoad, AStopInsideEachAnalysisStepShowsNoBoxAndSaysTheBaselineStays) {
  ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  const fs::path folder = fs::path(toUtf8(family->folderPath()));
  const ConcreteModelPtr cluster = *family->modelsBegin();
  ComponentWatch watch(fs::path(toUtf8(getModelsFolder())));
  ASSERT_TRUE(watch.watching());
  RecordedReports reports;

  // The checks each component's work asks, counted on a training of Tuesday's log.
  const fs::path tuesday = scratch.path() / "tuesday.log";
  writeAsaLog(tuesday, visitors(3), 1);
  ASSERT_TRUE(chooseKind(kCiscoKindPosition)) << lastMessage();
  ASSERT_TRUE(choosePath(kItemCiscoFile, fromUtf8(tuesday.string()))) << lastMessage();
  std::array<std::atomic<std::int64_t>, kComponents.size() + 1> checks{};
  watch.reset();
  RecordingNotificator counting;
  counting.stopWhen = [&] {
    ++checks[static_cast<std::size_t>(watch.current())];
    return false;
  };
  train(*family, counting);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(counting.lines));
  EXPECT_TRUE(reports.texts().empty());

  for (std::size_t component = 1; component <= kComponents.size(); ++component) {
    SCOPED_TRACE(kComponents[component - 1]);
    ASSERT_GT(checks[component].load(), 10) << "the component asks whether to stop while it works";
    const std::map<std::string, std::string> baseline = familyFiles(folder);
    std::atomic<std::int64_t> asked{0};
    std::atomic<int> stoppedIn{-1}, lastSeen{0};
    watch.reset();
    RecordingNotificator stopping;
    stopping.stopWhen = [&] {
      const int now = watch.current();
      lastSeen = std::max(lastSeen.load(), now);
      if (stoppedIn >= 0) return true;
      if (now != static_cast<int>(component) || ++asked < checks[component].load() / 2) return false;
      stoppedIn = now;
      return true;
    };
    train(*family, stopping);

    EXPECT_EQ(stoppedIn, static_cast<int>(component)) << toUtf8(joined(stopping.lines));
    EXPECT_EQ(lastSeen, static_cast<int>(component)) << "no later component started after the stop";
    EXPECT_EQ(reports.texts(), std::vector<std::wstring>{}) << "a stop the user asked for shows no box";
    EXPECT_EQ(schemaFailures(stopping.lines), std::vector<std::wstring>{}) << "a stop is no failure";
    EXPECT_TRUE(results.empty()) << "a stopped training has no row";
    EXPECT_TRUE(stopping.has(L"Stopped; Firewall1 keeps the baseline it had before this training"))
        << toUtf8(joined(stopping.lines));
    EXPECT_TRUE(familyFiles(folder) == baseline) << "the model and every component's data are as they were";
    EXPECT_TRUE(cluster->isTrained());
    if (component == 2) saveStoppedProgressWindow(stopping.lines, "firewall_training_stopped_in_fw2.png");
  }
}

}  // namespace
}  // namespace orvane
