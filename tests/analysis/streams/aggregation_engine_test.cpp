/*
 * Tests the aggregation engine, which reads time-sorted rows from a table source, splits
 * consecutive rows into groups by key, and, for each row it samples as a centre, reports through
 * its handler how many rows lie within half the interval on either side. RecordingHandler turns
 * every callback into a line of text, so each test compares the whole call sequence with an
 * expected list. sourceOf builds a four-column table from Row literals, plainSettings picks those
 * columns by name, and run feeds every row and then the end of data. ReferenceEngine restates the
 * algorithm directly, and a randomized test requires the engine to match its log and its failures.
 */
#include "analysis/streams/aggregation_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <deque>
#include <list>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/base/date_time.h"
#include "analysis/engine/event_sampler.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"
#include "tests/analysis/streams/table_source.h"

namespace orvane {
namespace {

using testing::at;
using testing::TableSource;

// Renders an array Variant as "[x,y]", with empty elements shown as nothing, so a one-element key
// "g" prints as "[g]" and an empty key as "[]".
std::wstring listText(const Variant& array) {
  std::wstring text = L"[";
  const auto& data = array.array().data();
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) text += L",";
    text += data[i].isEmpty() ? L"" : toText(data[i]);
  }
  return text + L"]";
}

// Writes every call as one line and answers as told.
class RecordingHandler : public AggregationHandler {
 public:
  bool groupInitiated(const Variant& key) override {
    log.push_back(L"init" + listText(key));
    return initAnswer;
  }
  // The throw comes before the log entry, so a failing call leaves no line in the log.
  bool centerComplete(const Variant& id, std::int32_t count) override {
    if (throwOnCenter) throw std::runtime_error("handler failed");
    log.push_back(L"center(" + (id.isEmpty() ? std::wstring() : toText(id)) + L"," +
                  std::to_wstring(count) + L")");
    return true;
  }
  bool groupComplete(const Variant& key) override {
    log.push_back(L"complete" + listText(key));
    return completeAnswer;
  }
  // When true, the engine reports centres through centerCompleteEx with the distinct values
  // themselves rather than through centerComplete with a count, as the distinct-engine cases show.
  bool hasCenterCompleteEx() const override { return withEx; }
  bool centerCompleteEx(const Variant& id, const Variant& values) override {
    log.push_back(L"centerEx(" + toText(id) + L"," + listText(values) + L")");
    return true;
  }

  std::vector<std::wstring> log;
  // initAnswer and completeAnswer are returned from groupInitiated and groupComplete and decide
  // whether the engine takes the row.
  bool initAnswer = true;
  bool completeAnswer = true;
  bool withEx = false;
  bool throwOnCenter = false;
};

// Rows (group, seconds, id, value).
struct Row {
  const wchar_t* group;
  double seconds;
  std::int32_t id;
  const wchar_t* value = L"";
};

TableSource sourceOf(const std::vector<Row>& rows) {
  std::vector<std::vector<Variant>> table;
  // Each row becomes group, time through at(seconds), id and value, and value defaults to an empty
  // string, so tests without a distinct column can omit it.
  for (const Row& r : rows) table.push_back({Variant(r.group), at(r.seconds), Variant(r.id), Variant(r.value)});
  return TableSource({L"Grp", L"Time", L"Id", L"Val"}, std::move(table));
}

// The settings name the columns in lower case while the table headers are capitalised, and the
// tests still expect every column to be found.
AggregationSettings plainSettings(std::int32_t interval) {
  AggregationSettings s;
  s.groupingColumns = {L"grp"};
  s.timeColumn = L"time";
  s.primaryKeyColumn = L"id";
  s.intervalSeconds = interval;
  return s;
}

// Feeds every row, then the end of data; returns the answers of processRow.
std::vector<bool> run(AggregationEngine& engine, TableSource& source) {
  std::vector<bool> answers;
  // processRow reads the row the source currently points at, so the source must be positioned
  // before each call; its answers are kept in order for the tests that check refusals.
  for (; !source.atEof(); source.moveNext(false)) answers.push_back(engine.processRow(source));
  engine.endOfData();
  return answers;
}

using Log = std::vector<std::wstring>;

