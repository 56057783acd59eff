// Training one cluster from a source into its model document.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "analysis/runs/cluster_training.h"

#include "analysis/engine/learning_memory.h"
#include "analysis/engine/parallel_for.h"
#include "tests/analysis/runs/training_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::TrainingFolder;
using testing::trafficSource;
using testing::trainingSettings;

// Raises the stop request at its k-th question (k = 0: never) and counts the questions.
class StopAtQuestion final : public INotificator {
 public:
  explicit StopAtQuestion(std::int64_t k) : k_(k) {}
  bool isAborted() const override { return ++asked_ == k_ || (k_ > 0 && asked_ > k_); }
  std::int64_t asked() const { return asked_; }

 private:
  std::int64_t k_;
  mutable std::atomic<std::int64_t> asked_{0};
};

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ClusterTraining : TrainingFolder {
  // The cluster's document once trained on 300 events with the options.
  std::string trainedDocument(const ClusterTrainingOptions& options) {
    auto source = trafficSource(300);
    auto cluster = openCluster();
    EXPECT_EQ(trainCluster(*source, *cluster, options).outcome, TrainingOutcome::Trained);
    cluster.reset();
    return fileText(folder / "cluster.xml");
  }
};

TEST_F(ClusterTraining, TrainsSavesAndKeepsAnAutomaticBasisCount) {
  ClusterTrainingOptions options;
  options.settings = trainingSettings(-1);
  std::vector<std::pair<TrainingStep, std::int64_t>> steps;
  options.progress = [&](TrainingStep s, std::int64_t events) { steps.emplace_back(s, events); };
  auto source = trafficSource(2500);
  TrainedCluster trained;
  {
    auto cluster = openCluster();
    trained = trainCluster(*source, *cluster, options);
  }
  ASSERT_EQ(trained.outcome, TrainingOutcome::Trained);
  EXPECT_EQ(trained.compiledEvents, 2500);
  EXPECT_FALSE(trained.basis.empty());
  EXPECT_LE(trained.basis.size(), 30u);
  EXPECT_EQ(trained.results.memberships.size(), trained.basis.size());
  for (float m : trained.results.memberships) {
    EXPECT_GT(m, 0.0f);
    EXPECT_LE(m, 1.0f);
  }
  // Each step with the events it works on: none read before compiling, the basis events saved.
  const auto basisEvents = static_cast<std::int64_t>(trained.basis.size());
  EXPECT_EQ(steps, (std::vector<std::pair<TrainingStep, std::int64_t>>{
                       {TrainingStep::Counting, 0}, {TrainingStep::Compiling, 0}, {TrainingStep::Memberships, 2500},
                       {TrainingStep::KernelMatrix, 2500}, {TrainingStep::Learning, 2500}, {TrainingStep::Saving, basisEvents}}));

  auto reopened = openCluster();
  ASSERT_TRUE(reopened->hasLearningResults());
  TrainingSettings stored;
  reopened->loadTrainingSettings(stored);
  EXPECT_EQ(stored.basisEventCount, -1);
  ModelStatistics statistics;
  LearningResults results;
  CompiledEventList basis;
  reopened->loadModelStatistics(options.settings.columns, statistics, true);
  reopened->loadBasisEventsList(statistics, results, basis);
  EXPECT_EQ(basis.size(), trained.basis.size());
  EXPECT_EQ(results.memberships, trained.results.memberships);
  EXPECT_EQ(results.xweights, trained.results.xweights);
}

TEST_F(ClusterTraining, TooLittleDataFailsWithoutTouchingTheModel) {
  struct Case {
    int events;
    std::int32_t maxLength;
    TrainingOutcome outcome;
  };
  for (const Case& c : {Case{0, 1, TrainingOutcome::NoData}, Case{2, 1, TrainingOutcome::InsufficientData},
                        Case{3, 1, TrainingOutcome::Trained}, Case{4, 5, TrainingOutcome::InsufficientData}}) {
    SCOPED_TRACE(c.events);
    fs::remove(folder / "cluster.xml");
    ClusterTrainingOptions options;
    options.settings = trainingSettings(0);
    options.settings.sequence.maxLength = c.maxLength;
    auto source = trafficSource(c.events);
    auto cluster = openCluster();
    cluster->commit();
    EXPECT_EQ(trainCluster(*source, *cluster, options).outcome, c.outcome);
    EXPECT_EQ(openCluster()->hasLearningResults(), c.outcome == TrainingOutcome::Trained);
  }
}

TEST_F(ClusterTraining, AModelWithoutColumnsIsRefused) {
  ClusterTrainingOptions options;
  auto source = trafficSource(10);
  auto cluster = openCluster();
  EXPECT_THROW(trainCluster(*source, *cluster, options), ModelWithoutColumns);
}

