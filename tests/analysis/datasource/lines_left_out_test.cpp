// The lines a firewall log's readers leave out as damaged, as a run sees them: through the source
// the source factory opens (the reader, the interpretation of its fields, the filter), how many
// and where the first lies: the file and its line (empty lines counted), or a stored log's row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/datasource/source_factory.h"
#include "analysis/filter/filter_grammar.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

const std::string kAsaBuilt =
    "Dec 29 2009 10:05:00: %ASA-6-302013: Built inbound TCP connection 1 for outside:192.0.2.7/4000 (192.0.2.7/4000) "
    "to inside:10.0.0.5/25 (10.0.0.5/25)";
const std::string kAsaTeardown =
    "Dec 29 2009 10:05:02: %ASA-6-302014: Teardown TCP connection 1 for outside:192.0.2.7/4000 to inside:10.0.0.5/25 "
    "duration 0:00:02 bytes 10";

const std::string kCheckPointHeader =
    "\"Date\" \"Time\" \"Interface\" \"Service\" \"Source\" \"Destination\" \"Protocol\" \"Source Port\" \"Type\" "
    "\"Action\"";
std::string checkPointRecord(const std::string& source) {
  return "\"29Dec2009\" \"10:05:00\" \"eth0\" \"80\" \"" + source + "\" \"10.0.0.5\" \"tcp\" \"1\" \"Log\" \"Accept\"";
}

std::string netScreenRecord(const std::string& source, const std::string& start) {
  return "Dec 29 10:00:00 ns: [Root]system-notification-00257(traffic): start_time=\"" + start +
         "\" service=http proto=6 src zone=Untrust dst zone=Trust action=Permit sent=1 rcvd=2 src=" + source +
         " dst=10.0.0.5 src_port=4000 dst_port=80";
}

const std::string kIsaFieldList =
    "#Fields: date\ttime\tIP protocol\tsource\tdestination\tsource network\tdestination network\taction\t"
    "bytes sent\tbytes received\tconnection time";