TEST(AggregationEngine, CentresCountTheRowsWithinHalfTheIntervalOnEitherSide) {
  // T = 10: the centre at 0 closes when 6 arrives (rows 0, 3, 5); 3, 5 and 6 close at 20.
  RecordingHandler handler;
  AggregationEngine engine(plainSettings(10), handler);
  TableSource source = sourceOf({{L"g", 0, 1}, {L"g", 3, 2}, {L"g", 5, 3}, {L"g", 6, 4}, {L"g", 20, 5}});
  run(engine, source);
  // The half-window is 5 s. The centre at 3 covers 0 to 8 (rows 0, 3, 5, 6 gives 4). The centre at
  // 6 covers 1 to 11 (rows 3, 5, 6 gives 3). The centre at 20 counts only itself.
  EXPECT_EQ(handler.log, (Log{L"init[g]", L"center(1,3)", L"center(2,4)", L"center(3,4)",
                              L"center(4,3)", L"center(5,1)", L"complete[g]"}));
}

TEST(AggregationEngine, GroupsEndInOrderAndTheirCentresCloseBeforeTheNextGroupBegins) {
  RecordingHandler handler;
  AggregationEngine engine(plainSettings(100), handler);
  // Group keys compare without regard to case: "a" and "A" are one group.
  TableSource source = sourceOf({{L"a", 0, 1}, {L"A", 1, 2}, {L"b", 2, 3}});
  run(engine, source);
  // Group a's two rows lie within 50 s of each other, so both centres count 2; they are reported
  // before complete[a] and before init[b].
  EXPECT_EQ(handler.log, (Log{L"init[a]", L"center(1,2)", L"center(2,2)", L"complete[a]",
                              L"init[b]", L"center(3,1)", L"complete[b]"}));
}

TEST(AggregationEngine, RowsWithinOneSecondMergeAndEarlierRowsAreRefused) {
  RecordingHandler handler;
  AggregationSettings settings = plainSettings(10);
  settings.holdoutFraction = 1.0f;  // no centres: only the history is watched
  AggregationEngine engine(settings, handler);
  TableSource source = sourceOf({{L"g", 10, 1}, {L"g", 10.4, 2}, {L"g", 9.7, 3}, {L"g", 8.9, 4}});
  EXPECT_TRUE(engine.processRow(source));
  source.moveNext(false);
  EXPECT_TRUE(engine.processRow(source));
  EXPECT_EQ(engine.historySize(), 1u) << "the same second merges";
  source.moveNext(false);
  EXPECT_TRUE(engine.processRow(source)) << "less than a second earlier merges too";
  source.moveNext(false);
  try {
    engine.processRow(source);
    FAIL() << "a row 1.5 seconds earlier must fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Entries are not sorted by date");
  }
  // The refused row leaves the history as it was.
  EXPECT_EQ(engine.historySize(), 1u);
}

TEST(AggregationEngine, ACentreOpenedOutOfTimeOrderClosesWhenItsOwnWindowEnds) {
  // 9.3 merges into the entry of 10.0 but opens its centre earlier; 15.95 is outside the window
  // of 9.3 only, so that centre closes first although it was opened second.
  RecordingHandler handler;
  AggregationEngine engine(plainSettings(10), handler);
  TableSource source = sourceOf({{L"g", 10.0, 1}, {L"g", 9.3, 2}, {L"g", 15.95, 3}, {L"g", 16.5, 4}});
  run(engine, source);
  // The rows at 10.0 and 9.3 share one history entry of weight 2, which is all that the centre at
  // 9.3 counts.
  EXPECT_EQ(handler.log, (Log{L"init[g]", L"center(2,2)", L"center(1,4)", L"center(3,4)",
                              L"center(4,2)", L"complete[g]"}));
}

