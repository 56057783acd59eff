// A firewall log's stamps carry no zone: they are read as the civil time they show, under every
// time zone of the process. A beacon that calls every 300 s through the night New York's clocks
// go forward (no 2:00 to 2:59) and the night they go back (1:00 to 1:59 twice) stays one
// periodic sequence with every call, its events in the log's order 300 s apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/base/date_time.h"
#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/streams/periodic_sequence_search.h"
#include "platform/oleaut/conversion.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/scratch_folder.h"
#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

constexpr int kCalls = 60;  // five hours at 300 s

// A beacon's connections from midnight of day ("Mar 8 2026"), each built and torn down at once.
std::string beaconLog(const std::string& day) {
  std::string log;
  for (int i = 0; i < kCalls; ++i) {
    const int minutes = i * 5;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:00", minutes / 60, minutes % 60);
    const std::string at = day + " " + stamp;
    const std::string id = std::to_string(i + 1);
    log += at + ": %ASA-6-302013: Built outbound TCP connection " + id +
           " for outside:203.0.113.50/443 (203.0.113.50/443) to inside:10.0.0.9/" + std::to_string(40000 + i) +
           " (198.51.100.1/" + std::to_string(40000 + i) + ")\n";
    log += at + ": %ASA-6-302014: Teardown TCP connection " + id + " for outside:203.0.113.50/443 to inside:10.0.0.9/" +
           std::to_string(40000 + i) + " duration 0:00:00 bytes 300 TCP FINs\n";
  }
  return log;
}

class RecordedSequences : public PeriodicSequenceDumper {
 public:
  bool dumpSequence(const std::vector<std::int32_t>& ids, double period) override {
    sequences.push_back(ids);
    periods.push_back(period);
    return true;
  }
  std::vector<std::vector<std::int32_t>> sequences;
  std::vector<double> periods;
};

std::unique_ptr<CiscoPIXDataSource> openLog(testing::ScratchFolder& folder) {
  return std::make_unique<CiscoPIXDataSource>(folder.wide("asa.log"), std::vector<std::wstring>{},
                                              std::vector<std::wstring>{}, CInterfaceChecker{}, ColumnMappingData{},
                                              nullptr);
}

TEST(FirewallLogAcrossDaylightSaving, ABeaconThroughTheNightTheClocksChangeIsOnePeriodicSequenceInOrder) {
  orvane::testing::ScopedTimeZone newYork("America/New_York");
  if (!newYork.available()) GTEST_SKIP() << "tzdata has no America/New_York (scripts/install-deps installs it)";
  struct Night {
    const char* day;
    int month, date;
  };
  for (const Night& night : {Night{"Mar 8 2026", 3, 8}, Night{"Nov 1 2026", 11, 1}}) {
    SCOPED_TRACE(night.day);
    testing::ScratchFolder folder;
    folder.write("asa.log", beaconLog(night.day));

    auto rows = openLog(folder);
    std::vector<std::int32_t> ids;
    std::vector<double> stamps;
    for (; !rows->atEof(); rows->moveNext(false)) {
      ids.push_back(toInt32(rows->getValue(L"ConnectionID")));
      stamps.push_back(rows->getValue(L"evtDateTime").date());
    }
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kCalls));
    EXPECT_EQ(stamps.front(), testing::dateOf(2026, night.month, night.date, 0, 0, 0));
    EXPECT_EQ(stamps.back(), testing::dateOf(2026, night.month, night.date, 4, 55, 0));
    for (std::size_t i = 1; i < ids.size(); ++i) {
      EXPECT_EQ(ids[i], ids[i - 1] + 1) << "the events keep the log's order";
      EXPECT_EQ(DateDiff(kIntervalSeconds, DateTime(Variant::fromDate(stamps[i - 1])),
                         DateTime(Variant::fromDate(stamps[i]))),
                300)
          << "call " << ids[i];
    }

    PeriodicSequenceSettings settings;
    settings.recordIdColumn = L"ConnectionID";
    settings.timestampColumn = L"evtDateTime";
    settings.groupingColumns = {L"FaddrIP", L"FaddrPort", L"LaddrIP"};
    settings.shortestSeconds = 60;
    settings.longestSeconds = 600;
    settings.shortestSequenceLength = 20;
    RecordedSequences found;
    auto search = openLog(folder);
    findPeriodicSequences(*search, settings, found);
    ASSERT_FALSE(found.sequences.empty());
    EXPECT_EQ(found.sequences.front(), ids) << "one sequence holds every call";
    EXPECT_EQ(found.periods.front(), 300.0);
  }
}

}  // namespace
}  // namespace orvane
