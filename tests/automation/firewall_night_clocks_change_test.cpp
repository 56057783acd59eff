// A firewall on local time through the nights its clocks change, its Cisco log analysed by the
// three components as the console's runs call them: trained on the day before, then the night
// classified. The firewall writes its stamps as such a device does (no stamp in the hour a
// spring night skips, the hour an autumn night repeats written twice, in the log's order); its
// findings must be those of the same traffic logged by a firewall on UTC, analysed in UTC:
// the beacon one sequence of all its calls, the slow scan one scan of all its probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "tests/automation/firewall_components_fixture.h"
#include "tests/support/device_clock.h"
#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

constexpr int kBeaconCalls = 96;  // eight hours at 300 s
constexpr int kScanProbes = 60;   // two hours at 120 s

struct Call {
  std::int64_t at;  // UTC seconds
  bool inbound;
  std::string local;
  int localPort;
  std::string foreign;
  int foreignPort;
};

// Four hours of traffic either side of `change`: visitors of the web server at random moments
// and, on the analysed night, a beacon every 300 s and a slow scan of 60 ports 120 s apart
// whose middle is the change.
std::vector<Call> nightTraffic(std::int64_t change, bool analysed) {
  std::vector<Call> calls;
  std::mt19937 rng(analysed ? 7 : 3);
  std::uniform_int_distribution<int> gap(20, 90), host(1, 250);
  for (std::int64_t at = change - 4 * 3600; at < change + 4 * 3600; at += gap(rng))
    calls.push_back({at, true, "10.0.0.80", 443, "198.51.100." + std::to_string(host(rng)), 1024 + host(rng) * 97});
  if (analysed) {
    for (int i = 0; i < kBeaconCalls; ++i)
      calls.push_back({change - 4 * 3600 + 77 + 300 * i, false, "10.0.0.77", 41000 + i, "203.0.113.50", 443});
    for (int i = 0; i < kScanProbes; ++i)
      calls.push_back({change - 3600 + 120 * i + 13, true, "10.0.0.10", 3000 + i, "203.0.113.8", 53000 + i});
  }
  return calls;
}

// How the firewall's clock runs: local time (the process's zone), or a fixed number of seconds
// ahead of UTC all year (0: UTC).
using FirewallClock = std::optional<std::int64_t>;
constexpr FirewallClock kLocalTime = std::nullopt;
constexpr FirewallClock kUtc = 0;

// A syslog stamp of the instant as the firewall's clock shows it; the month in English whatever
// the locale.
std::string stampOf(std::int64_t at, FirewallClock clock) {
  const std::tm parts = clock ? testing::deviceClock(at + *clock, false) : testing::deviceClock(at, true);
  char text[40];
  std::snprintf(text, sizeof text, "%s %02d %04d %02d:%02d:%02d", testing::englishMonth(parts.tm_mon), parts.tm_mday,
                parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

// The log as the firewall writes it, line after line as its connections open and close (each
// torn down a second after it was built).
void writeAsaLog(const std::filesystem::path& path, const std::vector<Call>& calls, FirewallClock clock) {
  struct Line {
    std::int64_t at;
    std::string text;
  };
  std::vector<Line> lines;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    const std::string id = std::to_string(i + 1);
    const std::string foreign = "outside:" + c.foreign + "/" + std::to_string(c.foreignPort);
    const std::string local = "inside:" + c.local + "/" + std::to_string(c.localPort);
    lines.push_back({c.at, "%ASA-6-302013: Built " + std::string(c.inbound ? "inbound" : "outbound") +
                               " TCP connection " + id + " for " + foreign + " (" + c.foreign + "/" +
                               std::to_string(c.foreignPort) + ") to " + local + " (" + c.local + "/" +
                               std::to_string(c.localPort) + ")"});
    lines.push_back({c.at + 1, "%ASA-6-302014: Teardown TCP connection " + id + " for " + foreign + " to " + local +
                                   " duration 0:00:01 bytes 400 TCP FINs"});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.at < b.at; });
  std::ofstream out(path, std::ios::binary);
  for (const Line& line : lines) out << stampOf(line.at, clock) << ": " << line.text << "\n";
}

