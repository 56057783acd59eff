#include "analysis/datasource/isa_log_source.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/oleaut/com_error.h"
#include "platform/win32/interruption.h"
#include "platform/win32/text_line_bound.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/data_read_seams.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace testing;  // ScratchFolder, TableSource, Rows, readRows, makeChecker ...

const std::string kFieldsLine =
    "#Fields: computer\tdate\ttime\tIP protocol\tsource\tdestination\tsource network\t"
    "destination network\taction\tbytes sent\tbytes received\tconnection time\trule\n";

std::string record(const std::string& date, const std::string& protocol, const std::string& source,
                   const std::string& destination, const std::string& sourceNetwork,
                   const std::string& destinationNetwork, const std::string& action) {
  return "FW01\t" + date + "\t10:05:00\t" + protocol + "\t" + source + "\t" + destination + "\t" +
         sourceNetwork + "\t" + destinationNetwork + "\t" + action + "\t120\t240\t5\tAllow web\n";
}

std::shared_ptr<DataSource> interpret(std::shared_ptr<DataSource> input,
                                      const CInterfaceChecker& checker = makeChecker({})) {
  return std::make_shared<IsaDataSource>(std::move(input), checker, ColumnMappingData{}, nullptr);
}

TEST(IsaLogSource, W3CLogGivesFixedColumnsThenPassThroughColumns) {
  ScratchFolder folder;
  folder.write("isa.w3c", "#Software: ISA\n" + kFieldsLine +
                              record("2009-12-29", "tcp", "10.0.0.5:1034", "192.0.2.7:80", "Internal",
                                     "External", "Terminate"));
  auto raw = std::make_shared<IsaDataSourceRaw>(folder.wide("isa.w3c"));
  EXPECT_EQ(raw->headerState(), 1);
  ASSERT_EQ(raw->fieldCount(), 13);
  EXPECT_EQ(raw->fieldName(3), L"IP_protocol");
  auto isa = interpret(raw);
  ASSERT_EQ(isa->fieldCount(), 20);
  const std::vector<std::wstring> fixed = {
      L"evtDateTime", L"IP_protocol", L"source", L"source_port", L"destination",
      L"destination_port", L"source_network", L"destination_network", L"action", L"bytes_sent",
      L"bytes_received", L"connection_time", L"TrafficType", L"dstIPExists", L"Direction",
      L"DayWeek", L"Hours", L"evtDateTimeUTC", L"computer", L"rule"};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(isa->fieldName(i), fixed[static_cast<std::size_t>(i)]) << i;

  ASSERT_FALSE(isa->atEof());
  EXPECT_EQ(isa->getValue(L"evtDateTime").date(), dateOf(2009, 12, 29, 10, 5, 0));
  EXPECT_EQ(isa->getValue(L"source").bstr(), L"10.0.0.5");
  EXPECT_EQ(isa->getValue(L"SOURCE_PORT").i4(), 1034);
  EXPECT_EQ(isa->getValue(L"destination_port").i4(), 80);
  EXPECT_EQ(isa->getValue(L"bytes_received").i4(), 240);
  EXPECT_EQ(isa->getValue(L"TrafficType").i4(), 1);
  EXPECT_EQ(isa->getValue(L"Direction").bstr(), L"outbound");
  EXPECT_EQ(isa->getValue(L"DayWeek").i4(), 2);
  EXPECT_EQ(isa->getValue(L"Hours").i4(), 10);
  EXPECT_EQ(isa->getValueAt(17).vt(), VT_DATE);
  EXPECT_EQ(isa->getValueAt(18).bstr(), L"FW01");
  EXPECT_EQ(isa->getValueAt(19).bstr(), L"Allow web");
  EXPECT_THROW(isa->getValueAt(20), std::runtime_error);
  EXPECT_THROW(isa->getValue(L"Bogus"), std::runtime_error);
  EXPECT_FALSE(isa->moveNext(false));
  EXPECT_EQ(errorText([&] { isa->getValueAt(0); }), "attempt to read past the end of IsaIIS log");
  // A block fetch at the end gives no rows; from the first row it gives the row read above,
  // column by column, and leaves the source at its end.
  EXPECT_EQ(isa->getRows(1).array().elementCount(2), 0);
  ASSERT_TRUE(isa->moveNext(true));
  std::vector<Variant> expected;
  for (std::int32_t c = 0; c < isa->fieldCount(); ++c) expected.push_back(isa->getValueAt(c));
  const Variant block = isa->getRows(-1);
  ASSERT_TRUE(block.isArray());
  EXPECT_EQ(block.array().elementCount(1), 20);
  EXPECT_EQ(block.array().elementCount(2), 1);
  EXPECT_EQ(block.array().data(), expected);
  EXPECT_TRUE(isa->atEof());
}

