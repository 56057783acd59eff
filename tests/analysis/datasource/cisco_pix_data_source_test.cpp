#include "analysis/datasource/cisco_pix_data_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/base/variant_utilities.h"
#include "analysis/datasource/kept_rows.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace testing;  // ScratchFolder, TableSource, Rows, readRows, makeChecker ...

std::string built(int id, const std::string& word, const std::string& foreign = "outside:192.0.2.7/80",
                  const std::string& local = "inside:10.0.0.5/1034") {
  return "Dec 29 2009 10:05:00: %ASA-6-302013: Built " + word + " TCP connection " + std::to_string(id) +
         " for " + foreign + " (1.1.1.1/1) to " + local + " (2.2.2.2/2)\n";
}

std::string teardown(int id, const std::string& foreign = "outside:192.0.2.7/80",
                     const std::string& local = "inside:10.0.0.5/1034") {
  return "Dec 29 2009 22:05:03: %ASA-6-302014: Teardown TCP connection " + std::to_string(id) + " for " +
         foreign + " to " + local + " duration 0:01:00 bytes 500 TCP FINs\n";
}

std::unique_ptr<CiscoPIXDataSource> fromFile(ScratchFolder& folder, const std::string& text,
                                             const CInterfaceChecker& checker = {}) {
  folder.write("asa.log", text);
  return std::make_unique<CiscoPIXDataSource>(folder.wide("asa.log"), std::vector<std::wstring>{},
                                              std::vector<std::wstring>{}, checker, ColumnMappingData{}, nullptr);
}

TEST(CiscoPIXDataSource, OutboundConnectionGivesOneRowWithAllColumns) {
  ScratchFolder folder;
  auto cisco = fromFile(folder, built(1, "outbound") + teardown(1));
  ASSERT_EQ(cisco->fieldCount(), 20);
  EXPECT_EQ(cisco->fieldName(0), L"evtDateTime");
  EXPECT_EQ(cisco->fieldName(18), L"Hours");
  EXPECT_EQ(cisco->fieldName(19), L"evtDateTimeUTC");
  ASSERT_FALSE(cisco->atEof());
  EXPECT_EQ(cisco->getValue(L"evtDateTime").date(), dateOf(2009, 12, 29, 22, 5, 3));
  EXPECT_EQ(cisco->getValue(L"PixID").bstr(), L"ASA-6-302014");
  EXPECT_EQ(cisco->getValue(L"Direction").bstr(), L"outbound");
  EXPECT_EQ(cisco->getValue(L"TrafficType").i4(), 1);
  EXPECT_EQ(cisco->getValue(L"dstIPExists").i4(), 0);
  EXPECT_EQ(cisco->getValue(L"Protocol").bstr(), L"TCP");
  EXPECT_EQ(cisco->getValue(L"ExternalInterface").bstr(), L"outside");
  EXPECT_EQ(cisco->getValue(L"FaddrPort").i4(), 80);
  EXPECT_EQ(cisco->getValue(L"LaddrIP").bstr(), L"10.0.0.5");
  EXPECT_TRUE(cisco->getValue(L"GaddrIP").isNull());
  EXPECT_TRUE(cisco->getValue(L"GaddrPort").isNull());
  EXPECT_EQ(cisco->getValue(L"ConnectionID").r8(), 1.0);
  EXPECT_EQ(cisco->getValue(L"Duration").r8(), 60.0);
  EXPECT_EQ(cisco->getValue(L"Bytes").r8(), 500.0);
  EXPECT_EQ(cisco->getValue(L"bytes").r8(), 500.0);
  EXPECT_EQ(cisco->getValue(L"DayWeek").i4(), 2);
  EXPECT_EQ(cisco->getValue(L"Hours").i4(), 22);
  EXPECT_THROW(cisco->getValue(L"Bogus"), std::runtime_error);
  EXPECT_EQ(cisco->getValue(L"evtDateTimeUTC").vt(), VT_DATE);
  EXPECT_EQ(errorText([&] { cisco->getValueAt(20); }),
            "Invalid index of column specified for CiscoPIXDataSource");
  EXPECT_FALSE(cisco->moveNext(false));
  // Back to the first message: the same row again.
  ASSERT_TRUE(cisco->moveNext(true));
  EXPECT_EQ(cisco->getValue(L"ConnectionID").r8(), 1.0);
  std::wstring message = L"x";
  EXPECT_TRUE(cisco->checkErrors(message));
  EXPECT_EQ(message, L"");
}