// What the analyses found: each finding (its analysis and text) with the connections it flags
// ("local|port|foreign|port").
using Findings = std::map<std::wstring, std::set<std::wstring>>;

// The night analysed as the console does it, its traffic about `middle`, the firewall's clock as
// given; the logs are written in the process's zone (a firewall on local time) and read in the
// clock stated for the source ("" the machine's zone), on a machine in readZone when one is given.
Findings analyseNight(std::int64_t middle, FirewallClock clock, const std::wstring& stated,
                      const char* readZone = nullptr) {
  testing::FirewallComponentRig rig;
  const std::filesystem::path training = rig.store.scratch.path() / "before.log";
  const std::filesystem::path night = rig.store.scratch.path() / "night.log";
  writeAsaLog(training, nightTraffic(middle - 86400, false), clock);
  writeAsaLog(night, nightTraffic(middle, true), clock);
  std::optional<testing::ScopedTimeZone> machine;
  if (readZone != nullptr) machine.emplace(readZone);
  rig.useCiscoLog(fromUtf8(training.string()), stated);
  for (const char* file : {testing::kScan, testing::kAggregate, testing::kPeriodic})
    callMethod(*rig.bindWithPortLists(file), L"train");
  rig.useCiscoLog(fromUtf8(night.string()), stated);
  rig.giveVerdicts();
  for (const char* file : {testing::kScan, testing::kAggregate, testing::kPeriodic})
    callMethod(*rig.bindWithPortLists(file), L"classify");
  Findings findings;
  for (const std::wstring& row :
       rig.query(L"select a.orvane_ClassifiedByAgent || ': ' || a.orvane_TopmostSummary, m.LaddrIP || '|' || "
                 L"m.LaddrPort || '|' || m.FaddrIP || '|' || m.FaddrPort from " + rig.aspects() + L" a join " +
                 rig.mainTable() + L" m on m.orvane_EventID = a.orvane_EventID where a.orvane_ClassifiedByAgent <> ''")) {
    const std::size_t bar = row.find(L'|');
    findings[row.substr(0, bar)].insert(row.substr(bar + 1));
  }
  return findings;
}

std::string describe(const Findings& findings) {
  std::string text;
  for (const auto& [finding, flagged] : findings)
    text += "  " + toUtf8(finding) + " (" + std::to_string(flagged.size()) + " events)\n";
  return text;
}

struct ClocksChange {
  const char* zone;
  const char* night;
  std::int64_t change;  // UTC seconds of the change
};

TEST(FirewallNightTheClocksChange, ABeaconAndASlowScanAreFoundWholeAsFromAFirewallOnUtc) {
  const ClocksChange nights[] = {
      {"Europe/Berlin", "spring, 29 Mar 2026", 1774746000},   // 01:00 UTC
      {"Europe/Berlin", "autumn, 25 Oct 2026", 1792890000},   // 01:00 UTC
      {"America/New_York", "spring, 8 Mar 2026", 1772953200}, // 07:00 UTC
      {"America/New_York", "autumn, 1 Nov 2026", 1793512800}, // 06:00 UTC
      {"Australia/Lord_Howe", "spring, 4 Oct 2026", 1791041400},  // 15:30 UTC the day before, half an hour
      {"Australia/Lord_Howe", "autumn, 5 Apr 2026", 1775314800},  // 15:00 UTC the day before, half an hour
  };
  for (const ClocksChange& c : nights) {
    SCOPED_TRACE(std::string(c.zone) + ", " + c.night);
    Findings onUtc;
    {
      testing::ScopedTimeZone utc("UTC");
      onUtc = analyseNight(c.change, kUtc, L"UTC");
    }
    testing::ScopedTimeZone zone(c.zone);
    if (!zone.available()) {
      ADD_FAILURE() << "tzdata has no " << c.zone << " (scripts/install-deps installs it)";
      continue;
    }
    const Findings onLocalTime = analyseNight(c.change, kLocalTime, L"");
    EXPECT_EQ(onLocalTime, onUtc) << "on local time:\n" << describe(onLocalTime) << "on UTC:\n" << describe(onUtc);
    // The firewall's zone stated, the logs read on a machine in another zone: the same findings.
    const std::string name = c.zone;
    const Findings stated = analyseNight(c.change, kLocalTime, std::wstring(name.begin(), name.end()), "Asia/Kolkata");
    EXPECT_EQ(stated, onUtc) << "stated:\n" << describe(stated) << "on UTC:\n" << describe(onUtc);

    const std::wstring beacon = L"Periodic sequences: 10.0.0.77 called 203.0.113.50 port 443 periodically (length=" +
                                std::to_wstring(kBeaconCalls) + L", period=300)";
    const std::wstring scan = L"Slow scan recognition: From 203.0.113.8: Same LaddrIP(10.0.0.10) was probed at "
                              L"LaddrPort values from 3000 to " + std::to_wstring(3000 + kScanProbes - 1) +
                              L" with the same interval of 120 seconds";
    ASSERT_TRUE(onLocalTime.count(beacon)) << describe(onLocalTime);
    EXPECT_EQ(onLocalTime.at(beacon).size(), static_cast<std::size_t>(kBeaconCalls));
    ASSERT_TRUE(onLocalTime.count(scan)) << describe(onLocalTime);
    EXPECT_EQ(onLocalTime.at(scan).size(), static_cast<std::size_t>(kScanProbes));
  }
}