// Accepted, dropped and malformed records with their derived columns.
TEST(IsaLogSource, RecordsTable) {
  struct Case {
    std::string line;
    bool accepted;
    int trafficType;
    const wchar_t* direction;
    int dstIPExists;
  };
  const Case cases[] = {
      {record("2009-12-29", "tcp", "10.0.0.5:1034", "192.0.2.7:80", "Internal", "External", "Terminate"), true, 1, L"outbound", 0},
      {record("12/29/2009", "UDP", "192.0.2.7:53", "10.0.0.5:1034", "External", "internal", "terminate"), true, 0, L"inbound", 1},
      {record("2009-12-29", "tcp", "192.0.2.7:53", "10.9.9.9:25", "External", "Internal", "Terminate"), true, 0, L"inbound", 0},
      {record("2009-12-29", "tcp", "192.0.2.7:53", "192.0.2.8:25", "External", "Local Host", "Terminate"), true, 0, L"inbound", 0},
      {record("2009-12-29", "tcp", "10.0.0.5:1", "10.0.0.6:2", "Internal", "Local Host", "Terminate"), true, -1, L"undefined", 0},
      {record("2009-12-29", "tcp", "10.0.0.5:1", "10.0.0.6:2", "Perimeter", "External", "Terminate"), true, -1, L"undefined", 0},
      {record("2009-12-29", "tcp", "10.0.0.5:1", "192.0.2.7:80", "Internal", "External", "Establish"), false, 0, nullptr, 0},
      {record("2009-12-29", "icmp", "10.0.0.5:1", "192.0.2.7:80", "Internal", "External", "Terminate"), false, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.write("isa.log", kFieldsLine + c.line);
    auto isa = interpret(std::make_shared<IsaDataSourceRaw>(folder.wide("isa.log")));
    SCOPED_TRACE(c.line);
    ASSERT_EQ(isa->atEof(), !c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(isa->getValue(L"evtDateTime").date(), dateOf(2009, 12, 29, 10, 5, 0));
    EXPECT_EQ(isa->getValue(L"TrafficType").i4(), c.trafficType);
    EXPECT_EQ(isa->getValue(L"Direction").bstr(), c.direction);
    EXPECT_EQ(isa->getValue(L"dstIPExists").i4(), c.dstIPExists);
  }
}

TEST(IsaLogSource, MalformedRowsAreSkippedCountedAndReadingGoesOn) {
  ScratchFolder folder;
  const std::string good = record("2009-12-29", "tcp", "10.0.0.5:1034", "192.0.2.7:80", "Internal", "External", "Terminate");
  folder.write("isa.log",
               kFieldsLine +
                   record("2009-12-29", "tcp", "10.0.0.5", "192.0.2.7:80", "Internal", "External", "Terminate") +  // no port
                   record("2009-02-30", "tcp", "10.0.0.5:1", "192.0.2.7:80", "Internal", "External", "Terminate") +  // no such day
                   record("29.12.2009", "tcp", "10.0.0.5:1", "192.0.2.7:80", "Internal", "External", "Terminate") +
                   "FW01\t2009-12-29\t10:05:00\n" +  // fewer fields than the list
                   good + good);
  auto raw = std::make_shared<IsaDataSourceRaw>(folder.wide("isa.log"));
  IsaDataSource isa(raw, makeChecker({}), {}, nullptr);
  EXPECT_EQ(readRows(isa, {L"source"}), (Rows{{L"10.0.0.5"}, {L"10.0.0.5"}}));
  EXPECT_EQ(isa.badRowCount(), 3u);
  EXPECT_EQ(raw->skippedLineCount(), 1u);
  // A second pass reads the same rows again.
  EXPECT_TRUE(isa.moveNext(true));
  EXPECT_EQ(readRows(isa, {L"source_port"}), (Rows{{L"1034"}, {L"1034"}}));
}

// Records among damaged lines and a field list that changes mid-file: each row reads as the
// walk over a table of the same records reads it. Fields are read in the order of the columns
// (the union of the lists), not of the line: under the second list the protocol comes first in
// the line, yet a malformed date still counts the row. A line short of fields is skipped
// whatever its fields hold; fields beyond the list, quoted fields holding the separator (text
// before a field's opening quote dropped) and empty fields read as before.
TEST(IsaLogSource, MixedLinesAgreeWithTheWalkOverATable) {
  struct Case {
    std::string line;
    const char* outcome;  // "row", "dropped", "malformed", "skipped" or "list"
  };
  const auto values = [](const std::string& date, const std::string& protocol, const std::string& rule) {
    return "FW01\t" + date + "\t10:05:00\t" + protocol + "\t10.0.0.5:1034\t192.0.2.7:80\tInternal\tExternal\t" +
           "Terminate\t120\t240\t5\t" + rule + "\n";
  };
  const std::string r1 = values("2009-12-29", "tcp", "r1");
  const Case cases[] = {
      {r1.substr(0, r1.size() - 1) + "\r\n", "row"},
      {"FW01\t2009-12-29\t10:05:00\tudp\t10.0.0.5:1\t192.0.2.7:80\tInternal\tExternal\tTerminate\t\t\t\tr2\n", "row"},
      {values("2009-12-29", "tcp", "\"r3\twith\ttabs\""), "row"},
      {values("2009-12-29", "\"tcp\"", "r4 \"quoted\" inside"), "row"},
      {values("29.12.2009", "icmp", "r5"), "malformed"},
      {values("2009-12-29", "icmp", "r6"), "dropped"},
      {"FW01\t29.12.2009\t10:05:00\ttcp\n", "skipped"},
      {values("2009-12-29", "tcp", "r8").substr(0, r1.size() - 1) + "\textra\tmore\n", "row"},
      {"#Fields: IP protocol\tdate\ttime\tsource\tdestination\tsource network\tdestination network\taction\t"
       "bytes sent\tbytes received\tconnection time\trule\n", "list"},
      {"icmp\t29.12.2009\t10:05:00\t10.0.0.5:1\t192.0.2.7:80\tInternal\tExternal\tTerminate\t1\t2\t3\tr10\n", "malformed"},
      {"TCP\t2009-12-30\t11:05:00\t10.0.0.5:1\t192.0.2.7:80\tExternal\tInternal\tTerminate\t1\t2\t3\tr11\r\n", "row"},
      {"udp\t2009-12-30\n", "skipped"},
      {values("2009-12-29", "tcp", "r13"), "dropped"},  // "FW01" is the protocol now
  };
  std::string log = kFieldsLine;
  std::uint64_t malformed = 0, skipped = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    log += cases[i].line;
    const std::string outcome = cases[i].outcome;
    malformed += outcome == "malformed";
    skipped += outcome == "skipped";
  }
  ScratchFolder folder;
  folder.write("mixed.log", log);
  auto raw = std::make_shared<IsaDataSourceRaw>(folder.wide("mixed.log"));
  IsaDataSource isa(raw, makeChecker({}), ColumnMappingData{}, nullptr);
  const std::vector<std::wstring> all = {
      L"evtDateTime", L"IP_protocol", L"source", L"source_port", L"destination", L"destination_port",
      L"source_network", L"destination_network", L"action", L"bytes_sent", L"bytes_received", L"connection_time",
      L"TrafficType", L"dstIPExists", L"Direction", L"DayWeek", L"Hours", L"computer", L"rule"};
  const Rows fromFile = readRows(isa, all);
  std::vector<std::wstring> ruleColumn;
  for (const auto& row : fromFile) ruleColumn.push_back(row.back());
  EXPECT_EQ(ruleColumn, (std::vector<std::wstring>{L"r1", L"r2", L"r3\twith\ttabs", L"quoted", L"r8", L"r11"}));
  EXPECT_EQ(fromFile[1][9], L"0");       // an empty bytes_sent
  EXPECT_EQ(fromFile[3][1], L"tcp");     // a quoted protocol
  EXPECT_EQ(fromFile[5][17], L"");       // no computer under the second list
  EXPECT_EQ(fromFile[5][14], L"inbound");
  EXPECT_EQ(isa.badRowCount(), malformed);
  EXPECT_EQ(raw->skippedLineCount(), skipped);

  IsaDataSourceRaw records(folder.wide("mixed.log"));
  IsaDataSource fromTable(tableOfRows(records), makeChecker({}), ColumnMappingData{}, nullptr);
  EXPECT_EQ(readRows(fromTable, all), fromFile);
  EXPECT_EQ(fromTable.badRowCount(), malformed);
}

TEST(IsaLogSource, PlainLogHasThirtyOneFieldsAndShortRecordsAreSkipped) {
  auto plain = [](int fieldCount) {
    std::string line = "FW01,2009-12-29,10:05:00,TCP,10.0.0.5:1034,192.0.2.7:80,-,Internal,External,"
                       "Terminate,0,Allow,http,0,120,0,240,0,5,0,-,-,-,-,-,-,-,-,-,-,-";
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    fields.resize(static_cast<std::size_t>(fieldCount), "extra");
    std::string out;
    for (const auto& f : fields) out += (out.empty() ? "" : ",") + f;
    return out + "\n";
  };
  ScratchFolder folder;
  std::string quotedRule = plain(31);
  quotedRule.replace(quotedRule.find(",Allow,"), 7, ", \"Allow, web\",");
  folder.write("plain.log", plain(31) + plain(30) + plain(32) + quotedRule);
  auto raw = std::make_shared<IsaDataSourceRaw>(folder.wide("plain.log"));
  EXPECT_EQ(raw->headerState(), 2);
  ASSERT_EQ(raw->fieldCount(), 31);
  EXPECT_EQ(raw->fieldName(30), L"protocol_payload");
  auto isa = interpret(raw);
  EXPECT_EQ(readRows(*isa, {L"bytes_sent", L"destination", L"rule"}),
            (Rows{{L"120", L"192.0.2.7", L"Allow"}, {L"120", L"192.0.2.7", L"Allow"},
                  {L"120", L"192.0.2.7", L"Allow, web"}}));
  EXPECT_EQ(raw->skippedLineCount(), 1u);
}

TEST(IsaLogSource, ColumnsAreTheUnionOfAllFieldLists) {
  ScratchFolder folder;
  folder.write("two.log",
               "#Fields: date\ttime\tsource\n"
               "2009-12-29\t10:05:00\t10.0.0.5:1\n"
               "#Fields: date\tdestination\ttime\n"
               "2009-12-30\t192.0.2.7:80\t11:00:00\n");
  IsaDataSourceRaw raw(folder.wide("two.log"));
  ASSERT_EQ(raw.fieldCount(), 4);
  EXPECT_EQ(raw.fieldName(3), L"destination");
  EXPECT_EQ(readRows(raw, {L"date", L"source", L"destination"}),
            (Rows{{L"2009-12-29", L"10.0.0.5:1", L""}, {L"2009-12-30", L"", L"192.0.2.7:80"}}));
}

// The columns are gathered from the field lists before any record is read, without reading
// every line: lists are found wherever they lie against the scan's 1 MiB blocks, behind a
// byte-order mark, with CR bytes before their LF and on a last line without a line end.
TEST(IsaLogSource, FieldListsAreFoundWhereverTheyLieInTheFile) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  struct Case {
    std::size_t secondListAt;
    bool byteOrderMark;
  };
  for (const Case c : {Case{kBlock - 4, false}, Case{kBlock - 1, true}, Case{kBlock, false}, Case{kBlock + 1, true}}) {
    SCOPED_TRACE(c.secondListAt);
    std::string log = c.byteOrderMark ? "\xEF\xBB\xBF" : "";
    log += "#Fields: date\ttime\tsource\r\n";
    const std::string record = "2009-12-29\t10:05:00\t10.0.0.5:1\n";
    while (log.size() + record.size() + 2 < c.secondListAt) log += record;
    log += std::string(c.secondListAt - log.size() - 1, 'x') + "\n";
    ASSERT_EQ(log.size(), c.secondListAt);
    log += "#Fields: date\tdestination\ttime\r\r\n" + record + "#Fields: zone\r";
    ScratchFolder folder;
    folder.write("big.log", log);
    IsaDataSourceRaw raw(folder.wide("big.log"));
    EXPECT_EQ(raw.headerState(), 1);
    std::vector<std::wstring> names;
    for (std::int32_t i = 0; i < raw.fieldCount(); ++i) names.push_back(raw.fieldName(i));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"date", L"time", L"source", L"destination", L"zone"}));
    EXPECT_EQ(raw.getValue(L"source").bstr(), L"10.0.0.5:1");
  }
}

