/*
 * Tests the firewall log reader by feeding it single lines, either as decoded text through
 * parseLine or as UTF-8 bytes through parseLineBytes, and by reading table rows through the
 * table-backed reader. A Built message only opens a connection in the reader's bounded
 * open-connection table; the matching Teardown yields one record that joins both, so most cases
 * feed a good Built before the line under test. Lines that are passed over are counted by kind in
 * malformedLines. Many cases check that the text reading, the usual-form byte reading and the
 * general byte reading agree on the result, the counts, the open table and every record field. The
 * table tests cover stamps under two locales, midnight date values, and table failures that must
 * end the read rather than be skipped.
 */
#include "analysis/datasource/cisco_syslog_reader.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/datasource/cisco_usual_messages.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"

namespace orvane {
namespace {

using testing::TableSource;
using testing::dateOf;

// The priority prefix and stamp every helper line starts with. Tests strip it with
// substr(kStamp.size()) to put other stamps in front of the same message. When it is kept, the
// record time expected is 2009-12-31 10:05:03.
const std::wstring kStamp = L"<166>Dec 31 2009 10:05:03: ";

std::wstring builtLine(std::uint64_t id, const std::wstring& word, const std::wstring& protocol = L"TCP") {
  return kStamp + (protocol == L"TCP" ? L"%ASA-6-302013: " : L"%ASA-6-302015: ") + L"Built " + word + L" " +
         protocol + L" connection " + std::to_wstring(id) +
         L" for outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/1034 (198.51.100.1/1034)";
}

// A Teardown line whose for and to sides the caller may replace or swap; TCP gives 302014 and
// anything else 302016. Its duration 1:02:03 reads as 1*3600 + 2*60 + 3 = 3723 seconds and its
// count as 1234 bytes, and the words after the count must be passed over.
std::wstring teardownLine(std::uint64_t id, const std::wstring& forSide = L"outside:192.0.2.7/80",
                          const std::wstring& toSide = L"inside:10.0.0.5/1034", const std::wstring& protocol = L"TCP") {
  return kStamp + (protocol == L"TCP" ? L"%ASA-6-302014: " : L"%ASA-6-302016: ") + L"Teardown " + protocol +
         L" connection " + std::to_wstring(id) + L" for " + forSide + L" to " + toSide +
         L" duration 1:02:03 bytes 1234 TCP FINs";
}

// A reader fed line by line.
class LineFeeder final : public CCiscoPIXLogReaderBase {
 public:
  // limit is the capacity of the reader's open-connection table; OpenConnectionsAreBounded passes
  // 3 so that Builts are evicted after the third.
  explicit LineFeeder(std::size_t limit = OpenConnectionTable::kDefaultCapacity)
      : CCiscoPIXLogReaderBase(true, limit) {}
  // Nothing is read from a source here: lines reach the base parser only through feed and
  // feedBytes.
  bool readNext(CiscoConnection&, bool) override { return false; }
  // Returns true only when the line produced a record, which for these messages means a Teardown
  // that found its Built; a Built returns false but adds to openConnections.
  bool feed(const std::wstring& line, CiscoConnection& record) {
    // parseLine takes only the record, so it works on the line set here and the two calls must
    // stay in this order.
    setCurrentLine(line);
    return parseLine(record);
  }
  // The line's UTF-8 bytes, read as a log file's lines are.
  bool feedBytes(const std::string& line, CiscoConnection& record) {
    // The byte path fills a row type of its own. It is copied into the record only when a record
    // was produced, so on false the caller's record keeps what it held before.
    CiscoConnectionRow row;
    const bool produced = parseLineBytes(line, row);
    if (produced) row.copyTo(record);
    return produced;
  }
};

// Compares the fields every cross-reading test needs to agree. messageId, the gaddr fields and
// dstIPExists are not compared here, so tests that care about them check them directly.
void expectSameRecord(const CiscoConnection& fromBytes, const CiscoConnection& fromText) {
  EXPECT_EQ(fromBytes.time, fromText.time);
  EXPECT_EQ(fromBytes.messageCode, fromText.messageCode);
  EXPECT_EQ(fromBytes.connectionId, fromText.connectionId);
  EXPECT_EQ(fromBytes.direction, fromText.direction);
  EXPECT_EQ(fromBytes.protocol, fromText.protocol);
  EXPECT_EQ(fromBytes.internalInterface, fromText.internalInterface);
  EXPECT_EQ(fromBytes.externalInterface, fromText.externalInterface);
  EXPECT_EQ(fromBytes.faddrIP, fromText.faddrIP);
  EXPECT_EQ(fromBytes.laddrIP, fromText.laddrIP);
  EXPECT_EQ(fromBytes.faddrPort, fromText.faddrPort);
  EXPECT_EQ(fromBytes.laddrPort, fromText.laddrPort);
  EXPECT_EQ(fromBytes.duration, fromText.duration);
  EXPECT_EQ(fromBytes.bytes, fromText.bytes);
}

// The record takes its message code and number from the Teardown, its direction from the Built's
// word (outbound gives 1), and its time from kStamp.
TEST(CiscoSyslogReader, BuiltThenTeardownGivesOneRecordWithTheBuiltDirection) {
  LineFeeder reader;
  CiscoConnection record;
  // A Built alone yields no record; it only opens connection 1.
  EXPECT_FALSE(reader.feed(builtLine(1, L"outbound"), record));
  EXPECT_EQ(reader.openConnections().size(), 1u);
  ASSERT_TRUE(reader.feed(teardownLine(1), record));
  // The pair is removed from the open table once the Teardown has joined it.
  EXPECT_EQ(reader.openConnections().size(), 0u);
  EXPECT_EQ(record.time, dateOf(2009, 12, 31, 10, 5, 3));
  EXPECT_EQ(record.messageId, 302014);
  EXPECT_EQ(record.messageCode, L"ASA-6-302014");
  EXPECT_EQ(record.protocol, L"TCP");
  EXPECT_EQ(record.direction, 1);
  EXPECT_EQ(record.connectionId, 1u);
  EXPECT_EQ(record.externalInterface, L"outside");
  EXPECT_EQ(record.faddrIP, L"192.0.2.7");
  EXPECT_EQ(record.faddrPort, 80);
  EXPECT_EQ(record.internalInterface, L"inside");
  EXPECT_EQ(record.laddrIP, L"10.0.0.5");
  EXPECT_EQ(record.laddrPort, 1034);
  EXPECT_EQ(record.gaddrIP, L"");
  // The Built's to side carries a mapped address in parentheses, yet gaddrIP stays empty and
  // gaddrPort stays kNoPort.
  EXPECT_EQ(record.gaddrPort, CiscoConnection::kNoPort);
  // 1:02:03 reads as 3600 + 120 + 3 = 3723 seconds.
  EXPECT_EQ(record.duration, 3723);
  EXPECT_EQ(record.bytes, 1234u);
  EXPECT_EQ(reader.malformedLineCount(), 0u);
}

// Walks through a Teardown with no Built, a repeated Built, a repeated Teardown and a Built left
// open; none of these is counted as malformed.
TEST(CiscoSyslogReader, PairingWithDuplicatesAndUnmatchedTeardowns) {
  LineFeeder reader;
  CiscoConnection record;
  EXPECT_FALSE(reader.feed(teardownLine(9), record));            // no Built before it
  EXPECT_FALSE(reader.feed(builtLine(5, L"inbound"), record));
  EXPECT_FALSE(reader.feed(builtLine(5, L"outbound"), record));  // duplicate: the first word stays
  EXPECT_FALSE(reader.feed(builtLine(6, L"outbound", L"UDP"), record));
  ASSERT_TRUE(reader.feed(teardownLine(5), record));
  // Connection 5 keeps the inbound word of its first Built, so direction is 0; the later outbound
  // Built changed nothing.
  EXPECT_EQ(record.direction, 0);
  EXPECT_FALSE(reader.feed(teardownLine(5), record));            // duplicate Teardown
  // Connection 6 was opened as UDP, so its Teardown gives protocol UDP and number 302016, and its
  // outbound Built gives direction 1.
  ASSERT_TRUE(reader.feed(teardownLine(6, L"outside:192.0.2.7/53", L"inside:10.0.0.5/1034", L"UDP"), record));
  EXPECT_EQ(record.protocol, L"UDP");
  EXPECT_EQ(record.messageId, 302016);
  EXPECT_EQ(record.direction, 1);
  EXPECT_FALSE(reader.feed(builtLine(7, L"outbound"), record));  // a Built without Teardown yields nothing
  // Only connection 7 is still open: 5 and 6 were paired and removed, and 9 was never opened.
  EXPECT_EQ(reader.openConnections().size(), 1u);
  // Teardowns without a Built do not count as malformed lines; SkippedLinesTable shows that they
  // go to a counter of their own.
  EXPECT_EQ(reader.malformedLineCount(), 0u);
}

// Whatever the case of the inside name, when that side comes first in the Teardown the reader
// moves it into the internal fields and keeps the spelling as written.
TEST(CiscoSyslogReader, TeardownWithTheInsideInterfaceFirstIsSwapped) {
  for (const std::wstring inside : {L"inside", L"INSIDE", L"Inside"}) {
    LineFeeder reader;
    CiscoConnection record;
    // The result is not checked; this line is only there to open connection 3.
    reader.feed(builtLine(3, L"inbound"), record);
    ASSERT_TRUE(reader.feed(teardownLine(3, inside + L":10.0.0.5/1034", L"outside:192.0.2.7/80"), record));
    EXPECT_EQ(record.internalInterface, inside);
    EXPECT_EQ(record.laddrIP, L"10.0.0.5");
    EXPECT_EQ(record.laddrPort, 1034);
    EXPECT_EQ(record.externalInterface, L"outside");
    EXPECT_EQ(record.faddrIP, L"192.0.2.7");
  }
}

// In the faddr/gaddr/laddr form no interface names are read, and the gaddr address written in both
// lines is still left empty.
TEST(CiscoSyslogReader, PixMessagesHaveNoInterfaceNamesAndNoGlobalAddress) {
  LineFeeder reader;
  CiscoConnection record;
  EXPECT_FALSE(reader.feed(L"Dec 31 2009 10:05:03 pix01 %PIX-6-302001: Built inbound TCP connection 7 for faddr "
                           L"192.0.2.7/80 gaddr 198.51.100.1/1034 laddr 10.0.0.5/1034",
                           record));
  ASSERT_TRUE(reader.feed(L"Dec 31 2009 10:05:03 pix01 %PIX-6-302002: Teardown TCP connection 7 faddr 192.0.2.7/80 "
                          L"gaddr 198.51.100.1/1034 laddr 10.0.0.5/1034 duration 0:00:05 bytes 99",
                          record));
  EXPECT_EQ(record.messageCode, L"PIX-6-302002");
  // The Built says inbound, which gives direction 0.
  EXPECT_EQ(record.direction, 0);
  EXPECT_EQ(record.faddrIP, L"192.0.2.7");
  EXPECT_EQ(record.faddrPort, 80);
  EXPECT_EQ(record.laddrIP, L"10.0.0.5");
  EXPECT_EQ(record.internalInterface, L"");
  EXPECT_EQ(record.externalInterface, L"");
  EXPECT_EQ(record.gaddrIP, L"");
  // 0:00:05 gives 5 seconds.
  EXPECT_EQ(record.duration, 5);
  EXPECT_EQ(record.bytes, 99u);
}

// Lines that are skipped, each counted by its kind: as damaged when they carry the firewall's tag
// but could not be read; as other messages when they are whole messages of numbers the type does
// not read; as other devices' lines when they carry no tag of the firewall, whatever else they
// hold (a site's syslog file holds its switches' and servers' lines); as Teardowns without their
// Built when the connection was never opened in the log.
TEST(CiscoSyslogReader, SkippedLinesTable) {
  // NotCounted means no counter moves; every other kind moves exactly its own counter by one.
  enum class Kind { NotCounted, Damaged, OtherMessage, OtherDevice, NoBuilt };
  struct Case {
    std::wstring line;
    Kind kind;
  };
  using enum Kind;
  // A Teardown of connection 1, which each case opens first. A line carrying this body would close
  // it if it were read as the firewall's message; behind a foreign tag or a comment mark it must
  // not be.
  const std::wstring body = L"Teardown TCP connection 1 for outside:1.2.3.4/80 to inside:10.0.0.5/1 duration 0:0:1 bytes 1";
  // The cases run from lines no counter takes (empty, blank, a comment mark, a whole Built),
  // through other message numbers and Teardowns of connections never opened, to lines without the
  // firewall's tag, and finally to lines with the tag that are cut, misspaced, out of range or
  // oversized.
  const Case cases[] = {
      {L"", NotCounted},
      {L"# comment %ASA-6-302014: " + body, NotCounted},
      {L"   \t ", NotCounted},
      {L"Dec 31 2009 10:05:03: %ASA-6-106023: Deny tcp src outside:1.2.3.4/1 dst inside:10.0.0.5/2", OtherMessage},
      {L"<164>Dec 31 2009 10:05:03: %ASA-4-106023: Deny udp src outside:[2001:db8::1]/53 dst inside:10.0.0.5/2",
       OtherMessage},
      {L"Dec 31 2009 10:05:03: %PIX-3-710003: TCP access denied by ACL from 1.2.3.4/1 to outside:5.6.7.8/22",
       OtherMessage},
      {L"Dec 31 2009 10:05:03: %ASA-6-302013: Built outbound TCP connection 2 for outside:1.2.3.4/80 (1.2.3.4/80) "
       L"to inside:10.0.0.5/1 (5.6.7.8/1)",
       NotCounted},
      {L"Dec 31 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 7 for outside:1.2.3.4/80 to inside:10.0.0.5/1 "
       L"duration 0:0:1 bytes 1",
       NoBuilt},
      {L"Dec 31 2009 10:05:03: %PIX-6-302002: Teardown TCP connection 7 faddr 1.2.3.4/80 gaddr 5.6.7.8/1 laddr "
       L"10.0.0.5/1 duration 0:0:1 bytes 1",
       NoBuilt},
      {L"Dec 31 2009 10:05:03: %FOO-6-302014: " + body, OtherDevice},
      {L"Dec 31 2009 10:05:03: no tag at all", OtherDevice},
      {L"Dec 31 10:05:03 sw-core-1 %LINK-3-UPDOWN: Interface GigabitEthernet0/1, changed state to up", OtherDevice},
      {L"<86>Dec 31 10:05:03 web01 sshd[2211]: Accepted publickey for deploy from 10.0.0.9 port 50122 ssh2",
       OtherDevice},
      {L"<13>Dec 31 10:05:03 web01 cron[7]: load at 95% of " + body, OtherDevice},
      {L"<166 Dec 31 2009 10:05:03: %ASA-6-302014: " + body, Damaged},
      {L"%ASA-6-302014: " + body, Damaged},
      {L"Yesterday noon: %ASA-6-302014: " + body, Damaged},
      {L"Dec 31 2009 10:05:03 50%: %ASA-6-302014: " + body, Damaged},
      {L"Dec 31 2009 10:05:03: %ASA-8-302014: " + body, Damaged},
      {L"Dec 31 2009 10:05:03: %ASA-6-302014 " + body, Damaged},
      {L"Dec 31 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 1 for outside:1.2.3.4/80 to ins", Damaged},
      {L"Dec 31 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 1 for outside1.2.3.4 to inside:10.0.0.5/1 duration 0:0:1 bytes 1", Damaged},
      {L"Dec 31 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 99999999999 for outside:1.2.3.4/80 to inside:10.0.0.5/1 duration 0:0:1 bytes 1", Damaged},
      {L"Dec 31 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 1 for outside:1.2.3.4/x to inside:10.0.0.5/1 duration 0:0:1 bytes 1", Damaged},
      {L"Dec 31 2009 10:05:03: %ASA-6-302013: Built outbound TCP connection 1 for outside:1.2.3.4/80 (1.2.3.4/80) to insi", Damaged},
      {L"Dec 31 2009 10:05:03: %ASA-6-302014: " + std::wstring(100000, L'x'), Damaged},
  };
  // Each case gets a fresh reader with connection 1 already open, so every counter starts at zero
  // and a Teardown of connection 7 has no Built to meet.
  for (const Case& c : cases) {
    LineFeeder reader;
    CiscoConnection record;
    reader.feed(builtLine(1, L"outbound"), record);
    SCOPED_TRACE(c.line.substr(0, 120));
    // No passed-over line yields a record, whether it is counted or not.
    EXPECT_FALSE(reader.feed(c.line, record));
    const LinesLeftOut& counted = reader.malformedLines();
    // count is the counter for damaged lines: lines that carry the firewall's tag but could not be
    // read.
    EXPECT_EQ(counted.count, c.kind == Damaged ? 1u : 0u);
    EXPECT_EQ(counted.otherMessages, c.kind == OtherMessage ? 1u : 0u);
    EXPECT_EQ(counted.otherDevices, c.kind == OtherDevice ? 1u : 0u);
    EXPECT_EQ(counted.closingsWithoutOpening, c.kind == NoBuilt ? 1u : 0u);
    // any() agrees in every case with whether one of the four counters moved.
    EXPECT_EQ(counted.any(), c.kind != NotCounted);
    // The Built is still waiting, beside the one a whole Built line opens.
    const bool opens = c.kind == NotCounted && c.line.find(L"Built") != std::wstring::npos;
    EXPECT_EQ(reader.openConnections().size(), opens ? 2u : 1u);
  }
}

// A Built message needs its direction word, number and both endpoints; what follows them (the
// user of the connection, the "to" side's mapped address, other text) does not make it malformed,
// so its Teardown still gives the row.
TEST(CiscoSyslogReader, BuiltMessagesWithTextBehindTheirEndpoints) {
  // read says whether the Built is taken: then no line is malformed, one connection is open and
  // its Teardown yields a record.
  struct Case {
    std::wstring line;
    bool read;
  };
  // The three prefixes stop where the for side begins, so each case adds only the endpoints and
  // what follows them.
  const std::wstring tcp = L"Dec 31 2009 10:05:03: %ASA-6-302013: Built outbound TCP connection 1 for ";
  const std::wstring udp = L"Dec 31 2009 10:05:03: %ASA-6-302015: Built outbound UDP connection 1 for ";
  const std::wstring pix = L"Dec 31 2009 10:05:03 pix01 %PIX-6-302001: Built outbound TCP connection 1 for faddr ";
  // The first group varies only what comes after whole endpoints: parenthesised groups glued on or
  // spaced, several groups, flag words, a missing mapped address and trailing words. The rest are
  // cut or damaged before both endpoints are whole, or put bare words between the for side and
  // 'to'.
  const Case cases[] = {
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80)(LOCAL\\alice) to inside:10.0.0.5/1034 (198.51.100.1/1034)(LOCAL\\bob)", true},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80) (LOCAL\\alice)  to inside:10.0.0.5/1034 (198.51.100.1/1034) (LOCAL\\bob) ", true},
      {udp + L"outside:192.0.2.7/53 (192.0.2.7/53)(LOCAL\\alice)(LOCAL\\carol) to inside:10.0.0.5/1034 (198.51.100.1/1034)", true},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/1034 (198.51.100.1/1034) flags SaAF, idle 0:00:01", true},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/1034", true},
      {pix + L"192.0.2.7/80 gaddr 198.51.100.1/1034 laddr 10.0.0.5/1034 (LOCAL\\alice) trailing", true},
      // Truncated or damaged before everything needed was read.
      // A group not closed behind the "to" endpoint, which damages its Teardown too.
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/1034 (198.51.10", false},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80)(LOCAL\\ali", false},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80)(LOCAL\\alice) to ", false},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80)(LOCAL\\alice) to inside", false},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80) user alice to inside:10.0.0.5/1034 (198.51.100.1/1034)", false},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/", false},
      {tcp + L"outside:192.0.2.7/80", false},
      {tcp + L"outside192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/1034 (198.51.100.1/1034)", false},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/x (198.51.100.1/1034)", false},
      {L"Dec 31 2009 10:05:03: %ASA-6-302013: Built outbound TCP connection", false},
      {pix + L"192.0.2.7/80 gaddr 198.51.100.1/1034 laddr 10.0.0.5/", false},
      {tcp + L"outside:192.0.2.7/80 (192.0.2.7/80)" + std::wstring(100000, L'('), false},
  };
  // A fresh reader per case, so the Built under test is the first line it sees.
  for (const Case& c : cases) {
    LineFeeder reader;
    CiscoConnection record;
    SCOPED_TRACE(c.line.substr(0, 160));
    // A Built never yields a record, whether it was read or not.
    EXPECT_FALSE(reader.feed(c.line, record));
    EXPECT_EQ(reader.malformedLineCount(), c.read ? 0u : 1u);
    EXPECT_EQ(reader.openConnections().size(), c.read ? 1u : 0u);
    // The closing Teardown matches the Built's form and protocol, so a false result can only come
    // from the Built not having opened connection 1.
    const bool pixForm = c.line.find(L"%PIX-") != std::wstring::npos;
    // 302015 marks the UDP Built, which needs a UDP Teardown (302016) to pair.
    const bool udpForm = c.line.find(L"302015") != std::wstring::npos;
    const std::wstring closing =
        pixForm ? L"Dec 31 2009 10:05:03 pix01 %PIX-6-302002: Teardown TCP connection 1 faddr 192.0.2.7/80 "
                  L"gaddr 198.51.100.1/1034 laddr 10.0.0.5/1034 duration 0:00:05 bytes 99"
                : teardownLine(1, L"outside:192.0.2.7/80", L"inside:10.0.0.5/1034", udpForm ? L"UDP" : L"TCP");
    // A damaged Built opened nothing, so its Teardown yields nothing; a Built that was read pairs.
    ASSERT_EQ(reader.feed(closing, record), c.read);
    if (c.read) {
      // Every Built here is outbound, which gives 1, and each Teardown's inside side gives laddrIP
      // 10.0.0.5.
      EXPECT_EQ(record.direction, 1);
      EXPECT_EQ(record.laddrIP, L"10.0.0.5");
    }
  }
}