TEST(AggregationEngine, DistinctEngineCountsDifferentValuesIgnoringCase) {
  struct Case {
    bool withEx;
    std::vector<Row> rows;
    Log expected;
  };
  const std::vector<Case> cases = {
      {false, {{L"g", 0, 1, L"a"}, {L"g", 0.2, 2, L"A"}}, {L"init[g]", L"center(1,1)", L"center(2,1)", L"complete[g]"}},
      {false, {{L"g", 0, 1, L"a"}, {L"g", 0.2, 2, L"b"}}, {L"init[g]", L"center(1,2)", L"center(2,2)", L"complete[g]"}},
      {true, {{L"g", 0, 1, L"b"}, {L"g", 1, 2, L"a"}, {L"g", 2, 3, L"B"}, {L"g", 30, 4, L"c"}},
       {L"init[g]", L"centerEx(1,[a,b])", L"centerEx(2,[a,b])", L"centerEx(3,[a,b])",
        L"centerEx(4,[c])", L"complete[g]"}},
  };
  for (const Case& c : cases) {
    RecordingHandler handler;
    handler.withEx = c.withEx;
    AggregationSettings settings = plainSettings(10);
    // With a distinct column set, a centre counts the different values in its window rather than
    // the rows.
    settings.distinctColumn = L"val";
    AggregationEngine engine(settings, handler);
    TableSource source = sourceOf(c.rows);
    run(engine, source);
    // In the third case, "B" repeats "b" and the values are listed as [a,b] although b arrived
    // first. The row at 30 is more than 5 s from the others, so its centre sees only [c].
    EXPECT_EQ(handler.log, c.expected);
  }
}

TEST(AggregationEngine, WithoutGroupingColumnsTheWholeStreamIsOneGroup) {
  RecordingHandler handler;
  AggregationSettings settings = plainSettings(10);
  settings.groupingColumns.clear();
  AggregationEngine engine(settings, handler);
  TableSource source = sourceOf({{L"x", 0, 1}, {L"y", 2, 2}, {L"z", 30, 3}});
  run(engine, source);
  // With no grouping columns the key is an empty array, whatever the Grp column holds.
  EXPECT_EQ(handler.log, (Log{L"init[]", L"center(1,2)", L"center(2,2)", L"center(3,1)", L"complete[]"}));
}

TEST(AggregationEngine, FullHoldoutOpensNoCentreButStillReportsTheGroups) {
  RecordingHandler handler;
  AggregationSettings settings = plainSettings(10);
  settings.holdoutFraction = 1.0f;
  AggregationEngine engine(settings, handler);
  TableSource source = sourceOf({{L"a", 0, 1}, {L"a", 1, 2}, {L"b", 2, 3}});
  run(engine, source);
  // The groups are still started and completed even though no centre is reported.
  EXPECT_EQ(handler.log, (Log{L"init[a]", L"complete[a]", L"init[b]", L"complete[b]"}));
}

TEST(AggregationEngine, RefusedGroupStartAndEndDecideWhichRowsAreTaken) {
  {
    // groupInitiated false: the first row is not added, later rows join without a new call.
    RecordingHandler handler;
    handler.initAnswer = false;
    AggregationEngine engine(plainSettings(10), handler);
    TableSource source = sourceOf({{L"a", 0, 1}, {L"a", 1, 2}});
    // The first answer is false because the refused row never enters the history, which is why row
    // 2's centre counts only 1.
    EXPECT_EQ(run(engine, source), (std::vector<bool>{false, true}));
    EXPECT_EQ(handler.log, (Log{L"init[a]", L"center(2,1)", L"complete[a]"}));
  }
  {
    // groupComplete false: the old key stays; another key ends it again, the old key joins it.
    RecordingHandler handler;
    handler.completeAnswer = false;
    AggregationEngine engine(plainSettings(10), handler);
    TableSource source = sourceOf({{L"a", 0, 1}, {L"b", 1, 2}, {L"b", 2, 3}, {L"a", 3, 4}});
    EXPECT_EQ(run(engine, source), (std::vector<bool>{true, false, false, true}));
    // Row 4 at 3 s lies within 5 s of row 1 yet counts 1, so the first complete[a] emptied the
    // history even though the group was kept.
    EXPECT_EQ(handler.log, (Log{L"init[a]", L"center(1,1)", L"complete[a]", L"complete[a]",
                                L"center(4,1)", L"complete[a]"}));
  }
}

TEST(AggregationEngine, EndOfDataKeepsTheKeySoTheSameGroupContinues) {
  RecordingHandler handler;
  AggregationEngine engine(plainSettings(10), handler);
  // With no row seen, the engine still reports complete on an empty key and returns true.
  EXPECT_TRUE(engine.endOfData());  // before any row: an empty key
  TableSource source = sourceOf({{L"a", 0, 1}, {L"a", 1, 2}, {L"b", 2, 3}});
  engine.processRow(source);
  engine.endOfData();
  source.moveNext(false);
  engine.processRow(source);
  source.moveNext(false);
  engine.processRow(source);
  // After endOfData the second a row continues group a without a new init, and its count of 1
  // shows the history was emptied at the end of data.
  EXPECT_EQ(handler.log, (Log{L"complete[]", L"init[a]", L"center(1,1)", L"complete[a]",
                              L"center(2,1)", L"complete[a]", L"init[b]"}));
}

