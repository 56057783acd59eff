// The firewall type's scan component on the scans analysts meet: fast ones in any order, slow
// ones crossing the public service ports or spread to the edge of the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/automation/firewall_components_fixture.h"

namespace orvane {
namespace {

using testing::Connection;
using testing::kInbound;
using testing::kOutbound;
using testing::kScan;
using testing::slowScan;
using testing::ipv6Sweep;
using testing::sweep;
namespace fs = std::filesystem;

class FirewallScans : public ::testing::Test, public testing::FirewallComponentRig {
 protected:
  // Trains the scan component on `training`, then classifies `day` with the type's port lists.
  void trainThenClassify(const std::vector<Connection>& training, const std::vector<Connection>& day,
                         Variant secondsInHistory = Variant()) {
    fs::remove_all(store.scratch.path() / "Firewall");
    useRows(training);
    callMethod(*bindWithPortLists(kScan), L"train");
    useRows(day);
    auto schema = bindWithPortLists(kScan);
    if (!secondsInHistory.isEmpty()) putProperty(*schema, L"secondsInHistory", secondsInHistory);
    callMethod(*schema, L"classify");
  }
  std::size_t flaggedBy(const wchar_t* agent) { return flagged(agent).size(); }
  std::vector<std::wstring> summaries() {
    return query(L"select distinct orvane_TopmostSummary from " + aspects() + L" order by 1");
  }
};

const std::vector<Connection> kQuietTraining = slowScan(L"10.0.0.9", L"198.51.100.9", 1000, 1, 600);

std::vector<Connection> inRandomOrder(std::vector<Connection> probes, double gap) {
  std::vector<std::int32_t> ports;
  for (const Connection& p : probes) ports.push_back(p.localPort);
  std::shuffle(ports.begin(), ports.end(), std::mt19937(7));
  for (std::size_t i = 0; i < probes.size(); ++i) {
    probes[i].localPort = ports[i];
    probes[i].seconds = 1000 + gap * static_cast<double>(i);
  }
  return probes;
}

std::vector<Connection> outboundFrom(const wchar_t* client, int count, double gap) {
  std::vector<Connection> rows;
  for (int i = 0; i < count; ++i) rows.push_back({1000 + gap * i, client, 50000 + i, L"198.51.100.3", 443, kOutbound});
  return rows;
}

TEST_F(FirewallScans, ManyPortsOrHostsWithinAMinuteAreAFastScanInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<Connection> day;
    std::size_t flagged;
    std::wstring summary;  // of the one finding, when given
  };
  const auto known = slowScan(L"10.0.0.5", L"198.51.100.9", 1, 40, 0.5, 500);
  for (const Case& c : {
           Case{"150 ports at 3 a second", slowScan(L"10.0.0.11", L"203.0.113.21", 1, 150, 1.0 / 3, 1000), 150,
                L"From 203.0.113.21: Same LaddrIP(10.0.0.11) was probed at 150 LaddrPort values from 1 to 150 in "
                L"port order within 50 seconds"},
           Case{"150 ports within a second", slowScan(L"10.0.0.11", L"203.0.113.21", 1, 150, 1.0 / 150, 1000), 150, {}},
           Case{"500 ports in random order at 5 a second",
                inRandomOrder(slowScan(L"10.0.0.13", L"203.0.113.23", 1, 500, 0.2, 1000), 0.2), 500,
                L"From 203.0.113.23: Same LaddrIP(10.0.0.13) was probed at 500 LaddrPort values from 1 to 500 in "
                L"random order within 100 seconds"},
           Case{"254 hosts on one port at 5 a second", sweep(L"10.0.3.", 1, 3389, L"203.0.113.24", 254, 0.2, 1000), 254,
                L"From 203.0.113.24: Same LaddrPort(3389) was probed at 254 LaddrIP values from 10.0.3.1 to "
                L"10.0.3.254 within 51 seconds"},
           Case{"20 IPv6 hosts on one port", sweep(L"2001:db8::", 1, 3389, L"2001:db8:5::41", 20, 0.2, 1000), 20,
                L"From 2001:db8:5::41: Same LaddrPort(3389) was probed at 20 LaddrIP values from 2001:db8::1 to "
                L"2001:db8::20 within 4 seconds"},
           Case{"11 ports within a minute stay below the floor",
                inRandomOrder(slowScan(L"10.0.0.11", L"203.0.113.21", 1, 11, 2, 1000), 2), 0, {}},
           Case{"a client's own passing ports are no probes", outboundFrom(L"10.0.0.9", 200, 0.1), 0, {}},
           Case{"the scanner training saw, at the host it saw", known, 0, {}}}) {
    SCOPED_TRACE(c.name);
    std::vector<Connection> training = kQuietTraining;
    const auto round = slowScan(L"10.0.0.5", L"198.51.100.9", 1, 40, 0.5, 100);
    training.insert(training.end(), round.begin(), round.end());
    trainThenClassify(training, c.day);
    EXPECT_EQ(flaggedBy(L"Fast scan recognition"), c.flagged);
    EXPECT_EQ(flaggedBy(L"Slow scan recognition"), 0u) << "each event in one scan";
    if (!c.summary.empty()) {
      EXPECT_EQ(summaries(), std::vector<std::wstring>{c.summary});
    }
  }
}

// A port scan of one host and a longer sweep of one port over its network share the probe of
// that port on that host: the sweep takes it, and the port scan's text counts the 19 probes it
// keeps, from the ports it keeps.
TEST_F(FirewallScans, AFastScanThatGaveAProbeToALongerOneCountsTheProbesItKeeps) {
  std::vector<Connection> day = slowScan(L"10.0.0.5", L"203.0.113.30", 1, 20, 1, 1000);
  for (int host = 1, k = 0; host <= 30; ++host)
    if (host != 5) day.push_back({1000 + 0.5 * k++, L"10.0.0." + std::to_wstring(host), 5, L"203.0.113.30", 53000 + host, kInbound});
  trainThenClassify(kQuietTraining, day);
  EXPECT_EQ(flaggedBy(L"Fast scan recognition"), 49u);
  EXPECT_EQ(summaries(), (std::vector<std::wstring>{
                             L"From 203.0.113.30: Same LaddrIP(10.0.0.5) was probed at 19 LaddrPort values from 1 to "
                             L"20 in port order within 19 seconds",
                             L"From 203.0.113.30: Same LaddrPort(5) was probed at 30 LaddrIP values from 10.0.0.1 to "
                             L"10.0.0.30 within 14 seconds"}));
}

// A vulnerability scanner's round over a grid of hosts and ports: each probe is in a port scan
// of its host and in a sweep of its port, and which of the two takes it depends on the order
// the probes came in.
std::vector<Connection> scannerRound(double start, unsigned order) {
  std::vector<std::pair<int, int>> probes;
  for (int host = 1; host <= 20; ++host)
    for (int port = 1; port <= 20; ++port) probes.push_back({host, 7 * port});
  std::shuffle(probes.begin(), probes.end(), std::mt19937(order));
  std::vector<Connection> rows;
  for (std::size_t i = 0; i < probes.size(); ++i)
    rows.push_back({start + 0.02 * static_cast<double>(i), L"10.0.5." + std::to_wstring(probes[i].first),
                    probes[i].second, L"198.51.100.9", 40000 + static_cast<int>(i), kInbound});
  return rows;
}

TEST_F(FirewallScans, TheScannersRoundTrainingSawIsNoFindingInAnotherOrder) {
  for (const unsigned order : {5u, 11u, 13u, 14u, 18u}) {
    SCOPED_TRACE(order);
    trainThenClassify(scannerRound(100, 100), scannerRound(100, order));
    EXPECT_EQ(flaggedBy(L"Fast scan recognition") + flaggedBy(L"Slow scan recognition"), 0u);
  }
}

// Equally long scans that share probes (the port scans and sweeps of a round) take them in an
// order of their own, not in whatever order the script engine's sort leaves equal ones: the
// round is one finding per host every time.
TEST_F(FirewallScans, TheSameDayGivesTheSameFindingsEveryTime) {
  std::vector<std::wstring> first;
  for (int run = 0; run < 6; ++run) {
    trainThenClassify(kQuietTraining, scannerRound(100, 5));
    if (run == 0) first = summaries();
    EXPECT_EQ(summaries(), first) << run;
  }
  ASSERT_EQ(first.size(), 20u);
  EXPECT_EQ(first[0], L"From 198.51.100.9: Same LaddrIP(10.0.5.1) was probed at 20 LaddrPort values from 7 to 140 in "
                      L"random order within 7 seconds");
}

TEST_F(FirewallScans, ASlowScanIsOneFindingAcrossPublicPortsAndToTheEdgeOfItsHistory) {
  struct Case {
    const char* name;
    std::vector<Connection> day;
    Variant secondsInHistory;
    std::vector<std::wstring> summaries;
  };
  for (const Case& c : {
           Case{"ports 20 to 30 every 600 s, 25 among them", slowScan(L"10.0.0.7", L"203.0.113.8", 20, 11, 600, 100),
                Variant(),
                {L"From 203.0.113.8: Same LaddrIP(10.0.0.7) was probed at LaddrPort values from 20 to 30 with the "
                 L"same interval of 600 seconds"}},
           Case{"starting at public port 25", slowScan(L"10.0.0.7", L"203.0.113.8", 25, 6, 600, 100), Variant(),
                {L"From 203.0.113.8: Same LaddrIP(10.0.0.7) was probed at LaddrPort values from 25 to 30 with the "
                 L"same interval of 600 seconds"}},
           Case{"five probes half the default history apart", slowScan(L"10.0.0.7", L"203.0.113.8", 5000, 5, 21600, 100),
                Variant(),
                {L"From 203.0.113.8: Same LaddrIP(10.0.0.7) was probed at LaddrPort values from 5000 to 5004 with the "
                 L"same interval of 21600 seconds"}},
           Case{"eight probes 20 minutes apart, an hour of history",
                slowScan(L"10.0.0.7", L"203.0.113.8", 5000, 8, 1200, 100), Variant(3600),
                {L"From 203.0.113.8: Same LaddrIP(10.0.0.7) was probed at LaddrPort values from 5000 to 5007 with the "
                 L"same interval of 1200 seconds"}},
           Case{"probes further apart than the history", slowScan(L"10.0.0.7", L"203.0.113.8", 5000, 5, 4000, 100),
                Variant(3600), {}},
           Case{"public ports alone, one after another", slowScan(L"10.0.0.25", L"198.51.100.2", 993, 3, 700, 100),
                Variant(), {}},
           // One port at neighbouring addresses, IPv4 and IPv6 alike, followed past an hour of
           // history (the IPv6 sweep crosses a carry of its last group's digits: ::ff, ::100).
           Case{"one port at 10.0.0.5 to 10.0.0.12 every 1200 s, an hour of history",
                sweep(L"10.0.0.", 5, 445, L"203.0.113.8", 8, 1200, 100), Variant(3600),
                {L"From 203.0.113.8: Same LaddrPort(445) was probed at LaddrIP 10.0.0.[5-12] with time interval of "
                 L"1200 seconds"}},
           Case{"one port at 2001:db8::fc to 2001:db8::103 every 1200 s, an hour of history",
                ipv6Sweep(L"2001:db8::", 0xfc, 445, L"2001:db8:5::41", 8, 1200, 100), Variant(3600),
                {L"From 2001:db8:5::41: Same LaddrPort(445) was probed at LaddrIP [2001:db8::fc-2001:db8::103] with "
                 L"time interval of 1200 seconds"}}}) {
    SCOPED_TRACE(c.name);
    trainThenClassify(kQuietTraining, c.day, c.secondsInHistory);
    EXPECT_EQ(summaries(), c.summaries);
    EXPECT_EQ(flaggedBy(L"Slow scan recognition"), c.summaries.empty() ? 0u : c.day.size());
  }
}

}  // namespace
}  // namespace orvane