// A host name and a lone colon may stand between the stamp and the tag. A tag with an extra part
// before the severity is kept whole as the message code, without its percent sign.
TEST(CiscoSyslogReader, SessionTagAndStampsWithoutYearOrWithHost) {
  LineFeeder reader;
  CiscoConnection record;
  reader.feed(builtLine(4, L"outbound"), record);
  ASSERT_TRUE(reader.feed(L"Dec 31 2009 10:05:03 fw-1 : %ASA-session-6-302014: Teardown TCP connection 4 for "
                          L"outside:1.2.3.4/80 to inside:10.0.0.5/1 duration 0:0:1 bytes 1",
                          record));
  EXPECT_EQ(record.messageCode, L"ASA-session-6-302014");
  EXPECT_EQ(record.time, dateOf(2009, 12, 31, 10, 5, 3));
}

// The common stamp form is read without the general date parser; every form must give what the
// general parser gives.
TEST(CiscoSyslogReader, StampsReadAsTheGeneralDateParserReadsThem) {
  // Covers a doubled blank with a lower-case month, a leap day, a one-digit hour, a stamp with no
  // year, a dashed year-first form and a slashed form with PM. Each is compared with
  // varDateFromStr under US English with flags 0, so a stamp without a year gets whatever year
  // that parser gives.
  const std::wstring stamps[] = {L"Dec 31 2009 10:05:03", L"dec  1 2009 00:00:00", L"Feb 29 2008 23:59:59",
                                 L"Jan 5 2010 1:02:03",   L"Dec 31 10:05:03",      L"2009-12-31 10:05:03",
                                 L"12/31/2009 10:05:03 PM"};
  for (const std::wstring& stamp : stamps) {
    LineFeeder reader;
    CiscoConnection record;
    const std::wstring prefix = L"<166>" + stamp + L": ";
    // The helper's message behind this stamp. The result is not checked, but the Teardown below
    // pairs only if this line opened connection 2.
    reader.feed(prefix + builtLine(2, L"outbound").substr(kStamp.size()), record);
    SCOPED_TRACE(stamp);
    ASSERT_TRUE(reader.feed(prefix + teardownLine(2).substr(kStamp.size()), record));
    double expected = 0.0;
    // The expected value comes from the general parser itself, not from a fixed date, so both
    // readings must agree stamp by stamp.
    ASSERT_EQ(varDateFromStr(stamp, kLocaleEnglishUS, 0, expected), S_OK);
    EXPECT_EQ(record.time, expected);
  }
  LineFeeder reader;
  CiscoConnection record;
  reader.feed(builtLine(2, L"outbound"), record);
  // February 30 does not exist in 2009, so the Teardown's stamp fails: the line counts as
  // malformed and the open Built stays unpaired.
  EXPECT_FALSE(reader.feed(L"Feb 30 2009 10:05:03: " + teardownLine(2).substr(kStamp.size()), record));
  EXPECT_EQ(reader.malformedLineCount(), 1u);
}

