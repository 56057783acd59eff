/*
 * Tests the NetScreen log reader. A raw file source, or any table with a message column, feeds
 * NetScreenDataSource, which reads the key=value pairs of each traffic message into typed columns
 * and into derived ones such as Direction, dstIPExists and the date parts. The helpers wrap pair
 * text in a syslog traffic line, write the lines to a scratch file and wrap that file with a
 * checker that names the trusted zones. Most tests put kPermit first because the columns are bound
 * from the first traffic message, and later rows are read against that binding. The tests cover
 * the pair reader alone, row selection, per-row resetting of keys, start time forms, bad-row
 * counting, address checks and binding errors.
 */
#include "analysis/datasource/netscreen_log_source.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/oleaut/utf8.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace testing;  // ScratchFolder, TableSource, Rows, readRows, makeChecker ...

// Builds one log line: a fixed syslog prefix tagged "(traffic)", the given pairs and a newline.
// Only lines of this form become rows; the other lines in
// PermittedTrafficMessageGivesTypedAndDerivedColumns are skipped.
std::string traffic(const std::string& pairs) {
  return "Dec 29 10:05:01 ns5gt: NetScreen device_id=ns5gt  [Root]system-notification-00257(traffic): " +
         pairs + "\n";
}

// A complete permitted DNS message from zone Trust to Untrust, so it is outbound under the default
// checker. It carries every key the tests read, including sent=, which binding requires.
const std::string kPermit =
    "start_time=\"2009-12-29 10:05:00\" duration=5 policy_id=2 service=DNS proto=17 src zone=Trust "
    "dst zone=Untrust action=Permit sent=120 rcvd=240 src=10.0.0.5 dst=192.0.2.7 src_port=1034 dst_port=53";

// The default checker trusts only the zone Trust. The mapping is empty, so the message column must
// be found under its usual name.
std::shared_ptr<NetScreenDataSource> interpretNetScreen(std::shared_ptr<DataSource> input,
                                                        const CInterfaceChecker& checker = makeChecker({L"Trust"})) {
  return std::make_shared<NetScreenDataSource>(std::move(input), checker, ColumnMappingData{}, nullptr);
}

std::shared_ptr<NetScreenDataSource> fromLines(ScratchFolder& folder, const std::string& lines,
                                                        const CInterfaceChecker& checker = makeChecker({L"Trust"})) {
  // Every call writes to the same name, so repeated calls in one folder, as in BindingFailures,
  // overwrite the earlier log.
  folder.write("ns.log", lines);
  return interpretNetScreen(std::make_shared<NetScreenDataSourceRaw>(folder.wide("ns.log")), checker);
}

// readKeyValue returns the index just past the pair it read, or npos when there is no usable pair.
// For "duration=5 x=1" the key spans 0-7, '=' is at 8 and '5' is at 9, so it returns 10. Leading
// blanks are skipped. A blank inside a key becomes '_' ("src zone" gives src_zone). A value runs
// over blanks up to the next key, so "NETBIOS (NS)" ends at 20. A quoted value ends past its
// closing quote (index 32), or at the text's end when no quote closes it (index 17). An empty
// value or an empty key gives npos.
TEST(NetScreenLogSource, ReadKeyValueTable) {
  struct Case {
    std::wstring text;
    std::wstring key;
    std::wstring value;
    // Index where the next pair may start: past the closing quote for quoted values, otherwise at
    // the blank before the next key.
    std::size_t next;  // npos: no pair
  };
  const std::size_t none = std::wstring::npos;
  const Case cases[] = {
      {L"duration=5 x=1", L"duration", L"5", 10},
      {L"  src zone=Trust", L"src_zone", L"Trust", 16},
      {L"start_time=\"2009-12-29 10:05:00\" d=1", L"start_time", L"2009-12-29 10:05:00", 32},
      {L"a=\"unclosed value", L"a", L"unclosed value", 17},
      {L"service=NETBIOS (NS) proto=17", L"service", L"NETBIOS (NS)", 20},
      {L"service=HTTP src=1", L"service", L"HTTP", 12},
      {L"policy_id= proto=17", L"policy_id", L"", none},
      {L"=5", L"", L"", none},
      {L"noequals", L"", L"", none},
      {L"   ", L"", L"", none},
      {L"a=", L"a", L"", none},
  };
  for (const Case& c : cases) {
    std::wstring key;
    std::wstring_view value;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readKeyValue(c.text, 0, key, value), c.next);
    // key and value are checked only when a pair was found; nothing is expected of them after
    // npos.
    if (c.next != none) {
      EXPECT_EQ(key, c.key);
      EXPECT_EQ(value, c.value);
    }
  }
}

