// A firewall log's stamps carry no zone: a device on local time writes the civil time of its
// zone, which the system takes to be the machine's. Through a night whose clocks go forward it
// writes no stamp of the hour they skip; through one whose clocks go back it writes the repeated
// hour twice, in the log's order. Every reader shows each stamp as written (evtDateTime, DayWeek,
// Hours) and gives the instant it stands for (evtDateTimeUTC), the stamp a device on UTC writes:
// a beacon calling every 300 s through such a night is 300 s apart call after call, and one
// periodic sequence with every call.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/source_factory.h"
#include "analysis/streams/periodic_sequence_search.h"
#include "platform/ado/connection.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/mariadb_test_server.h"
#include "tests/required_test_services.h"
#include "tests/platform/win32/scratch_folder.h"
#include "tests/support/device_clock.h"
#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

constexpr int kCalls = 60;  // five hours at 300 s, from two hours before the change

using testing::deviceClock;

double dateOfCivil(const std::tm& c) {
  return testing::dateOf(c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec);
}

// Formats a civil time: %Y %m %d %H %M %S as numbers, %b as the English month.
std::string civilText(const char* format, const std::tm& c) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    char number[16];  // room for any int the format may be given
    switch (*++p) {
      case 'Y': std::snprintf(number, sizeof number, "%04d", c.tm_year + 1900); break;
      case 'm': std::snprintf(number, sizeof number, "%02d", c.tm_mon + 1); break;
      case 'd': std::snprintf(number, sizeof number, "%02d", c.tm_mday); break;
      case 'H': std::snprintf(number, sizeof number, "%02d", c.tm_hour); break;
      case 'M': std::snprintf(number, sizeof number, "%02d", c.tm_min); break;
      case 'S': std::snprintf(number, sizeof number, "%02d", c.tm_sec); break;
      case 'b': std::snprintf(number, sizeof number, "%s", testing::englishMonth(c.tm_mon)); break;
      default: number[0] = '\0';
    }
    out += number;
  }
  return out;
}

// One log format: its first lines, the lines of call i (to 203.0.113.50 port 443 from
// 10.0.0.9 port 40000 + i) stamped with the civil time, and its variety for the source factory.
struct Format {
  const char* name;
  std::int32_t variety;
  std::string header;
  std::function<std::string(int i, const std::tm& civil)> call;
};

std::vector<Format> formats() {
  return {
      {"Cisco", kSourceCiscoPix, "",
       [](int i, const std::tm& c) {
         const std::string at = civilText("%b %d %Y %H:%M:%S", c), id = std::to_string(i + 1),
                           port = std::to_string(40000 + i);
         return at + ": %ASA-6-302013: Built outbound TCP connection " + id +
                " for outside:203.0.113.50/443 (203.0.113.50/443) to inside:10.0.0.9/" + port + " (198.51.100.1/" +
                port + ")\n" + at + ": %ASA-6-302014: Teardown TCP connection " + id +
                " for outside:203.0.113.50/443 to inside:10.0.0.9/" + port + " duration 0:00:00 bytes 300 TCP FINs\n";
       }},
      {"Check Point", kSourceCheckPoint,
       "\"Date\" \"Time\" \"Interface\" \"Service\" \"Source\" \"Destination\" \"Protocol\" \"Source Port\" \"Type\" "
       "\"Action\"\n",
       [](int i, const std::tm& c) {
         return civilText("\"%d%b%Y\" \"%H:%M:%S\"", c) + " \"eth1\" \"443\" \"10.0.0.9\" \"203.0.113.50\" \"tcp\" \"" +
                std::to_string(40000 + i) + "\" \"Log\" \"Accept\"\n";
       }},
      {"NetScreen", kSourceNetScreen, "",
       [](int i, const std::tm& c) {
         return civilText("%b %d %H:%M:%S ns: [Root]system-notification-00257(traffic): start_time=\"%Y-%m-%d %H:%M:%S\"",
                          c) +
                " duration=0 service=https proto=6 src zone=Trust dst zone=Untrust action=Permit sent=120 rcvd=240 "
                "src=10.0.0.9 dst=203.0.113.50 src_port=" +
                std::to_string(40000 + i) + " dst_port=443\n";
       }},
      {"ISA Server", kSourceIsaServer,
       "#Fields: date\ttime\tIP protocol\tsource\tdestination\tsource network\tdestination network\taction\t"
       "bytes sent\tbytes received\tconnection time\n",
       [](int i, const std::tm& c) {
         return civilText("%Y-%m-%d\t%H:%M:%S", c) + "\ttcp\t10.0.0.9:" + std::to_string(40000 + i) +
                "\t203.0.113.50:443\tInternal\tExternal\tTerminate\t120\t240\t0\n";
       }},
  };
}

