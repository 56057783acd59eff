// Two processes on one cluster at once, as two consoles (or a console and a script) are:
// results views opening and sorting while another process's runs publish new results over
// them never fail and always show one run's results; a trained cluster loaded while another
// process retrains it is one training, never statistics of one and basis events of the next.
//
// Other processes starting meanwhile (whose start-up repair looks at the report folder) never
// take a run still going for a cut one.
//
// The round counts keep these to a few seconds (tests/support/other_processes.h).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "analysis/runs/cluster_classification.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/store/forwarding_serializers.h"
#include "analysis/store/unfinished_results.h"
#include "analysis/store/xml_serializer.h"
#include "platform/win32/live_work_lock.h"
#include "tests/analysis/runs/classified_cluster_fixture.h"
#include "tests/analysis/store/model_document_fixtures.h"
#include "tests/analysis/store/results_journal_fixture.h"
#include "tests/support/other_processes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

using testing::ended;
using testing::exitCodeOf;
using testing::inOtherProcess;
using testing::raceRounds;
using testing::readTally;
using testing::running;
using testing::Tally;
using testing::writeTally;

// Events in each run's results: 20, 30, ... 60, in turn.
int publishedEvents(int round) { return 20 + round % 5 * 10; }

using testing::ClusterResultsObject;
using testing::TrainingFolder;

// Each view opens the results, reads a row and sorts them by a column of their own (which
// writes an index into the file), as a user clicking through reports does, for as long as the
// publisher runs; its tally ("<openings> <failures> <first failure>") goes to a file.
pid_t viewerProcess(const ClusterResultsObject& f, pid_t publisher, const fs::path& tally) {
  return inOtherProcess([&f, publisher, tally] {
    int openings = 0, failures = 0;
    std::string first;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (running(publisher) && std::chrono::steady_clock::now() < deadline) {
      ClusterClassificationResults view(*f.report, *f.model, f.training.settings.columns, true);
      view.setColumns({L"port"}, false);
      try {
        const std::int32_t rows = view.rowCount();
        if (rows != ClusterResultsObject::kEvents && (rows < 20 || rows > 60 || rows % 10 != 0))
          throw std::runtime_error(std::to_string(rows) + " rows, which no run wrote");
        if (view.fetchRow(0).isNull()) throw std::runtime_error("the first row does not read");
        if (view.sortByColumn(1) != 0) throw std::runtime_error("the rows do not sort by port");
      } catch (const std::exception& e) {
        if (failures++ == 0) first = e.what();
      }
      ++openings;
    }
    writeTally(tally, openings, failures, first);
    return 0;
  });
}

TEST_F(ClusterResultsObject, ViewsOpeningWhileAnotherProcessPublishesNeverFailAndShowOneRun) {
  results->releaseResults();
  const fs::path database = toUtf8(results->databasePath());
  const int rounds = raceRounds(50);
  const pid_t publisher = inOtherProcess([&] {
    for (int round = 0; round < rounds; ++round) testing::publishPortResults(database, publishedEvents(round));
    return 0;
  });
  const pid_t viewers[] = {viewerProcess(*this, publisher, folder / "viewer-0"),
                           viewerProcess(*this, publisher, folder / "viewer-1")};
  EXPECT_EQ(exitCodeOf(publisher), 0);
  int openings = 0;
  for (int index = 0; index < 2; ++index) {
    EXPECT_EQ(exitCodeOf(viewers[index]), 0);
    const Tally tally = readTally(folder / ("viewer-" + std::to_string(index)));
    EXPECT_EQ(tally.failures, 0) << "viewer " << index << ", " << tally.failures << " of " << tally.attempts
                                 << " openings failed; the first:" << tally.first;
    openings += tally.attempts;
  }
  std::cout << rounds << " runs published, " << openings << " openings of their results meanwhile\n";
  EXPECT_GT(openings, rounds) << "the views did not overlap the runs";
  EXPECT_EQ(testing::resultsProblem(database, publishedEvents(rounds - 1)), "");
}

// Other processes opening the models folder repair the report folder at their start, again and
// again, while a run publishes and views open: the run's unfinished results are never taken for
// a cut run's, and no start lists a repair (nothing was cut).
TEST_F(ClusterResultsObject, ARunPublishesWhileViewsOpenAndOtherProcessesStartAgainAndAgain) {
  results->releaseResults();
  const fs::path database = toUtf8(results->databasePath());
  const std::wstring reportFolder = fromUtf8(database.parent_path().string());
  const int rounds = raceRounds(30);
  // Where the file system makes nameless files, and as where it makes none (the run's file is
  // then made under its name).
  for (const bool namelessRefused : {false, true}) {
    SCOPED_TRACE(namelessRefused ? "without nameless files" : "as the file system allows");
    refuseNamelessFiles(namelessRefused);
    const pid_t publisher = inOtherProcess([&] {
      int failures = 0;
      std::string first;
      for (int round = 0; round < rounds; ++round) {
        try {
          testing::publishPortResults(database, publishedEvents(round));
        } catch (const std::exception& e) {
          if (failures++ == 0) first = e.what();
        }
      }
      writeTally(folder / "publisher", rounds, failures, first);
      return 0;
    });
    refuseNamelessFiles(false);
    const pid_t viewers[] = {viewerProcess(*this, publisher, folder / "viewer-0"),
                             viewerProcess(*this, publisher, folder / "viewer-1")};
    auto starter = [&](int index) {
      return inOtherProcess([&, index] {
        int starts = 0, repaired = 0;
        std::string first;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (running(publisher) && std::chrono::steady_clock::now() < deadline) {
          for (const std::wstring& line : repairCutResults(reportFolder))
            if (repaired++ == 0) first = toUtf8(line);
          ++starts;
        }
        writeTally(folder / ("starter-" + std::to_string(index)), starts, repaired, first);
        return 0;
      });
    };
    const pid_t starters[] = {starter(0), starter(1)};
    EXPECT_EQ(exitCodeOf(publisher), 0);
    const Tally published = readTally(folder / "publisher");
    EXPECT_EQ(published.failures, 0) << published.failures << " of " << rounds
                                     << " runs failed to publish; the first:" << published.first;
    int openings = 0, starts = 0;
    for (int index = 0; index < 2; ++index) {
      EXPECT_EQ(exitCodeOf(viewers[index]), 0);
      EXPECT_EQ(exitCodeOf(starters[index]), 0);
      const Tally viewed = readTally(folder / ("viewer-" + std::to_string(index)));
      EXPECT_EQ(viewed.failures, 0) << "viewer " << index << ", " << viewed.failures << " of " << viewed.attempts
                                    << " openings failed; the first:" << viewed.first;
      const Tally started = readTally(folder / ("starter-" + std::to_string(index)));
      EXPECT_EQ(started.failures, 0) << "starter " << index << " listed " << started.failures << " repairs in "
                                     << started.attempts << " starts; the first:" << started.first;
      openings += viewed.attempts;
      starts += started.attempts;
    }
    std::cout << rounds << " runs published, " << openings << " openings of their results and " << starts
              << " starts meanwhile\n";
    EXPECT_GT(starts, rounds) << "the starts did not overlap the runs";
    EXPECT_EQ(testing::resultsProblem(database, publishedEvents(rounds - 1)), "");
  }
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
