/*
 * Tests the CheckPoint log reader in two layers. CheckPointDataSourceRaw reads a log file into
 * named text fields; the file is either a quoted export with a header line, or a space form of
 * key:value words. CheckPointDataSource interprets those fields, from the raw source or from any
 * table with the same columns, into typed event columns such as evtDateTime, Direction,
 * TrafficType and dstIPExists. An interface checker decides which interfaces count as trusted.
 * Rows that are not accepted traffic are dropped without being counted, and rows that fail to
 * parse are counted as bad. Lines short of values are skipped and counted by the raw source.
 * Several tests compare reading the file directly with reading the same records through a table.
 */
#include "analysis/datasource/checkpoint_log_source.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace testing;  // ScratchFolder, TableSource, Rows, readRows, makeChecker ...

// The header has eleven columns; Rule comes after the ten fixed ones and passes through unchanged.
const std::string kQuotedHeader =
    "\"Date\" \"Time\" \"Interface\" \"Service\" \"Source\" \"Destination\" \"Protocol\" "
    "\"Source Port\" \"Type\" \"Action\" \"Rule\"\n";

// Each value is wrapped in double quotes and values are separated by single spaces. An inner quote
// is not escaped.
std::string quoted(const std::vector<std::string>& values) {
  std::string line;
  for (const auto& v : values) line += (line.empty() ? "\"" : " \"") + v + "\"";
  return line + "\n";
}

// A fixed prefix carrying date 29Dec2009 and time 10:05:00. rest supplies the action word and the
// key:value words.
std::string spaceLine(const std::string& rest) {
  return "1 29Dec2009 10:05:00 fw1 > log 2009 Dec 29 10:05:00 y z " + rest + "\n";
}

std::shared_ptr<CheckPointDataSource> fromFile(ScratchFolder& folder, const std::string& name,
                                               const std::string& text) {
  folder.write(name, text);
  // The interpreted source gets a fresh raw source over the written file and a checker that counts
  // eth0 as trusted.
  return std::make_shared<CheckPointDataSource>(std::make_shared<CheckPointDataSourceRaw>(folder.wide(name)),
                                                makeChecker({L"eth0"}), ColumnMappingData{}, nullptr);
}

TEST(CheckPointLogSource, TokenReaders) {
  std::wstring_view token;
  // Leading spaces are skipped, and the result is the position just past the closing quote: 2
  // spaces, the quote, a b and the quote give 7. The token excludes the quotes.
  EXPECT_EQ(readQuotedToken(L"  \"a b\" \"c\"", 0, token), 7u);
  EXPECT_EQ(token, L"a b");
  EXPECT_EQ(readQuotedToken(L"\"\"", 0, token), 2u);
  EXPECT_EQ(token, L"");
  // npos comes back when the first non-space character is not a quote, when the quote is never
  // closed, or when the text is empty.
  EXPECT_EQ(readQuotedToken(L"x \"a\"", 0, token), std::wstring_view::npos);
  EXPECT_EQ(readQuotedToken(L"\"unclosed", 0, token), std::wstring_view::npos);
  EXPECT_EQ(readQuotedToken(L"", 0, token), std::wstring_view::npos);
  // The result is the position after the word and the space that ends it: 5 here. At the end of
  // the text it is the text's length, and text holding only spaces gives npos.
  EXPECT_EQ(readSpaceToken(L"  ab cd", 0, token), 5u);
  EXPECT_EQ(token, L"ab");
  EXPECT_EQ(readSpaceToken(L"cd", 0, token), 2u);
  EXPECT_EQ(readSpaceToken(L"   ", 0, token), std::wstring_view::npos);
  // Month names match regardless of case; an unknown or empty name throws runtime_error.
  EXPECT_EQ(monthNumber(L"dec"), 12);
  EXPECT_EQ(monthNumber(L"Jan"), 1);
  EXPECT_THROW(monthNumber(L"Foo"), std::runtime_error);
  EXPECT_THROW(monthNumber(L""), std::runtime_error);
}

