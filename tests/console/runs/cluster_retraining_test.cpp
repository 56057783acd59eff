// Retraining one cluster of the trained cluster page: it can be stopped at every stop point of a
// full run, and a stop before the save leaves the family's files byte for byte as they were;
// without a training source it says so and adds no row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "analysis/store/model_tree.h"
#include "tests/console/runs/baseline_fixture.h"

namespace orvane {
namespace {

using testing::BaselineFamily;
using testing::RecordingNotificator;
namespace fs = std::filesystem;

class Retraining : public BaselineFamily {
 protected:
  // Every file of the family's folder by name, with its bytes, but the record of the last
  // training's outcome, which every run replaces.
  std::map<std::string, std::string> familyFiles(const ModelFamily& family) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(toUtf8(family.folderPath())))
      if (entry.is_regular_file() && entry.path().extension() != ".outcome")
        files[entry.path().filename().string()] = readFile(entry.path());
    return files;
  }
  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(Retraining, AStopBeforeTheSaveLeavesTheClusterFilesAsTheyWere) {
  writeSource(300);
  auto family = openFamily(5);
  ConcreteModel& model = **family->createCluster(std::make_shared<SingleCluster>(), L"");
  // The stopped runs train on part of the data, so that a run that did not stop would change
  // the model the whole data gave.
  const TrainingScope part{family.get(),
                           makeConditionClause(kFilterEqual, FilterCondition{false, 0, 0, L"port", Variant(std::int32_t{80})})};
  std::vector<TrainResult> rows;
  RecordingNotificator counter(1000000000);
  trainSingleCluster(part, model, rows, &counter);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0].successful);
  const std::int64_t checks = counter.asked_;
  ASSERT_GT(checks, 5);
  trainSingleCluster({family.get(), nullptr}, model, rows);
  ASSERT_TRUE(rows.back().successful);
  const auto before = familyFiles(*family);

  // The model is saved after the last check, with what else learns from the cluster: a stop at
  // any check, the last one included, keeps the cluster's files as they were.
  std::vector<std::int64_t> stops;
  for (std::int64_t k = 1; k < checks; k += std::max<std::int64_t>(1, checks / 40)) stops.push_back(k);
  stops.push_back(checks);
  for (const std::int64_t k : stops) {
    SCOPED_TRACE(k);
    RecordingNotificator stopping(k);
    rows.clear();
    trainSingleCluster(part, model, rows, &stopping);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(familyFiles(*family), before);
  }
  RecordingNotificator unstopped;
  rows.clear();
  trainSingleCluster(part, model, rows, &unstopped);
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_NE(familyFiles(*family), before) << "the same run, not stopped, saves the new model";
}

TEST_F(Retraining, WithoutATrainingSourceItSaysSoAndAddsNoRow) {
  writeSource(300);
  auto family = openFamily(5, false);
  ConcreteModel& model = **family->createCluster(std::make_shared<SingleCluster>(), L"");
  std::vector<TrainResult> rows;
  RecordingNotificator notificator;
  runRetrainingWorker({family.get(), nullptr}, model, rows, notificator);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(notificator.captions, std::vector<std::wstring>{L"No Training Data Source Specified"});
  EXPECT_EQ(notificator.finished, 1);
  EXPECT_FALSE(model.isTrained());
}

}  // namespace
}  // namespace orvane
