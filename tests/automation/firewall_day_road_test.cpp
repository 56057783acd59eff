// A generated day of ordinary traffic with scans and beacons planted in it, through the three
// firewall components as the console runs them: trained on the day before, classifying the day,
// the analyst marking two findings, and the day classified twice more.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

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

std::string describe(std::int32_t id, const testing::MarkAfterRun& m) {
  return "event " + std::to_string(id) + " marked " + std::to_string(m.mark) + (m.markedAFinding ? " (a finding)" : "") +
         ": now " + std::to_string(m.membership) + (m.finding ? ", a finding" : "") +
         (m.decidedByMark ? ", decided by the mark " + std::to_string(m.recordedMark) : ", not decided by a mark");
}

// What a mark must look like after a later Analyze: the line the benchmark's full day prints
// and the road below both judge by it.
TEST(FirewallDayMarks, AGoodMarkStandsAsMarkedABadMarkOnAFindingKeepsItWhereTheAnalysesRankIt) {
  using testing::kBadMark, testing::kGoodMark;
  struct Case {
    const char* what;
    testing::MarkAfterRun after;
    bool stood;
  };
  const float ranked = 9.2388916e-11f;  // the late scan's marked event on the full day
  for (const Case& c : std::vector<Case>{
           {"Good, as marked", {kGoodMark, true, true, kGoodMark, false, kGoodMark}, true},
           {"Good, ranked again among the findings", {kGoodMark, true, true, kGoodMark, true, ranked}, false},
           {"Good, the mark forgotten", {kGoodMark, true, false, -1, false, 0.6f}, false},
           {"Bad on a finding, where the analyses rank it", {kBadMark, true, true, kBadMark, true, ranked}, true},
           {"Bad on a finding, first of the findings", {kBadMark, true, true, kBadMark, true, 0.0f}, true},
           {"Bad on a finding, moved to the mark", {kBadMark, true, true, kBadMark, true, kBadMark}, false},
           {"Bad on a finding, no longer one", {kBadMark, true, true, kBadMark, false, kBadMark}, false},
           {"Bad on a finding, the recorded mark changed", {kBadMark, true, true, 0.5f, true, ranked}, false},
           {"Bad on an ordinary event, as marked", {kBadMark, false, true, kBadMark, false, kBadMark}, true},
           {"Bad on an event gone from the results", {kBadMark, true, false, -1, false, -1}, false}}) {
    EXPECT_EQ(testing::markStood(c.after), c.stood) << c.what;
  }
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
    for (const auto& [id, after] : run.marksAfterRun())
      EXPECT_TRUE(testing::markStood(after)) << describe(id, after);
    for (int item : {testing::kFastScan3PerSecond, testing::kFastSweep, testing::kPublicCrossingScan})
      EXPECT_EQ(run.figures.items.at(item).firstRow, first.items.at(item).firstRow) << testing::dayItemName(item);
  }
}

}  // namespace
}  // namespace orvane
