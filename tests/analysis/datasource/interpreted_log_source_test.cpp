// The shared frame of the firewall-log readers under hostile input: every prefix of a valid
// record (lines cut anywhere), very long lines, and lines of nothing but separators or quotes.
// Every reader must skip what it cannot read and go on; run under the sanitizer build, this is
// also the check that no reader reads or writes outside a line.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/base/parse_error.h"
#include "analysis/datasource/checkpoint_log_source.h"
#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/datasource/isa_log_source.h"
#include "analysis/datasource/netscreen_log_source.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;
using testing::makeChecker;

struct Reader {
  const char* name;
  std::string header;  // lines that make the log bind
  std::string record;  // one accepted record
  std::size_t headerRows;  // rows the header lines give themselves
  std::function<std::unique_ptr<DataSource>(const std::wstring&)> open;
};

std::vector<Reader> readers() {
  const CInterfaceChecker checker = makeChecker({L"Trust", L"eth0"});
  const std::string netscreen =
      "Dec 29 10:05:01 ns: [Root]system-notification-00257(traffic): start_time=\"2009-12-29 10:05:00\" "
      "duration=5 service=NETBIOS (NS) proto=17 src zone=Trust dst zone=Untrust action=Permit sent=120 rcvd=240 "
      "src=10.0.0.5 dst=192.0.2.7 src_port=1034 dst_port=53";
  return {
      {"isa",
       "#Fields: date\ttime\tIP protocol\tsource\tdestination\tsource network\tdestination network\taction\t"
       "bytes sent\tbytes received\tconnection time\trule\n",
       "2009-12-29\t10:05:00\ttcp\t10.0.0.5:1034\t192.0.2.7:80\tInternal\tExternal\tTerminate\t120\t240\t5\t\"Allow\tweb\"", 0,
       [checker](const std::wstring& path) -> std::unique_ptr<DataSource> {
         return std::make_unique<IsaDataSource>(std::make_shared<IsaDataSourceRaw>(path), checker,
                                                ColumnMappingData{}, nullptr);
       }},
      {"netscreen", netscreen + "\n", netscreen, 1,
       [checker](const std::wstring& path) -> std::unique_ptr<DataSource> {
         return std::make_unique<NetScreenDataSource>(std::make_shared<NetScreenDataSourceRaw>(path), checker,
                                                      ColumnMappingData{}, nullptr);
       }},
      {"checkpoint-quoted",
       "\"Date\" \"Time\" \"Interface\" \"Service\" \"Source\" \"Destination\" \"Protocol\" \"Source Port\" "
       "\"Type\" \"Action\"\n",
       "\"29Dec2009\" \"10:05:00\" \"eth0\" \"80\" \"192.0.2.7\" \"10.0.0.5\" \"tcp\" \"1\" \"Log\" \"Accept\"", 0,
       [checker](const std::wstring& path) -> std::unique_ptr<DataSource> {
         return std::make_unique<CheckPointDataSource>(std::make_shared<CheckPointDataSourceRaw>(path), checker,
                                                       ColumnMappingData{}, nullptr);
       }},
      {"checkpoint-space", "export\n",
       "1 29Dec2009 10:05:00 fw1 > log 2009 Dec 29 10:05:00 y z Accepted Src:10.0.0.5 Dst:192.0.2.7 SPort:1034 "
       "DPort:80 IPP:6 Interface:eth1", 0,
       [checker](const std::wstring& path) -> std::unique_ptr<DataSource> {
         return std::make_unique<CheckPointDataSource>(std::make_shared<CheckPointDataSourceRaw>(path), checker,
                                                       ColumnMappingData{}, nullptr);
       }},
      {"cisco",
       "<166>Dec 29 2009 10:05:00: %ASA-6-302013: Built outbound TCP connection 1 for outside:192.0.2.7/80 "
       "(1.1.1.1/80) to inside:10.0.0.5/1034 (2.2.2.2/1034)\n",
       "<166>Dec 29 2009 10:05:02 PM: %ASA-6-302014: Teardown TCP connection 1 for outside:192.0.2.7/80 to "
       "inside:10.0.0.5/1034 duration 0:00:02 bytes 10 TCP FINs", 0,
       [checker](const std::wstring& path) -> std::unique_ptr<DataSource> {
         return std::make_unique<CiscoPIXDataSource>(path, std::vector<std::wstring>{}, std::vector<std::wstring>{},
                                                     checker, ColumnMappingData{}, nullptr);
       }},
  };
}

std::size_t readAll(DataSource& source) {
  std::size_t rows = 0;
  for (; !source.atEof(); source.moveNext(false)) {
    for (std::int32_t i = 0; i < source.fieldCount(); ++i) source.getValueAt(i);
    ++rows;
  }
  return rows;
}

TEST(InterpretedLogSource, EveryCutOfARecordIsReadOrSkipped) {
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    std::string text = reader.header;
    for (std::size_t cut = 1; cut < reader.record.size(); ++cut) text += reader.record.substr(0, cut) + "\n";
    text += reader.record + "\n";
    ScratchFolder folder;
    folder.write("log", text);
    auto source = reader.open(folder.wide("log"));
    // The whole record at the end is always read; the cuts may give rows of their own (a
    // record cut inside its last field can still be whole enough), but never more than one
    // row per line.
    const std::size_t rows = readAll(*source);
    EXPECT_GE(rows, 1u);
    EXPECT_LE(rows, reader.record.size());
  }
}