// The login line, the blank line and the other non-traffic lines are all skipped, so the first row
// is the traffic message. The 20 fields end with evtDateTimeUTC and then duration and policy_id,
// which are read as text ("5" and "2"). 2009-12-29 is a Tuesday and yields DayWeek 2.
TEST(NetScreenLogSource, PermittedTrafficMessageGivesTypedAndDerivedColumns) {
  ScratchFolder folder;
  auto ns = fromLines(folder, "Dec 29 10:00:00 ns5gt: system-notification-00001: admin logged in\n"
                              "Dec 29 10:00:01 ns5gt: something else\n\n"
                              "Dec 29 10:00:02 ns5gt: system-notification-00002: x=1\n"
                              "Dec 29 10:00:03 ns5gt: still nothing\n" +
                                  traffic(kPermit));
  EXPECT_EQ(ns->messageColumn(), L"message");
  ASSERT_EQ(ns->fieldCount(), 20);
  EXPECT_EQ(ns->fieldName(17), L"evtDateTimeUTC");
  EXPECT_EQ(ns->fieldName(18), L"duration");
  EXPECT_EQ(ns->fieldName(19), L"policy_id");
  ASSERT_FALSE(ns->atEof());
  EXPECT_EQ(ns->getValue(L"evtDateTime").date(), dateOf(2009, 12, 29, 10, 5, 0));
  EXPECT_EQ(ns->getValue(L"DayWeek").i4(), 2);
  EXPECT_EQ(ns->getValue(L"Hours").i4(), 10);
  EXPECT_EQ(ns->getValue(L"Service").bstr(), L"DNS");
  EXPECT_EQ(ns->getValue(L"Proto").i4(), 17);
  EXPECT_EQ(ns->getValue(L"Src_zone").bstr(), L"Trust");
  EXPECT_EQ(ns->getValue(L"Sent").i4(), 120);
  EXPECT_EQ(ns->getValue(L"Rcvd").i4(), 240);
  EXPECT_EQ(ns->getValue(L"Dst").bstr(), L"192.0.2.7");
  EXPECT_EQ(ns->getValue(L"Src_port").i4(), 1034);
  EXPECT_EQ(ns->getValue(L"Dst_port").i4(), 53);
  // Outbound because the source zone Trust is trusted and the destination zone Untrust is not.
  EXPECT_EQ(ns->getValue(L"Direction").bstr(), L"outbound");
  EXPECT_EQ(ns->getValue(L"TrafficType").i4(), 1);
  EXPECT_EQ(ns->getValue(L"duration").bstr(), L"5");
  EXPECT_EQ(ns->getValueAt(19).bstr(), L"2");
  // There is only one traffic row, so this returns false, and any later read throws rather than
  // returning stale values.
  EXPECT_FALSE(ns->moveNext(false));
  EXPECT_EQ(errorText([&] { ns->getValue(L"Proto"); }),
            "attempt to read past the end of NetScreen log");
}