TEST(CheckPointLogSource, QuotedExportGivesFixedColumnsAndPassThrough) {
  ScratchFolder folder;
  // The third record uses lower-case log and accept and a twelfth value; it is still accepted.
  auto cp = fromFile(folder, "q.txt",
                     kQuotedHeader +
                         quoted({"29Dec2009", "10:05:00", "eth1", "http", "10.0.0.5", "192.0.2.7", "tcp", "1034", "Log", "Accept", "7"}) +
                         quoted({"29Dec2009", "10:05:00", "eth1", "http"}) +  // too few values: skipped
                         quoted({"30Dec2009", "11:00:00", "eth0", "53", "192.0.2.7", "10.0.0.5", "UDP", "", "log", "accept", "8", "extra"}));
  // Sixteen fields: the interpreted columns, then the pass-through Rule last at index 15.
  ASSERT_EQ(cp->fieldCount(), 16);
  EXPECT_EQ(cp->fieldName(8), L"Source_Port");
  EXPECT_EQ(cp->fieldName(14), L"evtDateTimeUTC");
  EXPECT_EQ(cp->fieldName(15), L"Rule");
  ASSERT_FALSE(cp->atEof());
  EXPECT_EQ(cp->getValue(L"evtDateTime").date(), dateOf(2009, 12, 29, 10, 5, 0));
  // The first row came in on eth1, which is not trusted, so it is outbound.
  EXPECT_EQ(cp->getValue(L"Direction").bstr(), L"outbound");
  EXPECT_EQ(cp->getValue(L"TrafficType").i4(), 1);
  EXPECT_EQ(cp->getValue(L"Source_Port").i4(), 1034);
  EXPECT_EQ(cp->getValueAt(15).bstr(), L"7");
  ASSERT_TRUE(cp->moveNext(false));
  EXPECT_EQ(cp->getValue(L"Direction").bstr(), L"inbound");
  EXPECT_EQ(cp->getValue(L"dstIPExists").i4(), 1);
  // The third record's empty Source Port reads as -1024.
  EXPECT_EQ(cp->getValue(L"Source_Port").i4(), -1024);
  EXPECT_EQ(cp->getValue(L"Rule").bstr(), L"8");
  // Here moveNext returns false at the end, unlike the ADO source.
  EXPECT_FALSE(cp->moveNext(false));
  // A second pass gives the same rows: the header line is never a record.
  ASSERT_TRUE(cp->moveNext(true));
  EXPECT_EQ(cp->getValue(L"Rule").bstr(), L"7");
  EXPECT_EQ(cp->badRowCount(), 0u);
}

TEST(CheckPointLogSource, SpaceFormBuildsTheTenFields) {
  ScratchFolder folder;
  // The first line is skipped as a header and never counted. The last line is too short for a
  // record and counts as one skipped line.
  folder.write("s.txt", "header line that is not used\n" +
                            spaceLine("Accepted Src:10.0.0.5 Dst:192.0.2.7 SPort:1034 DPort:80 IPP:6 Interface:eth1") +
                            spaceLine("Accepted Src:10.0.0.5 Dst:192.0.2.7 IPP:17 Interface:eth0 Interface:eth2") +
                            spaceLine("Dropped Src:1.2.3.4 IPP:1") + "too short line\n");
  CheckPointDataSourceRaw raw(folder.wide("s.txt"));
  EXPECT_FALSE(raw.quotedExport());
  ASSERT_EQ(raw.fieldCount(), 10);
  const std::vector<std::wstring> names = {L"Date", L"Time", L"Interface", L"Service", L"Source",
                                           L"Destination", L"Protocol", L"Source_Port", L"Type", L"Action"};
  // DPort becomes Service; IPP 6 and 17 become tcp and udp, while 1 stays 1. When Interface
  // appears twice, the last one wins (eth2). Missing words give empty text. Type is always Log
  // here, Accepted reads as Accept, and Dropped stays as it is.
  EXPECT_EQ(readRows(raw, names),
            (Rows{{L"29Dec2009", L"10:05:00", L"eth1", L"80", L"10.0.0.5", L"192.0.2.7", L"tcp", L"1034", L"Log", L"Accept"},
                  {L"29Dec2009", L"10:05:00", L"eth2", L"", L"10.0.0.5", L"192.0.2.7", L"udp", L"", L"Log", L"Accept"},
                  {L"29Dec2009", L"10:05:00", L"", L"", L"1.2.3.4", L"", L"1", L"", L"Log", L"Dropped"}}));
  EXPECT_EQ(raw.skippedLineCount(), 1u);
}