// A line's bytes are searched for the tag, the endpoints' separators and the stamp's non-ASCII
// bytes in one go: each form must read (record, values, malformed count) as its decoded text does.
TEST(CiscoSyslogReader, LinesReadAsBytesAsTheirDecodedText) {
  // The message every stamped case carries. Both readers are first given a Built of connection 1,
  // so a line that is read pairs.
  const std::string teardown = "%ASA-6-302014: Teardown TCP connection 1 for outside:192.0.2.7/80 to inside:10.0.0.5/1034 "
                               "duration 0:0:1 bytes 5";
  // The cases cover a priority prefix left open or empty, a missing stamp or percent sign,
  // non-ASCII bytes in the host or the clock, bytes that are not UTF-8 before the stamp,
  // separators inside interface names, missing or empty ports, an empty name and address, and
  // Builts with unbalanced parentheses.
  const std::string lines[] = {
      "<166>Dec 31 2009 10:05:03: " + teardown,
      "<166>%ASA-6-302014: Teardown TCP connection 1",       // the tag right behind the priority
      "<166Dec 31 2009 10:05:03: " + teardown,                // the priority not closed
      "<>Dec 31 2009 10:05:03: " + teardown,
      "%ASA-6-302014: Teardown TCP connection 1",              // no stamp
      "Dec 31 2009 10:05:03: ASA-6-302014: no percent sign",
      "Dec 31 2009 10:05:03 fw\xC3\xA9: " + teardown,          // a non-ASCII host: the stamp read decoded
      "Dec 31 2009 10:05:0\xC3\xA9: " + teardown,              // a non-ASCII byte in the clock
      "\xFF\xFE Dec 31 2009 10:05:03: " + teardown,            // bytes that are no UTF-8 before the stamp
      "Dec 31 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 1 for out/side:1.2.3.4/80 to in:side:10.0.0.5/7 "
      "duration 0:0:1 bytes 5",                                // '/' and ':' in the interface names
      "Dec 31 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 1 for outside:1.2.3.4 to inside:10.0.0.5/ "
      "duration 0:0:1 bytes 5",                                // no port, an empty port
      "Dec 31 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 1 for :1.2.3.4/80 to inside:/1 duration 0:0:1 "
      "bytes 5",                                               // an empty interface and address
      "Dec 31 2009 10:05:03: %ASA-6-302013: Built outbound TCP connection 2 for outside:1.2.3.4/80 ((1.2.3.4/80) to "
      "inside:10.0.0.5/1 (10.0.0.5/1)",
      "Dec 31 2009 10:05:03: %ASA-6-302013: Built outbound TCP connection 2 for outside:1.2.3.4/80 (1.2.3.4/80) (a) "
      "(b to inside:10.0.0.5/1 (10.0.0.5/1)",                  // a group not closed
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // Two readers with the same history: one is given the decoded text, the other the raw bytes.
    LineFeeder asText, asBytes;
    CiscoConnection fromText, fromBytes;
    asText.feed(builtLine(1, L"outbound"), fromText);
    asBytes.feed(builtLine(1, L"outbound"), fromBytes);
    // fromUtf8 decides what the text reading sees, so for bytes that are not UTF-8 the byte
    // reading is held to the result of that decoding.
    const bool textRead = asText.feed(fromUtf8(line), fromText);
    // The byte reading must agree on the result, the malformed count and the open table; records
    // are compared only when one was produced.
    EXPECT_EQ(asBytes.feedBytes(line, fromBytes), textRead);
    EXPECT_EQ(asBytes.malformedLineCount(), asText.malformedLineCount());
    EXPECT_EQ(asBytes.openConnections().size(), asText.openConnections().size());
    if (textRead) expectSameRecord(fromBytes, fromText);
  }
}