std::shared_ptr<DataSource> openLog(const Format& format, const std::wstring& path) {
  DataSourceDescription description;
  description.variety = format.variety;
  description.tableOrView = path;
  return openDataSource(description, nullptr, nullptr, nullptr, nullptr, 0);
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

struct ClocksChange {
  const char* zone;
  const char* night;
  std::int64_t change;  // UTC seconds
};

constexpr ClocksChange kNights[] = {
    {"America/New_York", "spring, 8 Mar 2026", 1772953200},
    {"America/New_York", "autumn, 1 Nov 2026", 1793512800},
    {"Europe/Berlin", "spring, 29 Mar 2026", 1774746000},
    {"Europe/Berlin", "autumn, 25 Oct 2026", 1792890000},
    {"Australia/Lord_Howe", "spring, 4 Oct 2026 (half an hour)", 1791041400},
    {"Australia/Lord_Howe", "autumn, 5 Apr 2026 (half an hour)", 1775314800},
    {"America/Santiago", "spring, 6 Sep 2026 (at midnight)", 1788667200},
    {"America/Santiago", "autumn, 5 Apr 2026 (at midnight)", 1775358000},
};

// Runs check for each night, in its zone.
void inEachNight(const std::function<void(const ClocksChange&)>& check) {
  for (const ClocksChange& night : kNights) {
    SCOPED_TRACE(std::string(night.zone) + ", " + night.night);
    orvane::testing::ScopedTimeZone zone(night.zone);
    if (zone.available())
      check(night);
    else
      ADD_FAILURE() << "tzdata has no " << night.zone << " (scripts/install-deps installs it)";
  }
}

// The search for the beacon of the test logs: one call a few minutes apart, ordered and spaced
// by the instants the stamps stand for.
PeriodicSequenceSettings beaconSearch() {
  PeriodicSequenceSettings settings;
  settings.recordIdColumn = L"ConnectionID";
  settings.timestampColumn = L"evtDateTimeUTC";
  settings.groupingColumns = {L"FaddrIP", L"FaddrPort", L"LaddrIP"};
  settings.shortestSeconds = 60;
  settings.longestSeconds = 600;
  settings.shortestSequenceLength = 20;
  return settings;
}

TEST(FirewallLogAcrossDaylightSaving, EachReaderShowsTheStampsAsWrittenAndGivesTheInstantsTheyStandFor) {
  inEachNight([](const ClocksChange& night) {
    const std::int64_t start = night.change - 2 * 3600;
    for (const Format& format : formats()) {
      SCOPED_TRACE(format.name);
      testing::ScratchFolder folder;
      std::string log = format.header;
      for (int i = 0; i < kCalls; ++i) log += format.call(i, deviceClock(start + 300 * i, true));
      folder.write("night.log", log);
      auto rows = openLog(format, folder.wide("night.log"));
      int i = 0;
      for (; !rows->atEof(); rows->moveNext(false), ++i) {
        if (i >= kCalls) break;
        const std::tm written = deviceClock(start + 300 * i, true);
        EXPECT_EQ(rows->getValue(L"evtDateTime").date(), dateOfCivil(written)) << "call " << i;
        EXPECT_EQ(toInt32(rows->getValue(L"Hours")), written.tm_hour) << "call " << i;
        EXPECT_EQ(toInt32(rows->getValue(L"DayWeek")), written.tm_wday) << "call " << i;
        EXPECT_EQ(rows->getValue(L"evtDateTimeUTC").date(), dateOfCivil(deviceClock(start + 300 * i, false)))
            << "call " << i;
      }
      EXPECT_EQ(i, kCalls);
    }
  });
}

TEST(FirewallLogAcrossDaylightSaving, ABeaconThroughTheNightTheClocksChangeIsOnePeriodicSequenceInOrder) {
  const Format cisco = formats().front();
  inEachNight([&cisco](const ClocksChange& night) {
    testing::ScratchFolder folder;
    std::string log;
    for (int i = 0; i < kCalls; ++i) log += cisco.call(i, deviceClock(night.change - 2 * 3600 + 300 * i, true));
    folder.write("asa.log", log);

    auto rows = openLog(cisco, folder.wide("asa.log"));
    std::vector<std::int32_t> ids;
    for (; !rows->atEof(); rows->moveNext(false)) ids.push_back(toInt32(rows->getValue(L"ConnectionID")));
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kCalls));

    const PeriodicSequenceSettings settings = beaconSearch();
    RecordedSequences found;
    auto search = openLog(cisco, folder.wide("asa.log"));
    findPeriodicSequences(*search, settings, found);
    ASSERT_FALSE(found.sequences.empty());
    EXPECT_EQ(found.sequences.front(), ids) << "one sequence holds every call";
    EXPECT_EQ(found.periods.front(), 300.0);
  });
}