TEST(FirewallNightTheClocksChange, AFirewallOnUtcOrAFixedOffsetStatedSoGetsTheFindingsOfTheSameLogReadUnderUtc) {
  // The firewall's clock does not change: its stamps run straight through the civil times of the
  // zone's change, the traffic placed so that they do (its middle at the change's civil time on
  // the firewall's clock). Its source states the clock; the machine is in the zone.
  struct Night {
    const char* zone;
    const char* night;
    std::int64_t change;  // UTC seconds of the change
    std::int64_t before;  // the zone's offset before it
    FirewallClock clock;
  };
  const Night nights[] = {
      {"Europe/Berlin", "spring, 29 Mar 2026", 1774746000, 3600, kUtc},
      {"Europe/Berlin", "autumn, 25 Oct 2026", 1792890000, 7200, kUtc},
      {"America/New_York", "spring, 8 Mar 2026", 1772953200, -18000, -5 * 3600},
      {"America/New_York", "autumn, 1 Nov 2026", 1793512800, -14400, kUtc},
      {"America/Santiago", "spring, 6 Sep 2026, at midnight", 1788667200, -14400, 2 * 3600},
      {"America/Santiago", "autumn, 5 Apr 2026, at midnight", 1775358000, -10800, kUtc},
  };
  for (const Night& n : nights) {
    SCOPED_TRACE(std::string(n.zone) + ", " + n.night + ", firewall " + std::to_string(*n.clock) + " s ahead of UTC");
    const std::int64_t middle = n.change + n.before - *n.clock;
    Findings underUtc;
    {
      testing::ScopedTimeZone utc("UTC");
      underUtc = analyseNight(middle, n.clock, L"");
    }
    testing::ScopedTimeZone zone(n.zone);
    ASSERT_TRUE(zone.available()) << "tzdata has no " << n.zone << " (scripts/install-deps installs it)";
    // The firewall's clock stated as it keeps it: "UTC", "UTC-05:00", "UTC+02:00".
    const std::int64_t hours = *n.clock / 3600;
    const std::wstring stated = hours == 0 ? L"UTC" : (hours < 0 ? L"UTC-" : L"UTC+") + std::to_wstring(std::abs(hours)) + L":00";
    const Findings inZone = analyseNight(middle, n.clock, stated);
    EXPECT_EQ(inZone, underUtc) << "in " << n.zone << ":\n" << describe(inZone) << "under UTC:\n" << describe(underUtc);
    const std::wstring beacon = L"Periodic sequences: 10.0.0.77 called 203.0.113.50 port 443 periodically (length=" +
                                std::to_wstring(kBeaconCalls) + L", period=300)";
    ASSERT_TRUE(inZone.count(beacon)) << describe(inZone);
    EXPECT_EQ(inZone.at(beacon).size(), static_cast<std::size_t>(kBeaconCalls));
  }
}

}  // namespace
}  // namespace orvane
