// The firewall type's three analysis components over a generated day (tests/fixtures/
// firewall_day.h: a few hundred browsing hosts with their DNS and time calls, a pair calling
// once a second for twelve hours, clients calling every 300 s, visitors of the public servers,
// and the planted scans and beacons): trained on the day before, then classifying the day, as
// the console's runs call them. Each stage is timed on its own with the process's resident-set
// high-water mark during it (*_peak_MB); the counters also give what the day's road checks:
// the planted events found and the background events flagged.
//
// BM_PeriodicSearchOnABusyPair runs the periodic component alone on the busy pair (43 200
// calls), trained on the pair and classifying it with a 48-call beacon beside it: the search
// that used to collect 50 million intervals.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <set>

#include "bench/peak_memory.h"
#include "tests/automation/firewall_components_fixture.h"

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
void timed(benchmark::State& state, const char* name, Stage&& stage) {
  resetPeak();
  const auto start = Clock::now();
  stage();
  state.counters[std::string(name) + "_s"] = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters[std::string(name) + "_peak_MB"] = peakMegabytes();
}

std::wstring keyOf(const testing::DayConnection& c) {
  return fromUtf8(c.local) + L"|" + std::to_wstring(c.localPort) + L"|" + fromUtf8(c.foreign) + L"|" +
         std::to_wstring(c.foreignPort);
}

void BM_FirewallDay(benchmark::State& state) {
  const testing::DayShape shape = testing::fullDay();
  const std::vector<const char*> all{testing::kScan, testing::kAggregate, testing::kPeriodic};
  for (auto _ : state) {
    const testing::FirewallDay training(shape, false), day(shape, true);
    Rig rig;
    timed(state, "copy_training", [&] { rig.useRows(testing::connectionsOf(training.rows())); });
    for (const char* file : all) timed(state, (std::string("train_") + file).c_str(), [&] { rig.run("train", {file}); });
    timed(state, "copy_day", [&] { rig.useRows(testing::connectionsOf(day.rows())); });
    for (const char* file : all)
      timed(state, (std::string("classify_") + file).c_str(), [&] { rig.run("classify", {file}); });

    std::map<std::wstring, int> plantedItem;
    std::map<int, int> planted, found;
    for (const auto& c : day.rows())
      if (c.planted != 0) {
        plantedItem[keyOf(c)] = c.planted;
        ++planted[c.planted];
      }
    std::set<std::wstring> events;
    int background = 0, repeated = 0;
    for (const std::wstring& row :
         rig.query(L"select a.orvane_EventID, m.LaddrIP, m.LaddrPort, m.FaddrIP, m.FaddrPort from " + rig.aspects() +
                   L" a join [" + rig.target->store().mainTableName() + L"] m on m.orvane_EventID = a.orvane_EventID")) {
      const std::size_t bar = row.find(L'|');
      if (!events.insert(row.substr(0, bar)).second) ++repeated;
      const auto item = plantedItem.find(row.substr(bar + 1));
      if (item == plantedItem.end()) ++background;
      else ++found[item->second];
    }
    state.counters["events"] = static_cast<double>(day.rows().size());
    state.counters["background_flagged"] = background;
    state.counters["findings_repeated"] = repeated;
    for (int item = 1; item <= testing::kDayItemCount; ++item) {
      const std::string name = testing::dayItemName(item);
      state.counters["found " + name] = found[item];
      state.counters["planted " + name] = planted[item];
    }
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
