// The periodic search reads and reports on the calling thread and searches groups on others:
// what it reports, in which order, and how a failure or a stop ends it must not depend on the
// number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "analysis/base/notificator.h"
#include "analysis/streams/one_sequence_per_event.h"
#include "analysis/streams/periodic_sequence_search.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "tests/analysis/streams/table_source.h"

namespace orvane {
namespace {

using testing::at;
using testing::TableSource;
using Ids = std::vector<std::int32_t>;

// Every call the search makes of its dumper, as text, in order.
class LoggingDumper : public PeriodicSequenceDumper {
 public:
  bool dumpSequence(const Ids& ids, double period) override {
    std::string line = "seq@" + std::to_string(static_cast<int>(period)) + ":";
    for (std::int32_t id : ids) line += " " + std::to_string(id);
    log.push_back(line);
    if (--sequencesBeforeFailure == 0) throw std::runtime_error("the dumper failed");
    return true;
  }
  void groupDone() override {
    log.push_back("done");
    if (stopAtGroupDone != nullptr) stopAtGroupDone->requestStop();
  }
  std::vector<std::string> log;
  int sequencesBeforeFailure = -1;
  StopFlagNotificator* stopAtGroupDone = nullptr;
};

// Forty groups of beacons at a few periods, with late and missed calls, calls at one instant,
// record ids not rising with time in some, and stray events between; some groups too short.
std::vector<std::vector<Variant>> beaconGroups(unsigned seed, int groups = 40) {
  unsigned state = seed;
  const auto next = [&state](unsigned below) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % below);
  };
  std::vector<std::vector<Variant>> rows;
  std::int32_t id = 1;
  for (int g = 0; g < groups; ++g) {
    const std::wstring key = L"pair" + std::to_wstring(g);
    const int calls = 5 + next(120);
    const int period = 20 + 10 * next(6);
    const bool backwards = next(4) == 0;
    double t = next(50);
    for (int c = 0; c < calls; ++c) {
      if (next(10) == 0) t += period;  // a missed call
      const double stamp = t + (next(5) == 0 ? next(3) : 0);
      const std::int32_t rowId = backwards ? 100000 - id : id;
      rows.push_back({Variant(key.c_str()), at(stamp), Variant(rowId)});
      ++id;
      if (next(6) == 0) {  // a stray event, sometimes at the same instant
        rows.push_back({Variant(key.c_str()), at(stamp + next(2) * next(period)), Variant(backwards ? 100000 - id : id)});
        ++id;
      }
      t += period;
    }
  }
  // In time within each group, as the search wants them.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const std::wstring ka = toText(a[0]), kb = toText(b[0]);
    if (ka != kb) return ka < kb;
    return toDouble(a[1]) < toDouble(b[1]);
  });
  return rows;
}

PeriodicSequenceSettings settings(unsigned threads, bool onePerEvent) {
  PeriodicSequenceSettings s;
  s.recordIdColumn = L"RecId";
  s.timestampColumn = L"Time";
  s.groupingColumns = {L"Pair"};
  s.shortestSeconds = 10;
  s.longestSeconds = 300;
  s.shortestSequenceLength = 4;
  s.oneSequencePerEvent = onePerEvent;
  s.threads = threads;
  return s;
}

TableSource source(std::vector<std::vector<Variant>> rows) {
  return TableSource({L"Pair", L"Time", L"RecId"}, std::move(rows));
}

TEST(PeriodicSearchThreads, EveryNumberOfThreadsReportsTheSameSequencesInTheSameOrder) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    for (bool onePerEvent : {false, true}) {
      std::vector<std::string> alone;
      for (unsigned threads : {1u, 2u, 5u, 8u}) {
        TableSource rows = source(beaconGroups(seed));
        LoggingDumper dumper;
        const PeriodicSearchResult result = findPeriodicSequences(rows, settings(threads, onePerEvent), dumper);
        EXPECT_FALSE(result.stopped);
        EXPECT_EQ(result.groups, 40);
        EXPECT_TRUE(rows.atEof());
        if (threads == 1) {
          alone = dumper.log;
          EXPECT_GT(alone.size(), 20u) << "seed " << seed;
        } else {
          EXPECT_EQ(dumper.log, alone) << "seed " << seed << ", " << threads << " threads";
        }
      }
    }
  }
}