// A '#' inside a record is no field list, also where it is the first byte of a read block.
TEST(IsaLogSource, AHashInsideARecordIsNoFieldList) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  for (const std::size_t hashAt : {kBlock - 1, kBlock, kBlock + 1}) {
    SCOPED_TRACE(hashAt);
    std::string log = "#Fields: date\ttime\tsource\n";
    const std::string record = "2009-12-29\t10:05:00\t10.0.0.5:1\n";
    while (log.size() + 2 * record.size() < hashAt) log += record;
    log += "2009-12-29\t10:05:00\t";
    log += std::string(hashAt - log.size(), 'x') + "#Fields: bogus\tzone\n" + record;
    ScratchFolder folder;
    folder.write("hash.log", log);
    IsaDataSourceRaw raw(folder.wide("hash.log"));
    std::vector<std::wstring> names;
    for (std::int32_t i = 0; i < raw.fieldCount(); ++i) names.push_back(raw.fieldName(i));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"date", L"time", L"source"}));
  }
}

// A record above the first field list is skipped in every pass, not read in the second pass
// with the list that ended the first.
TEST(IsaLogSource, EveryPassReadsUnderTheFieldListsOfItsOwnLines) {
  ScratchFolder folder;
  folder.write("late.log",
               "2009-12-28\t09:00:00\t10.0.0.9:9\n"
               "#Fields: date\ttime\tsource\n"
               "2009-12-29\t10:05:00\t10.0.0.5:1\n");
  IsaDataSourceRaw raw(folder.wide("late.log"));
  const Rows expected{{L"2009-12-29", L"10.0.0.5:1"}};
  EXPECT_EQ(readRows(raw, {L"date", L"source"}), expected);
  for (int pass = 2; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(raw.moveNext(true));
    EXPECT_EQ(readRows(raw, {L"date", L"source"}), expected);
  }
  EXPECT_EQ(raw.skippedLineCount(), 3u);
}