TEST(AggregationEngine, AFailingHandlerCallDeletesOnlyItsCentre) {
  RecordingHandler handler;
  AggregationEngine engine(plainSettings(4), handler);  // half window 2 s
  TableSource source = sourceOf({{L"g", 0, 1}, {L"g", 1, 2}, {L"g", 2.5, 3}, {L"g", 10, 4}});
  for (int i = 0; i < 3; ++i, source.moveNext(false)) engine.processRow(source);
  EXPECT_EQ(engine.openCenters(), 3u);
  handler.throwOnCenter = true;
  // The row at 10 s lies more than 2 s from all three open centres. The first handler call throws,
  // and the count drops from 3 to 2, so only the centre being reported is lost.
  EXPECT_THROW(engine.processRow(source), std::runtime_error);
  EXPECT_EQ(engine.openCenters(), 2u);
}

TEST(AggregationEngine, RefusesAnIntervalBelowTwoSeconds) {
  RecordingHandler handler;
  // An interval of 2 s is the smallest accepted; with integer halving, 1 s would give a zero
  // half-window.
  EXPECT_THROW(AggregationEngine(plainSettings(1), handler), std::invalid_argument);
  EXPECT_NO_THROW(AggregationEngine(plainSettings(2), handler));
}

// The plain engine as the algorithm reads, without the shortcuts (totals, binary search, early
// end of the centre walk): every centre is tested for every row and every count walks the
// history.
class ReferenceEngine {
 public:
  // h_ uses integer division, so an interval of 5 gives a half-window of 2 s.
  ReferenceEngine(std::int32_t interval, float sampling, float holdout)
      : h_(interval / 2), sampler_(sampling, 1, holdout, 1) {}

  void row(const std::wstring& group, double seconds, std::int32_t id, Log& log) {
    const DateTime t(kDay(seconds));
    // A change of key ends the previous group, closing its centres, before the new group's init
    // line.
    if (!hasGroup_ || group != key_) {
      if (hasGroup_) end(log);
      key_ = group;
      hasGroup_ = true;
      log.push_back(L"init[" + group + L"]");
    }
    if (!history_.empty()) {
      auto& last = history_.back();
      // An entry merges with the last one when DateDiff in seconds against the last entry's time
      // is zero. Otherwise a time before that entry is refused, and a later time starts a new
      // entry.
      if (DateDiff(kIntervalSeconds, last.first, t) == 0) {
        ++last.second;
      } else if (t < last.first) {
        throw std::runtime_error("unsorted");
      } else {
        history_.emplace_back(t, 1);
      }
    } else {
      history_.emplace_back(t, 1);
    }
    // Every open centre is checked against the new row's time, not just the oldest ones, and each
    // centre farther than h_ away is closed and reported.
    for (auto c = centres_.begin(); c != centres_.end();) {
      if (std::abs(DateDiff(kIntervalSeconds, c->first, t)) <= h_) {
        ++c;
      } else {
        const auto done = *c;
        c = centres_.erase(c);
        complete(done, log);
      }
    }
    // A centre opens only after the row is in the history, so the row counts itself, and a row
    // that closes older centres is never closed by itself.
    if (sampler_.accept()) centres_.emplace_back(t, id);
  }
  void end(Log& log) {
    // At group end the centres close in the order they were opened, and the history is then
    // emptied, so the next group starts from nothing.
    while (!centres_.empty()) {
      const auto done = centres_.front();
      centres_.pop_front();
      complete(done, log);
    }
    history_.clear();
    log.push_back(L"complete[" + key_ + L"]");
  }

 private:
  // Converts seconds into the day-based DateTime scale, at 86400 seconds per day, counted from
  // testing::kDay0.
  static double kDay(double seconds) { return testing::kDay0 + seconds / 86400.0; }
  void complete(const std::pair<DateTime, std::int32_t>& c, Log& log) {
    std::int32_t count = 0;
    // The count walks the whole history and adds each entry's weight when the entry's time lies
    // within h_ of the centre.
    for (const auto& [time, n] : history_) {
      if (std::abs(DateDiff(kIntervalSeconds, c.first, time)) <= h_) count += n;
    }
    log.push_back(L"center(" + std::to_wstring(c.second) + L"," + std::to_wstring(count) + L")");
    DateTime limit = c.first;
    // History entries older than the centre's time minus h_ are then dropped from the front.
    limit.add(-h_, kIntervalSeconds);
    while (!history_.empty() && history_.front().first < limit) history_.pop_front();
  }

