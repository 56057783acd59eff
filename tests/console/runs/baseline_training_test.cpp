// The console's training run on a family on disk, without a window.
#include <gtest/gtest.h>

#include "analysis/store/model_tree.h"
#include "analysis/store/run_outcome_record.h"
#include "analysis/store/settings_paths.h"
#include "platform/oleaut/utf8.h"
#include "tests/console/runs/baseline_fixture.h"
#include "tests/console/runs/schema_stubs.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::BaselineFamily;
using testing::RecordingNotificator;

// A family of two clusters (one per host of the source) trained whole; names: the clusters'
// names in the family's order.
std::unique_ptr<FileSystemModelFamily> trainedByHost(BaselineFamily& fixture, std::vector<std::wstring>& names) {
  fixture.writeSource(600, 2);
  auto family = fixture.openFamily();
  Clusterization clusterization;
  clusterization.columnNames = {L"host"};
  family->configuration().saveClusterization(clusterization);
  RecordingNotificator whole;
  runBaselineWorker(fixture.runOf(*family, whole));
  EXPECT_EQ(fixture.results.size(), 2u);
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it) names.push_back((*it)->displayName());
  return family;
}

TEST_F(BaselineFamily, AFamilyWithoutClusterizationGetsOneTrainedClusterAndASecondRunNoNewOne) {
  writeSource(300);
  auto family = openFamily();
  RecordingNotificator first;
  runBaselineWorker(runOf(*family, first));
  ASSERT_EQ(family->modelCount(), 1u);
  const std::wstring name = (*family->modelsBegin())->displayName();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].successful);
  EXPECT_EQ(results[0].details, L"Baseline Created");
  EXPECT_EQ(results[0].name, name);
  EXPECT_TRUE((*family->modelsBegin())->isTrained());
  EXPECT_EQ(first.lines, (std::vector<std::wstring>{L"Start training",
                                                     L"Please wait while Orvane is processing the data.",
                                                     L"If size of the data is large - it may take minutes or hours to finish.",
                                                     L"Cluster " + name, L"Reading the events",
                                                     L"Learning from 300 events",
                                                     L"Model " + name + L" : Baseline Created", L"End training"}));
  EXPECT_EQ(first.finished, 1);

  RecordingNotificator second;
  runBaselineWorker(runOf(*family, second));
  EXPECT_EQ(second.clustersCreated, 0);
  EXPECT_EQ(family->modelCount(), 1u);
  EXPECT_EQ(results.size(), 2u);
}

TEST_F(BaselineFamily, TooFewEventsFailTheClusterWithALineAndTheRunGoesOn) {
  writeSource(2);
  auto family = openFamily();
  RecordingNotificator notificator;
  runBaselineWorker(runOf(*family, notificator));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].successful);
  EXPECT_EQ(results[0].details, L"Process failed. The volume of data is insufficient.");
  EXPECT_TRUE(notificator.has(L"Training model " + results[0].name +
                              L" failed: Process failed. The volume of data is insufficient."));
  EXPECT_TRUE(notificator.has(L"End training"));
}

TEST_F(BaselineFamily, WithoutATrainingSourceTheRunSaysSoAndEnds) {
  writeSource(30);
  auto family = openFamily(10, false);
  RecordingNotificator notificator;
  runBaselineWorker(runOf(*family, notificator));
  // The Status table says it too, once the message has gone.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].name, L"Net1");
  EXPECT_FALSE(results[0].successful);
  EXPECT_EQ(results[0].details,
            L"Train failed: No Data Source with training data was specified. Training can not be performed.");
  EXPECT_EQ(notificator.lines.back(),
            L"No Data Source with training data was specified. Training can not be performed.");
  EXPECT_EQ(notificator.captions, std::vector<std::wstring>{L"No Training Data Source Specified"});
  EXPECT_EQ(notificator.finished, 1);
}

TEST_F(BaselineFamily, ClustersComeFromTheDistinctValuesAndManyAreAskedAboutFirst) {
  struct Case {
    int hosts;
    int answer;
    std::size_t clusters;
    std::size_t questions;
  };
  for (const Case& c : {Case{8, 0, 8, 0}, Case{1001, 0, 0, 1}}) {
    SCOPED_TRACE(c.hosts);
    fs::remove_all(root / "types");
    writeSource(c.hosts == 8 ? 300 : 1001, c.hosts);
    auto family = openFamily();
    Clusterization clusterization;
    clusterization.columnNames = {L"host"};
    family->configuration().saveClusterization(clusterization);
    RecordingNotificator notificator(0, c.answer);
    results.clear();
    runBaselineWorker(runOf(*family, notificator));
    EXPECT_EQ(family->modelCount(), c.clusters);
    EXPECT_EQ(notificator.questionsAfterClusters, std::vector<int>(c.questions, 0));
    EXPECT_EQ(results.size(), c.clusters);
    EXPECT_TRUE(notificator.has(L"Generate clusters"));
  }
}