// A Teardown at the start of the log has no Built before it; in a second pass it must not pair
// with the Built of the same number read at the end of the first pass.
TEST(CiscoPIXDataSource, EveryPassGivesTheSameRows) {
  ScratchFolder folder;
  auto cisco = fromFile(folder, teardown(7) + built(8, "inbound") + teardown(8) + built(7, "outbound"));
  const Rows expected{{L"8", L"inbound"}};
  EXPECT_EQ(readRows(*cisco, {L"ConnectionID", L"Direction"}), expected);
  for (int pass = 2; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(cisco->moveNext(true));
    EXPECT_EQ(readRows(*cisco, {L"ConnectionID", L"Direction"}), expected);
  }
}

// A fresh source (its first row not yet read) fetched as a block gives, cell for cell, what a
// row-by-row read gives.
TEST(CiscoPIXDataSource, BlockFetchGivesTheRowsOfARowByRowRead) {
  ScratchFolder folder;
  const std::string log = built(7, "outbound") + built(8, "inbound") + teardown(8) + teardown(7);
  auto byRow = fromFile(folder, log);
  std::vector<Variant> expected;
  for (; !byRow->atEof(); byRow->moveNext(false))
    for (std::int32_t c = 0; c < byRow->fieldCount(); ++c) expected.push_back(byRow->getValueAt(c));
  ASSERT_EQ(expected.size(), 2u * static_cast<std::size_t>(byRow->fieldCount()));

  auto cisco = fromFile(folder, log);
  const Variant block = cisco->getRows(-1);
  ASSERT_TRUE(block.isArray());
  EXPECT_EQ(block.array().elementCount(1), cisco->fieldCount());
  EXPECT_EQ(block.array().elementCount(2), 2);
  EXPECT_EQ(block.array().data(), expected);
  EXPECT_TRUE(cisco->atEof());
}

TEST(CiscoPIXDataSource, OnlyBuiltMessagesGiveNoRows) {
  ScratchFolder folder;
  auto cisco = fromFile(folder, built(1, "outbound") + built(2, "inbound"));
  EXPECT_TRUE(cisco->atEof());
}

