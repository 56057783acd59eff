// A model an administrator keeps on another disk (its folder a symbolic link to a folder on a
// tmpfs, or the mount point of one) works as any other model: made as the console makes it, put
// on the other disk, and used after the console starts again, each place that judges whether a
// path lies inside the models folder takes the model's own files: the firewall type's training
// and Analyze with its analysis components, a port list of the model's folder saved from the
// page, the Model and ClassificationTarget objects pointed at the model's folder and a report's,
// a custom family's CSV source folder and its own schema script in its folder. A path that climbs
// out of the model's folder with "..", or reaches it through a link from outside the tree, is
// still refused, and nothing there is written.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "console/pages/baseline/list_file.h"
#include "console/runs/schema_training.h"
#include "idl/automation.h"
#include "platform/com/activation.h"
#include "platform/oleaut/com_error.h"
#include "tests/console/pages/baseline/firewall_road_fixture.h"
#include "tests/support/other_disk.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Connection;
using testing::joined;
using testing::RecordingNotificator;
using testing::schemaFailures;

enum class Layout { LinkToAFolderThere, MountPoint };

// A schema component of the custom family's own: its training says so in the run's lines.
constexpr const char* kOwnSchema = R"(<?xml version="1.0"?>
<component>
<public>
  <property name="yourFullPath"/>
  <property name="model"/>
  <property name="target"/>
  <property name="name"><get/></property>
  <property name="trained"><get/></property>
  <method name="train"/>
  <method name="classify"/>
</public>
<script language="JScript"><![CDATA[
var yourFullPath, model, target, done = false;
function get_name() { return "Own schema"; }
function get_trained() { return done; }
function train() { done = true; return "own schema trained"; }
function classify() { return ""; }
]]></script>
</component>
)";

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The description of the ComError action throws ("" when it throws none).
std::string comFailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ComError& e) {
    return "0x" + std::to_string(static_cast<std::uint32_t>(e.hr())) + " " + toUtf8(e.description());
  }
  return "";
}

class ModelOnAnotherDisk : public testing::FirewallAnalysisRoad, public ::testing::WithParamInterface<Layout> {
 protected:
  fs::path models() const { return fs::path(toUtf8(getModelsFolder())); }
  fs::path firewall1() const { return models() / "Firewall Traffic" / "Firewall1"; }
  fs::path customTypes() const { return models() / "Custom Model"; }
  fs::path net1() const { return customTypes() / "Net1"; }

  // The custom family Net1: its training CSV in a folder of the model's folder, without a
  // Schema.ini (the family's opening writes one there), and its own schema script beside it.
  void makeCustomFamily() {
    auto family = testing::openNet1Family(customTypes(), net1() / "data");
    testing::writeTrafficCsv(net1() / "data", 300);
    fs::remove(net1() / "data" / "Schema.ini");
    std::ofstream(net1() / "own.wsc", std::ios::binary) << kOwnSchema;
    CustomSchemaMap schemas;
    schemas[L"script:" + fromUtf8((net1() / "own.wsc").string())] = {};
    family->configuration().document()->saveCustomSchemas(getModelsFolder(), schemas);
    family->configuration().document()->commit();
  }

  // Moves the folder's files onto a disk of its own as the layout lays it out; false where no
  // tmpfs can be mounted.
  bool putOnTheOtherDisk(const fs::path& folder) {
    if (GetParam() == Layout::MountPoint) {
      const fs::path staging = scratch.path() / ("staging-" + folder.filename().string());
      orvane::testing::moveEntries(folder, staging);
      disks.push_back(std::make_unique<orvane::testing::OtherDisk>(folder));
      orvane::testing::moveEntries(staging, folder);
      return disks.back()->held();
    }
    if (disks.empty()) disks.push_back(std::make_unique<orvane::testing::OtherDisk>(scratch.path() / "disk2"));
    if (!disks.back()->held()) return false;
    orvane::testing::keepBehindALink(folder, disks.back()->path() / folder.filename());
    return true;
  }

  void TearDown() override {
    firewallTree.reset();
    FirewallAnalysisRoad::TearDown();
    for (auto& disk : disks) disk->release();  // before the scratch folder goes
  }

  std::vector<std::unique_ptr<orvane::testing::OtherDisk>> disks;
};