TEST_F(BaselineFamily, AModelWithoutColumnsEndsTheRunWithItsReason) {
  writeSource(30);
  {
    XmlSerializer document(typeFolder + L"/Net1.xml", true, false);
    const ClusterSettings settings = testing::trainingSettings(10);
    document.saveModelColumns(ModelColumns{});
    document.saveSequenceSettings(settings.sequence);
    document.saveTrainingSettings(settings.training);
    document.commit();
  }
  auto family = openFamily();
  RecordingNotificator notificator;
  runBaselineWorker(runOf(*family, notificator));
  // The reason names the place where a custom model's columns are chosen.
  const std::wstring reason =
      L"Train failed: Can not train this model because it does not have columns. Choose its columns in Baseline "
      L"Settings \u2192 Advanced \u2192 Data Structure, then create the baseline again.";
  EXPECT_EQ(notificator.lines.back(), reason);
  EXPECT_EQ(notificator.finished, 1);
  // The Status table lists the cluster that failed, not nothing.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].successful);
  EXPECT_EQ(results[0].name, family->modelsBegin()->get()->displayName());
  EXPECT_EQ(results[0].details, reason);
}

// A failure that ends the training of a family of several clusters leaves a row for each, as a
// stop does: the failed cluster's with the reason, each after it saying that the run ended
// there and which baseline the cluster keeps; the table never reads as if the family had one.
TEST_F(BaselineFamily, AFailureEndingTheTrainingGivesEveryClusterARow) {
  std::vector<std::wstring> names;
  auto family = trainedByHost(*this, names);
  ASSERT_EQ(names.size(), 2u);

  for (const bool trained : {true, false}) {
    SCOPED_TRACE(trained ? "clusters with a baseline" : "clusters without one");
    if (!trained) family->resetTraining();
    {
      // The family's model loses its columns (the document as it stands, changed in that alone).
      XmlSerializer document(typeFolder + L"/Net1.xml", false, false);
      document.saveModelColumns(ModelColumns{});
      document.commit();
    }
    family = openFamily();
    results.clear();
    RecordingNotificator failing;
    runBaselineWorker(runOf(*family, failing));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].name, names[0]);
    EXPECT_EQ(results[0].details.rfind(L"Train failed: Can not train this model", 0), 0u) << toUtf8(results[0].details);
    EXPECT_EQ(results[1].name, names[1]);
    EXPECT_FALSE(results[1].successful || results[1].stopped);
    EXPECT_EQ(results[1].details, L"Not trained: the training ended at the failure of " + names[0] +
                                      (trained ? L"; this cluster keeps the baseline it had"
                                               : L"; this cluster has no baseline yet"));
    // Each row is the cluster's last training, of one run.
    const std::optional<RunOutcomeRecord> first = loadTrainingOutcome(**family->modelsBegin());
    const std::optional<RunOutcomeRecord> second = loadTrainingOutcome(**std::next(family->modelsBegin()));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->details, results[1].details);
    EXPECT_EQ(first->run, second->run);
  }
}

// A stop at any check ends the run: the end is sent once, nothing is listed after the stop but,
// inside the cluster's training, what the cluster keeps, and the cluster keeps the model it had.
// The Status table keeps the cluster's row, "Stopped", saying so.
TEST_F(BaselineFamily, AStopAtAnyCheckEndsTheRunAtOnce) {
  writeSource(300);
  std::int64_t checks = 0;
  {
    auto family = openFamily();
    RecordingNotificator counter(1000000000);
    runBaselineWorker(runOf(*family, counter));
    checks = counter.asked_;
    ASSERT_TRUE((*family->modelsBegin())->isTrained());
  }
  ASSERT_GT(checks, 5);
  int saidWhatStays = 0;
  for (std::int64_t k = 1; k <= checks; k += std::max<std::int64_t>(1, checks / 40)) {
    SCOPED_TRACE(k);
    auto family = openFamily(5);
    (*family->modelsBegin())->resetTraining();
    RecordingNotificator notificator(k);
    results.clear();
    runBaselineWorker(runOf(*family, notificator));
    EXPECT_EQ(notificator.finished, 1);
    ASSERT_GE(notificator.linesAtStop, 0);
    const std::vector<std::wstring> after(notificator.lines.begin() + notificator.linesAtStop, notificator.lines.end());
    if (!after.empty()) {
      EXPECT_EQ(after, std::vector<std::wstring>{L"Stopped; Net1 has no baseline yet: nothing was kept of this training"});
      ++saidWhatStays;
    }
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].stopped);
    EXPECT_FALSE(results[0].successful);
    EXPECT_EQ(results[0].details,
              after.empty()
                  ? L"Not trained: the training was stopped before this cluster, which has no baseline yet"
                  : L"Stopped while the cluster was trained: it has no baseline yet, and nothing of this training was "
                    L"kept");
    EXPECT_FALSE((*family->modelsBegin())->isTrained());
  }
  EXPECT_GT(saidWhatStays, 0) << "a stop inside the cluster's training says what the cluster keeps";
}