TEST(IsaLogSource, HeaderAndBindingFailures) {
  ScratchFolder folder;
  EXPECT_EQ(errorText([&] { IsaDataSourceRaw raw(folder.wide("missing.log")); }),
            "Could not open IsaIIS log file");
  folder.write("empty-fields.log", "#Fields:\n");
  EXPECT_THROW(IsaDataSourceRaw(folder.wide("empty-fields.log")), std::runtime_error);

  // Directives but no field list: no columns, so nothing can be interpreted.
  folder.write("software.log", "#Software: ISA\nFW01\t2009-12-29\n");
  auto software = std::make_shared<IsaDataSourceRaw>(folder.wide("software.log"));
  EXPECT_EQ(software->fieldCount(), 0);
  EXPECT_TRUE(software->atEof());
  EXPECT_EQ(software->skippedLineCount(), 1u);
  EXPECT_THROW(interpret(software), std::runtime_error);

  // A derived column name among the inputs.
  folder.write("derived.log", "#Fields: date\ttime\tIP protocol\tsource\tdestination\tsource network\t"
                              "destination network\taction\tbytes sent\tbytes received\tconnection time\tHours\n");
  EXPECT_EQ(errorText([&] { interpret(std::make_shared<IsaDataSourceRaw>(folder.wide("derived.log"))); }),
            kProcessingErrorText);
}