// Direction from the Built word; sides and dstIPExists from the checker (10/8 trusted, 10.9.9.9
// excluded, the host name intranet trusted).
TEST(CiscoPIXDataSource, DirectionAndDestinationTable) {
  struct Case {
    std::string word, foreign, local;
    const wchar_t* direction;
    const wchar_t* faddr;
    const wchar_t* laddr;
    int dstIPExists;
  };
  const Case cases[] = {
      {"inbound", "outside:192.0.2.7/80", "inside:10.0.0.5/25", L"inbound", L"192.0.2.7", L"10.0.0.5", 1},
      {"outbound", "outside:192.0.2.7/80", "inside:10.0.0.5/25", L"outbound", L"192.0.2.7", L"10.0.0.5", 0},
      {"inbound", "outside:192.0.2.7/80", "inside:10.9.9.9/25", L"inbound", L"192.0.2.7", L"10.9.9.9", 0},
      {"inbound", "outside:192.0.2.7/80", "inside:192.0.2.9/25", L"inbound", L"192.0.2.7", L"192.0.2.9", 0},
      // The local side is untrusted, the foreign one trusted: the sides are exchanged.
      {"inbound", "dmz:10.0.0.7/80", "web:192.0.2.9/25", L"inbound", L"192.0.2.9", L"10.0.0.7", 1},
      {"inbound", "dmz:::ffff:10.0.0.7/80", "web:::ffff:192.0.2.9/25", L"inbound", L"::ffff:192.0.2.9",
       L"::ffff:10.0.0.7", 1},
      {"inbound", "vpn:10.8.0.5/50000", "web:intranet/443", L"inbound", L"10.8.0.5", L"intranet", 1},
      // A local name or IPv6 address the trusted networks cannot place keeps the side the line
      // gave it: a trusted VPN client's connection to a server logged by name stays its own.
      {"outbound", "vpn:10.8.0.5/50000", "inside:web-portal/443", L"outbound", L"10.8.0.5", L"web-portal", 0},
      {"inbound", "vpn:10.8.0.5/50000", "inside:web-portal/443", L"inbound", L"10.8.0.5", L"web-portal", 0},
      {"inbound", "vpn:10.8.0.5/50000", "inside:2001:db8:26::10/443", L"inbound", L"10.8.0.5", L"2001:db8:26::10", 0},
      {"inbound", "outside:2001:db8:5::41/42000", "dmz:2001:db8:26::10/443", L"inbound", L"2001:db8:5::41",
       L"2001:db8:26::10", 0},
      // A name that begins like an address is a name, wherever that address lies.
      {"inbound", "vpn:10.8.0.5/50000", "inside:8.8.8.8.example/443", L"inbound", L"10.8.0.5", L"8.8.8.8.example", 0},
      {"inbound", "vpn:10.8.0.5/50000", "inside:8.8.8.8-gw/443", L"inbound", L"10.8.0.5", L"8.8.8.8-gw", 0},
      {"inbound", "outside:192.0.2.7/80", "inside:10.0.0.9.example/25", L"inbound", L"192.0.2.7", L"10.0.0.9.example",
       0},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    auto cisco = fromFile(folder, built(1, c.word) + teardown(1, c.foreign, c.local), makeChecker({L"intranet"}));
    SCOPED_TRACE(c.word + " " + c.foreign + " " + c.local);
    EXPECT_EQ(readRows(*cisco, {L"Direction", L"FaddrIP", L"LaddrIP", L"dstIPExists"}),
              (Rows{{c.direction, c.faddr, c.laddr, std::to_wstring(c.dstIPExists)}}));
  }
}

// The identity groups behind the "to" endpoint read alike in a Built message and in its Teardown
// (there before " duration "), TCP and UDP, in every reading: the usual form's bytes, the general
// reading of bytes (a tab for a blank keeps a line out of the usual form) and stored messages.
// Read in both, the pair gives its row; damaged in both, no row and two lines left out. Never
// one of each: a Built read whose Teardown is damaged opens a connection nothing closes.
TEST(CiscoPIXDataSource, IdentityGroupsBehindTheToEndpointReadAlikeInBuiltAndTeardown) {
  struct Case {
    const char* tail;
    bool read;
  };
  const Case cases[] = {
      {"", true},
      {" ", true},
      {" (10.0.0.5/443)", true},
      {" (CORP\\bob)", true},
      {"(CORP\\bob)", true},
      {" (10.0.0.5/443) (CORP\\bob) (tag:web)", true},
      {" ()", true},
      {" (CORP\\bob", false},
      {" (10.0.0.5/443) (CORP\\bob", false},
      {" (", false},
      {" ((CORP\\bob))", false},
      {" (CORP\\bob (admin))", false},
      {" (CORP\\bob))", false},
      {" (CORP\\bob)x)", false},
      {" (CORP\\bob) (tag:web", false},
  };
  for (const Case& c : cases) {
    for (const bool udp : {false, true}) {
      const std::string protocol = udp ? "UDP" : "TCP";
      const std::string builtMessage = std::string(udp ? "%ASA-6-302015" : "%ASA-6-302013") + ": Built inbound " +
                                       protocol + " connection 7 for outside:192.0.2.7/80 (192.0.2.7/80) to " +
                                       "inside:10.0.0.5/443" + c.tail;
      const std::string teardownMessage = std::string(udp ? "%ASA-6-302016" : "%ASA-6-302014") + ": Teardown " +
                                          protocol + " connection 7 for outside:192.0.2.7/80 to inside:10.0.0.5/443" +
                                          c.tail + " duration 0:00:01 bytes 5";
      const auto tabbed = [](std::string message) { return message.replace(message.find(' ', message.find(": ") + 2), 1, "\t"); };
      ScratchFolder folder;
      std::vector<std::pair<std::string, std::unique_ptr<DataSource>>> readings;
      readings.emplace_back("usual bytes", fromFile(folder, "Dec 29 2009 10:05:00: " + builtMessage + "\n" +
                                                                "Dec 29 2009 10:05:01: " + teardownMessage + "\n"));
      ScratchFolder otherFolder;
      readings.emplace_back("general bytes",
                            fromFile(otherFolder, "Dec 29 2009 10:05:00: " + tabbed(builtMessage) + "\n" +
                                                      "Dec 29 2009 10:05:01: " + tabbed(teardownMessage) + "\n"));
      auto table = std::make_shared<TableSource>(
          std::vector<std::wstring>{L"date_time", L"message"},
          std::vector<std::vector<Variant>>{{Variant(L"Dec 29 2009 10:05:00"), Variant(fromUtf8(builtMessage))},
                                            {Variant(L"Dec 29 2009 10:05:01"), Variant(fromUtf8(teardownMessage))}});
      readings.emplace_back("stored text", std::make_unique<CiscoPIXDataSource>(table, std::vector<std::wstring>{},
                                                                                std::vector<std::wstring>{},
                                                                                CInterfaceChecker{}, ColumnMappingData{},
                                                                                nullptr));
      for (auto& [name, source] : readings) {
        SCOPED_TRACE(name + ": " + builtMessage);
        EXPECT_EQ(readRows(*source, {L"LaddrIP"}).size(), c.read ? 1u : 0u);
        EXPECT_EQ(source->linesLeftOut().count, c.read ? 0u : 2u);
      }
    }
  }
}