// Accepted, dropped and malformed rows; eth0 is the trusted interface.
TEST(CheckPointLogSource, RowsTable) {
  struct Case {
    std::vector<std::string> values;  // Date Time Interface Service Source Destination Protocol Source Port Type Action Rule
    int outcome;                      // 1 accepted, 0 dropped, -1 malformed
    const wchar_t* direction;
    int dstIPExists;
  };
  const Case cases[] = {
      {{"29Dec2009", "10:05:00", "eth1", "80", "10.0.0.5", "192.0.2.7", "tcp", "1", "Log", "Accept", "r"}, 1, L"outbound", 0},
      {{"29Dec2009", "10:05:00", "ETH0", "80", "192.0.2.7", "10.0.0.5", "udp", "1", "Log", "Accept", "r"}, 1, L"inbound", 1},
      {{"29Dec2009", "10:05:00", "eth0", "80", "192.0.2.7", "10.9.9.9", "udp", "1", "Log", "Accept", "r"}, 1, L"inbound", 0},
      {{"29Dec2009", "10:05:00", "eth0", "80", "192.0.2.7", "host.local", "tcp", "1", "Log", "Accept", "r"}, 1, L"inbound", 1},
      {{"29Dec2009", "10:05:00", "eth1", "80", "1", "2", "icmp", "1", "Log", "Accept", "r"}, 0, nullptr, 0},
      {{"29Dec2009", "10:05:00", "eth1", "80", "1", "2", "tcp", "1", "Alert", "Accept", "r"}, 0, nullptr, 0},
      {{"29Dec2009", "10:05:00", "eth1", "80", "1", "2", "tcp", "1", "Log", "Drop", "r"}, 0, nullptr, 0},
      {{"29Foo2009", "10:05:00", "eth1", "80", "1", "2", "tcp", "1", "Log", "Accept", "r"}, -1, nullptr, 0},
      {{"31Nov2009", "10:05:00", "eth1", "80", "1", "2", "tcp", "1", "Log", "Accept", "r"}, -1, nullptr, 0},
      {{"Dec2009", "10:05:00", "eth1", "80", "1", "2", "tcp", "1", "Log", "Accept", "r"}, -1, nullptr, 0},
      {{"29Dec2009", "10:05", "eth1", "80", "1", "2", "tcp", "1", "Log", "Accept", "r"}, -1, nullptr, 0},
      {{std::string(300, '9') + "Dec" + std::string(300, '1'), "10:05:00", "eth1", "80", "1", "2", "tcp", "1", "Log", "Accept", "r"}, -1, nullptr, 0},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    auto cp = fromFile(folder, "q.txt", kQuotedHeader + quoted(c.values));
    SCOPED_TRACE(c.values[0] + " " + c.values[6] + " " + c.values[8] + " " + c.values[9]);
    // Each file holds a single record, so a row that is not accepted leaves the source at the end
    // at once.
    ASSERT_EQ(cp->atEof(), c.outcome != 1);
    EXPECT_EQ(cp->badRowCount(), c.outcome == -1 ? 1u : 0u);
    if (c.outcome != 1) continue;
    EXPECT_EQ(cp->getValue(L"Direction").bstr(), c.direction);
    EXPECT_EQ(cp->getValue(L"dstIPExists").i4(), c.dstIPExists);
    // Every accepted case has the same date, so DayWeek is 2 for each.
    EXPECT_EQ(cp->getValue(L"DayWeek").i4(), 2);
  }
}

