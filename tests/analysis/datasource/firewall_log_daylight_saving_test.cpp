// A firewall log's stamps carry no zone: a device writes the civil time of the clock it keeps,
// which its source states (the machine's zone unless it says otherwise). On a zone's time,
// through a night whose clocks go forward it writes no stamp of the hour they skip; through one
// whose clocks go back it writes the repeated hour twice, in the log's order. Every reader shows
// each stamp as written (evtDateTime, DayWeek, Hours) and gives the instant it stands for
// (evtDateTimeUTC), the stamp a device on UTC writes: a beacon calling every 300 s through such
// a night is 300 s apart call after call, and one periodic sequence with every call.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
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

// The log read in the clock stated ("" the machine's zone).
std::shared_ptr<DataSource> openLog(const Format& format, const std::wstring& path, const std::wstring& clock = L"") {
  DataSourceDescription description;
  description.variety = format.variety;
  description.tableOrView = path;
  description.deviceClock = clock;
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

// The rows' instants of a log read in the clock stated.
std::vector<double> instantsOf(const Format& format, const std::wstring& path, const std::wstring& clock) {
  std::vector<double> instants;
  for (auto rows = openLog(format, path, clock); !rows->atEof(); rows->moveNext(false))
    instants.push_back(rows->getValue(L"evtDateTimeUTC").date());
  return instants;
}

// What the stamps of a log read to its end said.
std::vector<LogClockReading> readingsOf(const Format& format, const std::wstring& path, const std::wstring& clock) {
  auto rows = openLog(format, path, clock);
  while (!rows->atEof()) rows->moveNext(false);
  return rows->clockReadings();
}

TEST(FirewallLogAcrossDaylightSaving, ALogOfADeviceOnUtcOrAFixedOffsetStatedSoIsReadAsTheSameLogUnderUtc) {
  // A device on UTC, one two hours ahead of it all year and one three and a half hours behind
  // write five hours whose stamps run through the civil times of the zone's change.
  const Format cisco = formats().front();
  inEachNight([&cisco](const ClocksChange& night) {
    const std::int64_t zoneBefore = deviceClock(night.change - 1, true).tm_gmtoff;
    const std::int64_t zoneAfter = deviceClock(night.change, true).tm_gmtoff;
    for (const auto& [device, stated] : {std::pair<std::int64_t, const wchar_t*>{0, L"UTC"}, {2 * 3600, L"UTC+02:00"},
                                         {-(3 * 3600 + 1800), L"UTC-03:30"}}) {
      SCOPED_TRACE("device " + std::to_string(device) + " s ahead of UTC");
      const std::int64_t start = night.change + zoneBefore - device - 2 * 3600;
      const auto written = [&](int i) { return deviceClock(start + 300 * i + device, false); };
      for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        testing::ScratchFolder folder;
        std::string log = format.header;
        for (int i = 0; i < kCalls; ++i) log += format.call(i, written(i));
        folder.write("device.log", log);
        const std::vector<double> read = instantsOf(format, folder.wide("device.log"), stated);
        ASSERT_EQ(read.size(), static_cast<std::size_t>(kCalls));
        // Every stamp at the device's offset: the instants of the calls.
        for (int i = 0; i < kCalls; ++i)
          EXPECT_EQ(read[static_cast<std::size_t>(i)], dateOfCivil(deviceClock(start + 300 * i, false))) << "call " << i;
        EXPECT_TRUE(readingsOf(format, folder.wide("device.log"), stated).empty());

        // Left at the machine's zone, the log is read as the zone's time, and its stamps warn.
        const std::vector<LogClockReading> warned = readingsOf(format, folder.wide("device.log"), L"");
        ASSERT_EQ(warned.size(), 1u);
        EXPECT_EQ(warned.front().change, night.change);
        if (zoneAfter > zoneBefore)
          EXPECT_EQ(warned.front().skippedStamps, static_cast<std::uint64_t>((zoneAfter - zoneBefore) / 300));
        else
          EXPECT_TRUE(warned.front().ranThrough);
      }

      // The beacon's findings: those of the same log read on a machine on UTC.
      testing::ScratchFolder folder;
      std::string log;
      for (int i = 0; i < kCalls; ++i) log += cisco.call(i, written(i));
      folder.write("asa.log", log);
      const PeriodicSequenceSettings settings = beaconSearch();
      RecordedSequences inZone, inUtc;
      findPeriodicSequences(*openLog(cisco, folder.wide("asa.log"), stated), settings, inZone);
      {
        orvane::testing::ScopedTimeZone utc("UTC");
        findPeriodicSequences(*openLog(cisco, folder.wide("asa.log"), stated), settings, inUtc);
      }
      ASSERT_FALSE(inUtc.sequences.empty());
      EXPECT_EQ(inUtc.sequences.front().size(), static_cast<std::size_t>(kCalls)) << "one sequence holds every call";
      EXPECT_EQ(inZone.sequences, inUtc.sequences);
      EXPECT_EQ(inZone.periods, inUtc.periods);
    }
  });
}

