// The periodic search against a plain reference: the search as it was first written (a growing
// table of intervals sorted by comparison, a fresh builder per period that finds each event's
// links by binary search, sequences ordered by a stable sort) over groups made awkward on
// purpose. The search must report the same sequences with the same periods in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/streams/interval_grouper.h"
#include "analysis/streams/interval_recognizer.h"
#include "analysis/streams/interval_sort.h"
#include "analysis/streams/periodic_sequence_search.h"
#include "tests/analysis/streams/table_source.h"

namespace orvane::periodic_reference {
namespace {

using testing::at;
using testing::TableSource;
using Ids = std::vector<std::int32_t>;
using Links = std::vector<std::pair<std::int32_t, std::int32_t>>;

struct Event {
  double seconds;
  std::int32_t id;
};

struct Found {
  Ids ids;
  double period;
  friend bool operator==(const Found&, const Found&) = default;
};

// The reference walk: the deepest event reached from each unvisited start, successors in
// ascending order, every event found by binary search, a shared node for events without links.
std::vector<Ids> referenceSequences(Links links) {
  std::sort(links.begin(), links.end());
  links.erase(std::unique(links.begin(), links.end()), links.end());
  struct Node {
    std::int32_t id;
    std::vector<std::int32_t> successors;
    std::int32_t predecessor = 0;
    bool visited = false;
  };
  std::vector<Node> nodes;
  for (const auto& [a, b] : links) {
    if (nodes.empty() || nodes.back().id != a) nodes.push_back(Node{a, {}});
    nodes.back().successors.push_back(b);
  }
  const auto find = [&nodes](std::int32_t id) -> Node* {
    const auto it = std::lower_bound(nodes.begin(), nodes.end(), id, [](const Node& n, std::int32_t v) { return n.id < v; });
    return it != nodes.end() && it->id == id ? &*it : nullptr;
  };
  std::vector<Ids> out;
  for (Node& start : nodes) {
    if (start.visited) continue;
    std::int32_t endId = start.id, endParent = 0, length = 1;
    std::vector<std::pair<Node*, std::size_t>> stack{{&start, 0}};
    start.visited = true;
    while (!stack.empty()) {
      auto& [n, next] = stack.back();
      if (next == n->successors.size()) {
        stack.pop_back();
        continue;
      }
      const std::int32_t s = n->successors[next++];
      const std::int32_t parent = n->id;
      const auto depth = static_cast<std::int32_t>(stack.size()) + 1;
      Node* child = find(s);
      if (child != nullptr) {
        if (child->visited) continue;
        child->visited = true;
        child->predecessor = parent;
        stack.emplace_back(child, 0);
      }
      if (length < depth) endId = s, endParent = parent, length = depth;
    }
    if (length < 2) continue;
    Ids sequence{endId};
    for (std::int32_t on = endParent; static_cast<std::int32_t>(sequence.size()) < length; on = find(on)->predecessor) {
      sequence.insert(sequence.begin(), on);
    }
    out.push_back(sequence);
  }
  return out;
}

class CollectIntervals : public interval_grouper::callback {
 public:
  bool on_interval(std::int32_t a, std::int32_t b, double days) override {
    table.push_back({a, b, static_cast<std::int32_t>(std::floor(days * 86400 + 0.5))});
    return true;
  }
  std::vector<IntervalInfo> table;
};

// One group searched the reference way.
std::vector<Found> referenceSearch(const std::vector<Event>& events, const PeriodicSequenceSettings& s) {
  CollectIntervals sink;
  interval_grouper grouper(L"recid", L"time", s.longestSeconds / 86400, s.shortestSeconds / 86400, sink);
  TableSource rows = [&] {
    std::vector<std::vector<Variant>> table;
    for (const Event& e : events) table.push_back({at(e.seconds), Variant(e.id)});
    return TableSource({L"Time", L"RecId"}, std::move(table));
  }();
  for (; !rows.atEof(); rows.moveNext(false)) grouper.take_row(rows);
  std::vector<IntervalInfo>& table = sink.table;
  std::sort(table.begin(), table.end());
  std::vector<Found> found;
  for (std::size_t begin = 0; begin < table.size();) {
    std::size_t end = begin;
    Links links;
    while (end < table.size() && table[end].Distance == table[begin].Distance) {
      links.emplace_back(table[end].firstID, table[end].SecondID);
      ++end;
    }
    if (static_cast<std::int64_t>(links.size()) >= s.shortestSequenceLength) {
      std::vector<Ids> sequences = referenceSequences(links);
      std::stable_sort(sequences.begin(), sequences.end(), [](const Ids& a, const Ids& b) { return a.size() > b.size(); });
      for (const Ids& ids : sequences) {
        if (static_cast<std::int64_t>(ids.size()) >= s.shortestSequenceLength) found.push_back({ids, double(table[begin].Distance)});
      }
    }
    begin = end;
  }
  return found;
}

class Recording : public PeriodicSequenceDumper {
 public:
  bool dumpSequence(const Ids& ids, double period) override {
    found.push_back({ids, period});
    return true;
  }
  std::vector<Found> found;
};

// An awkward group: beacons of several periods with a second of jitter, bursts at one instant,
// noise, and record ids that may repeat or run against time.
enum class IdOrder { Rising, Falling, Shuffled, Repeating };

std::vector<Event> awkwardGroup(std::mt19937& random, IdOrder order, int beacons, double spanSeconds) {
  std::vector<double> times;
  std::uniform_real_distribution<double> unit(0, 1);
  for (int b = 0; b < beacons; ++b) {
    const double period = 10 + std::floor(unit(random) * 110);
    for (double t = unit(random) * period; t < spanSeconds; t += period) {
      times.push_back(std::floor(t + unit(random) * 1.2));  // whole seconds: equal times are common
      if (unit(random) < 0.1) times.push_back(times.back());  // two events at one instant
      if (unit(random) < 0.05) times.push_back(times.back() + 1);  // a branch a second later
    }
  }
  for (int noise = 0; noise < spanSeconds / 40; ++noise) times.push_back(std::floor(unit(random) * spanSeconds));
  std::sort(times.begin(), times.end());
  std::vector<Event> events;
  for (std::size_t i = 0; i < times.size(); ++i) events.push_back({times[i], static_cast<std::int32_t>(i) + 1});
  const auto n = static_cast<std::int32_t>(events.size());
  if (order == IdOrder::Falling) {
    for (Event& e : events) e.id = n + 1000 - e.id;
  } else if (order == IdOrder::Shuffled) {
    Ids ids;
    for (const Event& e : events) ids.push_back(e.id);
    std::shuffle(ids.begin(), ids.end(), random);
    for (std::size_t i = 0; i < events.size(); ++i) events[i].id = ids[i];
  } else if (order == IdOrder::Repeating) {
    for (Event& e : events) e.id = static_cast<std::int32_t>(random() % static_cast<unsigned>(n / 3 + 1)) - 5;
  }
  return events;
}

struct SearchCase {
  const char* what;
  IdOrder order;
  int beacons;
  double spanSeconds;
  double shortest, longest;
  std::int32_t length;
};

TEST(PeriodicSearchReference, ReportsWhatThePlainSearchReportsOnAwkwardGroups) {
  const std::vector<SearchCase> cases = {
      {"ids rising with time", IdOrder::Rising, 3, 6000, 5, 300, 3},
      // Walks start at the latest event, so falling ids give chains of two.
      {"ids falling with time", IdOrder::Falling, 3, 6000, 5, 300, 2},
      {"ids shuffled", IdOrder::Shuffled, 3, 6000, 5, 300, 3},
      {"ids repeating", IdOrder::Repeating, 3, 6000, 5, 300, 2},
      {"a few intervals, sorted by comparison", IdOrder::Shuffled, 1, 400, 5, 120, 2},
      {"periods up to the whole span", IdOrder::Shuffled, 1, 4000, 1, 4000, 3},
      {"many beacons, longer sequences", IdOrder::Rising, 6, 12000, 10, 600, 6},
  };
  std::mt19937 random(107);
  for (const SearchCase& c : cases) {
    for (int round = 0; round < 3; ++round) {
      PeriodicSequenceSettings s;
      s.recordIdColumn = L"RecId";
      s.timestampColumn = L"Time";
      s.groupingColumns = {L"Pair"};
      s.shortestSeconds = c.shortest;
      s.longestSeconds = c.longest;
      s.shortestSequenceLength = c.length;
      // Three groups in one source, each searched on its own.
      std::vector<std::vector<Variant>> rows;
      std::vector<Found> expected;
      for (int group = 0; group < 3; ++group) {
        const std::vector<Event> events = awkwardGroup(random, c.order, c.beacons, c.spanSeconds);
        for (const Event& e : events) rows.push_back({Variant(group), at(e.seconds), Variant(e.id)});
        for (Found& f : referenceSearch(events, s)) expected.push_back(std::move(f));
      }
      TableSource source({L"Pair", L"Time", L"RecId"}, std::move(rows));
      Recording dumper;
      const PeriodicSearchResult result = findPeriodicSequences(source, s, dumper);
      EXPECT_EQ(result.groups, 3) << c.what;
      ASSERT_FALSE(expected.empty()) << c.what << " round " << round;
      ASSERT_EQ(dumper.found.size(), expected.size()) << c.what << " round " << round;
      for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(dumper.found[k], expected[k]) << c.what << " round " << round << " sequence " << k;
      }
    }
  }
}

// The pieces a search collects, and tables given in any order, come out as std::sort puts them.
TEST(PeriodicSearchReference, TheOrderByDistanceIsTheComparisonSortsOrder) {
  std::mt19937 random(5102006);
  struct Case {
    const char* what;
    std::size_t intervals;
    std::int32_t distances;
    std::int32_t ids;
  };
  const std::vector<Case> cases = {
      {"short table", 100, 20, 50},
      {"few distances, many equal rows", 5000, 3, 20},
      {"distances of a busy pair", 20000, 1200, 100000},
      {"negative ids and distances", 3000, 40, 1000},
      {"widely spread distances", 2000, 1'000'000, 500},
  };
  for (const Case& c : cases) {
    std::vector<IntervalInfo> table;
    for (std::size_t i = 0; i < c.intervals; ++i) {
      const auto id = [&] { return static_cast<std::int32_t>(random() % static_cast<unsigned>(c.ids)) - c.ids / 3; };
      table.push_back({id(), id(), static_cast<std::int32_t>(random() % static_cast<unsigned>(c.distances)) - c.distances / 4});
    }
    std::vector<IntervalInfo> expected = table;
    std::sort(expected.begin(), expected.end());

    std::vector<IntervalInfo> sorted;
    appendSortedByDistance(std::span(&table, 1), sorted);
    EXPECT_EQ(sorted, expected) << c.what;

    // The memory sink's pieces, appended after rows already in the table.
    std::vector<std::vector<IntervalInfo>> pieces(3);
    for (std::size_t i = 0; i < table.size(); ++i) pieces[i * 3 / table.size()].push_back(table[i]);
    std::vector<IntervalInfo> appended{{9, 9, 9}};
    appendSortedByDistance(pieces, appended);
    expected.insert(expected.begin(), IntervalInfo{9, 9, 9});
    EXPECT_EQ(appended, expected) << c.what;
  }
}

// Links in any order, repeated, with cycles through repeated ids and branches, build what the
// reference builds.
TEST(PeriodicSearchReference, TheBuilderWalksAsTheReferenceOnLinksInAnyOrder) {
  std::mt19937 random(42);
  sequence_builder builder;  // one builder for every case, as the recogniser keeps it
  for (int round = 0; round < 200; ++round) {
    const auto events = static_cast<std::int32_t>(5 + random() % 300);
    Links links;
    const std::size_t count = 1 + random() % (3 * static_cast<unsigned>(events));
    for (std::size_t k = 0; k < count; ++k) {
      const auto a = static_cast<std::int32_t>(random() % static_cast<unsigned>(events)) - 20;
      // Mostly forward a step or two, sometimes anywhere (backwards, onto itself).
      const auto b = random() % 4 ? a + 1 + static_cast<std::int32_t>(random() % 3)
                                  : static_cast<std::int32_t>(random() % static_cast<unsigned>(events)) - 20;
      links.emplace_back(a, b);
      if (random() % 10 == 0) links.emplace_back(a, b);
    }
    if (round % 2) std::shuffle(links.begin(), links.end(), random);
    for (const auto& [a, b] : links) builder.link(a, b);
    ASSERT_EQ(builder.finish(), referenceSequences(links)) << "round " << round;
  }
}

}  // namespace
}  // namespace orvane::periodic_reference