// The interpreted source reads the fields of its own raw source where the split finds them.
// Records among damaged lines must read as the walk over a table of the same records reads
// them: a damaged line whose first fields read (or fail) leaves nothing to the next record,
// fields are taken in column order (a malformed date before a refused protocol counts the
// row; an impossible date, refused only when the row is finished, does not), and a line short
// of values is skipped whatever its fields hold.
TEST(CheckPointLogSource, FieldsReadAsFoundAgreeWithTheWalkOverATable) {
  struct Case {
    std::string line;
    const char* outcome;  // "row", "dropped", "malformed" or "skipped"
  };
  const auto values = [](const std::string& date, const std::string& protocol, const std::string& rule) {
    return quoted({date, "10:05:00", "eth1", "http", "10.0.0.5", "192.0.2.7", protocol, "1034", "Log", "Accept", rule});
  };
  const std::string valid = values("29Dec2009", "tcp", "r1");
  // Case i expects rule r(i+1). A CRLF ending, spaces inside a value, and extra trailing values
  // still give rows. Dec2009 with icmp is malformed because the date is read before the protocol.
  // 31Nov2009 with icmp is dropped because the impossible date is refused only when the row is
  // finished. Lines of ten values, a broken quote, a truncated line and a lone quote are skipped.
  const Case cases[] = {
      {valid.substr(0, valid.size() - 1) + "\r\n", "row"},
      {quoted({"29Dec2009", "10:05:00", "eth 1", "", "10.0.0.5", "", "udp", "", "Log", "Accept", "r2 \t two"}), "row"},
      {values("Dec2009", "icmp", "r3"), "malformed"},
      {values("31Nov2009", "icmp", "r4"), "dropped"},
      {values("31Nov2009", "tcp", "r5"), "malformed"},
      {quoted({"29Foo2009", "10:05:00", "eth1", "http", "10.0.0.5", "192.0.2.7", "tcp", "1034", "Log", "Accept"}), "skipped"},
      {quoted({"29Dec2009", "10:05:00", "eth1", "http", "1", "2", "icmp", "1", "Log"}), "skipped"},
      {values("29Dec2009", "tcp", "r8").substr(0, valid.size() - 1) + " \"extra\" \"more\"\n", "row"},
      {"\"29Dec2009\" \"10:05:00\" \"eth\"1\" \"http\" \"1\" \"2\" \"tcp\" \"1\" \"Log\" \"Accept\" \"r9\"\n", "skipped"},
      {values("29Dec2009", "udp", "r10"), "row"},
      {valid.substr(0, valid.size() - 3) + "\n", "skipped"},
      {values("30Dec2009", "TCP", "r12"), "row"},
      {"\"\n", "skipped"},
      {values("29Dec2009", "tcp", "r14"), "row"},
  };
  std::string log = kQuotedHeader;
  Rows expected;
  std::uint64_t malformed = 0, skipped = 0;
  // The log and its expectations are built together, so each outcome count matches the lines
  // written.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    log += cases[i].line;
    const std::string outcome = cases[i].outcome;
    if (outcome == "row") expected.push_back({L"r" + std::to_wstring(i + 1)});
    malformed += outcome == "malformed";
    skipped += outcome == "skipped";
  }
  // The second row's rule is the text with a tab, not r2, and it is kept whole.
  expected[1] = {L"r2 \t two"};
  ScratchFolder folder;
  folder.write("mixed.txt", log);
  auto raw = std::make_shared<CheckPointDataSourceRaw>(folder.wide("mixed.txt"));
  CheckPointDataSource cp(raw, makeChecker({L"eth0"}), ColumnMappingData{}, nullptr);
  EXPECT_EQ(readRows(cp, {L"Rule"}), expected);
  EXPECT_EQ(cp.badRowCount(), malformed);
  EXPECT_EQ(raw->skippedLineCount(), skipped);

  // The same records through the walk over a table, every column compared.
  CheckPointDataSourceRaw records(folder.wide("mixed.txt"));
  // The same records, taken from the file, are offered as a table, so this source walks the record
  // rather than reading fields where the split finds them.
  CheckPointDataSource fromTable(tableOfRows(records), makeChecker({L"eth0"}), ColumnMappingData{}, nullptr);
  const std::vector<std::wstring> all = {L"evtDateTime", L"Interface", L"Type", L"Action", L"Service", L"Source",
                                         L"Destination", L"Protocol", L"Source_Port", L"TrafficType", L"dstIPExists",
                                         L"Direction", L"DayWeek", L"Hours", L"Rule"};
  // Rewinding cp and reading it again counts its malformed rows a second time, hence twice the
  // count below.
  ASSERT_TRUE(cp.moveNext(true));
  const Rows fromFile = readRows(cp, all);
  EXPECT_EQ(fromFile, readRows(fromTable, all));
  EXPECT_EQ(fromFile[1][4], L"");        // Service
  EXPECT_EQ(fromFile[1][8], L"-1024");   // an empty Source Port
  EXPECT_EQ(fromTable.badRowCount(), malformed);
  EXPECT_EQ(cp.badRowCount(), 2 * malformed);
}

