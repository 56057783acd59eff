// Stop on a firewall family's "Create Baseline" while its analysis components learn: the run
// ends at once, inside the component that works, and the family's baseline (the cluster's
// model and every component's trained data) stays as it was, byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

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
  RecordingNotificator first;
  ModelFamilyPtr family = trainedFamily(L"", first);
  ASSERT_TRUE(family);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(first.lines));
  ASSERT_TRUE(results[0].successful) << toUtf8(results[0].details);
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

}  // namespace
}  // namespace orvane