// The rows' instants of a log read under the process's zone.
std::vector<double> instantsOf(const Format& format, const std::wstring& path) {
  std::vector<double> instants;
  for (auto rows = openLog(format, path); !rows->atEof(); rows->moveNext(false))
    instants.push_back(rows->getValue(L"evtDateTimeUTC").date());
  return instants;
}

TEST(FirewallLogAcrossDaylightSaving, ALogOfADeviceOnUtcOrAFixedOffsetIsReadAsTheSameLogUnderUtc) {
  // A device on UTC, one two hours ahead of it all year and one three and a half hours behind
  // write five hours whose stamps run through the civil times of the zone's change.
  const Format cisco = formats().front();
  inEachNight([&cisco](const ClocksChange& night) {
    const std::int64_t zoneBefore = deviceClock(night.change - 1, true).tm_gmtoff;
    for (const std::int64_t device : {std::int64_t{0}, std::int64_t{2 * 3600}, std::int64_t{-(3 * 3600 + 1800)}}) {
      SCOPED_TRACE("device " + std::to_string(device) + " s ahead of UTC");
      const std::int64_t start = night.change + zoneBefore - device - 2 * 3600;
      const auto written = [&](int i) { return deviceClock(start + 300 * i + device, false); };
      for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        testing::ScratchFolder folder;
        std::string log = format.header;
        for (int i = 0; i < kCalls; ++i) log += format.call(i, written(i));
        folder.write("device.log", log);
        const std::vector<double> read = instantsOf(format, folder.wide("device.log"));
        ASSERT_EQ(read.size(), static_cast<std::size_t>(kCalls));
        // Every stamp at the offset the zone had before the change: spaced as the calls were.
        for (int i = 0; i < kCalls; ++i)
          EXPECT_EQ(read[static_cast<std::size_t>(i)],
                    dateOfCivil(deviceClock(start + 300 * i + device - zoneBefore, false)))
              << "call " << i;
        auto rows = openLog(format, folder.wide("device.log"));
        while (!rows->atEof()) rows->moveNext(false);
        const std::vector<LogClockReading> readings = rows->clockReadings();
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_EQ(readings.front().clock, LogClockReading::Clock::Unchanged);
      }

      // The beacon's findings: those of the same log read under UTC.
      testing::ScratchFolder folder;
      std::string log;
      for (int i = 0; i < kCalls; ++i) log += cisco.call(i, written(i));
      folder.write("asa.log", log);
      const PeriodicSequenceSettings settings = beaconSearch();
      RecordedSequences inZone, inUtc;
      findPeriodicSequences(*openLog(cisco, folder.wide("asa.log")), settings, inZone);
      {
        orvane::testing::ScopedTimeZone utc("UTC");
        findPeriodicSequences(*openLog(cisco, folder.wide("asa.log")), settings, inUtc);
      }
      ASSERT_FALSE(inUtc.sequences.empty());
      EXPECT_EQ(inUtc.sequences.front().size(), static_cast<std::size_t>(kCalls)) << "one sequence holds every call";
      EXPECT_EQ(inZone.sequences, inUtc.sequences);
      EXPECT_EQ(inZone.periods, inUtc.periods);
    }
  });
}