TEST(InterpretedLogSource, LongAndDegenerateLinesAreSkipped) {
  const std::string hostile[] = {
      std::string(1 << 20, 'x'),
      std::string(200000, '"'),
      std::string(200000, '\t'),
      std::string(200000, ','),
      std::string(200000, ' ') + "x",
      std::string(200000, '=') ,
      std::string(100000, '%') + ":",
      "<" + std::string(100000, '9'),
      "system-notification-00257:" + std::string(100000, 'a') + "=",
      "Dec 29 2009 10:05:00: %ASA-6-302014: Teardown TCP connection 1 for " + std::string(100000, ':') + " to x",
      std::string("\"") + std::string(300, '9') + "Dec" + std::string(300, '1') + "\"",
  };
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    std::string text = reader.header;
    for (const std::string& line : hostile) text += line + "\n";
    text += reader.record + "\n";
    ScratchFolder folder;
    folder.write("log", text);
    auto source = reader.open(folder.wide("log"));
    EXPECT_EQ(readAll(*source), reader.headerRows + 1);
    // A second pass meets the same lines and gives the same rows.
    source->moveNext(true);
    EXPECT_EQ(readAll(*source), reader.headerRows + 1);
  }
}

// A UTF-8 byte-order mark before the first line (files exported on Windows) once made that
// line unreadable: the ISA field list, the quoted Check Point header, the first message.
TEST(InterpretedLogSource, ByteOrderMarkBeforeTheFirstLineIsSkipped) {
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    ScratchFolder folder;
    folder.write("log", "\xEF\xBB\xBF" + reader.header + reader.record + "\n");
    auto source = reader.open(folder.wide("log"));
    EXPECT_EQ(readAll(*source), reader.headerRows + 1);
    source->moveNext(true);
    EXPECT_EQ(readAll(*source), reader.headerRows + 1);
  }
}

// Words of the formats are compared with a field's bytes as the decoded field would compare
// with equalNoCase: a non-ASCII letter may fold to an ASCII one, broken bytes never match.
TEST(InterpretedLogSource, WordsCompareWithBytesAsWithTheDecodedText) {
  struct Case {
    const char* bytes;
    const char* word;
    bool equal;
  };
  const Case cases[] = {
      {"tcp", "tcp", true},           {"TcP", "tcp", true},         {"tc", "tcp", false},
      {"tcpx", "tcp", false},         {"", "", true},               {"t\xFFp", "tcp", false},
      {"\xC4\xB0NTERNAL", "Internal", true},                        // U+0130 folds to 'i'
      {"\xC4\xB0NTERNA", "Internal", false}, {"caf\xC3\xA9", "cafe", false}, {"[cp", "{cp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalNoCaseUtf8(c.bytes, c.word), c.equal) << c.bytes << " / " << c.word;
    EXPECT_EQ(equalNoCase(fromUtf8(c.bytes), fromUtf8(c.word)), c.equal) << "reference: " << c.bytes;
  }
}

// One converter across a sequence of times, as rows bring them: a kept day must never leak
// into a time of another day, nor hide an impossible time, and days before 1899-12-30 (whose
// dates count the time backwards) must come out as the plain conversion gives them.
TEST(EventTimeConverter, GivesThePlainConversionsValueAndError) {
  struct Case {
    int year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {2009, 12, 29, 10, 5, 1}, {2009, 12, 29, 23, 59, 59}, {2009, 12, 29, 0, 0, 0},
      {2009, 12, 29, 24, 0, 0},  // impossible time on the day just kept
      {2009, 12, 29, 9, 60, 0}, {2009, 12, 29, 9, 0, -1}, {2009, 12, 30, 9, 0, 0},
      {2008, 2, 29, 12, 0, 0},  {2009, 2, 29, 12, 0, 0},  // 29 February outside a leap year
      {2009, 2, 28, 12, 0, 0},  {1899, 12, 30, 6, 0, 0},  {1899, 12, 29, 6, 0, 0},
      {1850, 6, 1, 18, 30, 15}, {1850, 6, 1, 6, 30, 15},  {99, 1, 1, 0, 0, 0},
      {2009, 13, 1, 0, 0, 0},   {2009, 12, 29, 10, 5, 1}};
  EventTimeConverter converter;
  for (const Case& c : cases) {
    SystemTime time;
    time.year = c.year, time.month = c.month, time.day = c.day;
    time.hour = c.hour, time.minute = c.minute, time.second = c.second;
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + " " +
                 std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" + std::to_string(c.second));
    bool plainFails = false;
    double plain = 0.0;
    try {
      plain = DateTime::fromSystemTime(time).value();
    } catch (const std::runtime_error&) {
      plainFails = true;
    }
    if (plainFails) {
      EXPECT_THROW(converter.convert(time), ParseError);
    } else {
      const double converted = converter.convert(time).value();
      EXPECT_EQ(std::memcmp(&converted, &plain, sizeof plain), 0) << converted << " vs " << plain;
    }
  }
}

}  // namespace
}  // namespace orvane