// With oneSequencePerEvent a group reports what choosing among all its sequences gives.
TEST(PeriodicSearchThreads, OneSequencePerEventReportsEachGroupsChoiceAmongAllItsSequences) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    TableSource everyRows = source(beaconGroups(seed));
    struct Grouped : PeriodicSequenceDumper {
      bool dumpSequence(const Ids& ids, double period) override {
        current.push_back(found_sequence{ids, period});
        return true;
      }
      void groupDone() override {
        for (const found_sequence& s : oneSequencePerEvent(current)) {
          std::string line = "seq@" + std::to_string(static_cast<int>(s.periodSeconds)) + ":";
          for (std::int32_t id : s.recordIds) line += " " + std::to_string(id);
          log.push_back(line);
        }
        log.push_back("done");
        reported += current.size();
        current.clear();
      }
      std::vector<found_sequence> current;
      std::vector<std::string> log;
      std::size_t reported = 0;
    } every;
    findPeriodicSequences(everyRows, settings(4, false), every);

    TableSource chosenRows = source(beaconGroups(seed));
    LoggingDumper chosen;
    findPeriodicSequences(chosenRows, settings(4, true), chosen);
    EXPECT_EQ(chosen.log, every.log) << "seed " << seed;
    EXPECT_LT(chosen.log.size(), every.reported) << "seed " << seed << ": the multiples went";
  }
}

// A row that cannot be read ends the search there, after every group before it is reported,
// however many groups were read ahead and searched meanwhile.
TEST(PeriodicSearchThreads, AnUnreadableRowEndsTheSearchAfterTheGroupsBeforeItAreReported) {
  std::vector<std::vector<Variant>> rows = beaconGroups(3);
  const std::size_t bad = rows.size() * 2 / 3;
  rows[bad][2] = Variant::null();
  std::vector<std::string> alone;
  for (unsigned threads : {1u, 6u}) {
    TableSource table = source(rows);
    LoggingDumper dumper;
    EXPECT_THROW(findPeriodicSequences(table, settings(threads, true), dumper), ComError);
    EXPECT_EQ(table.position(), bad);
    if (threads == 1) alone = dumper.log;
    EXPECT_EQ(dumper.log, alone);
  }
  EXPECT_GT(alone.size(), 10u);
}

TEST(PeriodicSearchThreads, AFailingDumperEndsTheSearchAtOnce) {
  for (unsigned threads : {1u, 6u}) {
    TableSource table = source(beaconGroups(4));
    LoggingDumper dumper;
    dumper.sequencesBeforeFailure = 5;
    EXPECT_THROW(findPeriodicSequences(table, settings(threads, true), dumper), std::runtime_error);
    EXPECT_EQ(std::count_if(dumper.log.begin(), dumper.log.end(), [](const std::string& l) { return l != "done"; }),
              5);
  }
}

// A stop asked while groups read ahead are being searched reports none of them.
TEST(PeriodicSearchThreads, AStopAfterAGroupReportsNoFurtherGroup) {
  for (unsigned threads : {1u, 6u}) {
    TableSource table = source(beaconGroups(5));
    StopFlagNotificator stop;
    LoggingDumper dumper;
    dumper.stopAtGroupDone = &stop;
    const PeriodicSearchResult result = findPeriodicSequences(table, settings(threads, true), dumper, &stop);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(std::count(dumper.log.begin(), dumper.log.end(), "done"), 1) << threads << " threads";
    EXPECT_EQ(dumper.log.back(), "done");
  }
}


// Counts whether-to-stop questions and which threads ask them; stops at a given one.
class CountingStop : public INotificator {
 public:
  bool isAborted() const override {
    if (std::this_thread::get_id() != caller) otherThreadAsked = true;
    return ++asked >= stopAt;
  }
  std::thread::id caller = std::this_thread::get_id();
  mutable std::atomic<std::int64_t> asked{0};
  mutable std::atomic<bool> otherThreadAsked{false};
  std::int64_t stopAt = std::numeric_limits<std::int64_t>::max();
};

// A run's stop can be asked on the calling thread only (a script's run answers there), and a
// run that counts the questions must find as many whatever the threads' timing: once before
// each row, once before each group's report and once for each period searched.
TEST(PeriodicSearchThreads, TheStopIsAskedOnTheCallingThreadAsOftenWhateverTheThreads) {
  std::int64_t alone = 0;
  for (unsigned threads : {1u, 3u, 8u, 8u}) {
    TableSource table = source(beaconGroups(6));
    LoggingDumper dumper;
    CountingStop stop;
    const PeriodicSearchResult result = findPeriodicSequences(table, settings(threads, true), dumper, &stop);
    EXPECT_FALSE(result.stopped);
    EXPECT_FALSE(stop.otherThreadAsked) << threads << " threads";
    if (threads == 1) alone = stop.asked;
    EXPECT_EQ(stop.asked, alone) << threads << " threads";
    EXPECT_GT(stop.asked, result.rows + result.groups) << "the periods are asked for too";
  }
  // A stop heard at any of those questions ends the search, stopped, on every number of threads.
  for (std::int64_t at : {alone / 5, alone / 2, alone - 3}) {
    for (unsigned threads : {1u, 8u}) {
      TableSource table = source(beaconGroups(6));
      LoggingDumper dumper;
      CountingStop stop;
      stop.stopAt = at;
      EXPECT_TRUE(findPeriodicSequences(table, settings(threads, true), dumper, &stop).stopped)
          << "stop at " << at << ", " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace orvane