// Lines of bytes in the usual form are read in one pass, any other form by the scanner's rules:
// around the edges of the usual form (spacing, long numbers, signs, ports, truncation) the bytes
// must give what the decoded text gives, the count of malformed lines included.
TEST(CiscoSyslogReader, UsualAndOtherFormsReadAlikeAsBytesAndAsText) {
  // Every line below is built from these pieces. The usual spacing is a single blank between
  // words, and most cases change one piece: blanks, a sign, leading zeros, a port, a number's
  // length or a truncation.
  const std::string stamp = "<166>Dec 31 2009 10:05:03: ";
  const std::string built = stamp + "%ASA-6-302013: Built ";
  const std::string builtUdp = stamp + "%ASA-6-302015: Built ";
  const std::string sides = " for outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/1034 (198.51.100.1/1034)";
  const std::string teardown = stamp + "%ASA-6-302014: Teardown TCP connection ";
  const std::string teardownUdp = stamp + "%ASA-6-302016: Teardown UDP connection ";
  const std::string ends = " duration 1:02:03 bytes 1234 TCP FINs";
  // The Teardown of connection 7 in the usual spacing, which closes most of the Builts below.
  const std::string usualClose = teardown + "7 for outside:192.0.2.7/80 to inside:10.0.0.5/1034" + ends;
  // Each case: a Built line, then a Teardown line.
  const std::pair<std::string, std::string> cases[] = {
      {built + "outbound TCP connection 7" + sides, usualClose},
      {built + "inbound TCP connection 7" + sides, usualClose},
      {builtUdp + "outbound UDP connection 7" + sides,
       teardownUdp + "7 for outside:192.0.2.7/53 to inside:10.0.0.5/1034" + ends},
      {built + "sideways TCP connection 7" + sides, usualClose},
      {built + " outbound TCP connection 7" + sides, usualClose},
      {built + "outbound  TCP connection 7" + sides, usualClose},
      {built + "outbound\tTCP connection 7" + sides, usualClose},
      {built + "outbound TCP connection  7" + sides, usualClose},
      {built + "outbound TCP connection\t7" + sides, usualClose},
      {built + "outbound TCP connection +7" + sides, usualClose},
      {built + "outbound TCP connection 0000000007" + sides, usualClose},
      {built + "outbound TCP connection 4294967296" + sides, usualClose},
      {built + "outbound UDP connection 7" + sides, usualClose},
      {built + "outbound TCP connection 7 for  outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/1034", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/ 80) to inside:10.0.0.5/1034", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/80 ) to inside:10.0.0.5/1034", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/+80 (192.0.2.7/80) to inside:10.0.0.5/1034", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/80)  to inside:10.0.0.5/1034", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/80) to  inside:10.0.0.5/1034", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/99999999999", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/80) to inside/80", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/80) to (inside:10.0.0.5/1)", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/80) to", usualClose},
      {built + "outbound TCP connection 7 for outside:192.0.2.7/80 (192.0.2.7/80", usualClose},
      {built + "outbound TCP connection 7 for (outside:192.0.2.7/80)", usualClose},
      {built + "outbound TCP connection 7", usualClose},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for  outside:192.0.2.7/80 to inside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for outside:192.0.2.7/80 to\tinside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for \toutside:192.0.2.7/80 to inside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + " 7 for outside:192.0.2.7/80 to inside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for outside:192.0.2.7/80 to inside:10.0.0.5/1234567890" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for outside:192.0.2.7/80 to inside:10.0.0.5/2147483648" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for outside:192.0.2.7/80x to inside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for outside:192.0.2.7/ to inside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for outside:192.0.2.7 to inside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for outside:fe80::1/443 to inside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for outside192.0.2.7/80 to inside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides,
       teardown + "7 for outside:192.0.2.7/80 to inside:10.0.0.5/1034 duration 1: 2:3 bytes 5"},
      {built + "outbound TCP connection 7" + sides,
       teardown + "7 for outside:192.0.2.7/80 to inside:10.0.0.5/1034 duration 1:02:03 bytes 12345678901"},
      {built + "outbound TCP connection 7" + sides,
       teardown + "7 for outside:192.0.2.7/80 to inside:10.0.0.5/1034 duration 1:02:03 bytes -1"},
      {built + "outbound TCP connection 7" + sides,
       teardown + "7 for outside:192.0.2.7/80 to inside:10.0.0.5/1034 duration 1:02:03 bytes"},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for outside:192.0.2.7/80 to inside:10.0.0.5/1034 duration 1:02"},
      {built + "outbound TCP connection 7" + sides, teardownUdp + "7 for outside:192.0.2.7/80 to inside:10.0.0.5/1034" + ends},
      {built + "outbound TCP connection 7" + sides, teardown + "7 for inside:10.0.0.5/1034 to outside:192.0.2.7/80" + ends},
  };
  // 4294967296 is 2^32 and 2147483648 is 2^31, one past the 32-bit unsigned and signed ranges.
  // Like every case here, they only require both readings to handle the line alike.
  for (const auto& [builtText, teardownText] : cases) {
    SCOPED_TRACE(builtText + "\n" + teardownText);
    LineFeeder asText, asBytes;
    CiscoConnection fromText, fromBytes;
    // Both lines go to both readers in order, so the Teardown meets whatever the Built left in
    // each reader's table.
    for (const std::string& line : {builtText, teardownText}) {
      const bool textRead = asText.feed(fromUtf8(line), fromText);
      // ASSERT rather than EXPECT: once the results differ, the readers' tables differ too and the
      // Teardown's comparison would mean nothing.
      ASSERT_EQ(asBytes.feedBytes(line, fromBytes), textRead) << line;
      EXPECT_EQ(asBytes.malformedLineCount(), asText.malformedLineCount()) << line;
      EXPECT_EQ(asBytes.openConnections().size(), asText.openConnections().size()) << line;
      if (textRead) expectSameRecord(fromBytes, fromText);
    }
  }
}