  std::int32_t h_;
  EventSampler sampler_;
  bool hasGroup_ = false;
  std::wstring key_;
  std::deque<std::pair<DateTime, std::int32_t>> history_;
  std::list<std::pair<DateTime, std::int32_t>> centres_;
};

TEST(AggregationEngine, AgreesWithTheStraightforwardAlgorithmOnRandomStreams) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 200; ++trial) {
    // Intervals run from 2 to 41 s. Sampling is 1.0 in about a quarter of the trials and otherwise
    // 0.20 to 0.99, and holdout is 0.3 in about a third.
    const std::int32_t interval = 2 + static_cast<std::int32_t>(random() % 40);
    const float sampling = (random() % 4 == 0) ? 1.0f : 0.2f + (random() % 80) / 100.0f;
    const float holdout = (random() % 3 == 0) ? 0.3f : 0.0f;
    // Rows mostly move forward by up to 3 seconds; some step back by less than a second.
    std::vector<Row> rows;
    std::vector<std::wstring> groups = {L"a", L"b", L"c"};
    double t = 0;
    double newest = 0;
    std::size_t group = 0;
    for (int i = 0; i < 300; ++i) {
      if (random() % 60 == 0) {
        group = (group + 1) % groups.size();
        newest = t;
      }
      const double step = (random() % 3 == 0) ? -(random() % 990) / 1000.0 : (random() % 2500) / 1000.0;
      // A backward step is clamped to 0.9 s before the newest time so far, and each group switch
      // resets newest, so most steps back fall within the merge rule. The failures that remain
      // must occur on the same rows in both engines.
      t = std::max(t + step, newest - 0.9);
      newest = std::max(newest, t);
      rows.push_back({groups[group].c_str(), t, i + 1});
    }
    RecordingHandler handler;
    AggregationSettings settings = plainSettings(interval);
    settings.samplingFraction = sampling;
    settings.holdoutFraction = holdout;
    AggregationEngine engine(settings, handler);
    ReferenceEngine reference(interval, sampling, holdout);
    Log expected;
    TableSource source = sourceOf(rows);
    for (const Row& r : rows) {
      bool referenceFailed = false;
      try {
        reference.row(r.group, r.seconds, r.id, expected);
      } catch (const std::runtime_error&) {
        referenceFailed = true;
      }
      bool failed = false;
      try {
        engine.processRow(source);
      } catch (const std::runtime_error&) {
        failed = true;
      }
      // The reference's history keeps the refused row out, so both engines continue from the same
      // state after a failure.
      ASSERT_EQ(failed, referenceFailed) << "trial " << trial << " row " << r.id;
      source.moveNext(false);
    }
    engine.endOfData();
    reference.end(expected);
    ASSERT_EQ(handler.log, expected) << "trial " << trial << " interval " << interval;
  }
}

TEST(AggregationEngine, HistoryAndCentresStayWithinOneIntervalOnALongStream) {
  RecordingHandler handler;
  AggregationEngine engine(plainSettings(60), handler);
  std::vector<Row> rows;
  // 20000 rows arrive four per second, covering 5000 s with a 60 s interval.
  for (int i = 0; i < 20000; ++i) rows.push_back({L"g", i * 0.25, i});
  TableSource source = sourceOf(rows);
  std::size_t mostHistory = 0, mostCentres = 0;
  for (; !source.atEof(); source.moveNext(false)) {
    engine.processRow(source);
    mostHistory = std::max(mostHistory, engine.historySize());
    mostCentres = std::max(mostCentres, engine.openCenters());
  }
  // With merging, each second adds one entry, and trimming keeps the history to about one interval
  // plus the edges, 62 entries.
  EXPECT_LE(mostHistory, 62u);      // one entry per second of about one interval
  // Four rows per second over a 30 s half-window, plus an edge second, gives at most 124 open
  // centres.
  EXPECT_LE(mostCentres, 4u * 31);  // the sampled rows of half an interval
}

}  // namespace
}  // namespace orvane