// A family of two clusters (one per host) with a baseline, trained again and stopped inside
// the second cluster's training, then inside the first's: every cluster has its row, the
// trained one "Successful", the others "Stopped" and keeping the baseline they had.
TEST_F(BaselineFamily, AStoppedTrainingGivesEachClusterARowSayingWhichBaselineItKeeps) {
  std::vector<std::wstring> names;
  auto family = trainedByHost(*this, names);
  ASSERT_EQ(names.size(), 2u);

  const std::wstring cutKept = L"Stopped while the cluster was trained: it keeps the baseline it had before this training";
  const std::wstring notRunKept = L"Not trained: the training was stopped before this cluster, which keeps the baseline it had";
  for (const std::size_t cut : {std::size_t{1}, std::size_t{0}}) {
    SCOPED_TRACE(cut);
    results.clear();
    RecordingNotificator stopping;
    // The stop comes once the cut cluster's events are being read.
    stopping.stopWhen = [&] {
      return std::count(stopping.lines.begin(), stopping.lines.end(), L"Reading the events") ==
             static_cast<std::ptrdiff_t>(cut + 1);
    };
    runBaselineWorker(runOf(*family, stopping));
    ASSERT_EQ(results.size(), 2u) << toUtf8(stopping.lines.back());
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(results[i].name, names[i]);
    if (cut == 1) {
      EXPECT_TRUE(results[0].successful);
      EXPECT_EQ(results[0].details, L"Baseline Created");
    } else {
      EXPECT_TRUE(results[1].stopped);
      EXPECT_EQ(results[1].details, notRunKept);
    }
    EXPECT_TRUE(results[cut].stopped);
    EXPECT_FALSE(results[cut].successful);
    EXPECT_EQ(results[cut].details, cutKept);
    EXPECT_FALSE(stopping.has(L"End training"));
    // Each cluster keeps its row as its last training, one run for both.
    std::vector<std::wstring> runs;
    std::size_t i = 0;
    for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it, ++i) {
      const std::optional<RunOutcomeRecord> kept = loadTrainingOutcome(**it);
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->status, results[i].successful ? RunStatus::Successful : RunStatus::Stopped);
      EXPECT_EQ(kept->details, results[i].details);
      EXPECT_EQ(kept->source, (root / "data" / "train.csv").wstring());
      runs.push_back(kept->run);
    }
    EXPECT_EQ(runs[0], runs[1]);
  }
}