// Logs with few stamps about the change, of a device on the zone's time (the zone stated on a
// machine in another) and of one on UTC (stated so on a machine in the zone), through each
// reader: every row's instant is the one the device meant, to the end of the log; a repeated
// hour's rows that the log's order cannot tell apart (it never steps back) are read as the first
// pass and counted.
TEST(FirewallLogAcrossDaylightSaving, SparseLogsAboutTheChangeAreReadExactlyInTheStatedClock) {
  struct Shape {
    const char* what;
    std::vector<std::int64_t> instants;  // from the change
  };
  const auto every = [](std::int64_t from, std::int64_t to, std::int64_t step, std::vector<std::int64_t> more = {}) {
    std::vector<std::int64_t> out;
    for (std::int64_t at = from; at < to; at += step) out.push_back(at);
    for (const std::int64_t at : more) out.push_back(at);
    return out;
  };
  const std::vector<Shape> shapes = {
      {"an hourly job", every(-3 * 3600 + 900, 3 * 3600, 3600)},
      {"one connection every 15 minutes", every(-3 * 3600, 3 * 3600, 900)},
      {"one a minute, quiet for the hour after the change", every(-2 * 3600, 0, 60, every(3600, 2 * 3600, 60))},
      {"a log that starts after the change", every(300, 2 * 3600, 300)},
  };
  inEachNight([&](const ClocksChange& night) {
    const std::int64_t before = deviceClock(night.change - 1, true).tm_gmtoff;
    const std::int64_t after = deviceClock(night.change, true).tm_gmtoff;
    const std::int64_t length = after > before ? after - before : before - after;
    // A civil time of the repeated hour, which a log that never steps back reads as the first pass.
    const auto repeated = [&](std::int64_t civil) {
      return after < before && civil - before < night.change && civil - after >= night.change;
    };
    const std::string zoneName = night.zone;
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(shape.what);
      for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "a device on the zone's time" : "a device on UTC");
        std::vector<std::tm> stamps;
        std::vector<std::int64_t> civils;  // the stamps as seconds from 1970 on the device's clock
        for (const std::int64_t at : shape.instants) {
          stamps.push_back(deviceClock(night.change + at, local));
          civils.push_back(night.change + at + stamps.back().tm_gmtoff);
        }
        const std::wstring stated = local ? std::wstring(zoneName.begin(), zoneName.end()) : L"UTC";
        // The machine is in another zone than the one stated.
        orvane::testing::ScopedTimeZone machine(local ? "Asia/Kolkata" : night.zone);
        for (const Format& format : formats()) {
          SCOPED_TRACE(format.name);
          testing::ScratchFolder folder;
          std::string log = format.header;
          for (std::size_t i = 0; i < stamps.size(); ++i) log += format.call(static_cast<int>(i), stamps[i]);
          folder.write("sparse.log", log);
          const std::vector<double> read = instantsOf(format, folder.wide("sparse.log"), stated);
          const std::vector<LogClockReading> readings = readingsOf(format, folder.wide("sparse.log"), stated);
          for (const LogClockReading& reading : readings) {
            EXPECT_EQ(reading.skippedStamps, 0u);
            EXPECT_FALSE(reading.databaseOrder);
          }
          // The rows of the repeated hour the log's order placed, without stepping back: all of them.
          const std::uint64_t placed = readings.empty() ? 0 : readings.front().placedByOrder;
          ASSERT_EQ(read.size(), shape.instants.size());
          std::uint64_t inRepeated = 0;
          for (std::size_t i = 0; i < read.size(); ++i) {
            std::int64_t meant = night.change + shape.instants[i];
            const std::int64_t civil = civils[i];
            if (local && repeated(civil)) {
              ++inRepeated;
              if (placed != 0) meant = civil - before;  // the first pass
            }
            EXPECT_EQ(read[i], dateOfCivil(deviceClock(meant, false))) << "row " << i;
          }
          // Cisco's reader reads every line's stamp in the log's order, and each call writes two.
          if (placed != 0) EXPECT_EQ(placed, inRepeated * (format.variety == kSourceCiscoPix ? 2 : 1));
          if (!local) EXPECT_TRUE(readings.empty());
          // Where the log steps back through the repeated hour (one connection every quarter of an
          // hour's change), nothing needs saying.
          if (shape.instants.size() == 24 && length == 3600) EXPECT_TRUE(readings.empty());
        }
      }
    }
  });
}