std::string isaRecordFrom(const std::string& source) {
  return "2009-12-29\t10:05:00\ttcp\t" + source + ":4000\t10.0.0.5:80\tExternal\tInternal\tTerminate\t1\t2\t3";
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

EventFilterClausePtr noRowPasses() { return parseFilterText(L"Hours = 99", nullptr).filter; }

// Reads the source to its end as a run does, closes it and answers what it left out.
LinesLeftOut leftOutByReading(DataSource& source) {
  while (!source.atEof()) source.moveNext(false);
  source.close();
  return source.linesLeftOut();
}

// A log of each format with damaged lines in it: how many, and the line of the first.
struct DamagedLog {
  const char* name;
  std::int32_t variety;
  std::vector<std::string> lines;
  std::uint64_t leftOut;
  std::uint64_t firstLine;
};

const std::vector<DamagedLog>& damagedLogs() {
  static const std::vector<DamagedLog> logs = {
      // Markup where an address stands, and a time stamp no calendar has; blank lines count.
      {"cisco",
       kSourceCiscoPix,
       {kAsaBuilt, "",
        "Dec 29 2009 10:05:01: %ASA-6-302013: Built inbound TCP connection 2 for outside:<b>x</b>/80 (1.1.1.1/80) to "
        "inside:10.0.0.6/25 (10.0.0.6/25)",
        kAsaTeardown, "Dec 29 2009 25:61:00: %ASA-6-302014: Teardown TCP connection 2 for outside:192.0.2.7/80 to "
                      "inside:10.0.0.6/25 duration 0:00:02 bytes 10"},
       2,
       3},
      // A line the raw reader cannot split, then a record whose source is no address.
      {"checkpoint",
       kSourceCheckPoint,
       {kCheckPointHeader, checkPointRecord("192.0.2.7"), "\"29Dec2009\" \"10:05:01\" \"eth1\"",
        checkPointRecord("<img src=x>"), checkPointRecord("192.0.2.8")},
       2,
       3},
      {"netscreen",
       kSourceNetScreen,
       {netScreenRecord("192.0.2.7", "2009-12-29 10:05:00"), netScreenRecord("<b>x</b>", "2009-12-29 10:05:01"),
        netScreenRecord("192.0.2.8", "2009-13-45 10:05:02"), netScreenRecord("192.0.2.9", "2009-12-29 10:05:03")},
       2,
       2},
      // The interpretation's damaged record comes before the raw reader's: the first is its.
      {"isa",
       kSourceIsaServer,
       {kIsaFieldList, isaRecordFrom("192.0.2.7"), isaRecordFrom("<script>"), "2009-12-29\t10:05:00\ttcp",
        isaRecordFrom("192.0.2.8")},
       2,
       3},
  };
  return logs;
}

// The description of the log, written into folder, as a run's source names it.
DataSourceDescription describedLog(const ScratchFolder& folder, const DamagedLog& log) {
  folder.write(log.name, joinedLines(log.lines));
  DataSourceDescription description;
  description.variety = log.variety;
  description.tableOrView = folder.wide(log.name);
  description.interfaceChecker = testing::makeChecker({L"Trust", L"eth0"});
  return description;
}

TEST(LinesLeftOutOfLogs, EveryLogFileReaderCountsItsDamagedLinesAndNamesTheFirst) {
  ScratchFolder folder;
  for (const DamagedLog& c : damagedLogs()) {
    SCOPED_TRACE(c.name);
    const DataSourceDescription description = describedLog(folder, c);
    for (const EventFilterClausePtr& filter : {EventFilterClausePtr(), noRowPasses()}) {
      const std::shared_ptr<DataSource> source = openDataSource(description, nullptr, nullptr, filter, nullptr, 0);
      ASSERT_TRUE(source);
      const LinesLeftOut left = leftOutByReading(*source);
      EXPECT_EQ(left.count, c.leftOut) << "filtered: " << (filter != nullptr);
      EXPECT_EQ(left.first.file, description.tableOrView);
      EXPECT_EQ(left.first.line, c.firstLine);
    }
  }
}

TEST(LinesLeftOutOfLogs, AStoredLogNamesTheRowOfItsFirstDamagedRecord) {
  ScratchFolder folder;
  auto connection = std::make_shared<MsAccessConnString>();
  connection->filePath = folder.wide("logs.mdb");
  ado::Catalog::create(connection->connectionString());
  auto session = makeCom<ado::Connection>();
  session->open(connection->connectionString());
  session->execute(L"create table asa (date_time varchar(40), message varchar(250))");
  const std::vector<std::wstring> messages = {
      L"%ASA-6-302013: Built inbound TCP connection 9 for outside:192.0.2.7/80 (1.1.1.1/80) to inside:10.0.0.5/25 "
      L"(2.2.2.2/25)",
      L"%ASA-6-302013: Built inbound TCP connection 8 for outside:<b>x</b>/80 (1.1.1.1/80) to inside:10.0.0.5/25 "
      L"(2.2.2.2/25)",
      L"%ASA-6-302014: Teardown TCP connection 9 for outside:192.0.2.7/80 to inside:10.0.0.5/25 duration 0:00:09 "
      L"bytes 90",
      L"%ASA-6-302014: Teardown TCP connection 7 for outside:<i>y</i>/80 to inside:10.0.0.5/25 duration 0:00:09"};
  for (const std::wstring& message : messages)
    session->execute(L"insert into asa values ('12/29/2009 10:05:00 PM', ?)", {Variant(message)}, nullptr);
  session->execute(L"create table ns (id int, message varchar(250))");
  const std::vector<std::string> netScreen = {netScreenRecord("192.0.2.7", "2009-12-29 10:05:00"), "boot",
                                              netScreenRecord("192.0.2.8", "2009-12-29 10:05:01"),
                                              netScreenRecord("<b>x</b>", "2009-12-29 10:05:02")};
  for (std::size_t i = 0; i < netScreen.size(); ++i)
    session->execute(L"insert into ns values (?, ?)", {Variant(static_cast<std::int32_t>(i)), Variant(fromUtf8(netScreen[i]))},
                     nullptr);
  session->close();

  const struct {
    const wchar_t* table;
    std::int32_t format;
    std::uint64_t leftOut;
    std::uint64_t firstRow;
  } cases[] = {{L"asa", kTableFormatCiscoPix, 2, 2}, {L"ns", kTableFormatNetScreen, 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.table));
    DataSourceDescription description;
    description.variety = kSourceDatabase;
    description.connection = connection;
    description.tableOrView = c.table;
    description.formatVariety = c.format;
    description.interfaceChecker = testing::makeChecker({L"Trust", L"eth0"});
    const LinesLeftOut left =
        leftOutByReading(*openDataSource(description, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(left.count, c.leftOut);
    EXPECT_EQ(left.first.file, L"");
    EXPECT_EQ(left.first.line, c.firstRow);
  }
}

}  // namespace
}  // namespace orvane
