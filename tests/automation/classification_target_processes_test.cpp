// A script's classification target and a console's classification runs of one cluster, in two
// processes at once: whichever publishes, the results stay one run's whole results, and every
// run of either ends whole (never a low-level database error because of the other process).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "automation/classification_target.h"
#include "automation/model_object.h"
#include "tests/analysis/store/port_results.h"
#include "tests/automation/model_store_fixture.h"
#include "tests/support/other_processes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Sequences of one script run, committed a few at a time as a long run's are.
constexpr int kSequences = 600;
constexpr int kSequencesPerCommit = 150;

std::string failureText(const std::exception& e) {
  if (const auto* com = dynamic_cast<const ComError*>(&e)) return toUtf8(com->description());
  return e.what();
}

TEST(ClassificationTargetBesideAConsole, AScriptsRunsOverlappingAConsolesPublishesAllEndWhole) {
  testing::FakeModelStore store;
  store.families.push_back(testing::webFamily());
  ComPtr<CModel> model = makeCom<CModel>();
  putProperty(*model, L"modelFolder", Variant(store.modelFolder()));
  putProperty(*model, L"name", Variant(L"Web"));
  const fs::path database = store.scratch.path() / toUtf8(L"cluster-" + testing::kFirstCluster + L".mdb");
  const fs::path tallies = store.scratch.path() / "tallies";
  fs::create_directory(tallies);
  const int rounds = testing::raceRounds(40);

  // The console: runs of the cluster one after the other.
  const pid_t console = testing::inOtherProcess([&] {
    int failures = 0;
    std::string first;
    for (int round = 0; round < rounds; ++round) {
      try {
        testing::publishPortResults(database, 20 + round % 5 * 10);
      } catch (const std::exception& e) {
        if (failures++ == 0) first = failureText(e);
      }
    }
    testing::writeTally(tallies / "console", rounds, failures, first);
    return 0;
  });

  // The script: runs of its own target into the same report folder while the console's go on.
  int runs = 0, failures = 0, code = -1;
  std::string first;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!testing::ended(console, code) && std::chrono::steady_clock::now() < deadline) {
    ++runs;
    auto target = makeCom<CClassificationTarget>();
    putProperty(*target, L"modelFolder", Variant(store.modelFolder()));
    putProperty(*target, L"targetFolder", Variant(store.modelFolder()));
    putProperty(*target, L"modelName", Variant(L"Web"));
    putProperty(*target, L"clusterGUID", Variant(testing::kFirstCluster));
    const Variant source = callMethod(*model, L"getDataSource", {Variant(testing::kFirstCluster)});
    try {
      target->setupSelfFor(source);
      for (int i = 1; i <= kSequences; ++i) {
        target->startNewSequence(source, Variant());
        if (i % kSequencesPerCommit == 0) target->store().flush();
      }
      target->clearUp(0);
    } catch (const std::exception& e) {
      if (failures++ == 0) first = failureText(e);
    }
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(failures, 0) << failures << " of " << runs << " script runs failed; the first: " << first;
  const testing::Tally consoleTally = testing::readTally(tallies / "console");
  EXPECT_EQ(consoleTally.failures, 0) << consoleTally.failures << " of " << rounds
                                      << " console runs failed; the first:" << consoleTally.first;
  std::cout << rounds << " console runs, " << runs << " script runs meanwhile\n";
  EXPECT_GT(runs, 1) << "the script's runs did not overlap the console's";

  // Whose ever results stand, they are whole.
  const std::string script = testing::resultsProblem(database, kSequences, "M_cluster 1");
  bool consoleWhole = false;
  for (int events = 20; events <= 60; events += 10) consoleWhole |= testing::resultsProblem(database, events) == "";
  EXPECT_TRUE(script.empty() || consoleWhole) << "the script's results: " << script;
}

}  // namespace
}  // namespace orvane
