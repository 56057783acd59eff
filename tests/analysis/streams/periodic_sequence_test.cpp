/*
 * Tests the periodic search end to end, then each stage it is built from: the interval grouper
 * that turns a group's events into intervals within the bounds, the memory table with its size
 * limit, the interval table read as a source, the sequence builder, and the interval recognizer
 * that builds one period's sequences at a time. Events become rows of Pair, Time and RecId through
 * the test table source. The search reports through a dumper that records each sequence, its
 * period and where each group ended. The settings name the columns in lower case while the rows
 * use capitalised names, so these tests also expect the search to find its columns despite the
 * case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/base/notificator.h"
#include "platform/oleaut/com_error.h"
#include "analysis/streams/interval_grouper.h"
#include "analysis/streams/interval_recognizer.h"
#include "analysis/streams/interval_table_source.h"
#include "analysis/streams/periodic_sequence_search.h"
#include "tests/analysis/streams/table_source.h"

namespace orvane {
namespace {

using testing::at;
using testing::TableSource;
using Ids = std::vector<std::int32_t>;

struct Event {
  const wchar_t* group;
  double seconds;
  std::int32_t id;
};

TableSource events(const std::vector<Event>& rows) {
  std::vector<std::vector<Variant>> table;
  for (const Event& e : rows) table.push_back({Variant(e.group), at(e.seconds), Variant(e.id)});
  return TableSource({L"Pair", L"Time", L"RecId"}, std::move(table));
}

// Gives count events of one group, period seconds apart from start, with consecutive ids from
// firstId; beacon(L"a", 3, 60, 5, 100) gives times 100, 160, 220 with ids 5, 6, 7.
std::vector<Event> beacon(const wchar_t* group, int count, double period, int firstId = 1,
                          double start = 0) {
  std::vector<Event> rows;
  for (int i = 0; i < count; ++i) rows.push_back({group, start + period * i, firstId + i});
  return rows;
}

class RecordingSequences : public PeriodicSequenceDumper {
 public:
  bool dumpSequence(const Ids& ids, double period) override {
    sequences.push_back(ids);
    periods.push_back(period);
    return true;
  }
  // Only groups that reported a sequence call this, so groupEnds can be shorter than the number of
  // groups.
  void groupDone() override { groupEnds.push_back(sequences.size()); }
  std::vector<Ids> sequences;
  std::vector<double> periods;
  // The number of sequences reported when each group was done.
  std::vector<std::size_t> groupEnds;
};

PeriodicSequenceSettings searchSettings(double shortest, double longest, std::int32_t length) {
  PeriodicSequenceSettings s;
  s.recordIdColumn = L"recid";
  s.timestampColumn = L"time";
  s.groupingColumns = {L"pair"};
  s.shortestSeconds = shortest;
  s.longestSeconds = longest;
  s.shortestSequenceLength = length;
  return s;
}

// range(2, 4, 2) gives 2, 4, 6, 8.
Ids range(std::int32_t first, std::int32_t count, std::int32_t step = 1) {
  Ids ids;
  for (std::int32_t i = 0; i < count; ++i) ids.push_back(first + i * step);
  return ids;
}

// A group's sequences come together, and the dumper hears when a group that reported any is
// done: a beacon at 60 s reports its multiples too (length 12 each at 120 s), a group too short
// for a sequence reports nothing and is not announced.
TEST(PeriodicSequences, EachGroupThatReportedSequencesIsDoneBeforeTheNextOneReports) {
  // Group a at 60 s gives ids 1 to 24 at 60 s and two chains of 12 at 120 s, odd and even ids; the
  // 180 s and 240 s chains have only 8 and 6 events. Group b has too few events for any sequence.
  // Group c gives one chain of 13 at 300 s.
  std::vector<Event> rows = beacon(L"a", 24, 60, 1);
  for (const Event& e : beacon(L"b", 5, 60, 100)) rows.push_back(e);
  for (const Event& e : beacon(L"c", 13, 300, 200)) rows.push_back(e);
  TableSource source = events(rows);
  RecordingSequences dumper;
  const PeriodicSearchResult result = findPeriodicSequences(source, searchSettings(1, 300, 12), dumper);
  EXPECT_EQ(dumper.periods, (std::vector<double>{60, 120, 120, 300}));
  // Group a ends after three sequences and c after four; b is not announced.
  EXPECT_EQ(dumper.groupEnds, (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(result.groups, 3);
}

TEST(PeriodicSequences, AnHourOfMinuteBeatsIsOneSequenceAndItsMultiplesAreTooShort) {
  // At 120 s the 61 beats split into chains of 31 and 30, both shorter than 50, so only the 60 s
  // chain is reported.
  TableSource source = events(beacon(L"a", 61, 60));
  RecordingSequences dumper;
  const PeriodicSearchResult result = findPeriodicSequences(source, searchSettings(1, 300, 50), dumper);
  EXPECT_EQ(dumper.sequences, std::vector<Ids>{range(1, 61)});
  EXPECT_EQ(dumper.periods, std::vector<double>{60.0});
  EXPECT_EQ(result.groups, 1);
  // Every row is read, including those of a group that reports nothing.
  EXPECT_EQ(result.rows, 61);
  EXPECT_TRUE(source.atEof());
}

TEST(PeriodicSequences, EachGroupIsSearchedOnItsOwnAndRowsOfAGroupMustBeAdjacent) {
  // Group b interrupts a, so a's two halves are two groups of 30 beats.
  std::vector<Event> rows = beacon(L"a", 30, 300);
  // The second run of a starts at 9000 s, long past the 300 s bound, but the search still counts
  // it as a third group because b stands between the two runs.
  for (const Event& e : beacon(L"b", 12, 300, 100)) rows.push_back(e);
  for (const Event& e : beacon(L"a", 30, 300, 200, 9000)) rows.push_back(e);
  TableSource source = events(rows);
  RecordingSequences dumper;
  const PeriodicSearchResult result = findPeriodicSequences(source, searchSettings(1, 300, 10), dumper);
  EXPECT_EQ(result.groups, 3);
  EXPECT_EQ(dumper.sequences, (std::vector<Ids>{range(1, 30), range(100, 12), range(200, 30)}));

  TableSource again = events(rows);
  RecordingSequences strict;
  // The longest group has 30 events, so a shortest length of 31 leaves nothing to report.
  findPeriodicSequences(again, searchSettings(1, 300, 31), strict);
  EXPECT_TRUE(strict.sequences.empty());
}

TEST(PeriodicSequences, TheSequencesOfAPeriodComeLongestFirst) {
  // Events every 100 s: the 200-second period has two interleaved sequences (odd and even).
  TableSource source = events(beacon(L"a", 9, 100));
  RecordingSequences dumper;
  findPeriodicSequences(source, searchSettings(150, 200, 4), dumper);
  EXPECT_EQ(dumper.sequences, (std::vector<Ids>{range(1, 5, 2), range(2, 4, 2)}));
  EXPECT_EQ(dumper.periods, (std::vector<double>{200.0, 200.0}));
}

TEST(PeriodicSequences, AStopRequestEndsTheSearchAtTheNextRow) {
  TableSource source = events(beacon(L"a", 100, 60));
  StopFlagNotificator stop;
  // The stop is asked before the first row is read, so the source stays at position 0.
  stop.requestStop();
  RecordingSequences dumper;
  const PeriodicSearchResult result = findPeriodicSequences(source, searchSettings(1, 300, 5), dumper, &stop);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(source.position(), 0u);
  EXPECT_TRUE(dumper.sequences.empty());
}

TEST(PeriodicSequences, AnUnreadableRecordIdEndsTheSearchAtThatRow) {
  TableSource source({L"Pair", L"Time", L"RecId"},
                     {{Variant(L"a"), at(0), Variant(1)}, {Variant(L"a"), at(60), Variant::null()}});
  RecordingSequences dumper;
  // The null record id is on the second row, and the source is left on it at position 1.
  EXPECT_THROW(findPeriodicSequences(source, searchSettings(1, 300, 2), dumper), ComError);
  EXPECT_EQ(source.position(), 1u);
}

// The limit on a group's intervals ends the search at the row whose interval passes it: beats
// every 60 s within 300 s give 1, 2, 3 intervals at the second, third and fourth rows.
TEST(PeriodicSequences, AGroupWithMoreIntervalsThanTheLimitEndsTheSearchAtThatRow) {
  // With a 300 s bound, the second row adds 1 interval, the third adds 2 (3 in total) and the
  // fourth adds 3 (6 in total, past the limit of 5). That fourth row is position 3, and the group
  // never finishes, so nothing is reported.
  TableSource source = events(beacon(L"a", 10, 60));
  PeriodicSequenceSettings settings = searchSettings(1, 300, 2);
  settings.maxIntervalsPerGroup = 5;
  RecordingSequences dumper;
  try {
    findPeriodicSequences(source, settings, dumper);
    FAIL() << "the limit was not heard";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "A group has more than 5 intervals within the bounds; narrow the bounds or the grouping");
  }
  EXPECT_EQ(source.position(), 3u);
  EXPECT_TRUE(dumper.sequences.empty());
}

// Interval collection --------------------------------------------------------------------

class RecordingIntervals : public interval_grouper::callback {
 public:
  // Converts days back to whole seconds, rounding half up: 299.6 s becomes 300.1 after adding 0.5
  // and floors to 300. Returning false refuses every interval whose first id equals refuseFrom.
  bool on_interval(std::int32_t a, std::int32_t b, double days) override {
    intervals.push_back({a, b, static_cast<std::int32_t>(std::floor(days * 86400 + 0.5))});
    return a != refuseFrom;
  }
  std::vector<IntervalInfo> intervals;
  std::int32_t refuseFrom = -1;
};

std::vector<IntervalInfo> intervalsOf(const std::vector<Event>& rows, double shortest, double longest,
                                      RecordingIntervals&& sink = RecordingIntervals()) {
  // The grouper takes the longest bound before the shortest, both in days.
  interval_grouper grouper(L"recid", L"time", longest / 86400, shortest / 86400, sink);
  TableSource source = events(rows);
  for (; !source.atEof(); source.moveNext(false)) grouper.take_row(source);
  return sink.intervals;
}

TEST(IntervalGrouper, KeepsIntervalsWithinTheBoundsToATenThousandthOfASecond) {
  struct Case {
    const char* what;
    std::vector<Event> rows;
    std::vector<IntervalInfo> expected;
  };
  const std::vector<Case> cases = {
      {"same instant", {{L"a", 0, 1}, {L"a", 0, 2}, {L"a", 10, 3}}, {{1, 3, 10}, {2, 3, 10}}},
      {"exactly the longest bound", {{L"a", 0, 1}, {L"a", 300, 2}}, {{1, 2, 300}}},
      {"a millisecond longer", {{L"a", 0, 1}, {L"a", 300.001, 2}}, {}},
      {"exactly the shortest bound", {{L"a", 0, 1}, {L"a", 1, 2}}, {{1, 2, 1}}},
      {"shorter than the shortest", {{L"a", 0, 1}, {L"a", 0.9, 2}}, {}},
      {"299.6 rounds up", {{L"a", 0, 1}, {L"a", 299.6, 2}}, {{1, 2, 300}}},
      {"299.4 rounds down", {{L"a", 0, 1}, {L"a", 299.4, 2}}, {{1, 2, 299}}},
      {"an earlier event forms none", {{L"a", 100, 1}, {L"a", 50, 2}}, {}},
  };
  // Each case runs on its own grouper with bounds of 1 to 300 s.
  for (const Case& c : cases) EXPECT_EQ(intervalsOf(c.rows, 1, 300), c.expected) << c.what;
}

TEST(IntervalGrouper, ForgetsEventsOlderThanTheLongestBound) {
  RecordingIntervals sink;
  interval_grouper grouper(L"recid", L"time", 300.0 / 86400, 1.0 / 86400, sink);
  // At 10 s apart, each event has at most 30 earlier events within 300 s, so the count of recent
  // events is checked against 32.
  TableSource source = events(beacon(L"a", 1000, 10));
  std::size_t most = 0;
  for (; !source.atEof(); source.moveNext(false)) {
    grouper.take_row(source);
    most = std::max(most, grouper.recentEvents());
  }
  EXPECT_LE(most, 32u);
}

TEST(IntervalGrouper, ARefusedIntervalKeepsTheRowOut) {
  RecordingIntervals sink;
  // The interval (1, 2) made by the second row is refused, so take_row returns false and the
  // grouper keeps only the first event.
  sink.refuseFrom = 1;
  interval_grouper grouper(L"recid", L"time", 300.0 / 86400, 1.0 / 86400, sink);
  TableSource source = events({{L"a", 0, 1}, {L"a", 10, 2}});
  EXPECT_TRUE(grouper.take_row(source));
  source.moveNext(false);
  EXPECT_FALSE(grouper.take_row(source));
  EXPECT_EQ(grouper.recentEvents(), 1u);
}

TEST(IntervalGrouper, TheMemoryTableRefusesToGrowPastItsLimit) {
  // The limit here is two intervals, so the third call throws, and the two intervals already taken
  // stay collected. The 20.4 s interval rounds to 20.
  memory_interval_grouper_callback sink(86400, 2);
  EXPECT_TRUE(sink.on_interval(1, 2, 10.0 / 86400));
  EXPECT_TRUE(sink.on_interval(1, 3, 20.4 / 86400));
  EXPECT_THROW(sink.on_interval(2, 3, 10.0 / 86400), std::runtime_error);
  std::vector<IntervalInfo> table;
  appendSortedByDistance(sink.takeCollected(), table);
  EXPECT_EQ(table, (std::vector<IntervalInfo>{{1, 2, 10}, {1, 3, 20}}));
}

// The interval table as a source ----------------------------------------------------------

TEST(IntervalTableSource, ReadsByExactNameOrPositionAndNeverRewinds) {
  // Only the exact names firstID and SecondID select their columns. Every other name, including
  // lower-case secondid, reads Distance, and a position past the columns reads 0.
  IntervalTableSource source({{1, 2, 60}, {2, 3, 60}});
  FieldDescriptors columns;
  source.fieldDescriptors(columns);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns.indexOf(L"SecondID"), 1);
  EXPECT_EQ(source.getValue(L"firstID"), Variant(1));
  EXPECT_EQ(source.getValue(L"SecondID"), Variant(2));
  EXPECT_EQ(source.getValue(L"secondid"), Variant(60)) << "other names read Distance";
  EXPECT_EQ(source.getValueAt(7), Variant(0));
  // The argument does not matter: moveNext(true) still advances to the next row.
  EXPECT_TRUE(source.moveNext(true));
  EXPECT_EQ(source.getValue(L"firstID"), Variant(2)) << "moveNext(true) advances";
  EXPECT_FALSE(source.moveNext(false));
  EXPECT_TRUE(source.atEof());
  // Reading after the last row throws, and getRows is not provided.
  EXPECT_THROW(source.getValue(L"firstID"), std::runtime_error);
  try {
    source.getRows(-1);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "StlBasedDataSource<T>::getRows() not implemented");
  }
}

// Sequence building -----------------------------------------------------------------------

std::vector<Ids> build(const std::vector<std::pair<int, int>>& links) {
  // A fresh builder for each call, so no links carry over from one case to the next.
  sequence_builder builder;
  for (const auto& [a, b] : links) builder.link(a, b);
  return builder.finish();
}

TEST(SequenceBuilder, FollowsLowerIdsFirstAndReportsTheDeepestBranch) {
  // 1 links to 2 and 3 (two events at the same instant); only 3 goes on.
  EXPECT_EQ(build({{1, 2}, {1, 3}, {3, 4}, {4, 5}}), (std::vector<Ids>{{1, 3, 4, 5}}));
  // On a tie the branch reached first wins.
  EXPECT_EQ(build({{1, 2}, {1, 3}}), (std::vector<Ids>{{1, 2}}));
  // An event reached from an earlier start is not walked again; a shared end may close two.
  EXPECT_EQ(build({{1, 3}, {2, 3}, {3, 4}, {5, 4}}), (std::vector<Ids>{{1, 3, 4}, {5, 4}}));
}

TEST(SequenceBuilder, LinksGivenOutOfOrderOrTwiceBuildWhatTheirOrderedDistinctLinksBuild) {
  const std::vector<std::vector<std::pair<int, int>>> cases = {
      {{3, 4}, {1, 3}, {1, 2}, {4, 5}},
      {{1, 3}, {1, 3}, {3, 4}, {1, 3}, {3, 4}},
      {{5, 4}, {3, 4}, {2, 3}, {1, 3}, {2, 3}},
      {{9, 10}, {1, 9}, {1, 2}, {2, 9}, {10, 11}, {1, 2}},
  };
  for (const auto& links : cases) {
    std::vector<std::pair<int, int>> ordered = links;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    EXPECT_EQ(build(links), build(ordered)) << links.size() << " links starting " << links[0].first;
  }
}

// A chain this long checks that the walk does not make a nested call for each event.
TEST(SequenceBuilder, WalksAChainOfAMillionEventsWithoutDeepCalls) {
  sequence_builder builder;
  const std::int32_t n = 1'000'000;
  for (std::int32_t i = 1; i < n; ++i) builder.link(i, i + 1);
  const std::vector<Ids> sequences = builder.finish();
  ASSERT_EQ(sequences.size(), 1u);
  EXPECT_EQ(sequences[0], range(1, n));
}

// Every sequence the recognizer reports, in order.
class SequencesSeen : public interval_recognizer::callback {
 public:
  // Returns true after each sequence, so the recognizer is never asked to stop.
  bool on_sequence(const Ids& ids) override {
    got.push_back(ids);
    return true;
  }
  std::vector<Ids> got;
};

TEST(IntervalRecognizer, APeriodWithTooFewIntervalsReportsNothingAndLeavesTheNextPeriod) {
  SequencesSeen collect;
  // The table is sorted by distance. The 60 s period has two intervals, fewer than the minimum of
  // three. After the first step the source sits on the first 120 s row, and the third step reports
  // that the table is exhausted.
  IntervalTableSource source({{1, 2, 60}, {2, 3, 60}, {1, 3, 120}, {3, 4, 120}, {4, 5, 120}});
  interval_recognizer recognizer(L"firstID", L"SecondID", L"Distance", 3);
  EXPECT_TRUE(recognizer.step(source, collect));
  EXPECT_TRUE(collect.got.empty()) << "two intervals of 60 are fewer than three";
  EXPECT_EQ(source.getValue(L"Distance"), Variant(120));
  EXPECT_TRUE(recognizer.step(source, collect));
  EXPECT_EQ(collect.got, (std::vector<Ids>{{1, 3, 4, 5}}));
  EXPECT_FALSE(recognizer.step(source, collect));
}

// The search's own table of intervals is read as it is; any other source by its column names.
// Both give the same sequences, over tables of many periods with shared and missing links.
TEST(IntervalRecognizer, TheSearchsOwnTableAndASourceReadByNameReportTheSameSequences) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::vector<IntervalInfo> table;
    unsigned state = seed;
    // A small linear congruential generator, so each seed gives the same 400 intervals on every
    // run: first ids 1 to 120, second ids 1 to 6 later, distances of 10, 20, 30 or 40 s.
    const auto next = [&state](unsigned below) {
      state = state * 1103515245u + 12345u;
      return static_cast<std::int32_t>((state >> 16) % below);
    };
    for (int i = 0; i < 400; ++i) {
      const std::int32_t first = 1 + next(120);
      table.push_back(IntervalInfo{first, first + 1 + next(6), 10 * (1 + next(4))});
    }
    // The recognizer reads a period as a run of equal distances, so the table is sorted as the
    // search sorts its own.
    std::sort(table.begin(), table.end());
    std::vector<std::vector<Variant>> rows;
    for (const IntervalInfo& i : table) rows.push_back({Variant(i.firstID), Variant(i.SecondID), Variant(i.Distance)});
    TableSource byName({L"firstID", L"SecondID", L"Distance"}, std::move(rows));
    IntervalTableSource own(table);

    // One recognizer reads both tables in turn, so the test also expects nothing to carry over
    // from the end of the first table into the second.
    interval_recognizer recognizer(L"firstID", L"SecondID", L"Distance", 3);
    SequencesSeen fromTable, fromNames;
    while (recognizer.step(own, fromTable)) {
    }
    while (recognizer.step(byName, fromNames)) {
    }
    EXPECT_FALSE(fromTable.got.empty()) << "seed " << seed;
    EXPECT_EQ(fromTable.got, fromNames.got) << "seed " << seed;
  }
}

}  // namespace
}  // namespace orvane