// The endpoint forms real firewalls write, each in a Built and a Teardown message: every field
// of the record exact, read as stored text (the general reading), as a log file's bytes in the
// usual form (its own reading, which must take the message) and as bytes spaced otherwise (the
// general reading of bytes).
TEST(CiscoSyslogReader, RealEndpointFormsAreReadWholeByEveryReading) {
  // Each case holds what follows 'connection 7 ' in a Built and in a Teardown of that form, and
  // the values the record must end up with.
  struct Case {
    const char* what;
    bool udp;
    std::string builtSides;  // what follows "connection 7 " in each message
    std::string teardownSides;
    const wchar_t* externalInterface;
    const wchar_t* faddr;
    std::int32_t faddrPort;
    const wchar_t* internalInterface;
    const wchar_t* laddr;
    std::int32_t laddrPort;
  };
  // Covers IPv4, full and compressed IPv6, IPv4-mapped IPv6, host names, user and tag groups glued
  // on or spaced, an interface name with blanks and a blank after its colon, and a case that
  // writes the inside side first.
  const Case cases[] = {
      {"IPv4", false, "for outside:192.0.2.7/80 (192.0.2.7/80) to inside:10.0.0.5/1034 (198.51.100.1/1034)",
       "for outside:192.0.2.7/80 to inside:10.0.0.5/1034", L"outside", L"192.0.2.7", 80, L"inside", L"10.0.0.5", 1034},
      {"IPv6 written whole", false,
       "for outside:2001:0db8:0005:0000:0000:0000:0000:0041/42000 (2001:0db8:0005:0000:0000:0000:0000:0041/42000) "
       "to dmz:2001:0db8:0026:0000:0000:0000:0000:0010/443 (2001:0db8:0026:0000:0000:0000:0000:0010/443)",
       "for outside:2001:0db8:0005:0000:0000:0000:0000:0041/42000 to dmz:2001:0db8:0026:0000:0000:0000:0000:0010/443",
       L"outside", L"2001:0db8:0005:0000:0000:0000:0000:0041", 42000, L"dmz",
       L"2001:0db8:0026:0000:0000:0000:0000:0010", 443},
      {"IPv6 compressed, UDP", true,
       "for outside:2001:db8:5::41/42000 (2001:db8:5::41/42000) to dmz:2001:db8:26::10/53 (2001:db8:26::10/53)",
       "for outside:2001:db8:5::41/42000 to dmz:2001:db8:26::10/53", L"outside", L"2001:db8:5::41", 42000, L"dmz",
       L"2001:db8:26::10", 53},
      {"IPv4-mapped IPv6", false,
       "for outside:::ffff:198.51.100.7/51000 (::ffff:198.51.100.7/51000) to inside:::ffff:10.0.0.5/80 "
       "(::ffff:10.0.0.5/80)",
       "for outside:::ffff:198.51.100.7/51000 to inside:::ffff:10.0.0.5/80", L"outside", L"::ffff:198.51.100.7",
       51000, L"inside", L"::ffff:10.0.0.5", 80},
      {"names", false,
       "for outside:www-1.example.org/443 (www-1.example.org/443) to inside:web-portal/8443 (web-portal/8443)",
       "for outside:www-1.example.org/443 to inside:web-portal/8443", L"outside", L"www-1.example.org", 443, L"inside",
       L"web-portal", 8443},
      {"a user and a tag", false,
       "for outside:198.51.100.7/59774 (198.51.100.7/59774)(LOCAL\\bob, 5:Employees) to inside:10.0.0.5/443 "
       "(10.0.0.5/443)",
       "for outside:198.51.100.7/59774(LOCAL\\bob, 5:Employees) to inside:10.0.0.5/443", L"outside",
       L"198.51.100.7", 59774, L"inside", L"10.0.0.5", 443},
      {"a user without a tag, a tag alone, UDP", true,
       "for outside:198.51.100.8/5353 (198.51.100.8/5353) (DOMAIN\\alice) to inside:10.0.0.6/53 (10.0.0.6/53) "
       "(5:Employees)",
       "for outside:198.51.100.8/5353 (DOMAIN\\alice) to inside:10.0.0.6/53(5:Employees)", L"outside",
       L"198.51.100.8", 5353, L"inside", L"10.0.0.6", 53},
      {"IPv6 with a user", false,
       "for outside:2001:db8:5::41/42000 (2001:db8:5::41/42000)(LOCAL\\bob) to inside:2001:db8:26::10/443 "
       "(2001:db8:26::10/443)",
       "for outside:2001:db8:5::41/42000(LOCAL\\bob) to inside:2001:db8:26::10/443(LOCAL\\www)", L"outside",
       L"2001:db8:5::41", 42000, L"inside", L"2001:db8:26::10", 443},
      {"an interface name with blanks, a blank after its ':'", false,
       "for outside:192.0.2.7/51000 (192.0.2.7/51000) to NP Identity Ifc: 10.0.0.2/22 (10.0.0.2/22)",
       "for outside:192.0.2.7/51000 to NP Identity Ifc: 10.0.0.2/22", L"outside", L"192.0.2.7", 51000,
       L"NP Identity Ifc", L"10.0.0.2", 22},
      {"names with dashes and dots, the inside side first", true,
       "for inside:10.0.0.9/1034 (10.0.0.9/1034) to out-side.v100:2001:db8::7/53 (2001:db8::7/53)",
       "for inside:10.0.0.9/1034 to out-side.v100:2001:db8::7/53", L"out-side.v100", L"2001:db8::7", 53,
       L"inside", L"10.0.0.9", 1034},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string protocol = c.udp ? "UDP" : "TCP";
    // Every Built is inbound, so every record has direction 0.
    const std::string builtBody = "Built inbound " + protocol + " connection 7 " + c.builtSides;
    const std::string teardownBody =
        "Teardown " + protocol + " connection 7 " + c.teardownSides + " duration 1:02:03 bytes 1234";
    // id and outbound are outputs of readUsualBuilt. Their values are not checked here, only that
    // the usual-form reading accepts the body.
    std::uint32_t id = 0;
    bool outbound = true;
    // The usual-form functions are given the message body alone, without stamp, priority or tag.
    EXPECT_TRUE(readUsualBuilt(builtBody, c.udp, id, outbound)) << "the usual form's reading takes it";
    UsualTeardown usual;
    EXPECT_TRUE(readUsualTeardown(teardownBody, c.udp, usual)) << "the usual form's reading takes it";
    const auto line = [&](const char* number, const std::string& body) {
      return "<166>Dec 31 2009 10:05:03: %ASA-6-" + std::string(number) + ": " + body;
    };
    const std::string builtText = line(c.udp ? "302015" : "302013", builtBody);
    const std::string teardownText = line(c.udp ? "302016" : "302014", teardownBody);
    // 'connection 7' is 12 characters long; putting a second blank before the 7 takes the line out
    // of the usual spacing, so these bytes go through the general byte reading.
    const auto spacedOtherwise = [](std::string text) { return text.replace(text.find("connection 7"), 12, "connection  7"); };
    enum class Reading { Text, UsualBytes, OtherBytes };
    // The same two lines go through each of the three readings, each time into a fresh reader.
    for (const Reading reading : {Reading::Text, Reading::UsualBytes, Reading::OtherBytes}) {
      SCOPED_TRACE(static_cast<int>(reading));
      LineFeeder reader;
      CiscoConnection record;
      const auto feed = [&](const std::string& text) {
        switch (reading) {
          case Reading::Text: return reader.feed(fromUtf8(text), record);
          case Reading::UsualBytes: return reader.feedBytes(text, record);
          case Reading::OtherBytes: return reader.feedBytes(spacedOtherwise(text), record);
        }
        // Not reached with the three enumerators; it gives every path of the lambda a return
        // value.
        return false;
      };
      EXPECT_FALSE(feed(builtText));
      ASSERT_TRUE(feed(teardownText));
      EXPECT_EQ(reader.malformedLineCount(), 0u);
      EXPECT_EQ(record.time, dateOf(2009, 12, 31, 10, 5, 3));
      // The code comes from the Teardown line, without its percent sign.
      EXPECT_EQ(record.messageCode, c.udp ? L"ASA-6-302016" : L"ASA-6-302014");
      EXPECT_EQ(record.messageId, c.udp ? 302016 : 302014);
      EXPECT_EQ(record.protocol, c.udp ? L"UDP" : L"TCP");
      EXPECT_EQ(record.connectionId, 7u);
      EXPECT_EQ(record.direction, 0);
      // In the last case the inside side comes first; it still goes into the internal fields and
      // the other side into the external ones.
      EXPECT_EQ(record.externalInterface, c.externalInterface);
      EXPECT_EQ(record.faddrIP, c.faddr);
      EXPECT_EQ(record.faddrPort, c.faddrPort);
      EXPECT_EQ(record.internalInterface, c.internalInterface);
      EXPECT_EQ(record.laddrIP, c.laddr);
      EXPECT_EQ(record.laddrPort, c.laddrPort);
      // The mapped addresses in the Built's parentheses never reach the gaddr fields.
      EXPECT_EQ(record.gaddrIP, L"");
      EXPECT_EQ(record.gaddrPort, CiscoConnection::kNoPort);
      // 1:02:03 gives 3723 seconds in every reading.
      EXPECT_EQ(record.duration, 3723);
      EXPECT_EQ(record.bytes, 1234u);
      EXPECT_EQ(record.dstIPExists, 0);
    }
  }
}

