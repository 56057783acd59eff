/*
 * Tests the slow-scan recogniser, which takes probe rows one at a time through process_row and
 * keeps them in a history bounded by secondsInHistory. It grows chains of probes at one interval,
 * either stepping one port on a fixed target or one address on a fixed port, and hands each chain
 * to a dumper when its first row expires or on flush. RecordingDumper stands in for the report
 * side. ReferenceRecognizer restates the algorithm as a plain list walk, and random traffic is fed
 * to both to check that they report the same lines.
 */
#include "analysis/streams/smeared_recognizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/datasource/ipv4_address.h"
#include "analysis/engine/event_sampler.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "tests/analysis/streams/table_source.h"

namespace orvane {
namespace {

using testing::at;
using testing::TableSource;

// Reports chains of at least minLength probes as "ids: description".
class RecordingDumper : public smeared_chain_dumper {
 public:
  // The minimum defaults to 3, the shortest chain the tests below expect to see reported.
  explicit RecordingDumper(std::size_t minLength_p = 3) : minLength(minLength_p) {}
  bool should_dump(const smeared_chain& chain, const smeared_pattern&) override {
    // A chain is worth reporting only if it is long enough and does not start at refusedStart,
    // which lets a test refuse one chosen chain.
    return chain.members.size() >= minLength && chain.members.front() != refusedStart;
  }
  bool dump(const smeared_chain& chain, const smeared_pattern& pattern) override {
    std::wstring line;
    for (const std::int32_t id : chain.members) line += std::to_wstring(id) + L" ";
    // Each id is followed by a space, so ids 1, 2, 3 give "1 2 3 : " plus the pattern's sentence,
    // as the expected strings are written.
    dumps.push_back(line + L": " + pattern.describe(chain));
    // Keeps the bare member ids as well, so tests can compare chains without depending on the
    // sentence wording.
    chains.push_back(chain.members);
    return true;
  }
  std::size_t minLength;
  std::int32_t refusedStart = -1;  // a chain starting at this id is judged too short
  std::vector<std::wstring> dumps;
  std::vector<std::vector<std::int32_t>> chains;
};

// A probe: record id, seconds, address, port (a null address or port when empty / negative).
struct Probe {
  std::int32_t id;
  double seconds;
  const wchar_t* address;
  std::int32_t port;
};

TableSource probes(const std::vector<Probe>& rows) {
  std::vector<std::vector<Variant>> table;
  for (const Probe& p : rows) {
    // The time goes through at(), so row times are seconds after a fixed day; a null address or a
    // negative port becomes a null cell.
    table.push_back({Variant(p.id), at(p.seconds),
                     p.address ? Variant(p.address) : Variant::null(),
                     p.port >= 0 ? Variant(p.port) : Variant::null()});
  }
  // The headers differ in case from the names in scanSettings, so every test here relies on
  // columns being found by name regardless of case.
  return TableSource({L"RecId", L"Time", L"target", L"PORT"}, std::move(table));
}

SlowScanSettings scanSettings() {
  SlowScanSettings s;
  s.recordIdColumn = L"recid";
  s.timestampColumn = L"time";
  s.addressColumn = L"Target";
  s.portColumn = L"Port";
  return s;
}

// The dumper is taken and returned by value, so each call starts with no recorded dumps and the
// caller gets what that run produced.
RecordingDumper run(const std::vector<Probe>& rows, const SlowScanSettings& settings = scanSettings(),
                    RecordingDumper dumper = RecordingDumper()) {
  smeared_recognizer engine(settings);
  TableSource source = probes(rows);
  for (; !source.atEof(); source.moveNext(false)) engine.process_row(source, dumper);
  // Chains still open when the input ends are reported only here; none of the tests below gets its
  // expected chains without it.
  engine.flush(dumper);
  return dumper;
}

std::vector<std::wstring> recognise(const std::vector<Probe>& rows) { return run(rows).dumps; }

using Dumps = std::vector<std::wstring>;

TEST(SlowScan, PortAndAddressScansAreReportedWithTheirSentences) {
  // Five probes 600 s apart on one target, each one port higher, form the single chain 1 to 5
  // covering ports 20 to 24.
  EXPECT_EQ(recognise({{1, 0, L"10.0.0.7", 20},
                       {2, 600, L"10.0.0.7", 21},
                       {3, 1200, L"10.0.0.7", 22},
                       {4, 1800, L"10.0.0.7", 23},
                       {5, 2400, L"10.0.0.7", 24}}),
            (Dumps{L"1 2 3 4 5 : Same Target(10.0.0.7) was probed at Port values from 20 to 24 "
                   L"with the same interval of 600 seconds"}));
  // Only the varying number and the port are compared: 10.0.1.6 continues 10.0.0.5.
  EXPECT_EQ(recognise({{1, 0, L"10.0.0.5", 445},
                       {2, 300, L"10.0.1.6", 445},
                       {3, 600, L"10.0.0.7", 445},
                       {4, 900, L"10.0.0.8", 445},
                       {5, 1200, L"10.0.0.9", 445}}),
            (Dumps{L"1 2 3 4 5 : Same Port(445) was probed at Target 10.0.0.[5-9] with time "
                   L"interval of 300 seconds"}));
  // Descending, at the first number.
  EXPECT_EQ(recognise({{1, 0, L"12.1.2.3", 80}, {2, 50, L"11.1.2.3", 80}, {3, 100, L"10.1.2.3", 80}}),
            (Dumps{L"1 2 3 : Same Port(80) was probed at Target [12-10].1.2.3 with time interval "
                   L"of 50 seconds"}));
}

// An IPv6 sweep steps by one as a 128-bit number, as its IPv4 twin steps by one at a number of
// its dotted form: found alike, whatever the writing of the addresses, across a group's carry,
// up and down.
TEST(SlowScan, AnIPv6SweepIsFoundAsItsIPv4TwinIs) {
  // The last number falls by one each probe, so it is read as a descending sweep 254, 253, 252.
  EXPECT_EQ(recognise({{1, 0, L"10.0.0.254", 445}, {2, 600, L"10.0.0.253", 445}, {3, 1200, L"10.0.0.252", 445}}),
            (Dumps{L"1 2 3 : Same Port(445) was probed at Target 10.0.0.[254-252] with time interval of 600 seconds"}));
  // fffe, ffff, 1:0, 1:1 are consecutive as 128-bit numbers despite mixed case and zero padding.
  // The report gives the ends in short lower-case form.
  EXPECT_EQ(recognise({{1, 0, L"2001:db8::fffe", 445},
                       {2, 600, L"2001:DB8::FFFF", 445},
                       {3, 1200, L"2001:db8:0:0:0:0:1:0", 445},
                       {4, 1800, L"2001:0db8::0001:0001", 445}}),
            (Dumps{L"1 2 3 4 : Same Port(445) was probed at Target [2001:db8::fffe-2001:db8::1:1] with time "
                   L"interval of 600 seconds"}));
  // The same carry taken downward, from 1:1 through 1:0 to ffff.
  EXPECT_EQ(recognise({{1, 0, L"2001:db8::1:1", 22}, {2, 300, L"2001:db8::1:0", 22}, {3, 600, L"2001:db8::ffff", 22}}),
            (Dumps{L"1 2 3 : Same Port(22) was probed at Target [2001:db8::1:1-2001:db8::ffff] with time interval "
                   L"of 300 seconds"}));
  const std::vector<std::vector<std::int32_t>> none;
  // The addresses are two apart, so no pair of them is a one-step sweep.
  EXPECT_EQ(run({{1, 0, L"2001:db8::1", 22}, {2, 300, L"2001:db8::3", 22}, {3, 600, L"2001:db8::5", 22}}).chains, none)
      << "neighbours only";
  // The middle probe is on another port, so the three never share one port.
  EXPECT_EQ(run({{1, 0, L"2001:db8::1", 22}, {2, 300, L"2001:db8::2", 23}, {3, 600, L"2001:db8::3", 22}}).chains, none)
      << "one port";
  // Each text holds eight groups and a "::" as well, which is not a valid IPv6 address, and the
  // test expects no sweep from them.
  EXPECT_EQ(run({{1, 0, L"1:2:3:4:5:6:7:8::", 22}, {2, 300, L"1:2:3:4:5:6:7:9::", 22},
                 {3, 600, L"1:2:3:4:5:6:7:a::", 22}})
                .chains,
            none)
      << "no address";
}

// A name that begins like an address is a name: it takes part in port scans, never in sweeps.
TEST(SlowScan, NamesThatBeginLikeAddressesAreNoSweep) {
  // The numbers climb inside the texts, but the texts are names, so no sweep is found.
  EXPECT_EQ(run({{1, 0, L"10.0.0.1.example", 445}, {2, 60, L"10.0.0.2.example", 445}, {3, 120, L"10.0.0.3.example", 445}})
                .chains,
            (std::vector<std::vector<std::int32_t>>{}));
  // An identical name with rising ports is still a port scan, because port scans compare the
  // target text.
  EXPECT_EQ(run({{1, 0, L"10.0.0.1-gw", 20}, {2, 60, L"10.0.0.1-gw", 21}, {3, 120, L"10.0.0.1-gw", 22}}).chains,
            (std::vector<std::vector<std::int32_t>>{{1, 2, 3}}));
}

TEST(SlowScan, AChainTakesOnlyProbesOfItsIntervalAndStep) {
  struct Case {
    const char* what;
    std::vector<Probe> rows;
    std::vector<std::vector<std::int32_t>> expected;
  };
  // The first two gaps are 600 s and the last gap is the given value, so only the fourth probe's
  // timing varies.
  const auto threeGaps = [](double third) {
    return std::vector<Probe>{{1, 0, L"h", 20}, {2, 600, L"h", 21}, {3, 1200, L"h", 22},
                              {4, 1200 + third, L"h", 23}};
  };
  // 612 and 588 join but 613 and 587 do not, which pins the tolerance at 12 s either side of the
  // 600 s interval.
  const std::vector<Case> cases = {
      {"gap 612 of 600", threeGaps(612), {{1, 2, 3, 4}}},
      {"gap 613 of 600", threeGaps(613), {{1, 2, 3}}},
      {"gap 588 of 600", threeGaps(588), {{1, 2, 3, 4}}},
      {"gap 587 of 600", threeGaps(587), {{1, 2, 3}}},
      {"second probe steps by 2", {{1, 0, L"h", 20}, {2, 60, L"h", 22}, {3, 120, L"h", 24}}, {}},
      {"second probe on the same port", {{1, 0, L"h", 20}, {2, 60, L"h", 20}, {3, 120, L"h", 20}}, {}},
      {"step changes direction", {{1, 0, L"h", 20}, {2, 60, L"h", 21}, {3, 120, L"h", 20}}, {}},
      {"descending ports", {{1, 0, L"h", 30}, {2, 60, L"h", 29}, {3, 120, L"h", 28}}, {{1, 2, 3}}},
      {"probes less than a second apart", {{1, 0, L"h", 20}, {2, 0.6, L"h", 21}, {3, 1.2, L"h", 22}}, {}},
      {"address text compared exactly", {{1, 0, L"h", 20}, {2, 60, L"H", 21}, {3, 120, L"h", 22}}, {}},
      {"null port joins nothing", {{1, 0, L"h", 20}, {2, 60, L"h", -1}, {3, 120, L"h", 21}, {4, 180, L"h", 22}}, {}},
      {"later probe may skip rows", {{1, 0, L"h", 20}, {2, 30, L"x", 5}, {3, 60, L"h", 21}, {4, 120, L"h", 22}}, {{1, 3, 4}}},
  };
  // The case name is printed when a case fails, so each failure names its rule.
  for (const Case& c : cases) EXPECT_EQ(run(c.rows).chains, c.expected) << c.what;
}


// Probes of one host at ports from 20 up, every 600 seconds.
std::vector<Probe> steadyPortScan(int count) {
  std::vector<Probe> rows;
  // Row i has id i+1, time 600*i and port 20+i, so every gap is 600 s and every step is one port.
  for (int i = 0; i < count; ++i) rows.push_back({i + 1, 600.0 * i, L"h", 20 + i});
  return rows;
}

TEST(SlowScan, AReportedChainTakesTheOverlappingChainsOfItsMembersWithIt) {
  SlowScanSettings settings = scanSettings();
  // With 3000 s of history, a row expires once a row more than 3000 s later arrives.
  settings.secondsInHistory = 3000;
  // Row 1 leaves the history when row 7 (3600 s) arrives, with the probes up to 3000 s.
  EXPECT_EQ(run(steadyPortScan(12), settings, RecordingDumper(6)).chains,
            (std::vector<std::vector<std::int32_t>>{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}));
  // A chain judged not worth reporting purges nothing: row 2's chain comes next, and the five
  // probes left after it are too few.
  RecordingDumper refusing(6);
  // Row 1's chain is refused, so nothing is purged. Row 2 (600 s) expires when row 8 (4200 s)
  // arrives, 3600 s later, with chain 2 to 7. Reporting it clears the chains of rows 3 to 7,
  // leaving only rows 8 to 12.
  refusing.refusedStart = 1;
  EXPECT_EQ(run(steadyPortScan(12), settings, refusing).chains,
            (std::vector<std::vector<std::int32_t>>{{2, 3, 4, 5, 6, 7}}));
}

TEST(SlowScan, AnHourOfHistoryHoldsSevenProbesTenMinutesApart) {
  // Row 7 at 3600 s still joins, since expiry needs a difference greater than the hour. Row 8 at
  // 4200 s expires row 1 with chain 1 to 7, whose report clears rows 2 to 7 and leaves row 8
  // alone.
  EXPECT_EQ(run(steadyPortScan(8)).chains,
            (std::vector<std::vector<std::int32_t>>{{1, 2, 3, 4, 5, 6, 7}}));
}

TEST(SlowScan, AnAddressThatIsNotDottedIPv4IsSkippedAndCounted) {
  // Read as 0.0.0.0 the first row would lead an address scan 0.0.0.[0-2].
  const std::vector<Probe> rows = {{1, 0, L"bad", 445}, {2, 60, L"0.0.0.1", 445}, {3, 120, L"0.0.0.2", 445}};
  smeared_recognizer engine(scanSettings());
  // A minimum of two lets the remaining pair 2, 3 be reported.
  RecordingDumper dumper(2);
  TableSource source = probes(rows);
  for (; !source.atEof(); source.moveNext(false)) engine.process_row(source, dumper);
  EXPECT_EQ(engine.skippedAddresses(), 1);
  // The unreadable address is counted and skipped for sweeps, but the row itself is still kept.
  EXPECT_EQ(engine.historySize(), 3u) << "the row still enters the history";
  engine.flush(dumper);
  EXPECT_EQ(dumper.chains, (std::vector<std::vector<std::int32_t>>{{2, 3}}));
  // Port scans compare the text and need no address form.
  EXPECT_EQ(run({{1, 0, L"gw.example", 20}, {2, 60, L"gw.example", 21}, {3, 120, L"gw.example", 22}}).chains,
            (std::vector<std::vector<std::int32_t>>{{1, 2, 3}}));
}

TEST(SlowScan, RowsLeftOutOfTheHistoryStillContinueChains) {
  SlowScanSettings settings = scanSettings();
  settings.samplingFraction = 0.5f;
  // The test draws from a sampler built with the same fraction as the settings, so it knows in
  // advance which of the engine's rows enter the history.
  EventSampler sampler(0.5f, 1, 0.0f, 1);
  std::vector<bool> sampled;
  for (int i = 0; i < 40; ++i) sampled.push_back(sampler.accept());
  // A scan that starts at the first sampled row and goes on through unsampled rows.
  const auto first = static_cast<int>(std::find(sampled.begin(), sampled.end(), true) - sampled.begin());
  // The test needs at least one unsampled row after the first sampled one, so that a chain has to
  // pass through rows outside the history.
  const auto unsampled = std::find(sampled.begin() + first, sampled.end(), false);
  ASSERT_NE(unsampled, sampled.end());
  std::vector<Probe> rows;
  // Rows before the first sampled row get another host, so the chain on "h" can start only at the
  // first sampled row.
  for (int i = 0; i < 6; ++i) rows.push_back({i + 1, 60.0 * i, i < first ? L"other" : L"h", 20 + i});
  std::vector<std::int32_t> expected;
  for (int i = first; i < 6; ++i) expected.push_back(i + 1);
  EXPECT_EQ(run(rows, settings).chains, (std::vector<std::vector<std::int32_t>>{expected}));

  settings.holdoutFraction = 1.0f;  // nothing enters the history
  // With no row in the history, no chain ever starts, even though every row is still read.
  EXPECT_TRUE(run(rows, settings).chains.empty());
}

TEST(SlowScan, AfterAFlushAnotherSourceIsReadByItsOwnColumnPositions) {
  smeared_recognizer engine(scanSettings());
  RecordingDumper dumper;
  TableSource first = probes({{1, 0, L"h", 20}});
  engine.process_row(first, dumper);
  engine.flush(dumper);
  // The columns come in reverse order, so reading by the first source's positions would mix up id,
  // time and port.
  TableSource second({L"PORT", L"target", L"Time", L"RecId"},
                     {{Variant(30), Variant(L"k"), at(1000), Variant(7)},
                      {Variant(31), Variant(L"k"), at(1060), Variant(8)},
                      {Variant(32), Variant(L"k"), at(1120), Variant(9)}});
  for (; !second.atEof(); second.moveNext(false)) engine.process_row(second, dumper);
  engine.flush(dumper);
  EXPECT_EQ(dumper.dumps, (Dumps{L"7 8 9 : Same Target(k) was probed at Port values from 30 to 32 "
                                 L"with the same interval of 60 seconds"}));
}

TEST(SlowScan, BadColumnsAndValuesFailBeforeTheHistoryChanges) {
  smeared_recognizer engine(scanSettings());
  RecordingDumper dumper;
  TableSource lacking({L"RecId", L"Time", L"Target"}, {{Variant(1), at(0), Variant(L"h")}});
  try {
    // Binding checks every configured column before taking any, and the message uses the setting's
    // spelling, "Port".
    engine.bind(lacking);
    FAIL() << "a missing column must fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "DataSource does not contain column named Port");
  }
  EXPECT_FALSE(engine.isBound());

  // The first row has a null time and the second has a null record id; each must throw on its own.
  TableSource nullTime({L"RecId", L"Time", L"Target", L"Port"},
                       {{Variant(1), Variant::null(), Variant(L"h"), Variant(20)},
                        {Variant::null(), at(0), Variant(L"h"), Variant(20)}});
  EXPECT_THROW(engine.process_row(nullTime, dumper), ComError);
  nullTime.moveNext(false);
  EXPECT_THROW(engine.process_row(nullTime, dumper), ComError) << "a null record id";
  // Neither failing row reached the history, so a bad value leaves the engine as it was.
  EXPECT_EQ(engine.historySize(), 0u);
}

// The engine as the algorithm reads, without the index: every row is offered to every chain of
// every entry, and expiry walks the whole history.
class ReferenceRecognizer {
 public:
  explicit ReferenceRecognizer(const SlowScanSettings& settings)
      : settings_(settings), patterns_(slowScanPatterns(settings.addressColumn, settings.portColumn)) {}