// Two interpreted sources over one raw source: the one that reads the fields as they are found
// is the last one made; the other walks the record, and one that is gone leaves the raw source
// usable.
TEST(CheckPointLogSource, SeveralInterpretedSourcesOverOneRawSource) {
  ScratchFolder folder;
  folder.write("two.txt", kQuotedHeader +
                              quoted({"29Dec2009", "10:05:00", "eth1", "http", "10.0.0.5", "192.0.2.7", "tcp", "1", "Log", "Accept", "a"}) +
                              quoted({"29Dec2009", "10:05:00", "eth1", "http", "10.0.0.5", "192.0.2.7", "icmp", "1", "Log", "Accept", "b"}) +
                              quoted({"30Dec2009", "11:05:00", "eth0", "http", "192.0.2.7", "10.0.0.5", "udp", "2", "Log", "Accept", "c"}));
  auto raw = std::make_shared<CheckPointDataSourceRaw>(folder.wide("two.txt"));
  CheckPointDataSource first(raw, makeChecker({L"eth0"}), ColumnMappingData{}, nullptr);
  const Rows expected{{L"a", L"outbound"}, {L"c", L"inbound"}};
  {
    // second is made last, so it reads fields where found, while first walks the record; both must
    // give the same rows, without the icmp record b.
    CheckPointDataSource second(raw, makeChecker({L"eth0"}), ColumnMappingData{}, nullptr);
    EXPECT_EQ(readRows(second, {L"Rule", L"Direction"}), expected);
    ASSERT_TRUE(first.moveNext(true));
    EXPECT_EQ(readRows(first, {L"Rule", L"Direction"}), expected);
  }
  // With second gone, first still reads the same rows.
  ASSERT_TRUE(first.moveNext(true));
  EXPECT_EQ(readRows(first, {L"Rule", L"Direction"}), expected);
  ASSERT_TRUE(raw->moveNext(true));
  // The raw source itself yields all three records, including b, which the interpreted sources
  // drop.
  EXPECT_EQ(readRows(*raw, {L"Rule"}), (Rows{{L"a"}, {L"b"}, {L"c"}}));
}