// A firewall log kept in a MariaDB table: five hours about the night Berlin's clocks go back, of
// a device on Berlin time, written row after row.
class StoredNight {
 public:
  static constexpr std::int64_t kStart = 1792890000 - 2 * 3600;  // two hours before the change

  // columns: what the table holds besides the log's own columns (keys, an identity column).
  StoredNight(const std::wstring& table, const std::wstring& columns, const std::wstring& engine,
              const std::function<std::wstring(int i)>& extraValue = {})
      : table_(table) {
    const auto settings = test_services::mariaDbSettings();
    if (settings.empty()) return;
    if (settings.count("ODBCSYSINI")) ::setenv("ODBCSYSINI", settings.at("ODBCSYSINI").c_str(), 1);
    connection_ = std::make_shared<MySQLConnString>();
    connection_->server = fromUtf8(settings.at("SERVER"));
    connection_->database = fromUtf8(settings.at("DATABASE"));
    connection_->login = fromUtf8(settings.at("USER"));
    connection_->password = fromUtf8(settings.at("PASSWORD"));
    db_ = makeCom<ado::Connection>();
    db_->open(connection_->connectionString());
    db_->execute(L"DROP TABLE IF EXISTS `" + table + L"`");
    db_->execute(L"CREATE TABLE `" + table + L"` (`date` varchar(20), `time` varchar(20), `IP protocol` varchar(20), "
                 L"source varchar(40), destination varchar(40), `source network` varchar(30), `destination network` "
                 L"varchar(30), action varchar(20), `bytes sent` int, `bytes received` int, `connection time` int, " +
                 columns + L") ENGINE=" + engine);
    orvane::testing::ScopedTimeZone berlin("Europe/Berlin");
    for (int i = 0; i < kCalls; ++i) {
      const std::tm written = deviceClock(kStart + 300 * i, true);
      std::vector<Variant> values{Variant(fromUtf8(civilText("%Y-%m-%d", written))),
                                  Variant(fromUtf8(civilText("%H:%M:%S", written))),
                                  Variant(L"10.0.0.9:" + std::to_wstring(40000 + i))};
      if (extraValue) values.emplace_back(extraValue(i));
      db_->execute(L"INSERT INTO `" + table + L"` (`date`, `time`, `IP protocol`, source, destination, `source network`, "
                   L"`destination network`, action, `bytes sent`, `bytes received`, `connection time`" +
                   std::wstring(extraValue ? L", k" : L"") +
                   L") VALUES (?, ?, 'tcp', ?, '203.0.113.50:443', 'Internal', 'External', 'Terminate', 120, 240, 0" +
                   std::wstring(extraValue ? L", ?" : L"") + L")",
                   values, nullptr);
    }
  }
  ~StoredNight() {
    if (db_) db_->execute(L"DROP TABLE IF EXISTS `" + table_ + L"`");
  }
  bool available() const { return db_ != nullptr; }