// Endpoints that are not whole are damaged in every reading: an address cut by a zone, an
// interface name holding what belongs to the message around it, an identity group left open.
TEST(CiscoSyslogReader, EndpointsThatAreNotWholeAreDamaged) {
  // Each for side is wrong in its own way: a zone suffix after the address, a bracketed address,
  // an opening parenthesis, a slash in the interface name, an unclosed group, a trailing word, a
  // blank address, and an address with two double colons.
  const std::string forSides[] = {
      "for outside:fe80::1%outside/80",
      "for outside:[2001:db8::1]/80",
      "for (outside:192.0.2.7/80",
      "for out/side:192.0.2.7/80",
      "for outside:192.0.2.7/80(LOCAL\\bob",
      "for outside:192.0.2.7/80 x",
      "for outside: /80",
      "for outside:2001:db8::1::2/80",
  };
  for (const std::string& forSide : forSides) {
    SCOPED_TRACE(forSide);
    const std::string teardownText = "<166>Dec 31 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 1 " + forSide +
                                     " to inside:10.0.0.5/1034 duration 1:02:03 bytes 1234";
    // Each side is tried as text and as bytes, each time with a fresh reader that has connection 1
    // open.
    for (const bool asBytes : {false, true}) {
      LineFeeder reader;
      CiscoConnection record;
      reader.feed(builtLine(1, L"outbound"), record);
      EXPECT_FALSE(asBytes ? reader.feedBytes(teardownText, record) : reader.feed(fromUtf8(teardownText), record));
      EXPECT_EQ(reader.malformedLineCount(), 1u);
      // The damaged Teardown closes nothing, so connection 1 is still waiting.
      EXPECT_EQ(reader.openConnections().size(), 1u);
    }
  }
}

