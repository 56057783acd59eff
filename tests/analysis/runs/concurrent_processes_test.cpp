// Two processes on one cluster at once, as two consoles (or a console and a script) are:
// results views opening and sorting while another process's runs publish new results over
// them never fail and always show one run's results; a trained cluster loaded while another
// process retrains it is one training, never statistics of one and basis events of the next.
//
// The round counts keep these to a few seconds; ORVANE_PROCESS_RACE_ROUNDS=<n> runs n rounds
// instead (the long form, run by hand).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/store/forwarding_serializers.h"
#include "analysis/store/xml_serializer.h"
#include "tests/analysis/runs/classified_cluster_fixture.h"
#include "tests/analysis/store/model_document_fixtures.h"
#include "tests/analysis/store/results_journal_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

int raceRounds(int fallback) {
  const char* text = ::getenv("ORVANE_PROCESS_RACE_ROUNDS");
  return text != nullptr && ::atoi(text) > 0 ? ::atoi(text) : fallback;
}

// Runs body in a process of its own, which exits with what body returns (1 when it throws).
pid_t inOtherProcess(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  return pid;
}

int exitCodeOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// For a sibling process: true until the parent has collected it.
bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

// For a child: true once it has ended, its exit code then in code.
bool ended(pid_t child, int& code) {
  int status = 0;
  if (::waitpid(child, &status, WNOHANG) != child) return false;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

// Events in each run's results: 20, 30, ... 60, in turn.
int publishedEvents(int round) { return 20 + round % 5 * 10; }

using testing::ClusterResultsObject;
using testing::TrainingFolder;

TEST_F(ClusterResultsObject, ViewsOpeningWhileAnotherProcessPublishesNeverFailAndShowOneRun) {
  results->releaseResults();
  const fs::path database = toUtf8(results->databasePath());
  const int rounds = raceRounds(50);
  const pid_t publisher = inOtherProcess([&] {
    for (int round = 0; round < rounds; ++round) testing::publishPortResults(database, publishedEvents(round));
    return 0;
  });
  // Each view opens the results, reads a row and sorts them by a column of their own (which
  // writes an index into the file), as a user clicking through reports does.
  auto viewer = [&](int index) {
    return inOtherProcess([&, index] {
      int openings = 0, failures = 0;
      std::string first;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
      while (running(publisher) && std::chrono::steady_clock::now() < deadline) {
        ClusterClassificationResults view(*report, *model, training.settings.columns, true);
        view.setColumns({L"port"}, false);
        try {
          const std::int32_t rows = view.rowCount();
          if (rows != kEvents && (rows < 20 || rows > 60 || rows % 10 != 0))
            throw std::runtime_error(std::to_string(rows) + " rows, which no run wrote");
          if (view.fetchRow(0).isNull()) throw std::runtime_error("the first row does not read");
          if (view.sortByColumn(1) != 0) throw std::runtime_error("the rows do not sort by port");
        } catch (const std::exception& e) {
          if (failures++ == 0) first = e.what();
        }
        ++openings;
      }
      std::ofstream(folder / ("viewer-" + std::to_string(index))) << openings << " " << failures << " " << first;
      return 0;
    });
  };
  const pid_t viewers[] = {viewer(0), viewer(1)};
  EXPECT_EQ(exitCodeOf(publisher), 0);
  int openings = 0;
  for (int index = 0; index < 2; ++index) {
    EXPECT_EQ(exitCodeOf(viewers[index]), 0);
    std::ifstream tally(folder / ("viewer-" + std::to_string(index)));
    int opened = 0, failed = -1;
    std::string first;
    tally >> opened >> failed;
    std::getline(tally, first);
    EXPECT_EQ(failed, 0) << "viewer " << index << ", " << failed << " of " << opened << " openings failed; the first:"
                         << first;
    openings += opened;
  }
  std::cout << rounds << " runs published, " << openings << " openings of their results meanwhile\n";
  EXPECT_GT(openings, rounds) << "the views did not overlap the runs";
  EXPECT_EQ(testing::resultsProblem(database, publishedEvents(rounds - 1)), "");
}

// Trainings 0 and 1 differ in each part a load reads: the statistics, the learning results
// beside the basis events, and the coordinate weights.
void saveGeneration(Serializer& cluster, const ModelColumns& columns, int generation) {
  ModelStatistics statistics = store_testing::realisticStatistics(columns);
  statistics[3].N = 3000 + generation;
  LearningResults results = store_testing::realisticResults();
  results.xcenter = static_cast<float>(generation);
  results.xweights[0] = static_cast<float>(generation);
  cluster.saveTraining(statistics, results, store_testing::realisticBasis(), PrecedentSet(), L"");
}

TEST_F(TrainingFolder, ALoadWhileAnotherProcessRetrainsReadsOneTraining) {
  ClusterSettings settings;
  settings.columns = store_testing::realisticColumns();
  DisconnectedXmlSerializer cluster(clusterPath(), false, false);
  {
    XmlSerializer document(clusterPath(), true, false);
    document.saveModelColumns(settings.columns);
    document.commit();
  }
  saveGeneration(cluster, settings.columns, 0);
  const int rounds = raceRounds(150);
  const pid_t trainer = inOtherProcess([&] {
    for (int round = 1; round <= rounds; ++round) saveGeneration(cluster, settings.columns, round % 2);
    return 0;
  });
  int loads = 0, mixed = 0, code = -1;
  std::string first;
  while (!ended(trainer, code)) {
    const TrainedCluster trained = loadTrainedCluster(cluster, settings);
    const double statistics = trained.statistics[3].N - 3000;
    if (statistics != trained.results.xcenter || statistics != trained.results.xweights.at(0)) {
      if (mixed++ == 0)
        first = "statistics of training " + std::to_string(statistics) + ", learning results of " +
                std::to_string(trained.results.xcenter) + ", weights of " + std::to_string(trained.results.xweights[0]);
    }
    ++loads;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(mixed, 0) << mixed << " of " << loads << " loads mixed two trainings; the first: " << first;
  std::cout << rounds << " trainings saved, " << loads << " loads meanwhile\n";
  EXPECT_GT(loads, 10);
}

}  // namespace
}  // namespace orvane
