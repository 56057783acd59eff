// Rows per second and peak memory of the three stream analysers (aggregation, slow scans,
// periodic sequences) on one million generated rows shaped like a day of a firewall log: 2000
// inside hosts talking to 5000 outside addresses of skewed popularity (mostly HTTPS, HTTP and
// DNS), twenty beacons every five minutes, one slow port scan and one slow address scan.
//
// Each analyser reads the rows in the order its script would ask for: the slow scans in log
// (time) order, the aggregation by source (and, for a dense group, by port), the periodic
// sequences by destination and source.
// Peak memory is the growth of the process's peak resident set during the run (the rows are
// generated beforehand and are not counted).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "analysis/base/date_time.h"
#include "analysis/datasource/data_source.h"
#include "analysis/streams/aggregation_engine.h"
#include "analysis/streams/periodic_sequence_search.h"
#include "analysis/streams/smeared_recognizer.h"
#include "platform/oleaut/text_case.h"

namespace orvane {
namespace {

// Row count shared by the generator (which fills up to it), orderBy (which sizes every order to
// it) and each benchmark's rows_per_s counter, so changing it changes all three together.
constexpr std::int32_t kRows = 1'000'000;
constexpr double kDay0 = 46082.0;  // 1 March 2026

// source and destination are indices into FirewallDay's sources and destinations, not addresses;
// 16 bits hold the 5 201 destinations, and id is filled in only after the rows are sorted.
struct LogRow {
  std::int32_t id;
  double seconds;
  std::uint16_t source;
  std::uint16_t destination;
  std::int32_t port;
};

struct FirewallDay {
  std::vector<LogRow> rows;  // in time order, ids ascending
  std::vector<Variant> sources;
  std::vector<Variant> destinations;
};

std::wstring address(std::mt19937& random, bool inside, int index) {
  if (inside) return L"10.1." + std::to_wstring(index / 250) + L"." + std::to_wstring(1 + index % 250);
  return std::to_wstring(11 + random() % 200) + L"." + std::to_wstring(random() % 256) + L"." +
         std::to_wstring(random() % 256) + L"." + std::to_wstring(1 + random() % 254);
}

// Built on the first call by a function-local static and returned by reference after that, so each
// benchmark calls it before timing to keep generation out of the measured run.
const FirewallDay& firewallDay() {
  static const FirewallDay day = [] {
    FirewallDay d;
    std::mt19937 random(2026);
    for (int i = 0; i < 2000; ++i) d.sources.emplace_back(address(random, true, i));
    for (int i = 0; i < 5000; ++i) d.destinations.emplace_back(address(random, false, i));
    // scanTarget is 5000, the first index past the ordinary destinations: the port scan hits it on
    // ports 1 to 200, and the address scan hits indices 5001 to 5200 on port 445, which filler
    // rows never reach.
    const auto scanTarget = static_cast<std::uint16_t>(d.destinations.size());
    d.destinations.emplace_back(L"192.0.2.10");
    for (int i = 1; i <= 200; ++i) d.destinations.emplace_back(L"198.51.100." + std::to_wstring(i));

    std::uniform_real_distribution<double> second(0.0, 86400.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Twenty beacons every 300 s, a port scan every 400 s and an address scan every 300 s.
    for (int b = 0; b < 20; ++b) {
      // 288 rows of 300 s cover the 86 400 s day; beacon b starts 13·b s in, from source b·97 (at
      // most 1843) to destination b·131 (at most 2489), so beacons share hosts with the filler
      // traffic.
      for (int k = 0; k < 288; ++k) {
        d.rows.push_back({0, 13.0 * b + 300.0 * k, static_cast<std::uint16_t>(b * 97), static_cast<std::uint16_t>(b * 131), 443});
      }
    }
    // Source 7 hits port 1 + k every 400 s from 20 000 s, so its last row is stamped at 99 600 s,
    // past the filler's range.
    for (int k = 0; k < 200; ++k) d.rows.push_back({0, 20000.0 + 400.0 * k, 7, scanTarget, 1 + k});
    // Source 9 hits a new destination every 300 s from 30 000 s, ending at 89 700 s.
    for (int k = 0; k < 200; ++k) {
      d.rows.push_back({0, 30000.0 + 300.0 * k, 9, static_cast<std::uint16_t>(scanTarget + 1 + k), 445});
    }
    // The filler tops the 6 160 scripted rows up to kRows: 70 % port 443, 15 % 80, 10 % 53, the
    // rest 1024–65023; destination 5000·u³ is skewed so that u < 0.5 gives an index below 625,
    // half the rows on an eighth of the addresses.
    while (d.rows.size() < static_cast<std::size_t>(kRows)) {
      const double p = unit(random);
      const std::int32_t port = p < 0.70 ? 443 : p < 0.85 ? 80 : p < 0.95 ? 53 : 1024 + static_cast<std::int32_t>(random() % 64000);
      const double u = unit(random);
      d.rows.push_back({0, second(random), static_cast<std::uint16_t>(random() % 2000),
                        static_cast<std::uint16_t>(5000 * u * u * u), port});
    }
    std::sort(d.rows.begin(), d.rows.end(), [](const LogRow& a, const LogRow& b) { return a.seconds < b.seconds; });
    // Ids are assigned after the sort, so RecId starts at 1 and rises with Time.
    for (std::int32_t i = 0; i < kRows; ++i) d.rows[i].id = i + 1;
    return d;
  }();
  return day;
}

// The day's rows in a given order, read by name as a log or database source is.
class DaySource final : public DataSource {
 public:
  // order holds indices into day.rows, and position_ walks order_, so one day serves every reading
  // order; the vector is copied per run while timing is paused.
  DaySource(const FirewallDay& day, std::vector<std::int32_t> order) : day_(day), order_(std::move(order)) {}

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override {
    out.clear();
    for (const wchar_t* name : kNames) out.push_back(FieldDescriptor(name, FieldType::forText()));
    return out;
  }
  bool atEof() const override { return position_ >= order_.size(); }
  // Advances one row, never past the end, and reports whether a row is current; the argument is
  // ignored.
  bool moveNext(bool) override {
    if (position_ < order_.size()) ++position_;
    return !atEof();
  }
  std::int32_t fieldCount() const override { return 5; }
  std::wstring fieldName(std::int32_t index) const override { return kNames[index]; }
  // Names are matched case-insensitively against the five columns; any other name goes to
  // throwUnknownColumn.
  Variant getValue(const std::wstring& name) override {
    for (std::int32_t i = 0; i < 5; ++i) {
      if (equalNoCase(name, kNames[i])) return getValueAt(i);
    }
    throwUnknownColumn(name);
  }
  // Reads the current row, so it must not be called at end of data; Time is kDay0 plus the
  // fraction of a day, for example 43 200 s gives kDay0 + 0.5.
  Variant getValueAt(std::int32_t index) override {
    const LogRow& row = day_.rows[order_[position_]];
    switch (index) {
      case 0: return Variant(row.id);
      case 1: return Variant::fromDate(kDay0 + row.seconds / 86400.0);
      case 2: return day_.sources[row.source];
      case 3: return day_.destinations[row.destination];
      default: return Variant(row.port);
    }
  }
  Variant getRows(std::int32_t) override { throw std::runtime_error("DaySource::getRows is not implemented"); }
  // Jumping to the end makes atEof true from then on.
  void close() override { position_ = order_.size(); }

 private:
  // Index order here is the index order of getValueAt.
  static constexpr const wchar_t* kNames[5] = {L"RecId", L"Time", L"SrcIP", L"DstIP", L"DstPort"};
  const FirewallDay& day_;
  std::vector<std::int32_t> order_;
  std::size_t position_ = 0;
};

// Returns row indices stable-sorted by less; since rows are already in time order, each group of
// equal keys stays in time order, for example every row of source 0 by time, then source 1.
template <class Less>
std::vector<std::int32_t> orderBy(Less less) {
  std::vector<std::int32_t> order(kRows);
  std::iota(order.begin(), order.end(), 0);
  const auto& rows = firewallDay().rows;
  std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) { return less(rows[a], rows[b]); });
  return order;
}

const std::vector<std::int32_t>& timeOrder() {
  // A comparator that never orders leaves the identity permutation, which is log order.
  static const auto order = orderBy([](const LogRow&, const LogRow&) { return false; });
  return order;
}
const std::vector<std::int32_t>& sourceOrder() {
  static const auto order = orderBy([](const LogRow& a, const LogRow& b) { return a.source < b.source; });
  return order;
}
const std::vector<std::int32_t>& portOrder() {
  static const auto order = orderBy([](const LogRow& a, const LogRow& b) { return a.port < b.port; });
  return order;
}
// Sorted by destination, then source, so each host pair arrives contiguously and by time.
const std::vector<std::int32_t>& pairOrder() {
  static const auto order = orderBy([](const LogRow& a, const LogRow& b) {
    return a.destination != b.destination ? a.destination < b.destination : a.source < b.source;
  });
  return order;
}

// The prefix test picks the first line starting with field, and stoll skips the spaces and stops
// at " kB"; a missing file or field gives 0.
std::int64_t statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size()));
  }
  return 0;
}