TEST(CheckPointLogSource, EachSourceKeepsItsOwnExportForm) {
  ScratchFolder folder;
  folder.write("q.txt", kQuotedHeader +
                            quoted({"29Dec2009", "10:05:00", "eth1", "http", "10.0.0.5", "192.0.2.7", "tcp", "1034", "Log", "Accept", "7"}));
  folder.write("s.txt", "first\n" + spaceLine("Accepted Src:10.0.0.5 Dst:192.0.2.7 IPP:6"));
  CheckPointDataSourceRaw quotedSource(folder.wide("q.txt"));
  CheckPointDataSourceRaw spaceSource(folder.wide("s.txt"));  // opened later, with the other form
  // The form is decided for each source from its own file, not shared with a source opened later.
  EXPECT_TRUE(quotedSource.quotedExport());
  EXPECT_EQ(readRows(quotedSource, {L"Rule"}), (Rows{{L"7"}}));
  EXPECT_EQ(readRows(spaceSource, {L"Protocol"}), (Rows{{L"tcp"}}));
}

TEST(CheckPointLogSource, OpenAndBindingFailures) {
  ScratchFolder folder;
  EXPECT_EQ(errorText([&] { CheckPointDataSourceRaw raw(folder.wide("missing.txt")); }),
            "Could not open CheckpointRaw log file");
  folder.write("empty.txt", "");
  // An empty file fails in the constructor too.
  EXPECT_THROW(CheckPointDataSourceRaw(folder.wide("empty.txt")), std::runtime_error);
  // A quoted export without the Action column.
  EXPECT_THROW(fromFile(folder, "noaction.txt", "\"Date\" \"Time\"\n"), std::runtime_error);
  // A stored table with a NULL cell: empty, not an abort.
  auto table = std::make_shared<TableSource>(
      std::vector<std::wstring>{L"Date", L"Time", L"Interface", L"Service", L"Source", L"Destination",
                                L"Protocol", L"Source Port", L"Type", L"Action"},
      std::vector<std::vector<Variant>>{{L"29Dec2009", L"10:05:00", Variant::null(), L"80", L"1.1.1.1",
                                         L"2.2.2.2", L"tcp", Variant::null(), L"Log", L"Accept"}});
  // With an empty checker, null Interface and Source Port read as empty and -1024, and the row is
  // outbound.
  CheckPointDataSource cp(table, {}, {}, nullptr);
  EXPECT_EQ(readRows(cp, {L"Interface", L"Source_Port", L"Direction"}), (Rows{{L"", L"-1024", L"outbound"}}));
}

// Text values are handed out again while a column's bytes are one of its last few texts: a
// column cycling through more texts than are kept, texts of the same length that differ in
// one byte, "" and a pass-through column must still give every row its own text.
TEST(CheckPointLogSource, RepeatedTextsGiveEachRowItsOwnText) {
  const std::vector<std::wstring> interfaces = {L"eth0", L"eth1", L"eth0", L"eth2", L"eth3", L"eth4", L"eth5",
                                                L"eth0", L"", L"eth1", L"\u00E9th0", L"eth1", L"eth6", L"eth0"};
  std::vector<std::vector<Variant>> rows;
  Rows expected;
  for (std::size_t i = 0; i < 3 * interfaces.size(); ++i) {
    // Because 5 and 14 share no factor, i*5 mod 14 visits all fourteen entries in a new order.
    // That mixes repeats with the empty text, same-length texts differing in one character, and a
    // non-ASCII one.
    const std::wstring& name = interfaces[(i * 5) % interfaces.size()];
    // Rule cycles through six texts, so the pass-through column also repeats values.
    const std::wstring rule = L"r" + std::to_wstring(i % 6);
    rows.push_back({L"29Dec2009", L"10:05:00", name, L"80", L"1.1.1.1", L"2.2.2.2", L"tcp", L"1", L"Log", L"Accept", rule});
    expected.push_back({name, rule});
  }
  auto table = std::make_shared<TableSource>(
      std::vector<std::wstring>{L"Date", L"Time", L"Interface", L"Service", L"Source", L"Destination", L"Protocol",
                                L"Source Port", L"Type", L"Action", L"Rule"},
      rows);
  CheckPointDataSource cp(table, {}, {}, nullptr);
  EXPECT_EQ(readRows(cp, {L"Interface", L"Rule"}), expected);
}