  // The new row is first used to expire stale entries and extend the live entries' chains; only
  // then does it become an entry that may start chains of its own.
  void row(const Probe& probe, RecordingDumper& dumper) {
    scan_row row;
    row.time = DateTime(at(probe.seconds));
    row.hasAddressAndPort = probe.address && probe.port >= 0;
    if (probe.address) {
      row.address = probe.address;
      readScanAddress(row);
    }
    row.port = probe.port;
    for (auto e = history_.begin(); e != history_.end();) {
      // An entry expires when the row is more than secondsInHistory seconds later. Out-of-order
      // rows give a smaller or negative difference and leave entries in place.
      if (DateDiff(kIntervalSeconds, e->time, row.time) > settings_.secondsInHistory) {
        // expire returns the following entry, so the loop continues without advancing again.
        e = expire(e, dumper);
        continue;
      }
      // The id is passed as a callable, so a pattern that takes the row can ask for the id only
      // when it needs it.
      for (auto& [chain, p] : e->chains) patterns_[p]->extend(row, *chain, [&] { return probe.id; });
      ++e;
    }
    Entry entry{probe.id, row.time, {}};
    for (std::size_t p = 0; p < patterns_.size(); ++p) {
      // start may return no chain. A chain is stored with its pattern's index so expire can find
      // the pattern that describes it.
      if (auto chain = patterns_[p]->start(row, probe.id)) entry.chains.emplace_back(std::move(chain), p);
    }
    history_.push_back(std::move(entry));
  }
  void flush(RecordingDumper& dumper) {
    while (!history_.empty()) expire(history_.begin(), dumper);
  }