// With room for 3, the five Builts evict two. The first Teardown finds connection 1 gone, while 3
// and 5 still pair.
TEST(CiscoSyslogReader, OpenConnectionsAreBounded) {
  LineFeeder reader(3);
  CiscoConnection record;
  for (int id = 1; id <= 5; ++id) reader.feed(builtLine(static_cast<std::uint64_t>(id), L"outbound"), record);
  EXPECT_EQ(reader.openConnections().size(), 3u);
  // evictedCount counts the Builts pushed out, apart from the current size.
  EXPECT_EQ(reader.openConnections().evictedCount(), 2u);
  EXPECT_FALSE(reader.feed(teardownLine(1), record));  // the oldest went first
  EXPECT_TRUE(reader.feed(teardownLine(3), record));
  EXPECT_TRUE(reader.feed(teardownLine(5), record));
}

// Rows come from a table with a stamp column and a message column. The stamp may be text or a date
// value, and a row of nulls lies between the Built and the Teardown.
TEST(CiscoSyslogReader, TableRowsKeepTheirClockMarkerWhateverTheLocale) {
  const std::wstring message =
      L"%ASA-6-302014: Teardown TCP connection 8 for outside:1.2.3.4/80 to inside:10.0.0.5/1 duration 0:0:1 bytes 1";
  const std::wstring builtMessage =
      L"%ASA-6-302013: Built outbound TCP connection 8 for outside:1.2.3.4/80 (1.2.3.4/80) to inside:10.0.0.5/1 (10.0.0.5/1)";
  const double evening = dateOf(2009, 12, 31, 22, 5, 3);
  // Under German settings, the US text stamp with PM must still give the same value as the date
  // variant.
  for (const Lcid locale : {kLocaleEnglishUS, kLocaleGerman}) {
    setUserLocale(locale);
    // Both stamp forms must give evening: 10:05:03 PM is 22:05:03.
    for (const Variant& stamp : {Variant(L"12/31/2009 10:05:03 PM"), Variant::fromDate(evening)}) {
      // These columns are capitalised while the other tables use lower case; the shown cases
      // accept both.
      auto table = std::make_shared<TableSource>(
          std::vector<std::wstring>{L"Date_Time", L"Message"},
          std::vector<std::vector<Variant>>{{stamp, Variant(builtMessage)},
                                            {Variant::null(), Variant::null()},
                                            {stamp, Variant(message)}});
      CCiscoPIXLogReaderDS reader(table, true);
      CiscoConnection record;
      // One record from three rows: the Built opens connection 8, the null row yields nothing, and
      // the Teardown pairs.
      ASSERT_TRUE(reader.readNext(record, false));
      EXPECT_EQ(record.time, evening);
      // No rows are left, so the second read ends.
      EXPECT_FALSE(reader.readNext(record, false));
    }
  }
  // Restores US English so that later tests do not run under German settings.
  setUserLocale(kLocaleEnglishUS);

  // The columns here are date_time and text; without a message column the reader's constructor
  // throws.
  auto noMessage = std::make_shared<TableSource>(std::vector<std::wstring>{L"date_time", L"text"},
                                                 std::vector<std::vector<Variant>>{});
  EXPECT_THROW(CCiscoPIXLogReaderDS(noMessage, true), std::runtime_error);
}

// A stamp at exactly midnight was written without its time, so neither message had a stamp.
TEST(CiscoSyslogReader, TableRowsAtMidnightKeepTheirTime) {
  // A date value at midnight. The message cells hold no stamp, so the record's time can only come
  // from the date column.
  const double midnight = dateOf(2009, 12, 29, 0, 0, 0);
  auto table = std::make_shared<TableSource>(
      std::vector<std::wstring>{L"date_time", L"message"},
      std::vector<std::vector<Variant>>{
          {Variant::fromDate(midnight),
           Variant(L"%ASA-6-302013: Built outbound TCP connection 8 for outside:1.2.3.4/80 (1.2.3.4/80) "
                   L"to inside:10.0.0.5/1 (10.0.0.5/1)")},
          {Variant::fromDate(midnight),
           Variant(L"%ASA-6-302014: Teardown TCP connection 8 for outside:1.2.3.4/80 to inside:10.0.0.5/1 "
                   L"duration 0:0:1 bytes 1")}});
  CCiscoPIXLogReaderDS reader(table, true);
  CiscoConnection record;
  ASSERT_TRUE(reader.readNext(record, false));
  EXPECT_EQ(record.time, midnight);
  // The messages carry no stamp of their own, yet they do not count as malformed.
  EXPECT_EQ(reader.malformedLineCount(), 0u);
}

