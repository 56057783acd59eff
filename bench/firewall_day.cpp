// The firewall type's three analysis components over a generated day (tests/fixtures/
// firewall_day.h: a few hundred browsing hosts opening pages of up to 25 connections, with their
// DNS and time calls, a pair calling once a second for twelve hours, clients calling every 300 s,
// visitors of the public servers, and the planted scans and beacons): trained on the day before,
// then "Analyze" on the day, the analyst's Good and Bad marks on two findings and two more runs,
// as the console's runs call the components (tests/automation/firewall_day_run.h). Each stage is
// timed on its own, with the CPU the process took (*_cpu_s, which moves less with the machine's load
// than the wall time) and its resident-set high-water mark during it (*_peak_MB). The
// program prints the day's table: each planted item, whether it was found, its events found and
// the list row of its first event; the background events flagged; whether the marks stood.
//
// BM_PeriodicSearchOnABusyPair runs the periodic component alone on the busy pair (43 200
// calls), trained on the pair and classifying it with a 48-call beacon beside it: the search
// that used to collect 50 million intervals.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>

#include "bench/cpu_time.h"
#include "bench/peak_memory.h"
#include "tests/automation/firewall_day_run.h"

namespace orvane {
namespace {

using bench::peakMegabytes;
using bench::resetPeak;
using Clock = std::chrono::steady_clock;

class Rig final : public testing::FirewallComponentRig {
 public:
  void run(const char* method, const std::vector<const char*>& files) {
    for (const char* file : files) callMethod(*bindWithPortLists(file), fromUtf8(method));
  }
};

// Times one stage and keeps its seconds and peak memory as counters named after it.
template <class Stage>
void timed(benchmark::State& state, const std::string& name, Stage&& stage) {
  resetPeak();
  const auto start = Clock::now();
  const double cpuBefore = bench::processCpuSeconds();
  stage();
  state.counters[name + "_s"] = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters[name + "_cpu_s"] = bench::processCpuSeconds() - cpuBefore;
  state.counters[name + "_peak_MB"] = peakMegabytes();
}

void printTable(const testing::DayFigures& f, bool marksStood, const std::map<std::int32_t, testing::MarkAfterRun>& marks) {
  std::printf("\n%-34s %5s %9s %8s %10s\n", "planted item", "found", "events", "row", "in list");
  for (int item = 1; item <= testing::kDayItemCount; ++item) {
    const testing::PlantedFigures& p = f.items.at(item);
    std::printf("%-34s %5s %4d/%-4d %8zu %10d\n", testing::dayItemName(item), p.found > 0 ? "yes" : "no", p.found,
                p.planted, p.firstRow, p.inList);
  }
  std::printf("background flagged: %zu of %zu events (%.4f %%); events with two findings: %zu\n", f.background.size(),
              f.events, f.backgroundPercent(), f.repeated.size());
  std::printf("the analyst's Good and Bad marks after two more runs: %s\n", marksStood ? "kept" : "NOT kept");
  // A Bad mark on a finding leaves it where the analyses rank it, below the mark's membership.
  for (const auto& [id, m] : marks)
    std::printf("  event %d marked %.2f: membership %.9g%s\n", id, m.mark, m.membership,
                m.finding ? ", flagged by the analyses" : "");
  std::printf("\n");
}

void BM_FirewallDay(benchmark::State& state) {
  for (auto _ : state) {
    std::map<std::string, int> runs;  // a stage's name, counted: the day is analyzed three times
    testing::FirewallDayRun day(testing::fullDay(), [&](const std::string& name, const std::function<void()>& stage) {
      const int n = ++runs[name];
      timed(state, n == 1 ? name : name + " #" + std::to_string(n), stage);
    });
    day.train();
    day.analyze();
    const testing::DayFigures first = day.figures;
    const std::uint64_t digest = day.resultsDigest();
    std::printf("\nresults digest of the first Analyze: %016llx\n", static_cast<unsigned long long>(digest));
    day.markFindings(testing::kSlowScan, testing::kLateScan);
    bool marksStood = true;
    for (int again = 0; again < 2; ++again) {
      day.analyze();
      marksStood = day.marksStood() && marksStood;
    }
    printTable(first, marksStood, day.marksAfterRun());
    state.counters["events"] = static_cast<double>(first.events);
    state.counters["background_flagged"] = static_cast<double>(first.background.size());
    state.counters["findings_repeated"] = static_cast<double>(first.repeated.size());
    state.counters["marks_kept"] = marksStood ? 1 : 0;
  }
}
BENCHMARK(BM_FirewallDay)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PeriodicSearchOnABusyPair(benchmark::State& state) {
  std::vector<testing::Connection> busy, day;
  for (int i = 0; i < 43200; ++i)
    busy.push_back({1.0 * i, fromUtf8(testing::kChattyHost), 40000 + i % 20000, fromUtf8(testing::kChattyServer), 8080});
  day = busy;
  for (int i = 0; i < 48; ++i) day.push_back({77.0 + 300 * i, L"10.1.0.77", 41000 + i, L"203.0.113.50", 443});
  for (auto _ : state) {
    Rig rig;
    rig.useRows(busy);
    timed(state, "train", [&] { rig.run("train", {testing::kPeriodic}); });
    rig.useRows(day);
    timed(state, "classify", [&] { rig.run("classify", {testing::kPeriodic}); });
    state.counters["beacon_calls_flagged"] =
        static_cast<double>(rig.flagged(L"Periodic sequences").size());
  }
}
BENCHMARK(BM_PeriodicSearchOnABusyPair)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