 private:
  struct Entry {
    std::int32_t id;
    DateTime time;
    std::vector<std::pair<std::unique_ptr<smeared_chain>, std::size_t>> chains;
  };
  // Only the entry's longest chain is judged, and on equal lengths the one from the earlier
  // pattern wins.
  std::list<Entry>::iterator expire(std::list<Entry>::iterator e, RecordingDumper& dumper) {
    const std::pair<std::unique_ptr<smeared_chain>, std::size_t>* best = nullptr;
    for (const auto& c : e->chains) {
      if (!best || c.first->members.size() > best->first->members.size()) best = &c;
    }
    if (best && dumper.should_dump(*best->first, *patterns_[best->second])) {
      dumper.dump(*best->first, *patterns_[best->second]);
      const auto& members = best->first->members;
      // Ids grow along the list for rows read in order, so the walk can stop past the chain's last
      // member. binary_search relies on members being in ascending id order.
      for (auto later = std::next(e); later != history_.end() && later->id <= members.back(); ++later) {
        // Clearing the members' own chains keeps a reported probe from leading a second,
        // overlapping report.
        if (std::binary_search(members.begin(), members.end(), later->id)) later->chains.clear();
      }
    }
    return history_.erase(e);
  }

  SlowScanSettings settings_;
  std::vector<std::unique_ptr<smeared_pattern>> patterns_;
  std::list<Entry> history_;
};

// Random traffic to the addresses, engine and reference side by side.
void expectAgreementOnRandomTraffic(const std::vector<const wchar_t*>& addresses) {
  // The fixed seed makes every trial repeat exactly, so a failing trial number can be rerun.
  std::mt19937 random(5);
  for (int trial = 0; trial < 40; ++trial) {
    SlowScanSettings settings = scanSettings();
    // History varies from 600 to 3599 s, so expiry cuts chains at different lengths.
    settings.secondsInHistory = 600 + static_cast<std::int32_t>(random() % 3000);
    std::vector<Probe> rows;
    double t = 0;
    // Every fourth trial has rows out of time order, some far enough back to pass expired rows.
    const bool disordered = trial % 4 == 3;
    for (int i = 0; i < 600; ++i) {
      // Regular gaps make chains; a few irregular ones and repeated instants break them.
      const int kind = static_cast<int>(random() % 10);
      // About 60% of gaps are the regular 60 s, 30% are random from 0 to 199 s, and 10% are zero.
      t += kind < 6 ? 60 : kind < 9 ? static_cast<double>(random() % 200) : 0.0;
      if (disordered && random() % 15 == 0) t -= static_cast<double>(random() % 5000);
      // About one probe in twelve has a null port, which must join no chain.
      const int port = (random() % 12 == 0) ? -1 : 20 + static_cast<int>(random() % 4);
      rows.push_back({i + 1, t, addresses[random() % addresses.size()], port});
    }
    smeared_recognizer engine(settings);
    ReferenceRecognizer reference(settings);
    RecordingDumper got(3), expected(3);
    TableSource source = probes(rows);
    // The engine reads the source's current row while the reference takes the same Probe. Both see
    // a row before the source moves on.
    for (const Probe& p : rows) {
      engine.process_row(source, got);
      reference.row(p, expected);
      source.moveNext(false);
    }
    engine.flush(got);
    reference.flush(expected);
    // ASSERT stops at the first trial that differs, naming it.
    ASSERT_EQ(got.dumps, expected.dumps) << "trial " << trial;
    EXPECT_EQ(engine.historySize(), 0u);
    // After a flush the engine must hold no row and no chain.
    EXPECT_EQ(engine.liveChains(), 0u);
  }
}

TEST(SlowScan, AgreesWithTheStraightforwardAlgorithmOnRandomTraffic) {
  // The first set mixes IPv4 neighbours, a name and a null address. The second mixes IPv6
  // neighbours across a carry, a different writing, and IPv4-mapped and plain IPv4 forms.
  expectAgreementOnRandomTraffic({L"10.0.0.1", L"10.0.0.2", L"10.0.0.3", L"10.0.1.2", L"10.0.1.3", L"11.0.0.2",
                                  L"gw.example", nullptr});
  // IPv6 neighbours, one across a group's carry and one in another writing, beside IPv4 ones.
  expectAgreementOnRandomTraffic({L"2001:db8::ffff", L"2001:db8::1:0", L"2001:DB8::1:1", L"2001:db8::1:2",
                                  L"::ffff:10.0.0.1", L"::ffff:10.0.0.2", L"10.0.0.1", L"10.0.0.2", nullptr});
}

}  // namespace
}  // namespace orvane