// A day whose log holds denied connections beside its connections: the lines of those other
// messages are counted (not as damaged), by every reading, and still after the close.
TEST(CiscoPIXDataSource, MessagesThatAreNotConnectionsAreCounted) {
  const std::string deny = "Dec 29 2009 10:05:01: %ASA-4-106023: Deny tcp src outside:203.0.113.9/4431 dst "
                           "inside:10.0.0.5/22 by access-group \"outside_in\"\n";
  std::string log = built(1, "outbound") + teardown(1);
  for (int i = 0; i < 5; ++i) log += deny;
  log += "Dec 29 2009 10:05:02: %ASA-6-305011: Built dynamic TCP translation from inside:10.0.0.5/1 to "
         "outside:1.1.1.1/2\n";
  log += "Dec 29 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 1 for outside:192.0.2.7/x to inside\n";
  ScratchFolder folder;
  auto cisco = fromFile(folder, log);
  EXPECT_EQ(readRows(*cisco, {L"LaddrIP"}).size(), 1u);
  EXPECT_EQ(cisco->linesLeftOut().count, 1u);
  EXPECT_EQ(cisco->linesLeftOut().otherMessages, 6u);
  cisco->close();
  EXPECT_EQ(cisco->linesLeftOut().otherMessages, 6u);
}

// A malformed IPv6 address damages its line, also where the text it would stand for is a trusted
// host (0:0:0:0:0:ffff:a00:9 is 10.0.0.9).
TEST(CiscoPIXDataSource, AMalformedIPv6AddressDamagesItsLine) {
  for (const std::string local : {"inside:1:2:3:4:5:6:7:8::/443", "inside:0:0:0:0:0:ffff:a00:9::/443",
                                  "inside:1::2::3/443"}) {
    SCOPED_TRACE(local);
    ScratchFolder folder;
    auto cisco = fromFile(folder, built(1, "inbound", "outside:192.0.2.7/80", local) +
                                      teardown(1, "outside:192.0.2.7/80", local),
                          makeChecker({}));
    EXPECT_TRUE(readRows(*cisco, {L"LaddrIP"}).empty());
    EXPECT_EQ(cisco->linesLeftOut().count, 2u);
  }
}