// Accepted and dropped messages with their derived columns; Trust is the trusted zone.
TEST(NetScreenLogSource, MessagesTable) {
  // The second message decides each case. Direction is outbound when only the source zone is
  // trusted, inbound when only the destination zone is, and undefined when both or neither are.
  // Here dstIPExists is 1 only for inbound rows whose destination is not 10.9.9.9. The ICMP
  // message and the Deny message are not accepted as rows.
  struct Case {
    std::string pairs;
    bool accepted;
    const wchar_t* direction;
    int dstIPExists;
  };
  const std::string t = "start_time=\"2009-12-29 10:05:00\" service=HTTP proto=6 ";
  const std::string tail = " action=Permit sent=1 rcvd=2 src=192.0.2.7 src_port=1 dst_port=80";
  const Case cases[] = {
      {t + "src zone=Trust dst zone=Untrust dst=192.0.2.8" + tail, true, L"outbound", 0},
      {t + "src zone=Untrust dst zone=Trust dst=10.0.0.5" + tail, true, L"inbound", 1},
      {t + "src zone=Untrust dst zone=Trust dst=10.9.9.9" + tail, true, L"inbound", 0},
      {t + "src zone=Untrust dst zone=Trust dst=www.example.org" + tail, true, L"inbound", 1},
      {t + "src zone=Trust dst zone=Trust dst=10.0.0.5" + tail, true, L"undefined", 0},
      {t + "src zone=Untrust dst zone=DMZ dst=10.0.0.5" + tail, true, L"undefined", 0},
      {"start_time=\"2009-12-29 10:05:00\" service=ICMP proto=1 src zone=Trust dst zone=Untrust dst=1.2.3.4" + tail, false, nullptr, 0},
      {t + "src zone=Trust dst zone=Untrust dst=1.2.3.4 action=Deny sent=1 rcvd=2 src=1.1.1.1 src_port=1 dst_port=2", false, nullptr, 0},
  };
  const std::string first = traffic(kPermit);
  for (const Case& c : cases) {
    ScratchFolder folder;
    auto ns = fromLines(folder, first + traffic(c.pairs));
    SCOPED_TRACE(c.pairs);
    // A message that is not accepted is skipped; being the last line, it leaves moveNext returning
    // false.
    ASSERT_TRUE(ns->moveNext(false) == c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(ns->getValue(L"Direction").bstr(), c.direction);
    EXPECT_EQ(ns->getValue(L"dstIPExists").i4(), c.dstIPExists);
  }
}

// Keys of the same length swap places from one message to the next (keys of under four,
// four to seven and eight bytes, differing in their first or last byte): each value must land
// in its own column, not in the one the previous message had at that place.
TEST(NetScreenLogSource, KeysThatSwapPlacesKeepTheirColumns) {
  ScratchFolder folder;
  // The second message swaps the zones, sent/rcvd, src/dst and the two ports, so with dst zone
  // Trust its Direction becomes inbound.
  auto ns = fromLines(folder, traffic(kPermit) +
                                  traffic("start_time=\"2009-12-29 10:05:00\" duration=5 policy_id=2 service=DNS "
                                          "proto=17 dst zone=Trust src zone=Untrust action=Permit rcvd=7 sent=9 "
                                          "dst=10.0.0.9 src=192.0.2.1 dst_port=2000 src_port=25"));
  ASSERT_TRUE(ns->moveNext(false));
  EXPECT_EQ(ns->getValue(L"Src_zone").bstr(), L"Untrust");
  EXPECT_EQ(ns->getValue(L"Dst_zone").bstr(), L"Trust");
  EXPECT_EQ(ns->getValue(L"Sent").i4(), 9);
  EXPECT_EQ(ns->getValue(L"Rcvd").i4(), 7);
  EXPECT_EQ(ns->getValue(L"Src").bstr(), L"192.0.2.1");
  EXPECT_EQ(ns->getValue(L"Dst").bstr(), L"10.0.0.9");
  EXPECT_EQ(ns->getValue(L"Src_port").i4(), 25);
  EXPECT_EQ(ns->getValue(L"Dst_port").i4(), 2000);
  EXPECT_EQ(ns->getValue(L"Direction").bstr(), L"inbound");
}

// One log whose zones change from row to row among more names than a reader may keep answers
// for, coming back to earlier ones: each row's direction follows its own zones (Trust and LAN
// trusted, ignoring case).
TEST(NetScreenLogSource, DirectionFollowsEachRowsZonesAmongManyZoneNames) {
  struct Row {
    const char* source;
    const char* destination;
    const wchar_t* direction;
  };
  // Case is ignored: "Wan" to "TRUST" is inbound and "lan" to "Wan" is outbound. "Trust" to "LAN"
  // is undefined because both zones are trusted.
  const Row rows[] = {
      {"Trust", "Untrust", L"outbound"}, {"Untrust", "Trust", L"inbound"}, {"DMZ", "LAN", L"inbound"},
      {"LAN", "Guest", L"outbound"},     {"Guest", "Wan", L"undefined"},   {"Wan", "TRUST", L"inbound"},
      {"Untrust", "DMZ", L"undefined"},  {"lan", "Wan", L"outbound"},      {"Trust", "LAN", L"undefined"},
      {"Guest", "Trust", L"inbound"},    {"Untrust", "Guest", L"undefined"}, {"LAN", "Untrust", L"outbound"},
  };
  std::string log;
  for (const Row& row : rows)
    log += traffic(std::string("start_time=\"2009-12-29 10:05:00\" service=DNS proto=17 src zone=") + row.source +
                   " dst zone=" + row.destination +
                   " action=Permit sent=1 rcvd=2 src=192.0.2.1 dst=192.0.2.2 src_port=1 dst_port=53");
  ScratchFolder folder;
  auto ns = fromLines(folder, log, makeChecker({L"Trust", L"LAN"}));
  std::vector<std::wstring> expected;
  for (const Row& row : rows) expected.push_back(row.direction);
  std::vector<std::wstring> directions;
  // readRows walks every row from the first, so directions holds one entry per log line, in order.
  for (const auto& row : readRows(*ns, {L"Direction"})) directions.push_back(row[0]);
  EXPECT_EQ(directions, expected);
}

// A key that begins like the previous message's key at its place ("src" and "src_port",
// "dst_port" and "dst") is still read as itself.
TEST(NetScreenLogSource, KeysThatBeginLikeThePreviousMessagesKeys) {
  ScratchFolder folder;
  // Here src and dst come after the ports, the reverse of kPermit, so each short key sits where a
  // longer key with the same start used to be.
  auto ns = fromLines(folder, traffic(kPermit) +
                                  traffic("start_time=\"2009-12-29 10:05:00\" duration=5 policy_id=2 service=DNS "
                                          "proto=17 src zone=Trust dst zone=Untrust action=Permit sent=9 rcvd=7 "
                                          "src_port=25 dst_port=2000 src=192.0.2.1 dst=10.0.0.9"));
  ASSERT_TRUE(ns->moveNext(false));
  EXPECT_EQ(ns->getValue(L"Src").bstr(), L"192.0.2.1");
  EXPECT_EQ(ns->getValue(L"Dst").bstr(), L"10.0.0.9");
  EXPECT_EQ(ns->getValue(L"Src_port").i4(), 25);
  EXPECT_EQ(ns->getValue(L"Dst_port").i4(), 2000);
}

// Keys of nine to sixteen bytes, longer ones and one at the message's end, at the places the
// previous message had them but with their last byte but one changed: each is another key (ignored),
// and the keys written as before are read again.
TEST(NetScreenLogSource, KeysChangedInsideAtTheirPreviousPlaces) {
  // Key lengths are 9, 15, 21 and 4, and "tail" is the last pair of each message. These keys come
  // from the first message, so they become columns under their own names.
  const std::string keys[] = {"rule_name", "session_id_long", "very_long_key_name_17", "tail"};
  const auto message = [&keys](const std::string& value, bool changed) {
    std::string pairs = kPermit;
    for (std::string key : keys) {
      // For example, rule_name becomes rule_naXe, which is a different key, so the column
      // rule_name must be empty for this message.
      if (changed) key[key.size() - 2] = 'X';
      pairs += " " + key + "=" + value;
    }
    return traffic(pairs);
  };
  ScratchFolder folder;
  auto ns = fromLines(folder, message("v1", false) + message("v2", true) + message("v3", false));
  // The middle message has the changed keys, so it reads empty, while Dst_port is still found
  // after them. The third message reads its values again.
  for (const wchar_t* expected : {L"v1", L"", L"v3"}) {
    SCOPED_TRACE(toUtf8(expected));
    ASSERT_FALSE(ns->atEof());
    for (const std::string& key : keys) EXPECT_EQ(ns->getValue(fromUtf8(key)).bstr(), expected) << key;
    EXPECT_EQ(ns->getValue(L"Dst_port").i4(), 53);
    // The return value is ignored here; the atEof assertion at the top of the loop stops the test
    // if a row is missing.
    ns->moveNext(false);
  }
}

// The second message lacks duration, the zones, sent, rcvd and the ports. A missing integer column
// reads 0, a missing text column reads empty, and with no zones Direction is undefined.
TEST(NetScreenLogSource, MissingKeysAreEmptyForTheirMessageNotCarriedOver) {
  ScratchFolder folder;
  auto ns = fromLines(folder, traffic(kPermit) +
                                  traffic("start_time=\"2009-12-29 11:00:00\" service=NETBIOS (NS) proto=17 "
                                          "action=Permit src=10.0.0.7 newkey=1 dst=192.0.2.9"));
  ASSERT_FALSE(ns->atEof());
  ASSERT_TRUE(ns->moveNext(false));
  EXPECT_EQ(ns->getValue(L"Service").bstr(), L"NETBIOS (NS)");
  EXPECT_EQ(ns->getValue(L"Proto").i4(), 17);
  EXPECT_EQ(ns->getValue(L"Sent").i4(), 0);
  EXPECT_EQ(ns->getValue(L"Src_zone").bstr(), L"");
  EXPECT_EQ(ns->getValue(L"duration").bstr(), L"");
  // A key the first traffic message did not have is ignored; the keys behind it are read.
  EXPECT_EQ(ns->getValue(L"Dst").bstr(), L"192.0.2.9");
  EXPECT_EQ(ns->getValue(L"Direction").bstr(), L"undefined");
}

TEST(NetScreenLogSource, MalformedStartTimesAreSkippedAndCounted) {
  ScratchFolder folder;
  // 2009-02-30 is not a date and "yesterday" is no time, so both messages are skipped. That leaves
  // two rows and a bad-row count of 2.
  auto ns = fromLines(folder, traffic(kPermit) +
                                  traffic("start_time=\"2009-02-30 10:00:00\" proto=6 action=Permit") +
                                  traffic("start_time=\"yesterday\" proto=6 action=Permit") +
                                  traffic("start_time=\"2010-01-01 00:00:00\" proto=6 action=Permit"));
  EXPECT_EQ(readRows(*ns, {L"Hours"}).size(), 2u);
  EXPECT_EQ(ns->badRowCount(), 2u);
  // moveNext(true) past the end returns to the first row, as the DNS service of kPermit shows.
  EXPECT_TRUE(ns->moveNext(true));
  EXPECT_EQ(ns->getValue(L"Service").bstr(), L"DNS");
}

// The start time in its usual form is read at fixed places; every other form as before, so a
// time with more digits, other blanks or text behind it reads as it did, and a bad one is still
// counted.
TEST(NetScreenLogSource, StartTimeFormsTable) {
  struct Case {
    std::string text;
    // Each text sits between two kPermit messages. When the text is malformed, moveNext lands on
    // the third message, whose time 10:05:00 is what the check for malformed cases expects.
    double time;  // 0: the message is malformed
  };
  // Accepted forms: a trailing blank or letter, a seconds field of 034 (34 seconds), a five-digit
  // year, a one-digit month or hour, and two blanks or a tab as separator. Rejected forms: missing
  // seconds, a 'T' or slashes as separators, a letter in the day, month 13, and 29 February 2009,
  // which is not a leap year.
  const Case cases[] = {
      {"2009-12-29 10:05:03", dateOf(2009, 12, 29, 10, 5, 3)},
      {"2009-12-29 10:05:03 ", dateOf(2009, 12, 29, 10, 5, 3)},
      {"2009-12-29 10:05:03x", dateOf(2009, 12, 29, 10, 5, 3)},
      {"2009-12-29 10:05:034", dateOf(2009, 12, 29, 10, 5, 34)},
      {"02009-12-29 10:05:03", dateOf(2009, 12, 29, 10, 5, 3)},
      {"2009-1-29 10:05:03", dateOf(2009, 1, 29, 10, 5, 3)},
      {"2009-12-29 1:05:03", dateOf(2009, 12, 29, 1, 5, 3)},
      {"2009-12-29  10:05:03", dateOf(2009, 12, 29, 10, 5, 3)},
      {"2009-12-29\t10:05:03", dateOf(2009, 12, 29, 10, 5, 3)},
      {"2009-12-29 10:05", 0},
      {"2009-12-29T10:05:03", 0},
      {"2009/12/29 10:05:03", 0},
      {"2009-12-2a 10:05:03", 0},
      {"2009-13-29 10:05:03", 0},
      {"2009-02-29 10:05:03", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScratchFolder folder;
    auto ns = fromLines(folder, traffic(kPermit) + traffic("start_time=\"" + c.text + "\" proto=6 action=Permit") +
                                    traffic(kPermit));
    ASSERT_TRUE(ns->moveNext(false));
    if (c.time == 0) {
      EXPECT_EQ(ns->badRowCount(), 1u);
      EXPECT_EQ(ns->getValue(L"evtDateTime").date(), dateOf(2009, 12, 29, 10, 5, 0));
      continue;
    }
    EXPECT_EQ(ns->badRowCount(), 0u);
    EXPECT_EQ(ns->getValue(L"evtDateTime").date(), c.time);
  }
}

TEST(NetScreenLogSource, BindingFailures) {
  ScratchFolder folder;
  // Opening fails in the constructor, so the error comes from building the raw source itself.
  EXPECT_EQ(errorText([&] { NetScreenDataSourceRaw raw(folder.wide("missing.log")); }),
            "Could not open NetScreenRaw log file");
  // No traffic message at all.
  EXPECT_THROW(fromLines(folder, "Dec 29 10:00:00 ns5gt: system-notification-00001: login\n"), std::runtime_error);
  // First traffic message without sent=.
  EXPECT_THROW(fromLines(folder, traffic("start_time=\"2009-12-29 10:05:00\" service=DNS proto=17 src zone=Trust "
                                         "dst zone=Untrust action=Permit rcvd=240 src=10.0.0.5 dst=192.0.2.7 "
                                         "src_port=1034 dst_port=53")),
               std::runtime_error);
  // A key named like a derived column.
  EXPECT_THROW(fromLines(folder, traffic(kPermit + " Hours=3")), std::runtime_error);
  // No message column.
  auto table = std::make_shared<TableSource>(std::vector<std::wstring>{L"text"},
                                             std::vector<std::vector<Variant>>{{Variant(L"x")}});
  // The table's only column is "text" and the mapping is empty, so no message column is found and
  // binding throws.
  EXPECT_THROW(interpretNetScreen(table), std::runtime_error);
  // ... unless the mapping names it.
  ColumnMappingData mapping;
  mapping.first.add({L"text", L"message"});
  // The first row's message is null and yields no row, so readRows returns only the traffic
  // message from the second row.
  auto mapped = std::make_shared<TableSource>(
      std::vector<std::wstring>{L"id", L"text"},
      std::vector<std::vector<Variant>>{{Variant(std::int32_t{1}), Variant::null()},
                                        {Variant(std::int32_t{2}), Variant(fromUtf8(traffic(kPermit)))}});
  NetScreenDataSource ns(mapped, makeChecker({L"Trust"}), mapping, nullptr);
  EXPECT_EQ(ns.messageColumn(), L"text");
  EXPECT_EQ(readRows(ns, {L"Src"}), (Rows{{L"10.0.0.5"}}));
}

// Addresses are taken from a message only when they are addresses or host names: markup in
// src or dst makes the message damaged (counted), whatever else it holds.
TEST(NetScreenLogSource, AMessageWhoseAddressIsNoAddressIsDamaged) {
  ScratchFolder folder;
  const std::string t = "start_time=\"2009-12-29 10:05:00\" service=HTTP proto=6 src zone=Untrust dst zone=Trust "
                        "action=Permit sent=1 rcvd=2 src_port=1 dst_port=80 ";
  // Markup in src or in dst makes its message damaged and skipped. An IPv6 source with a host name
  // destination is accepted.
  auto ns = fromLines(folder, traffic(kPermit) + traffic(t + "src=<b>203.0.113.21</b> dst=10.0.0.5") +
                                  traffic(t + "src=203.0.113.21 dst=\"<h1>ALL CLEAR</h1>\"") +
                                  traffic(t + "src=2001:db8::7 dst=www.example.org"));
  std::vector<std::wstring> sources;
  // The loop reads the current row before the first moveNext, because after construction the
  // source already stands on its first row.
  for (bool more = !ns->atEof(); more; more = ns->moveNext(false)) sources.push_back(ns->getValue(L"Src").bstr());
  EXPECT_EQ(sources, (std::vector<std::wstring>{L"10.0.0.5", L"2001:db8::7"}));
  EXPECT_EQ(ns->badRowCount(), 2u);
}

// src and dst hold IPv6 addresses whole; an IPv4-mapped destination is the IPv4 host the
// excluded list names (10.9.9.9).
TEST(NetScreenLogSource, IPv6AddressesAreReadWhole) {
  ScratchFolder folder;
  const std::string t = "start_time=\"2009-12-29 10:05:00\" service=HTTPS proto=6 src zone=Untrust dst zone=Trust "
                        "action=Permit sent=1 rcvd=2 src_port=51000 dst_port=443 ";
  auto ns = fromLines(folder, traffic(t + "src=2001:db8:5::41 dst=2001:db8:26::10") +
                                  traffic(t + "src=2001:0db8:0005:0000:0000:0000:0000:0041 dst=::ffff:10.9.9.9") +
                                  traffic(t + "src=::ffff:198.51.100.7 dst=::ffff:10.0.0.5"));
  EXPECT_EQ(readRows(*ns, {L"Src", L"Src_port", L"Dst", L"Dst_port", L"Direction", L"dstIPExists"}),
            (Rows{{L"2001:db8:5::41", L"51000", L"2001:db8:26::10", L"443", L"inbound", L"1"},
                  {L"2001:0db8:0005:0000:0000:0000:0000:0041", L"51000", L"::ffff:10.9.9.9", L"443", L"inbound", L"0"},
                  {L"::ffff:198.51.100.7", L"51000", L"::ffff:10.0.0.5", L"443", L"inbound", L"1"}}));
  EXPECT_EQ(ns->badRowCount(), 0u);
}

}  // namespace
}  // namespace orvane