// A firewall log kept in a database table whose rows the database returns in stamp order, as a
// table clustered on its stamps does: the two passes of the repeated hour would come back
// interleaved. The table's identity column keeps the order the rows were written in, and the
// log is read in that order.
TEST(FirewallLogAcrossDaylightSaving, AStoredLogWhoseRowsComeBackInStampOrderIsReadInTheOrderItWasWritten) {
  const auto settings = test_services::mariaDbSettings();
  ORVANE_NEED_TEST_SERVICE(!settings.empty(), "the MariaDB test server is not running (scripts/test-services)");
  if (settings.count("ODBCSYSINI")) ::setenv("ODBCSYSINI", settings.at("ODBCSYSINI").c_str(), 1);
  auto connection = std::make_shared<MySQLConnString>();
  connection->server = fromUtf8(settings.at("SERVER"));
  connection->database = fromUtf8(settings.at("DATABASE"));
  connection->login = fromUtf8(settings.at("USER"));
  connection->password = fromUtf8(settings.at("PASSWORD"));
  auto db = makeCom<ado::Connection>();
  db->open(connection->connectionString());
  db->execute(L"DROP TABLE IF EXISTS `fld_isa_night`");
  db->execute(
      L"CREATE TABLE `fld_isa_night` (`date` varchar(20), `time` varchar(20), `IP protocol` varchar(20), source "
      L"varchar(40), destination varchar(40), `source network` varchar(30), `destination network` varchar(30), action "
      L"varchar(20), `bytes sent` int, `bytes received` int, `connection time` int, id int NOT NULL AUTO_INCREMENT, "
      L"PRIMARY KEY (`date`, `time`, id), KEY (id)) ENGINE=InnoDB");

  orvane::testing::ScopedTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.available()) << "tzdata has no Europe/Berlin (scripts/install-deps installs it)";
  const std::int64_t start = 1792890000 - 2 * 3600;  // two hours before the clocks go back
  for (int i = 0; i < kCalls; ++i) {
    const std::tm written = deviceClock(start + 300 * i, true);
    db->execute(L"INSERT INTO `fld_isa_night` (`date`, `time`, `IP protocol`, source, destination, `source network`, "
                L"`destination network`, action, `bytes sent`, `bytes received`, `connection time`) VALUES (?, ?, "
                L"'tcp', ?, '203.0.113.50:443', 'Internal', 'External', 'Terminate', 120, 240, 0)",
                {Variant(fromUtf8(civilText("%Y-%m-%d", written))), Variant(fromUtf8(civilText("%H:%M:%S", written))),
                 Variant(L"10.0.0.9:" + std::to_wstring(40000 + i))},
                nullptr);
  }
  DataSourceDescription description;
  description.variety = kSourceDatabase;
  description.connection = connection;
  description.tableOrView = L"fld_isa_night";
  description.formatVariety = kTableFormatIsaServer;
  auto rows = openDataSource(description, nullptr, nullptr, nullptr, nullptr, 0);
  int i = 0;
  for (; !rows->atEof() && i < kCalls; rows->moveNext(false), ++i)
    EXPECT_EQ(rows->getValue(L"evtDateTimeUTC").date(), dateOfCivil(deviceClock(start + 300 * i, false))) << "call " << i;
  EXPECT_EQ(i, kCalls);
  rows->close();
  db->execute(L"DROP TABLE IF EXISTS `fld_isa_night`");
}

}  // namespace
}  // namespace orvane
