// A classification's Cisco source ended as the console's Analyze ends it after a Stop that its
// report's filter heard, while the rows read ahead wait for a log that stopped answering (a share
// that went away): the filter throws the Stop inside the run's Stop scope, the rows kept for the
// coding threads are let go there, the scope closes, and only then is the source closed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analysis/base/notificator.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/datasource/kept_rows.h"
#include "analysis/filter/filter_grammar.h"
#include "platform/oleaut/com_error.h"
#include "tests/platform/win32/data_read_seams.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

// A Cisco ASA log of inbound connections, each built and torn down: the first to port 51000,
// the others to port 443. Where row `row` starts in it goes to offsetOfRow.
std::string asaLog(int connections, int row, std::uint64_t& offsetOfRow) {
  std::string log;
  for (int id = 1; id <= connections; ++id) {
    if (id - 1 == row) offsetOfRow = log.size();
    const std::string port = id == 1 ? "51000" : "443";
    const std::string stamp = "Dec 29 2009 10:" + std::to_string(10 + id / 3600 % 50) + ":" +
                              std::to_string(10 + id / 60 % 50) + ":";
    log += stamp + " %ASA-6-302013: Built inbound TCP connection " + std::to_string(id) +
           " for outside:198.51.100.9/" + port + " (198.51.100.9/" + port + ") to inside:10.0.0.80/80 (10.0.0.80/80)\n";
    log += stamp + " %ASA-6-302014: Teardown TCP connection " + std::to_string(id) +
           " for outside:198.51.100.9/" + port + " to inside:10.0.0.80/80 duration 0:00:01 bytes 400\n";
  }
  return log;
}

// As many rows as the classification's coding threads keep.
constexpr std::size_t kKeptPlaces = 1024;

TEST(CiscoSourceStoppedByFilter, ClosedAfterTheStopScopeItGivesTheBlockedReadAheadUp) {
  testing::ScratchFolder folder;
  std::uint64_t blockedFrom = 0;
  // The ring reads ahead up to row 1600, more than the filter skips between two Stop checks,
  // fewer than the ring's places.
  folder.write("day.log", asaLog(3000, 1600, blockedFrom));
  DataSourceDescription day;
  day.variety = kSourceCiscoPix;
  day.tableOrView = folder.wide("day.log");
  const FilterParseResult passing = parseFilterText(L"FaddrPort = 51000", nullptr);
  ASSERT_TRUE(passing.ok);

  testing::BlockedDataReads hung((folder.path() / "day.log").string(), blockedFrom);
  testing::ReadRescuer rescuer([&hung] { hung.release(); });
  StopFlagNotificator stop;
  std::shared_ptr<DataSource> source;
  {
    std::optional<StopRequestScope> stoppable(std::in_place, &stop);
    source = openDataSource(day, nullptr, nullptr, passing.filter, nullptr, -1);
    std::unique_ptr<KeptRows> kept = source->keepRows(kKeptPlaces);
    ASSERT_NE(kept, nullptr);
    kept->keep(0);
    ASSERT_TRUE(hung.waitUntilBlocked()) << "the rows were read ahead";
    // The user's Stop, heard by the filter as it skips the rows the ring holds.
    stop.requestStop();
    try {
      source->moveNext(false);
      ADD_FAILURE() << "the filter went on";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_ABORT);
    }
    kept.reset();
  }
  const auto start = std::chrono::steady_clock::now();
  source->close();
  const auto took = std::chrono::steady_clock::now() - start;
  rescuer.ended();
  EXPECT_FALSE(rescuer.rescued()) << "the close waited for the read";
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(hung.blocked(), 1) << "the read was given up, not answered";
}

}  // namespace
}  // namespace orvane