// A table holding an ISA log: NULL cells read as empty texts and zero numbers.
TEST(IsaLogSource, StoredTableWithNullCells) {
  const std::vector<std::wstring> names = {L"date", L"time", L"IP protocol", L"source", L"destination",
                                           L"source network", L"destination network", L"action",
                                           L"bytes sent", L"bytes received", L"connection time", L"rule"};
  auto table = std::make_shared<TableSource>(
      names, std::vector<std::vector<Variant>>{
                 {L"2009-12-29", L"10:05:00", L"tcp", L"10.0.0.5:1034", L"192.0.2.7:80", L"Internal",
                  L"External", L"Terminate", Variant::null(), Variant(std::int32_t{240}), L"5", Variant::null()}});
  auto isa = interpret(table);
  ASSERT_FALSE(isa->atEof());
  EXPECT_EQ(isa->getValue(L"bytes_sent").i4(), 0);
  EXPECT_EQ(isa->getValue(L"bytes_received").i4(), 240);
  EXPECT_EQ(isa->getValue(L"rule").bstr(), L"");
}

std::vector<Variant> storedRow(const wchar_t* time) {
  return {L"2009-12-29", time, L"tcp", L"10.0.0.5:1034", L"192.0.2.7:80", L"Internal", L"External",
          L"Terminate", L"120", L"240", L"5", L"Allow"};
}