// A stop at any question the run asks ends it without a save: the model written before stays
// as it was, byte for byte.
TEST_F(ClusterTraining, AStopAtAnyCheckLeavesThePreviousModel) {
  ClusterTrainingOptions options;
  options.settings = trainingSettings(10);
  const std::string before = trainedDocument(options);
  options.settings.training.basisEventCount = 5;  // a save would change the document

  StopAtQuestion counter(0);
  options.stop = &counter;
  {
    auto source = trafficSource(300, 2);
    auto cluster = openCluster();
    ASSERT_EQ(trainCluster(*source, *cluster, options).outcome, TrainingOutcome::Trained);
  }
  const std::int64_t questions = counter.asked();
  ASSERT_GT(questions, 10);

  std::vector<std::int64_t> stops;
  for (std::int64_t k = 1; k <= 20; ++k) stops.push_back(k);
  for (std::int64_t k = 21; k <= questions; k += std::max<std::int64_t>(1, questions / 60)) stops.push_back(k);
  stops.push_back(questions);
  for (std::int64_t k : stops) {
    SCOPED_TRACE(k);
    std::ofstream(folder / "cluster.xml", std::ios::binary | std::ios::trunc) << before;
    StopAtQuestion stop(k);
    options.stop = &stop;
    auto source = trafficSource(300, 2);
    auto cluster = openCluster();
    EXPECT_EQ(trainCluster(*source, *cluster, options).outcome, TrainingOutcome::Stopped);
    EXPECT_EQ(fileText(folder / "cluster.xml"), before);
  }
}

// Learning that needs more memory than it may take ends before the matrix is made, with the
// figures, and the model written before stays as it was: by the rule the settings' page applies
// (the budget of the computer's memory) and, within it, by what other programs leave available
// now. Unknown figures are not second-guessed.
TEST_F(ClusterTraining, LearningTooLargeForTheMemoryIsRefusedWithWhatFitsAndKeepsThePreviousModel) {
  ClusterTrainingOptions options;
  options.settings = trainingSettings(10);
  const std::string before = trainedDocument(options);
  const unsigned threads = parallelThreadCount();
  const std::uint64_t needed = learningMemoryBytes(300, threads);
  const std::uint64_t roomy = needed * 2;  // a budget of 1.6 times the need
  struct Case {
    const char* what;
    MemoryStatus memory;
    bool inUseNow;
    std::uint64_t limit;
  };
  for (const Case c : {Case{"beyond the budget", {needed, needed * 4}, false, learningMemoryBudget(needed)},
                       Case{"just beyond what is available now", {roomy, needed - 1}, true, needed - 1},
                       Case{"a third available now", {roomy, needed / 3}, true, needed / 3}}) {
    SCOPED_TRACE(c.what);
    options.memory = c.memory;
    auto source = trafficSource(300);
    auto cluster = openCluster();
    try {
      trainCluster(*source, *cluster, options);
      ADD_FAILURE() << "learnt beyond the memory";
    } catch (const LearningTooLarge& e) {
      EXPECT_EQ(e.events, 300);
      EXPECT_EQ(e.neededBytes, needed);
      EXPECT_EQ(e.availableBytes, c.limit);
      EXPECT_EQ(e.inUseNow, c.inUseNow);
      EXPECT_EQ(e.totalBytes, c.memory.totalBytes);
      EXPECT_LT(e.fittingEvents, 300);
      EXPECT_LE(learningMemoryBytes(e.fittingEvents, threads), c.limit);
      EXPECT_GT(learningMemoryBytes(e.fittingEvents + 1, threads), c.limit);
    }
    EXPECT_EQ(fileText(folder / "cluster.xml"), before);
  }
  for (const MemoryStatus enough : {MemoryStatus{roomy, needed}, MemoryStatus{0, 0}, MemoryStatus{roomy, 0}}) {
    options.memory = enough;
    auto source = trafficSource(300);
    auto cluster = openCluster();
    EXPECT_EQ(trainCluster(*source, *cluster, options).outcome, TrainingOutcome::Trained)
        << enough.totalBytes << " " << enough.availableBytes;
  }
}

// The number of training events bounds every event learning takes, the precedents that join the
// source's events included; so the number the settings' page advises for a computer (the most
// its rule lets fit) is one the run learns with there, precedents and all.
TEST_F(ClusterTraining, TheSettingBoundsTheEventsLearntPrecedentsIncludedAndThePagesAdviceFits) {
  const unsigned threads = parallelThreadCount();
  // A computer whose budget holds about 250 events, and the most the page lets its user enter.
  const std::uint64_t total = learningMemoryBytes(250, threads) / 4 * 5;
  const std::int64_t advised = learningFit(1000000, total, threads).fittingEvents;
  ASSERT_GT(advised, 200);
  ASSERT_LT(advised, 300);
  ASSERT_TRUE(learningFit(advised, total, threads).fits);

  ClusterTrainingOptions options;
  options.settings = trainingSettings(10);
  options.settings.training.maxTrainingEvents = static_cast<std::int32_t>(advised);
  options.memory = MemoryStatus{total, total};
  {
    // Three precedents equal to no source event (their bytes lie far from any) join the
    // training; a fourth is not for training.
    PrecedentSet precedents;
    for (const auto& [bytes, included] : {std::pair{90000.0, true}, {91000.0, true}, {92000.0, true}, {93000.0, false}}) {
      Precedent precedent(3, 0.1f, included, 0.0);
      EventRow row(3, 0);
      row.values = {0.0f, 0.0f, static_cast<float>(bytes)};
      precedent.appendRow(row, nullptr);
      precedent.literalValues = {Variant(L"tcp"), Variant(std::int32_t{80}), Variant(bytes)};
      precedents.insert(std::move(precedent));
    }
    auto cluster = openCluster();
    cluster->saveModelColumns(options.settings.columns);
    cluster->savePrecedents(precedents);
    cluster->commit();
  }
  auto source = trafficSource(400);
  auto cluster = openCluster();
  const TrainedCluster trained = trainCluster(*source, *cluster, options);
  EXPECT_EQ(trained.outcome, TrainingOutcome::Trained);
  EXPECT_EQ(trained.compiledEvents + 3, advised) << "the source gives the room the precedents leave";
}

}  // namespace
}  // namespace orvane
