// The progress window's lines without a window: elapsed times, the running line, the end.
#include <gtest/gtest.h>

#include "console/runs/progress_log.h"

namespace orvane {
namespace {

using std::chrono::seconds;

// A default steady time serves as the run's start, so each later time is kStart plus the seconds
// the test wants to appear as elapsed.
const SteadyTime kStart{};

TEST(ProgressLog, ElapsedTimesShowDaysHoursMinutesAndSeconds) {
  // Days are not capped at two digits, for example 8640000 s is 100 whole days, and 90061 s is
  // 86400 + 3600 + 60 + 1, so 1:01:01:01; a negative span shows as zero.
  for (const auto& [span, text] : {std::pair<long, const wchar_t*>{0, L"0:00:00:00"}, {65, L"0:00:01:05"},
                                   {137, L"0:00:02:17"}, {86399, L"0:23:59:59"}, {90061, L"1:01:01:01"},
                                   {8640000, L"100:00:00:00"}, {-5, L"0:00:00:00"}})
    EXPECT_EQ(formatElapsed(seconds(span)), text) << span;
}

TEST(ProgressLog, TheRunningLineFollowsPhaseAndProgressLinesButNotOthers) {
  ProgressLog log(kStart);
  log.tick(kStart + seconds(1));
  EXPECT_TRUE(log.lines().empty()) << "a tick on an empty list adds no running line";

  log.addLine(L"Start training", LineKind::Phase, kStart + seconds(2));
  EXPECT_EQ(log.lines(), (std::vector<std::wstring>{L"Start training", L"Time elapsed : 0:00:00:02"}));
  log.addLine(L"Cluster a", LineKind::Progress, kStart + seconds(3));
  EXPECT_EQ(log.lines(), (std::vector<std::wstring>{L"Start training", L"Cluster a", L"Time elapsed : 0:00:00:03"}));
  // A Refresh line goes below the running line, yet the running line still takes the new time, 4
  // s.
  log.addLine(L"quiet", LineKind::Refresh, kStart + seconds(4));
  EXPECT_EQ(log.lines(), (std::vector<std::wstring>{L"Start training", L"Cluster a", L"Time elapsed : 0:00:00:04",
                                                    L"quiet"}));
  // A kind outside Phase, Progress and Refresh is appended but leaves the running line at its last
  // time.
  log.addLine(L"other kind", static_cast<LineKind>(3), kStart + seconds(5));
  EXPECT_EQ(log.lines().back(), L"other kind");
  EXPECT_EQ(log.lines()[2], L"Time elapsed : 0:00:00:04");
  // A tick rewrites the running line in place at its current index rather than adding one.
  log.tick(kStart + seconds(65));
  EXPECT_EQ(log.lines()[2], L"Time elapsed : 0:00:01:05");

  // With elapsed time switched off, later lines go to the end and ticks no longer touch the
  // running line.
  log.showElapsedTime(false);
  log.addLine(L"Model a : Baseline Created", LineKind::Phase, kStart + seconds(70));
  log.tick(kStart + seconds(71));
  EXPECT_EQ(log.lines()[2], L"Time elapsed : 0:00:01:05");
  EXPECT_EQ(log.lines().back(), L"Model a : Baseline Created");
}

TEST(ProgressLog, TheEndReplacesTheRunningLineByTheTotalAndDropsLaterLines) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped);
    ProgressLog log(kStart);
    log.addLine(L"Start training", LineKind::Phase, kStart + seconds(1));
    if (stopped) {
      EXPECT_TRUE(log.requestStop());
      EXPECT_FALSE(log.requestStop()) << "a second press changes nothing";
      EXPECT_EQ(log.state(), ProgressLog::State::StopRequested);
    }
    // A stop puts "Aborted by user" before the total, which takes the running line's place.
    log.finish(kStart + seconds(65));
    std::vector<std::wstring> expected{L"Start training"};
    if (stopped) expected.push_back(L"Aborted by user");
    expected.push_back(L"Total time elapsed: 0:00:01:05");
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(log.state(), ProgressLog::State::Finished);

    // Once finished, new lines, ticks, a second finish and stop requests all leave the lines
    // unchanged.
    log.addLine(L"late", LineKind::Progress, kStart + seconds(66));
    log.tick(kStart + seconds(67));
    log.finish(kStart + seconds(68));
    EXPECT_FALSE(log.requestStop());
    EXPECT_EQ(log.lines(), expected);
  }
}

}  // namespace
}  // namespace orvane