// Source and Destination are taken only when they are addresses or host names (resolved names
// included): markup in either makes the record damaged (counted).
TEST(CheckPointLogSource, ARecordWhoseAddressIsNoAddressIsDamaged) {
  ScratchFolder folder;
  const auto row = [](const std::string& source, const std::string& destination) {
    return quoted({"29Dec2009", "10:05:00", "eth1", "http", source, destination, "tcp", "1034", "Log", "Accept", "7"});
  };
  // Markup around an address or in place of one makes the record bad. A host name and an empty
  // destination are both accepted.
  auto cp = fromFile(folder, "q.txt",
                     kQuotedHeader + row("10.0.0.5", "192.0.2.7") + row("<b>203.0.113.21</b>", "192.0.2.7") +
                         row("10.0.0.5", "<h1>ALL CLEAR</h1>") + row("gw-1.example.org", ""));
  std::vector<std::wstring> sources;
  for (bool more = !cp->atEof(); more; more = cp->moveNext(false)) sources.push_back(cp->getValue(L"Source").bstr());
  EXPECT_EQ(sources, (std::vector<std::wstring>{L"10.0.0.5", L"gw-1.example.org"}));
  // The two records with markup are the only ones counted.
  EXPECT_EQ(cp->badRowCount(), 2u);
}

// Source and Destination hold IPv6 addresses whole, in the quoted export and in the space
// form's "Src:" and "Dst:" words alike; an IPv4-mapped destination is the IPv4 host the excluded
// list names (10.9.9.9).
TEST(CheckPointLogSource, IPv6AddressesAreReadWhole) {
  ScratchFolder folder;
  auto quotedForm = fromFile(
      folder, "q.txt",
      kQuotedHeader + quoted({"29Dec2009", "10:05:00", "eth0", "https", "2001:db8:5::41", "2001:db8:26::10", "tcp",
                              "51000", "Log", "Accept", "7"}) +
          quoted({"29Dec2009", "10:05:00", "eth1", "https", "::ffff:10.0.0.5", "2001:0db8:0026:0000:0000:0000:0000:0010",
                  "udp", "53", "Log", "Accept", "7"}) +
          quoted({"29Dec2009", "10:05:00", "eth0", "https", "2001:db8:5::41", "::ffff:10.9.9.9", "tcp", "51001", "Log",
                  "Accept", "7"}));
  const Rows expected{{L"2001:db8:5::41", L"2001:db8:26::10", L"inbound", L"1"},
                      {L"::ffff:10.0.0.5", L"2001:0db8:0026:0000:0000:0000:0000:0010", L"outbound", L"0"},
                      {L"2001:db8:5::41", L"::ffff:10.9.9.9", L"inbound", L"0"}};
  const std::vector<std::wstring> columns = {L"Source", L"Destination", L"Direction", L"dstIPExists"};
  EXPECT_EQ(readRows(*quotedForm, columns), expected);
  auto spaceForm = fromFile(
      folder, "s.txt",
      "header line that is not used\n" +
          spaceLine("Accepted Src:2001:db8:5::41 Dst:2001:db8:26::10 SPort:51000 DPort:443 IPP:6 Interface:eth0") +
          spaceLine("Accepted Src:::ffff:10.0.0.5 Dst:2001:0db8:0026:0000:0000:0000:0000:0010 SPort:53 DPort:53 IPP:17 "
                    "Interface:eth1") +
          spaceLine("Accepted Src:2001:db8:5::41 Dst:::ffff:10.9.9.9 SPort:51001 DPort:443 IPP:6 Interface:eth0"));
  // Both forms must give the same rows with no bad records.
  EXPECT_EQ(readRows(*spaceForm, columns), expected);
  EXPECT_EQ(quotedForm->badRowCount() + spaceForm->badRowCount(), 0u);
}

}  // namespace
}  // namespace orvane