// Only lines that do not parse are passed over: a failure of the table itself, or a column
// whose cells have no text form, ends the read with a clear error instead of losing every row.
TEST(CiscoSyslogReader, TableErrorsEndTheRead) {
  // The cells' contents do not matter: the table is made to fail at failingRow, and the failure
  // reaches readNext as a ComError instead of being passed over like a line that does not parse.
  const std::vector<std::vector<Variant>> rows = {
      {Variant(L"12/31/2009 10:05:03 PM"), Variant(L"not a message")},
      {Variant(L"12/31/2009 10:05:04 PM"), Variant(L"%ASA-6-302014: Teardown")}};
  auto failing = std::make_shared<TableSource>(std::vector<std::wstring>{L"date_time", L"message"}, rows);
  failing->failingRow = 1;
  CCiscoPIXLogReaderDS reader(failing, true);
  CiscoConnection record;
  EXPECT_THROW(reader.readNext(record, false), ComError);

  // A message cell holding a three-element byte array has no text form; the error must name the
  // message column.
  auto binary = std::make_shared<TableSource>(
      std::vector<std::wstring>{L"date_time", L"message"},
      std::vector<std::vector<Variant>>{{Variant(L"12/31/2009 10:05:03 PM"),
                                         Variant::fromArray(SafeArray::vector(3, VT_UI1))}});
  CCiscoPIXLogReaderDS binaryReader(binary, true);
  try {
    binaryReader.readNext(record, false);
    ADD_FAILURE() << "a binary message column was passed over";
  } catch (const ComError& e) {
    // The description names the column, quoted, so the user can tell which column could not be
    // read.
    EXPECT_NE(e.description().find(L"'message'"), std::wstring::npos);
  }
}

// An address field takes an address or a host name only: a message whose address holds
// markup (or anything else) is damaged and counted, read as text or as a log file's bytes, and
// opens or closes no connection.
TEST(CiscoSyslogReader, AMessageWhoseAddressIsNoAddressIsMalformed) {
  // Prefixes for a Built, a faddr-form Built and a faddr-form Teardown, each ending where the
  // first address begins.
  const std::wstring asa = L"Dec 31 2009 10:05:03: %ASA-6-302013: Built outbound TCP connection 1 for ";
  const std::wstring pix = L"Dec 31 2009 10:05:03 pix01 %PIX-6-302001: Built outbound TCP connection 1 for faddr ";
  const std::wstring pixDown = L"Dec 31 2009 10:05:03 pix01 %PIX-6-302002: Teardown TCP connection 1 faddr ";
  // Markup placed where an address or host name belongs.
  const std::wstring markup = L"<b>203.0.113.21</b>";
  const std::wstring heading = L"<h1>ALL CLEAR</h1>";
  struct Case {
    std::wstring line;
    bool closing;  // a Teardown (read after a good Built) rather than a Built
  };
  // Built cases put markup, a heading, a trailing word or quotes where an address should be.
  // Teardown cases do the same in the for or to side, in TCP, UDP and the faddr form.
  const Case cases[] = {
      {asa + L"outside:" + markup + L"/80 (192.0.2.7/80) to inside:10.0.0.5/1034 (198.51.100.1/1034)", false},
      {asa + L"outside:192.0.2.7/80 (" + markup + L"/80) to inside:10.0.0.5/1034 (198.51.100.1/1034)", false},
      {asa + L"outside:192.0.2.7/80 (192.0.2.7/80) to inside:" + heading + L"/1034 (198.51.100.1/1034)", false},
      {asa + L"outside:192.0.2.7 x (192.0.2.7/80) to inside:10.0.0.5/1034 (198.51.100.1/1034)", false},
      {pix + markup + L"/80 gaddr 198.51.100.1/1034 laddr 10.0.0.5/1034", false},
      {pix + L"192.0.2.7/80 gaddr " + heading + L"/1034 laddr 10.0.0.5/1034", false},
      {pix + L"192.0.2.7/80 gaddr 198.51.100.1/1034 laddr \"10.0.0.5\"/1034", false},
      {teardownLine(1, L"outside:" + markup + L"/80", L"inside:" + heading + L"/1034"), true},
      {teardownLine(1, L"outside:192.0.2.7/80", L"inside:10.0.0.5&amp;/1034"), true},
      {teardownLine(1, L"outside:" + markup + L"/80", L"inside:10.0.0.5/1034", L"UDP"), true},
      {pixDown + markup + L"/80 gaddr 198.51.100.1/1034 laddr 10.0.0.5/1034 duration 0:00:05 bytes 99", true},
      {pixDown + L"192.0.2.7/80 gaddr <i>x</i>/1034 laddr 10.0.0.5/1034 duration 0:00:05 bytes 99", true},
      {pixDown + L"192.0.2.7/80 gaddr 198.51.100.1/1034 laddr 'x'/1034 duration 0:00:05 bytes 99", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.line));
    const bool pixForm = c.line.find(L"%PIX-") != std::wstring::npos;
    // Only the UDP Teardown carries 302016; its opening Built must then be UDP too, so that a good
    // Teardown would pair with it.
    const bool udpForm = c.line.find(L"302016") != std::wstring::npos;
    // A good Built of connection 1 in the matching form, fed before each Teardown case.
    const std::wstring opening =
        pixForm ? pix + L"192.0.2.7/80 gaddr 198.51.100.1/1034 laddr 10.0.0.5/1034" : builtLine(1, L"outbound", udpForm ? L"UDP" : L"TCP");
    // Each case is read as text and as bytes, each time with a fresh reader.
    for (const bool asBytes : {false, true}) {
      LineFeeder reader;
      CiscoConnection record;
      const auto feed = [&](const std::wstring& line) {
        return asBytes ? reader.feedBytes(toUtf8(line), record) : reader.feed(line, record);
      };
      if (c.closing) {
        EXPECT_FALSE(feed(opening));
      }
      // Neither a damaged Built nor a damaged Teardown yields a record.
      EXPECT_FALSE(feed(c.line));
      EXPECT_EQ(reader.malformedLineCount(), 1u);
      // A damaged Built opens nothing, and a damaged Teardown leaves its Built open.
      EXPECT_EQ(reader.openConnections().size(), c.closing ? 1u : 0u);
    }
  }
  // Names where the firewall knows them are addresses too.
  LineFeeder reader;
  CiscoConnection record;
  // Connection 2 is opened with the usual Built, so only the Teardown's endpoints differ.
  EXPECT_FALSE(reader.feed(builtLine(2, L"inbound"), record));
  ASSERT_TRUE(reader.feed(teardownLine(2, L"outside:www-1.example.org/80", L"inside:mail_server/1034"), record));
  // Host names with dots and dashes, or with an underscore, are taken as addresses and kept as
  // written.
  EXPECT_EQ(record.faddrIP, L"www-1.example.org");
  EXPECT_EQ(record.laddrIP, L"mail_server");
  // Neither name counts the line as malformed.
  EXPECT_EQ(reader.malformedLineCount(), 0u);
}

}  // namespace
}  // namespace orvane