TEST(CiscoPIXDataSource, StoredMessagesAndFailures) {
  auto table = std::make_shared<TableSource>(
      std::vector<std::wstring>{L"date_time", L"message"},
      std::vector<std::vector<Variant>>{
          {Variant(L"12/29/2009 10:05:00 AM"),
           Variant(L"%ASA-6-302015: Built outbound UDP connection 0 for outside:192.0.2.7/53 (1.1.1.1/1) to "
                   L"inside:10.0.0.5/1034 (2.2.2.2/2)")},
          {Variant(L"12/29/2009 10:05:00 PM"),
           Variant(L"%ASA-6-302016: Teardown UDP connection 0 for outside:192.0.2.7/53 to inside:10.0.0.5/1034 "
                   L"duration 0:00:01 bytes 40")}});
  CiscoPIXDataSource cisco(table, {L"inside"}, {L"outside"}, {}, {}, nullptr);
  EXPECT_EQ(readRows(cisco, {L"Protocol", L"ConnectionID", L"Hours"}), (Rows{{L"UDP", L"NULL", L"22"}}));
  cisco.close();
  EXPECT_TRUE(cisco.atEof());
  EXPECT_FALSE(cisco.moveNext(true));

  auto noDate = std::make_shared<TableSource>(std::vector<std::wstring>{L"message"},
                                              std::vector<std::vector<Variant>>{});
  EXPECT_THROW(CiscoPIXDataSource(noDate, {}, {}, {}, {}, nullptr), std::runtime_error);
  ScratchFolder folder;
  EXPECT_EQ(errorText([&] { CiscoPIXDataSource missing(folder.wide("none.log"), {}, {}, {}, {}, nullptr); }),
            "Could not open Cisco Syslog file");
  auto cisco2 = fromFile(folder, teardown(1));
  // An unmatched Teardown makes no row: a block of no rows.
  EXPECT_EQ(cisco2->getRows(1).array().elementCount(2), 0);
}

// Rows borrow their texts from the line being read: the row read last stays readable after
// close(), also when the reader and its line are gone.
TEST(CiscoPIXDataSource, RowStaysReadableAfterClose) {
  ScratchFolder folder;
  auto file = fromFile(folder, built(1, "inbound") + teardown(1));
  auto table = std::make_shared<TableSource>(
      std::vector<std::wstring>{L"date_time", L"message"},
      std::vector<std::vector<Variant>>{
          {Variant(L"Dec 29 2009 10:05:00"), Variant(L"%ASA-6-302013: Built inbound TCP connection 1 for "
                                                     L"outside:192.0.2.7/80 (1.1.1.1/1) to inside:10.0.0.5/1034 (2.2.2.2/2)")},
          {Variant(L"Dec 29 2009 22:05:03"), Variant(L"%ASA-6-302014: Teardown TCP connection 1 for "
                                                     L"outside:192.0.2.7/80 to inside:10.0.0.5/1034 duration 0:01:00 bytes 500")}});
  CiscoPIXDataSource stored(table, {}, {}, {}, {}, nullptr);
  for (DataSource* source : {static_cast<DataSource*>(file.get()), static_cast<DataSource*>(&stored)}) {
    ASSERT_FALSE(source->atEof());
    source->close();
    EXPECT_EQ(source->getValue(L"PixID").bstr(), L"ASA-6-302014");
    EXPECT_EQ(source->getValue(L"ExternalInterface").bstr(), L"outside");
    EXPECT_EQ(source->getValue(L"LaddrIP").bstr(), L"10.0.0.5");
    EXPECT_EQ(source->getValue(L"Direction").bstr(), L"inbound");
  }
}

// Every value of every row, read row by row.
std::vector<std::vector<Variant>> valuesOf(DataSource& source) {
  std::vector<std::vector<Variant>> rows;
  for (; !source.atEof(); source.moveNext(false)) {
    rows.emplace_back();
    for (std::int32_t c = 0; c < source.fieldCount(); ++c) rows.back().push_back(source.getValueAt(c));
  }
  return rows;
}