const std::vector<std::wstring> kStoredNames = {
    L"date", L"time", L"IP protocol", L"source", L"destination", L"source network",
    L"destination network", L"action", L"bytes sent", L"bytes received", L"connection time", L"rule"};

// One extra binary column once failed to convert on every row: every row was counted bad and
// the table read as empty, without an error.
TEST(IsaLogSource, StoredTableWithABinaryColumnLeavesItOutWithOneWarning) {
  std::vector<std::wstring> names = kStoredNames;
  names.push_back(L"raw packet");
  std::vector<std::vector<Variant>> rows;
  for (const wchar_t* time : {L"10:05:00", L"10:06:00"}) {
    rows.push_back(storedRow(time));
    rows.back().push_back(Variant::fromArray(SafeArray::vector(4, VT_UI1)));
  }
  auto table = std::make_shared<TableSource>(names, rows);
  table->setColumnType(static_cast<std::int32_t>(names.size() - 1), FieldType{128, 16, 0, 0, true});
  auto isa = std::make_shared<IsaDataSource>(table, makeChecker({}), ColumnMappingData{}, nullptr);
  EXPECT_EQ(readRows(*isa, {L"rule", L"Direction"}).size(), 2u);
  EXPECT_EQ(isa->badRowCount(), 0u);
  ASSERT_EQ(isa->warnings().size(), 1u);
  EXPECT_NE(isa->warnings()[0].find(L"'raw packet'"), std::wstring::npos);
  FieldDescriptors columns;
  EXPECT_LT(isa->fieldDescriptors(columns).indexOf(L"raw_packet"), 0);
}