// Peak memory of what runs between construction and report(): the kernel's peak resident
// set is reset to the current size first.
class PeakMemory {
 public:
  // Writing 5 to clear_refs is the Linux request that resets VmHWM, so the baseline is taken after
  // the reset.
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    baseline_ = statusKiB("VmRSS:");
  }
  void report(benchmark::State& state) const {
    // Peak minus baseline in KiB, turned into MiB: a peak of 512 000 KiB over a baseline of 409
    // 600 KiB reports 100.
    state.counters["peak_MiB"] = static_cast<double>(statusKiB("VmHWM:") - baseline_) / 1024.0;
  }

 private:
  std::int64_t baseline_;
};

// Returns true from every callback; groups counts initiated groups and total sums the counts
// reported per centre.
class CountingHandler final : public AggregationHandler {
 public:
  bool groupInitiated(const Variant&) override { return ++groups, true; }
  bool centerComplete(const Variant&, std::int32_t count) override { return total += count, true; }
  bool groupComplete(const Variant&) override { return true; }
  bool hasCenterCompleteEx() const override { return false; }
  bool centerCompleteEx(const Variant&, const Variant&) override { return true; }
  std::int64_t groups = 0;
  std::int64_t total = 0;
};

// The source and PeakMemory are built with timing paused, so copying the order is not timed.
// historySize and openCenters are sampled after every row inside the timed loop, keeping their
// maxima. endOfData must follow the last row to complete the open groups.
void runAggregation(benchmark::State& state, bool distinct, bool byPort = false) {
  firewallDay();
  const auto& order = byPort ? portOrder() : sourceOrder();
  for (auto _ : state) {
    state.PauseTiming();
    DaySource source(firewallDay(), order);
    PeakMemory peak;
    state.ResumeTiming();
    CountingHandler handler;
    AggregationSettings settings;
    settings.groupingColumns = {byPort ? L"DstPort" : L"SrcIP"};
    settings.timeColumn = L"Time";
    settings.primaryKeyColumn = L"RecId";
    settings.intervalSeconds = 60;
    if (distinct) settings.distinctColumn = L"DstPort";
    AggregationEngine engine(settings, handler);
    std::size_t mostHistory = 0, mostCentres = 0;
    for (; !source.atEof(); source.moveNext(false)) {
      engine.processRow(source);
      mostHistory = std::max(mostHistory, engine.historySize());
      mostCentres = std::max(mostCentres, engine.openCenters());
    }
    engine.endOfData();
    benchmark::DoNotOptimize(handler.total);
    state.PauseTiming();
    peak.report(state);
    state.counters["groups"] = static_cast<double>(handler.groups);
    state.counters["most_history"] = static_cast<double>(mostHistory);
    state.counters["most_centres"] = static_cast<double>(mostCentres);
    state.ResumeTiming();
  }
  // kIsRate divides rows by elapsed time, which is wall time here because the benchmarks use
  // UseRealTime.
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Aggregation(benchmark::State& state) { runAggregation(state, false); }
void BM_AggregationDistinct(benchmark::State& state) { runAggregation(state, true); }
// Grouped by port: the HTTPS group alone has 700 000 rows, about 480 centres open at a time.
void BM_AggregationByPort(benchmark::State& state) { runAggregation(state, false, true); }

class CountingDumper final : public smeared_chain_dumper {
 public:
  // Only chains of five or more members are dumped; describing each one is part of the timed work.
  bool should_dump(const smeared_chain& chain, const smeared_pattern&) override { return chain.members.size() >= 5; }
  bool dump(const smeared_chain& chain, const smeared_pattern& pattern) override {
    benchmark::DoNotOptimize(pattern.describe(chain));
    return ++scans, true;
  }
  std::int64_t scans = 0;
};

// Rows go in time order, one process_row each, and flush hands the dumper the chains still open at
// the end.
void BM_SlowScan(benchmark::State& state) {
  firewallDay();
  const auto& order = timeOrder();
  for (auto _ : state) {
    state.PauseTiming();
    DaySource source(firewallDay(), order);
    PeakMemory peak;
    state.ResumeTiming();
    SlowScanSettings settings;
    settings.timestampColumn = L"Time";
    settings.recordIdColumn = L"RecId";
    settings.addressColumn = L"DstIP";
    settings.portColumn = L"DstPort";
    smeared_recognizer engine(settings);
    CountingDumper dumper;
    std::size_t mostHistory = 0;
    for (; !source.atEof(); source.moveNext(false)) {
      engine.process_row(source, dumper);
      mostHistory = std::max(mostHistory, engine.historySize());
    }
    engine.flush(dumper);
    state.PauseTiming();
    peak.report(state);
    state.counters["scans"] = static_cast<double>(dumper.scans);
    state.counters["most_history"] = static_cast<double>(mostHistory);
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

class CountingSequences final : public PeriodicSequenceDumper {
 public:
  bool dumpSequence(const std::vector<std::int32_t>&, double) override { return ++sequences, true; }
  std::int64_t sequences = 0;
};

// pairOrder makes each (DstIP, SrcIP) group contiguous, and findPeriodicSequences drives the
// source itself.
void BM_PeriodicSequences(benchmark::State& state) {
  firewallDay();
  const auto& order = pairOrder();
  for (auto _ : state) {
    state.PauseTiming();
    DaySource source(firewallDay(), order);
    PeakMemory peak;
    state.ResumeTiming();
    PeriodicSequenceSettings settings;
    settings.recordIdColumn = L"RecId";
    settings.timestampColumn = L"Time";
    settings.groupingColumns = {L"DstIP", L"SrcIP"};
    CountingSequences dumper;
    const PeriodicSearchResult result = findPeriodicSequences(source, settings, dumper);
    state.PauseTiming();
    peak.report(state);
    state.counters["groups"] = static_cast<double>(result.groups);
    state.counters["sequences"] = static_cast<double>(dumper.sequences);
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}


// The periodic search alone on the beacons of bench_cisco_day's 25 000 000-connection day
// (bench/cisco_day_log.h): each of its 4 200 host pairs calls every 14.5 s on average, stamped in
// whole seconds, so a pair holds about 490 000 intervals up to the longest period (1 200 s) and
// yields sequences at every multiple of 29 s. The argument is how many of the pairs are searched
// (the day's figure is that many times 4 200 / argument), the second whether each event is
// reported in one sequence only, as the firewall type asks; the firewall type's bounds.
class BeaconPairsSource final : public DataSource {
 public:
  // Pair p gets connections p, p + 4200 and so on, stamped at floor(c·86400/kLines): for pair 0
  // these are 0, 14 and 29 s, so gaps alternate around 14.5 s. Pairs below 1600 get 5 953 rows and
  // the rest 5 952, stored pair by pair.
  explicit BeaconPairsSource(std::int32_t pairs) {
    constexpr std::int64_t kConnections = 25'000'000;
    constexpr std::int64_t kLines = kConnections + 3000;  // the day's stamps count the open ones
    for (std::int32_t pair = 0; pair < pairs; ++pair) {
      for (std::int64_t c = pair; c < kConnections; c += 4200)
        rows_.push_back(Row{static_cast<std::int32_t>(c), static_cast<double>(c * 86400 / kLines), pair});
    }
  }
  // No descriptors are listed; columns are reached by name or index only.
  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override {
    out.clear();
    return out;
  }
  bool atEof() const override { return position_ >= rows_.size(); }
  bool moveNext(bool) override {
    if (position_ < rows_.size()) ++position_;
    return !atEof();
  }
  std::int32_t fieldCount() const override { return 3; }
  std::wstring fieldName(std::int32_t index) const override { return kNames[index]; }
  // Unlike DaySource, names must match exactly, case included.
  Variant getValue(const std::wstring& name) override {
    for (std::int32_t i = 0; i < 3; ++i) {
      if (name == kNames[i]) return getValueAt(i);
    }
    throwUnknownColumn(name);
  }
  Variant getValueAt(std::int32_t index) override {
    const Row& row = rows_[position_];
    if (index == 0) return Variant(row.id);
    if (index == 1) return Variant::fromDate(kDay0 + row.seconds / 86400.0);
    return Variant(row.pair);
  }
  Variant getRows(std::int32_t) override { throw std::runtime_error("BeaconPairsSource::getRows is not implemented"); }
  void close() override { position_ = rows_.size(); }

 private:
  struct Row {
    std::int32_t id;
    double seconds;
    std::int32_t pair;
  };
  static constexpr const wchar_t* kNames[3] = {L"RecId", L"Time", L"Pair"};
  std::vector<Row> rows_;
  std::size_t position_ = 0;
};

class CountingSequenceIds final : public PeriodicSequenceDumper {
 public:
  // ids sums the length of every reported sequence, so the two arguments can be compared by record
  // ids reported.
  bool dumpSequence(const std::vector<std::int32_t>& recordIds, double) override {
    ++sequences;
    ids += static_cast<std::int64_t>(recordIds.size());
    return true;
  }
  std::int64_t sequences = 0;
  std::int64_t ids = 0;
};

// The rows are rebuilt per run with timing paused; range(0) is the pair count and range(1) selects
// oneSequencePerEvent.
void BM_PeriodicSearchOnBeaconPairs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BeaconPairsSource source(static_cast<std::int32_t>(state.range(0)));
    PeakMemory peak;
    state.ResumeTiming();
    PeriodicSequenceSettings settings;
    settings.recordIdColumn = L"RecId";
    settings.timestampColumn = L"Time";
    settings.groupingColumns = {L"Pair"};
    settings.longestSeconds = 1200;
    settings.shortestSeconds = 10;
    settings.shortestSequenceLength = 12;
    settings.oneSequencePerEvent = state.range(1) != 0;
    CountingSequenceIds dumper;
    const PeriodicSearchResult result = findPeriodicSequences(source, settings, dumper);
    state.PauseTiming();
    peak.report(state);
    state.counters["groups"] = static_cast<double>(result.groups);
    state.counters["sequences"] = static_cast<double>(dumper.sequences);
    state.counters["ids_reported"] = static_cast<double>(dumper.ids);
    state.ResumeTiming();
  }
}

// Fifty pairs, each flag once, one wall-clock run each; no rate counter is set.
BENCHMARK(BM_PeriodicSearchOnBeaconPairs)->Args({50, 0})->Args({50, 1})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Each pass reads a million rows, so each benchmark runs once and is measured in wall time.
BENCHMARK(BM_Aggregation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AggregationDistinct)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AggregationByPort)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SlowScan)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PeriodicSequences)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