TEST_P(ModelOnAnotherDisk, ItsOwnFilesServeEveryRunAndPlaceWhileClimbingOutOrLinkingInIsRefused) {
  ASSERT_TRUE(newFirewallFamily());
  makeCustomFamily();
  firewallTree.reset();
  if (!putOnTheOtherDisk(firewall1()) || !putOnTheOtherDisk(net1()))
    GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
  // The console starts again over the laid-out tree.
  firewallTree = std::make_shared<FileSystemSimpleModelTree>(getModelsFolder() + L"/Firewall Traffic");
  ASSERT_EQ(toUtf8(joined(firewallTree->problems())), "");
  const ModelFamilyPtr family = firewallTree->find(L"Firewall1")->second;
  FileSystemSimpleModelTree customTree(fromUtf8(customTypes().string()));
  const ModelFamilyPtr custom = customTree.find(L"Net1")->second;
  ClassificationPtr report;

  // Each place in the order a user meets them: "" when it took the model's own files.
  struct Place {
    const char* name;
    std::function<std::string()> use;
  };
  const Place places[] = {
      {"a training with the type's analysis components",
       [&]() -> std::string {
         const fs::path log = scratch.path() / "monday.log";
         testing::writeAsaLog(log, testing::visitors(1), 0);
         open(*family);
         if (!chooseKind(testing::kCiscoKindPosition) || !choosePath(kItemCiscoFile, fromUtf8(log.string())))
           return lastMessage();
         trustNetwork("10.0.0.0", "255.0.0.0");
         RecordingNotificator training;
         train(*family, training);
         if (results.size() != 1u || !results[0].successful || !schemaFailures(training.lines).empty())
           return toUtf8(joined(training.lines));
         return "";
       }},
      {"an Analyze whose components find a slow scan in the report's folder",
       [&]() -> std::string {
         std::vector<Connection> tuesday = testing::visitors(2);
         for (int i = 0; i < 5; ++i)
           tuesday.push_back({1800 + 900 * i, true, "10.0.0.50", 2000 + i, "203.0.113.8", 51000});
         report = reportOn(*family, tuesday);
         RecordingNotificator classifying;
         const ClusterClassificationRunResult run = runClassificationWorker({*report, **family->modelsBegin(), classifying});
         if (!run.results || !schemaFailures(classifying.lines).empty()) return toUtf8(joined(classifying.lines));
         const auto scans = testing::queryResults(
             run.results->databasePath(),
             L"select orvane_EventID from [" + run.results->mainTable() +
                 L"_Aspects] where orvane_ClassifiedByAgent = 'Slow scan recognition'",
             {L"orvane_EventID"});
         return scans.size() == 5u ? "" : std::to_string(scans.size()) + " scan events found";
       }},
      {"a port list of the model's folder saved",
       [&]() -> std::string {
         const std::wstring list = fromUtf8((firewall1() / "knownSevicePorts.csv").string());
         if (const std::wstring why = whyListFileIsReadOnly(list); !why.empty()) return toUtf8(why);
         try {
           writeListFile(list, ListFile{L"Port", {L"80", L"8443"}}, ListKind::Ports);
         } catch (const std::exception& e) {
           return e.what();
         }
         return fileText(firewall1() / "knownSevicePorts.csv") == "Port\r\n80\r\n8443" ? "" : "not written";
       }},
      {"a Model and a ClassificationTarget pointed at the model's folder and its report's",
       [&]() -> std::string {
         return comFailureOf([&] {
           const ComPtr<Dispatch> model = createInstance(idl::ModelClass::clsid);
           putProperty(*model, L"modelFolder", Variant(fromUtf8(firewall1().string())));
           const ComPtr<Dispatch> target = createInstance(idl::ClassificationTargetClass::clsid);
           putProperty(*target, L"modelFolder", Variant(fromUtf8(firewall1().string())));
           putProperty(*target, L"targetFolder", Variant(fromUtf8((firewall1() / "Tuesday").string())));
         });
       }},
      {"a custom family trained from a CSV folder and with a schema script of its own folder",
       [&]() -> std::string {
         RecordingNotificator training;
         train(*custom, training);
         if (results.size() != 1u || !results[0].successful || !training.has(L"own schema trained"))
           return toUtf8(joined(training.lines));
         return fs::exists(net1() / "data" / "Schema.ini") ? "" : "no Schema.ini written for the CSV source";
       }},
  };
  for (const Place& place : places) EXPECT_EQ(place.use(), "") << place.name;

  // Beside the model's folder where ".." leads from it (on the other disk when it is linked), and
  // a link from outside the tree into the model's folder.
  const fs::path beside = fs::canonical(firewall1() / "..");
  const std::string lists = "Port\r\n22";
  std::ofstream(beside / "beside.csv", std::ios::binary) << lists;
  std::ofstream(beside / "beside.wsc", std::ios::binary) << kOwnSchema;
  const fs::path door = scratch.path() / "door";
  fs::create_directory_symlink(firewall1(), door);
  struct Refused {
    fs::path list, script, folder;
  };
  const Refused refusals[] = {
      {firewall1() / ".." / "beside.csv", firewall1() / ".." / "beside.wsc", firewall1() / ".." / "Firewall1"},
      {door / "knownSevicePorts.csv", door / "own.wsc", door},
  };
  std::ofstream(firewall1() / "own.wsc", std::ios::binary) << kOwnSchema;
  const auto bind = installedSchemaBinding();
  for (const Refused& r : refusals) {
    SCOPED_TRACE(r.list.string());
    EXPECT_EQ(whyListFileIsReadOnly(fromUtf8(r.list.string())), L"it lies outside the models folder");
    EXPECT_THROW(writeListFile(fromUtf8(r.list.string()), ListFile{L"Port", {L"1"}}, ListKind::Ports),
                 std::runtime_error);
    EXPECT_NE(comFailureOf([&] { bind(ScriptObjectSettings{L"script:" + fromUtf8(r.script.string()), {}}); }), "");
    const ComPtr<Dispatch> model = createInstance(idl::ModelClass::clsid);
    EXPECT_NE(comFailureOf([&] { putProperty(*model, L"modelFolder", Variant(fromUtf8(r.folder.string()))); }), "");
    EXPECT_EQ(toUtf8(toText(getProperty(*model, L"modelFolder"))), "");
  }
  EXPECT_EQ(fileText(beside / "beside.csv"), lists);
  EXPECT_EQ(fileText(firewall1() / "knownSevicePorts.csv"), "Port\r\n80\r\n8443");
}

INSTANTIATE_TEST_SUITE_P(Layouts, ModelOnAnotherDisk,
                         ::testing::Values(Layout::LinkToAFolderThere, Layout::MountPoint),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param == Layout::MountPoint ? "MountPoint" : "LinkToAFolderThere");
                         });

}  // namespace
}  // namespace orvane