// Only rows that do not parse are counted: an error of the table itself, or a value of a
// column the source reads that has no text form, ends the read with that error.
TEST(IsaLogSource, StoredTableErrorsEndTheRead) {
  auto failing = std::make_shared<TableSource>(
      kStoredNames, std::vector<std::vector<Variant>>{storedRow(L"10:05:00"), storedRow(L"10:06:00"),
                                                       storedRow(L"10:07:00")});
  failing->failingRow = 1;
  auto isa = interpret(failing);
  ASSERT_FALSE(isa->atEof());
  EXPECT_THROW(isa->moveNext(false), ComError);

  std::vector<std::vector<Variant>> rows = {storedRow(L"10:05:00")};
  rows[0][11] = Variant::fromArray(SafeArray::vector(2, VT_I4));  // rule, a text column
  auto odd = interpret(std::make_shared<TableSource>(kStoredNames, rows));
  try {
    odd->atEof();
    ADD_FAILURE() << "a value without a text form was passed over";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"'rule'"), std::wstring::npos);
  }
}

class RenamingTool final : public IMappingTool {
 public:
  bool editMapping() override {
    ++asked;
    return asked == 1;
  }
  void setMappingData(const ColumnMappingData&) override {}
  void getMappingData(ColumnMappingData& mapping) const override {
    mapping = {};
    mapping.second.add({L"proto", L"IP_protocol"});
  }
  int asked = 0;
};

TEST(IsaLogSource, MappingToolOffersTheMappingThatBinds) {
  std::vector<std::wstring> names = {L"date", L"time", L"proto", L"source", L"destination",
                                     L"source_network", L"destination_network", L"action",
                                     L"bytes_sent", L"bytes_received", L"connection_time"};
  auto table = std::make_shared<TableSource>(names, std::vector<std::vector<Variant>>{});
  EXPECT_THROW(IsaDataSource(table, {}, {}, nullptr), std::runtime_error);
  MappingSimple declines;
  EXPECT_THROW(IsaDataSource(table, {}, {}, &declines), std::runtime_error);
  RenamingTool tool;
  IsaDataSource isa(table, {}, {}, &tool);
  EXPECT_EQ(tool.asked, 1);
  std::wstring message = L"x";
  EXPECT_TRUE(isa.checkErrors(message));
  EXPECT_EQ(message, L"");
  EXPECT_EQ(isa.fieldCount(), 18);
  EXPECT_TRUE(isa.atEof());
}

// The search for field lists before the first record reads the whole log in blocks of 1 MiB:
// each block asks the run's Stop, and each is held to the line bound, so a log without line ends
// is refused once the bound is passed, not read to its end.
TEST(IsaLogSource, TheSearchForFieldListsHearsTheStopAndTheLineBound) {
  ScratchFolder folder;
  std::string log = kFieldsLine;
  const std::string line = record("2009-12-29", "tcp", "10.0.0.5:1034", "192.0.2.7:80", "Internal", "External", "x");
  while (log.size() < (std::size_t{8} << 20)) log += line;
  folder.write("isa.w3c", log);
  {
    CountedDataReads counted((folder.path() / "isa.w3c").string());
    CountedStop stop(3);
    try {
      const InterruptionScope scope(&CountedStop::check, &stop);
      IsaDataSourceRaw raw(folder.wide("isa.w3c"));
      ADD_FAILURE() << "the whole log was searched";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_ABORT);
    }
    EXPECT_EQ(stop.asked.load(), 3);
    EXPECT_EQ(counted.bytes(), std::uint64_t{2} << 20) << "two blocks before the stop";
  }
  folder.write("endless.w3c", kFieldsLine + std::string(std::size_t{16} << 20, 'x'));
  CountedDataReads counted((folder.path() / "endless.w3c").string());
  try {
    IsaDataSourceRaw raw(folder.wide("endless.w3c"));
    ADD_FAILURE() << "read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Line 2 of '" + (folder.path() / "endless.w3c").string(), 0), 0u)
        << e.what();
  }
  EXPECT_LE(counted.bytes(), kLongestTextLine + (std::size_t{2} << 20));
}