// A first training of a family split by the values of a column that reads no event (a file of
// a header alone, or a period that holds none of the file's events) fails with "No data found",
// in the window and in the Status table, as an Analyze of such a source does, and makes no
// cluster: the family's baseline is as it was.
TEST_F(BaselineFamily, AFirstTrainingThatReadsNoEventFailsAndMakesNoCluster) {
  const struct {
    const char* name;
    std::string csv;
    bool lastWeek;  // the period: the last 7 days, before which every event lies
  } cases[] = {
      {"a header alone", "host,proto,port,bytes,when\n", false},
      {"a period without events",
       "host,proto,port,bytes,when\nh0,tcp,80,500,12/29/2009 10:00:00\nh1,udp,53,800,12/29/2009 10:00:05\n"
       "h0,tcp,443,1100,12/29/2009 10:00:09\nh1,tcp,80,510,12/29/2009 10:00:12\n",
       true},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path data = root / ("data-" + std::to_string(index));
    writeFile(data / "train.csv", c.csv);
    writeFile(data / "Schema.ini",
              "[train.csv]\nColNameHeader=True\nFormat=CSVDelimited\nCol1=host Text\nCol2=proto Text\n"
              "Col3=port Long\nCol4=bytes Double\nCol5=when DateTime\n");
    auto family = testing::openNet1Family(root / ("types-" + std::to_string(index++)), data);
    Clusterization clusterization;
    clusterization.columnNames = {L"host"};
    family->configuration().saveClusterization(clusterization);
    if (c.lastWeek) {
      TimePeriod lastWeek;
      lastWeek.setLastDays(7);
      family->configuration().saveTrainingDates(lastWeek, L"when");
    }
    results.clear();
    RecordingNotificator notificator;
    runBaselineWorker(runOf(*family, notificator));

    const std::wstring failed = L"Process failed. No data found. No cluster was made, and the baseline is as it was.";
    ASSERT_EQ(results.size(), 1u) << toUtf8(notificator.lines.back());
    EXPECT_EQ(results[0].name, L"Net1");
    EXPECT_FALSE(results[0].successful);
    EXPECT_FALSE(results[0].stopped);
    EXPECT_EQ(results[0].details, failed);
    EXPECT_TRUE(family->isEmpty()) << "no cluster made";
    EXPECT_TRUE(notificator.has(L"Train failed: " + failed));
    EXPECT_FALSE(notificator.has(L"End training")) << "a failed run does not end as a complete one";
    EXPECT_EQ(notificator.finished, 1);
  }
}

TEST_F(BaselineFamily, OneClusterRetrainsOverTheScopesFilterOnly) {
  writeSource(300);
  auto family = openFamily();
  ConcreteModel& model = **family->createCluster(std::make_shared<SingleCluster>(), L"");
  std::vector<TrainResult> rows;
  TrainingScope scope{family.get(), nullptr};
  trainSingleCluster(scope, model, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].successful);
  EXPECT_TRUE(model.isTrained());

  scope.filter = makeConditionClause(kFilterEqual, FilterCondition{false, 0, 0, L"port", Variant(std::int32_t{9})});
  trainSingleCluster(scope, model, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].details, L"Process failed. No data found.");
  EXPECT_TRUE(model.isTrained()) << "a failed retraining keeps the model";
}

// A source file that holds no event (its header alone; empty, blank lines only, an empty W3C log
// or one without #Fields, without a Schema.ini section) fails the cluster's training with "No
// data found" in its Status row, as any empty source does, and the cluster keeps its baseline.
TEST_F(BaselineFamily, ASourceFileWithoutEventsFailsTheTrainingWithNoDataFound) {
  writeSource(300);
  auto family = openFamily();
  RecordingNotificator first;
  runBaselineWorker(runOf(*family, first));
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].successful);
  for (const testing::SourceWithoutEvents& source : testing::kSourcesWithoutEvents) {
    SCOPED_TRACE(source.name);
    testing::useSourceWithoutEvents(*family, root / "data", source);
    results.clear();
    RecordingNotificator notificator;
    runBaselineWorker(runOf(*family, notificator));
    ASSERT_EQ(results.size(), 1u) << (notificator.lines.empty() ? "" : toUtf8(notificator.lines.back()));
    EXPECT_FALSE(results[0].successful);
    EXPECT_EQ(results[0].details, L"Process failed. No data found.");
    EXPECT_TRUE((*family->modelsBegin())->isTrained()) << "a failed retraining keeps the baseline";
  }
}

// The Net1 family with one analysis schema, a component file the stubs stand in for.
struct BaselineFamilyWithSchema : BaselineFamily {
  std::unique_ptr<FileSystemModelFamily> openFamilyWithStubSchema() {
    const fs::path script = fs::path(toUtf8(getModelsFolder())) / "stub.wsc";
    writeFile(script, "<component/>");
    auto family = openFamily();
    CustomSchemaMap schemas;
    schemas[L"script:" + fromUtf8(script.string())] = {};
    family->configuration().document()->saveCustomSchemas(getModelsFolder(), schemas);
    family->configuration().document()->commit();
    return family;
  }
};

TEST_F(BaselineFamilyWithSchema, TheFamilysSchemasTrainOnEachTrainedCluster) {
  writeSource(300);
  auto family = openFamilyWithStubSchema();
  testing::Stubs stubs;
  RecordingNotificator notificator;
  BaselineRun run = runOf(*family, notificator);
  run.schemaServices = [&] { return stubs.services(); };
  runBaselineWorker(run);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].successful);
  EXPECT_EQ(std::count(stubs.log->begin(), stubs.log->end(), L"schema.train"), 1);
  EXPECT_EQ(stubs.log->front(), L"model.getDataSource " + (*family->modelsBegin())->clusterGUID());
  EXPECT_EQ(stubs.log->back(), L"target.clearUp");
}