// Each row kept in the next place of a ring of four, then read back from there while the source
// has moved on by three rows, and once more at the end: the kept values are those getValueAt
// gave for the row, and each number among them is read in place as the number it converts to
// (NULL and texts are no number).
void expectKeptRowsGiveTheirValues(DataSource& source, const std::vector<std::vector<Variant>>& expected) {
  constexpr std::size_t kPlaces = 4;
  const std::unique_ptr<KeptRows> kept = source.keepRows(kPlaces);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->places(), kPlaces);
  auto expectRow = [&](std::size_t i) {
    SCOPED_TRACE("row " + std::to_string(i));
    for (std::int32_t c = 0; c < source.fieldCount(); ++c) {
      const Variant value = kept->valueAt(i % kPlaces, c);
      EXPECT_EQ(value.vt(), expected[i][static_cast<std::size_t>(c)].vt()) << c;
      EXPECT_EQ(cellText(value), cellText(expected[i][static_cast<std::size_t>(c)])) << c;
      const Variant& want = expected[i][static_cast<std::size_t>(c)];
      const std::optional<double> wantNumber = want.isNull() ? std::nullopt : binaryDouble(want);
      double number = -1.0;
      EXPECT_EQ(kept->numberAt(i % kPlaces, c, number), wantNumber.has_value()) << c;
      if (wantNumber) {
        EXPECT_EQ(number, *wantNumber) << c;
      }
    }
  };
  std::size_t i = 0;
  for (; !source.atEof(); source.moveNext(false), ++i) {
    ASSERT_LT(i, expected.size());
    kept->keep(i % kPlaces);
    if (i + 1 >= kPlaces) expectRow(i + 1 - kPlaces);
  }
  EXPECT_EQ(i, expected.size());
  for (std::size_t k = i > kPlaces ? i - kPlaces : 0; k < i; ++k) expectRow(k);
  EXPECT_EQ(errorText([&] { kept->valueAt(0, 20); }), "Invalid index of column specified for CiscoPIXDataSource");
  double number = 0.0;
  EXPECT_EQ(errorText([&] { kept->numberAt(0, 20, number); }), "Invalid index of column specified for CiscoPIXDataSource");
}

// Rows kept for other threads: lines of bytes, a line decoded whole for the bytes of its host, an
// interface named beyond ASCII, a foreign address without a port, and the same connections
// stored as messages in a table.
TEST(CiscoPIXDataSource, KeptRowsGiveTheValuesGetValueAtGave) {
  std::string log;
  std::vector<std::vector<Variant>> storedMessages;
  for (int id = 1; id <= 11; ++id) {
    const std::string foreign =
        (id == 4 ? "outs\xc3\xaf" "de:192.0.2." : "outside:192.0.2.") + std::to_string(id) + (id == 9 ? "" : "/80");
    const std::string local = "inside:10.0.0." + std::to_string(id % 3) + "/" + std::to_string(1030 + id);
    log += built(id, id % 2 == 0 ? "outbound" : "inbound", foreign, local);
    std::string closing = teardown(id, foreign, local);
    // The host's bytes put the stamp's end in characters: the line is read decoded.
    if (id == 6) closing.replace(closing.find(": %ASA"), 2, " h\xc3\xb4te: ");
    log += closing;
  }
  ScratchFolder folder;
  const std::vector<std::vector<Variant>> expected = valuesOf(*fromFile(folder, log));
  ASSERT_EQ(expected.size(), 11u);
  ASSERT_TRUE(expected[8][6].isNull()) << "the row without a foreign port";
  expectKeptRowsGiveTheirValues(*fromFile(folder, log), expected);

  // The same log stored as messages: the texts are wide.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t percent = line.find('%');
    const std::size_t stampEnd = line.rfind(':', percent - 3) + 3;
    storedMessages.push_back({Variant(fromUtf8(line.substr(0, stampEnd))), Variant(fromUtf8(line.substr(percent)))});
  }
  auto table = std::make_shared<TableSource>(std::vector<std::wstring>{L"date_time", L"message"}, storedMessages);
  CiscoPIXDataSource stored(table, {}, {}, {}, {}, nullptr);
  auto again = std::make_shared<TableSource>(std::vector<std::wstring>{L"date_time", L"message"}, storedMessages);
  CiscoPIXDataSource reference(again, {}, {}, {}, {}, nullptr);
  expectKeptRowsGiveTheirValues(stored, valuesOf(reference));
}

// A log's path comes from data: a named pipe there is refused at once, naming it, instead of
// being read as a stream that waits for a writer, or for more, for good.
TEST(CiscoPIXDataSource, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  ScratchFolder folder;
  const std::string fifo = (folder.path() / "asa.pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(errorText([&] { CiscoPIXDataSource cisco(folder.wide("asa.pipe"), {}, {}, {}, {}, nullptr); }),
            "Could not open Cisco Syslog file: Cannot open '" + fifo + "': it is not a regular file");
}

}  // namespace
}  // namespace orvane