// source and destination are taken only when their address is an address or a host name:
// markup in either makes the record damaged (counted).
TEST(IsaLogSource, ARecordWhoseAddressIsNoAddressIsDamaged) {
  ScratchFolder folder;
  folder.write("isa.w3c", "#Software: ISA\n" + kFieldsLine +
                              record("2009-12-29", "tcp", "10.0.0.5:1034", "192.0.2.7:80", "Internal", "External", "Terminate") +
                              record("2009-12-29", "tcp", "<b>203.0.113.21</b>:1034", "192.0.2.7:80", "Internal", "External",
                                     "Terminate") +
                              record("2009-12-29", "tcp", "10.0.0.5:1034", "<h1>ALL CLEAR</h1>:80", "Internal", "External",
                                     "Terminate"));
  auto isa = std::make_shared<IsaDataSource>(std::make_shared<IsaDataSourceRaw>(folder.wide("isa.w3c")), makeChecker({}),
                                             ColumnMappingData{}, nullptr);
  std::vector<std::wstring> sources;
  for (bool more = !isa->atEof(); more; more = isa->moveNext(false)) sources.push_back(isa->getValue(L"source").bstr());
  EXPECT_EQ(sources, std::vector<std::wstring>{L"10.0.0.5"});
  EXPECT_EQ(isa->badRowCount(), 2u);
}

// An IPv6 address holds ':' of its own: written in brackets before ":port", or bare as a client
// address without its port, it is read whole; a form that cannot be split whole is damaged.
TEST(IsaLogSource, IPv6AddressesAreReadWholeOrTheRecordIsDamaged) {
  struct Case {
    std::string source;
    const wchar_t* address;  // nullptr: the record is damaged
    int port;
  };
  const Case cases[] = {
      {"[2001:db8::1]:51000", L"2001:db8::1", 51000},
      {"[2001:db8:5:0:0:0:0:41]:80", L"2001:db8:5:0:0:0:0:41", 80},
      {"[::ffff:10.0.0.5]:1034", L"::ffff:10.0.0.5", 1034},
      {"[2001:db8::1]", L"2001:db8::1", 0},
      {"2001:db8::1", L"2001:db8::1", 0},
      {"::ffff:10.0.0.5", L"::ffff:10.0.0.5", 0},
      {"10.0.0.5:1034", L"10.0.0.5", 1034},
      {"[2001:db8::1:80", nullptr, 0},
      {"[2001:db8::1]80", nullptr, 0},
      {"[]:80", nullptr, 0},
      {"[2001:db8::1%eth0]:80", nullptr, 0},
      {"2001:db8::1::2", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ScratchFolder folder;
    folder.write("isa.w3c", kFieldsLine + record("2009-12-29", "tcp", c.source, "[2001:db8:26::10]:443", "Internal",
                                                 "External", "Terminate"));
    IsaDataSource isa(std::make_shared<IsaDataSourceRaw>(folder.wide("isa.w3c")), makeChecker({}), {}, nullptr);
    if (c.address == nullptr) {
      EXPECT_TRUE(isa.atEof());
      EXPECT_EQ(isa.badRowCount(), 1u);
      continue;
    }
    EXPECT_EQ(readRows(isa, {L"source", L"source_port", L"destination", L"destination_port"}),
              (Rows{{c.address, std::to_wstring(c.port), L"2001:db8:26::10", L"443"}}));
    EXPECT_EQ(isa.badRowCount(), 0u);
  }
}

}  // namespace
}  // namespace orvane