// A Stop that lands after the last check, while the new baseline is being published, does not
// make a publication that failed read as a stop: the run says it failed, with the reason, in
// the window and the Status table, and does not claim what the cluster keeps.
TEST_F(BaselineFamilyWithSchema, APublicationThatFailsAfterTheLastCheckIsAFailureThoughStopWasPressed) {
  writeSource(300);
  auto family = openFamilyWithStubSchema();
  const fs::path familyFolder = root / "types" / "Net1";

  // How many stop checks a whole run makes once the schemas have learnt (their target is let go
  // for the last time).
  std::int64_t checksAfterSchemas = -1;
  int targetsLetGo = 0;
  {
    testing::Stubs stubs;
    RecordingNotificator counter;
    counter.stopWhen = [&] { return checksAfterSchemas >= 0 && (++checksAfterSchemas, false); };
    stubs.target->onCall = [&](const std::wstring& name) {
      if (name == L"clearUp") checksAfterSchemas = 0, ++targetsLetGo;
    };
    BaselineRun run = runOf(*family, counter);
    run.schemaServices = [&] { return stubs.services(); };
    runBaselineWorker(run);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].successful);
  }
  ASSERT_GE(checksAfterSchemas, 1);
  results.clear();

  // Again, with Stop pressed right after the last of those checks and the model's file in the
  // way of its save.
  testing::Stubs stubs;
  RecordingNotificator notificator;
  std::int64_t checksLeft = -1;
  notificator.stopWhen = [&] { return checksLeft >= 0 && checksLeft-- == 0; };
  stubs.target->onCall = [&](const std::wstring& name) {
    if (name != L"clearUp" || --targetsLetGo > 0) return;
    for (const fs::directory_entry& file : fs::directory_iterator(familyFolder))
      if (file.path().extension() == ".xml") {
        fs::remove(file.path());
        fs::create_directories(file.path() / "in the way");
      }
    checksLeft = checksAfterSchemas;
  };
  BaselineRun run = runOf(*family, notificator);
  run.schemaServices = [&] { return stubs.services(); };
  runBaselineWorker(run);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].successful);
  EXPECT_EQ(results[0].details.rfind(L"Train failed: ", 0), 0u) << toUtf8(results[0].details);
  EXPECT_TRUE(notificator.has(results[0].details));
  for (const std::wstring& line : notificator.lines) EXPECT_EQ(line.find(L"Stopped;"), std::wstring::npos) << toUtf8(line);
  EXPECT_EQ(notificator.finished, 1);
}

TEST_F(BaselineFamily, ABuiltInFamilyNeedsItsTrustedNetworksBeforeAnyTraining) {
  writeSource(300);
  openFamily();
  // The family as a built-in model type makes it.
  const fs::path file = root / "types" / "Net1.xml";
  std::string document = readFile(file);
  document.replace(document.find("<MiningModel"), 12, "<MiningModel typeName=\"Firewall Traffic\"");
  writeFile(file, document);
  auto family = openFamily();
  ASSERT_TRUE(family->hasTypeName());
  CInterfaceChecker networks;
  networks.trusted.ipEntryEnabled = 0;
  networks.trusted.ipWithMaskEntryEnabled = 0;
  family->configuration().saveAddressLists(networks);

  RecordingNotificator refused;
  runBaselineWorker(runOf(*family, refused));
  EXPECT_TRUE(refused.has(L"Please, specify 'Trusted Interfaces' or 'Trusted IP networks'"));
  EXPECT_EQ(refused.captions, std::vector<std::wstring>{L"internal interfaces"});
  EXPECT_FALSE(refused.has(L"Please wait while Orvane is processing the data."));
  // The Status table keeps the refusal after its message has gone, with the family standing for
  // its clusters, which were not touched.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].name, L"Net1");
  EXPECT_FALSE(results[0].successful);
  EXPECT_EQ(results[0].details, L"Train failed: Please, specify 'Trusted Interfaces' or 'Trusted IP networks'");
  EXPECT_EQ(refused.finished, 1);
  results.clear();

  networks.trusted.dnsNameEntries.push_back({L"inside"});
  family->configuration().saveAddressLists(networks);
  RecordingNotificator accepted;
  runBaselineWorker(runOf(*family, accepted));
  EXPECT_TRUE(accepted.captions.empty());
  EXPECT_TRUE(accepted.has(L"Please wait while Orvane is processing the data."));
}

}  // namespace
}  // namespace orvane
