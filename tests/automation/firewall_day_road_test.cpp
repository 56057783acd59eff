// A generated day of ordinary traffic with scans and beacons planted in it, through the three
// firewall components as the console runs them: trained on the day before, classifying the day,
// the analyst marking two findings, and the day classified twice more.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/automation/firewall_day_run.h"

namespace orvane {
namespace {

using testing::DayFigures;
using testing::FirewallDayRun;

void print(const DayFigures& figures) {
  std::cout << "planted item: found / planted, first row in the list, events among its first " << testing::kListRows
            << " rows, by\n";
  for (int item = 1; item <= testing::kDayItemCount; ++item) {
    const auto& f = figures.items.at(item);
    std::cout << "  " << testing::dayItemName(item) << ": " << f.found << " / " << f.planted << ", row " << f.firstRow
              << ", " << f.inList << " listed, ";
    for (const auto& agent : f.agents) std::cout << toUtf8(agent) << "; ";
    std::cout << "\n";
  }
  std::cout << "background flagged: " << figures.background.size() << " of " << figures.events << " events ("
            << figures.backgroundPercent() << " %)\n";
  for (const std::wstring& row : figures.background) std::cout << "  " << toUtf8(row) << "\n";
}

TEST(FirewallDayRoad, EveryPlantedScanIsFoundAndListedTheBackgroundStaysQuietAndTheMarksStand) {
  FirewallDayRun run(testing::shortDay());
  run.train();
  run.analyze();
  const DayFigures first = run.figures;
  print(first);
  // What the analyses found and how the results rank it, as they did before their passes moved
  // into fewer and cheaper calls.
  EXPECT_EQ(run.resultsDigest(), 0xde04640c61876a32ull) << std::hex << run.resultsDigest();

  // The chatty pair cannot be a beacon and is left out, and training says so; the day's
  // classification does not say it again.
  const std::wstring chatty = L"(the busiest: " + fromUtf8(testing::kChattyHost) + L" to " +
                              fromUtf8(testing::kChattyServer) + L" port 8080, 7200 calls, up to ";
  ASSERT_EQ(first.trainingNotes.size(), 1u);
  EXPECT_NE(first.trainingNotes.front().find(chatty), std::wstring::npos) << toUtf8(first.trainingNotes.front());
  EXPECT_EQ(first.notes, std::vector<std::wstring>{});

  // Browsers' page loads, visitors and the regular rounds are no findings.
  EXPECT_LT(first.backgroundPercent(), 0.05);
  EXPECT_EQ(first.repeated, std::vector<std::wstring>{}) << "one finding per event";
  const std::set<std::wstring> slow{L"Slow scan recognition"}, fast{L"Fast scan recognition"},
      periodic{L"Periodic sequences"};
  for (const auto& [item, agents] : std::vector<std::pair<int, std::set<std::wstring>>>{
           {testing::kFastScan, fast},
           {testing::kSlowScan, slow},
           {testing::kSweep, slow},
           {testing::kBeacon, periodic},
           {testing::kFastScan3PerSecond, fast},
           {testing::kFastScan10PerSecond, fast},
           {testing::kRandomOrderScan, fast},
           {testing::kFastSweep, fast},
           {testing::kPublicCrossingScan, slow},
           {testing::kScanAtHistoryBound, slow},
           {testing::kLateScan, slow}}) {
    SCOPED_TRACE(testing::dayItemName(item));
    const auto& f = first.items.at(item);
    EXPECT_EQ(f.found, f.planted);
    EXPECT_EQ(f.agents, agents);
    // However long the scans before it, each finding shows among the first three rows of every
    // finding, so within the list's rows.
    EXPECT_GE(f.firstRow, 1u);
    EXPECT_LE(f.firstRow, 3 * first.findings);
    EXPECT_LE(f.firstRow, testing::kListRows);
  }
  // A call that strays by a second changes the whole-second interval the periodic search
  // groups by: no run of twelve equal intervals remains.
  EXPECT_EQ(first.items.at(testing::kJitteredBeacon).found, 0);

  // The analyst marks the slow scan's first row Good and the late scan's Bad. Through the next
  // two runs the Good mark stands as marked, the Bad-marked event stays among the findings
  // (never rated less severe than the analyses rate it), and the findings keep their places
  // otherwise.
  run.markFindings(testing::kSlowScan, testing::kLateScan);
  ASSERT_EQ(run.marks.size(), 2u);
  for (int again = 0; again < 2; ++again) {
    SCOPED_TRACE(again);
    run.analyze();
    const std::map<std::int32_t, float> now = run.markedMemberships();
    for (const auto& [id, mark] : run.marks) {
      if (mark == testing::kGoodMark) {
        EXPECT_EQ(now.at(id), mark);
      } else {
        EXPECT_GE(now.at(id), 0.0f);
        EXPECT_LT(now.at(id), 1e-7f);
      }
    }
    for (int item : {testing::kFastScan3PerSecond, testing::kFastSweep, testing::kPublicCrossingScan})
      EXPECT_EQ(run.figures.items.at(item).firstRow, first.items.at(item).firstRow) << testing::dayItemName(item);
  }
}

}  // namespace
}  // namespace orvane