  // Reads rows to their end (then closes them), each call at the instant it was made, in order.
  static void expectEveryCallAtItsInstant(DataSource& rows) {
    int i = 0;
    for (; !rows.atEof() && i < kCalls; rows.moveNext(false), ++i)
      EXPECT_EQ(rows.getValue(L"evtDateTimeUTC").date(), dateOfCivil(deviceClock(kStart + 300 * i, false)))
          << "call " << i;
    EXPECT_EQ(i, kCalls);
    rows.close();
  }

  // The log read on a machine on Berlin time, the clock left at the machine's zone.
  std::shared_ptr<DataSource> open() const {
    DataSourceDescription description;
    description.variety = kSourceDatabase;
    description.connection = connection_;
    description.tableOrView = table_;
    description.formatVariety = kTableFormatIsaServer;
    return openDataSource(description, nullptr, nullptr, nullptr, nullptr, 0);
  }

 private:
  std::wstring table_;
  std::shared_ptr<MySQLConnString> connection_;
  ComPtr<ado::Connection> db_;
};

// A table clustered on its stamps returns the two passes of the repeated hour interleaved; its
// identity column keeps the order the rows were written in, and the log is read in that order.
TEST(FirewallLogAcrossDaylightSaving, AStoredLogWhoseRowsComeBackInStampOrderIsReadInTheOrderItWasWritten) {
  StoredNight night(L"fld_isa_night", L"id int NOT NULL AUTO_INCREMENT, PRIMARY KEY (`date`, `time`, id), KEY (id)",
                    L"InnoDB");
  ORVANE_NEED_TEST_SERVICE(night.available(), "the MariaDB test server is not running (scripts/test-services)");
  orvane::testing::ScopedTimeZone berlin("Europe/Berlin");
  auto rows = night.open();
  night.expectEveryCallAtItsInstant(*rows);
  EXPECT_TRUE(rows->clockReadings().empty());
}

// Without an identity column, the table clustered on its stamps is read in the order the
// database returns: the run says so, and how many rows of the repeated hour that order placed.
TEST(FirewallLogAcrossDaylightSaving, AStoredLogInStampOrderWithoutOrderOfWritingSaysHowManyRowsItPlaced) {
  StoredNight night(L"fld_isa_sorted", L"PRIMARY KEY (`date`, `time`, source)", L"InnoDB");
  ORVANE_NEED_TEST_SERVICE(night.available(), "the MariaDB test server is not running (scripts/test-services)");
  orvane::testing::ScopedTimeZone berlin("Europe/Berlin");
  auto rows = night.open();
  int read = 0;
  for (; !rows->atEof(); rows->moveNext(false)) ++read;
  EXPECT_EQ(read, kCalls);
  rows->close();
  const std::vector<LogClockReading> readings = rows->clockReadings();
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_TRUE(readings.front().databaseOrder);
  EXPECT_EQ(readings.front().placedByOrder, 24u) << "both passes of the repeated hour, 12 calls each";
  EXPECT_FALSE(readings.front().ranThrough) << "an order not of writing says nothing of the device's clock";
}

// A heap table keyed by a random text: the key says nothing of the order of writing, so the
// table is read in the order the database returns its rows, which is the order written.
TEST(FirewallLogAcrossDaylightSaving, AHeapTableWithATextKeyIsReadInItsOwnOrder) {
  StoredNight night(L"fld_isa_heap", L"k varchar(40) NOT NULL PRIMARY KEY", L"MyISAM", [](int i) {
    return std::to_wstring((static_cast<std::uint32_t>(i) * 2654435761u) % 1000003u) + L"-row";
  });
  ORVANE_NEED_TEST_SERVICE(night.available(), "the MariaDB test server is not running (scripts/test-services)");
  orvane::testing::ScopedTimeZone berlin("Europe/Berlin");
  auto rows = night.open();
  night.expectEveryCallAtItsInstant(*rows);
  const std::vector<LogClockReading> readings = rows->clockReadings();
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_TRUE(readings.front().databaseOrder);
  EXPECT_EQ(readings.front().placedByOrder, 0u) << "the log steps back";
}

}  // namespace
}  // namespace orvane
