// The Cisco source reads a generated log exactly as the straightforward reader did: every row
// and every value of a log that mixes Built/Teardown pairs, unmatched and out-of-order
// teardowns, other messages, malformed lines, non-ASCII and invalid bytes in names, CR LF line
// ends and connections evicted from a small table. The expected texts were recorded from the
// reader that decoded every whole line to wide text before parsing it
// (cisco_reading_expected.h).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/datasource/cisco_syslog_reader.h"
#include "analysis/datasource/raw_log_source.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/number_format.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/datasource/cisco_reading_expected.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::makeChecker;
using testing::TableSource;

// One message: its stamp (and host) and what follows ": ".
struct Message {
  // The date and time, with a priority tag or host name in some forms; next clears it for noise
  // lines, and lineOf then writes the rest with no ": " before it.
  std::string stamp;
  std::string rest;
  // One of next's line ends, so a log mixes LF, CR LF, a doubled CR, a blank before CR LF and an
  // empty line after a message.
  std::string lineEnd;
};

// Every form is drawn from one seeded mt19937, so a seed gives the same log on every run. The
// recorded texts depend on the exact order of pick calls: adding, removing or moving any pick
// changes every later message, and the recordings must then be printed again.
class LogGenerator {
 public:
  explicit LogGenerator(unsigned seed) : rng_(seed) {}

  std::vector<Message> messages(int count) {
    std::vector<Message> out;
    for (int i = 0; i < count; ++i) out.push_back(next(i));
    return out;
  }

 private:
  // Gives a value from 0 to n-1; n must not be zero, which is why connection checks open_ before
  // drawing from its size.
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  template <std::size_t N>
  const char* oneOf(const char* const (&items)[N]) {
    // N is taken from the array's own length, so lists can grow without a separate count.
    return items[pick(N)];
  }

  // The clock comes from i: hour (i/3600)%24, minute (i/7)%60, second (i/2)%60, so i=100 gives
  // 00:14:50. Of the 24 draws, 10 give odd or invalid stamps and the other 14 give the usual
  // forms, with or without a priority tag.
  std::string stamp(int i) {
    static const char* const forms[] = {"<166>Dec 29 2009 ", "Dec 29 2009 ", "<13>Jan  3 2010 ", "Feb 28 2010 "};
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", (i / 3600) % 24, (i / 7) % 60, (i / 2) % 60);
    switch (pick(24)) {
      case 0: return std::string("Dec 29 2009 ") + clock + " PM";
      case 20: return "Dec 29 2009 24:00:00";                                  // no such hour
      case 21: return "Dec 29 2009 9:05:0" + std::to_string(pick(10));        // one-digit hour
      case 22: return std::string("Dec 31 2009 23:59:5") + std::to_string(pick(10));
      case 23: return std::string("Dec 29 2009  ") + clock;                   // two blanks
      case 1: return std::string("Dec 29 2009 ") + clock + " fw01";
      case 2: return std::string("Dec 29 2009 ") + clock + " fw\xC3\xA9";     // a host name with a non-ASCII letter
      case 3: return std::string("Dec 29 2009 10:05:0\xC3\xA9");             // not a time
      case 4: return std::string("12/29/2009 ") + clock;                      // the general date form
      case 5: return std::string("Dex 29 2009 ") + clock;                     // not a month
      default: return oneOf(forms) + std::string(clock);
    }
  }

  // "inside" and "outside" appear twice to weight the draw. The list also holds invalid UTF-8
  // (bytes FF FE, and a three-byte sequence cut after two) and a name with a colon, the character
  // that separates interface from address.
  std::string interfaceName() {
    static const char* const names[] = {"outside", "inside", "inside", "outside", "DMZ", "Inside",
                                        "caf\xC3\xA9",  // valid UTF-8
                                        "bad\xFF\xFEif", "cut\xE2\x82", "Trust", "x:y"};
    return oneOf(names);
  }

  // Five of eight draws give 10.0.0-2.x. Case 1 gives the bare name hostA, which fileSource's
  // checker also lists by name.
  std::string address() {
    switch (pick(8)) {
      case 0: return "10.9.9.9";  // excluded
      case 1: return "hostA";
      case 2: return "198.51.100." + std::to_string(pick(4));
      case 3: return "192.0.2." + std::to_string(pick(250));
      default: return "10.0." + std::to_string(pick(3)) + "." + std::to_string(pick(250));
    }
  }

  // Ports are drawn below 70000, so some exceed 65535.
  std::string endpoint() { return interfaceName() + ":" + address() + "/" + std::to_string(pick(70000)); }

  // When open ids exist, three draws in four close one picked at random rather than the oldest,
  // and remove it. Otherwise a fresh id below 400, which may or may not match a Built.
  std::uint32_t connection() {
    if (!open_.empty() && pick(4) != 0) {
      const std::size_t at = pick(static_cast<unsigned>(open_.size()));  // out of order
      const std::uint32_t id = open_[at];
      open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(at));
      return id;
    }
    return pick(400);  // mostly unknown
  }

  // A connection number as written, now and then with leading zeros or a sign.
  std::string number(std::uint32_t id) {
    // One draw in twelve pads to ten digits (7 becomes 0000000007), and one adds a plus sign.
    switch (pick(12)) {
      case 0: {
        char text[16];
        std::snprintf(text, sizeof text, "%010u", id);
        return text;
      }
      case 1: return "+" + std::to_string(id);
      default: return std::to_string(id);
    }
  }

  // Blanks of a message now and then doubled or written as tabs, which the formats allow.
  std::string respaced(std::string text) {
    // Five texts in six are left alone.
    if (pick(6) != 0) return text;
    // The search resumes at at+2, past the blank just handled. After an insert at at, the pair
    // sits at at and at+1; in "a b c" the insert gives "a  b c" and the next find starts at 3,
    // landing on the blank at 4.
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 2)) {
      const unsigned how = pick(8);
      if (how == 0) text.insert(at, " ");
      if (how == 1) text[at] = '\t';
    }
    return text;
  }

  // Duration and bytes are drawn for every message, even when the chosen form does not use them,
  // so they always take their place in the draw sequence.
  Message next(int i) {
    static const char* const lineEnds[] = {"\n", "\n", "\n", "\n", "\r\n", "\r\r\n", " \r\n", "\r\n\r\n"};
    Message m{stamp(i), "", oneOf(lineEnds)};
    const std::string duration =
        " duration " + std::to_string(pick(30)) + ":" + std::to_string(pick(60)) + ":" + std::to_string(pick(60));
    const std::string bytes = " bytes " + std::to_string(pick(100000));
    // Of 16 draws: 0-3 are ASA Builts, 4 a PIX Built, 5-8 ASA Teardowns, 9 a PIX Teardown, 10 a
    // Deny, 11 a broken line, 12 noise, and 13-15 translation messages.
    switch (pick(16)) {
      case 0:
      case 1:
      case 2:
      case 3: {
        // The id goes into open_ so a later Teardown can name it. Ids below 400 can repeat, so two
        // open connections may share a number.
        const std::uint32_t id = pick(400);
        open_.push_back(id);
        const bool udp = pick(3) == 0;
        // "sideways" is not a direction word.
        static const char* const words[] = {"outbound", "inbound", "outbound", "sideways"};
        // One TCP Built in five carries the tag with "session" in it.
        m.rest = std::string(udp ? "%ASA-6-302015" : (pick(5) == 0 ? "%ASA-session-6-302013" : "%ASA-6-302013")) +
                 ": Built " + oneOf(words) + (udp ? " UDP" : " TCP") + " connection " + number(id) +
                 " for " + endpoint() + " (192.0.2.1/80)" + (pick(4) == 0 ? " (LOCAL\\alice)" : "") + " to " +
                 endpoint() + " (198.51.100.1/1034)" + (pick(3) == 0 ? " (bob)" : "");
        break;
      }
      case 4: {
        const std::uint32_t id = pick(400);
        open_.push_back(id);
        m.rest = "%PIX-6-302001: Built " + std::string(pick(2) ? "outbound" : "inbound") + " TCP connection " +
                 std::to_string(id) + " for faddr " + address() + "/80 gaddr 198.51.100.1/1025 laddr " + address() +
                 "/1025";
        break;
      }
      case 5:
      case 6:
      case 7:
      case 8: {
        const bool udp = pick(3) == 0;
        // The endpoints are drawn fresh, so they seldom match those of the Built that bears the
        // same id.
        m.rest = std::string(udp ? "%ASA-6-302016" : "%ASA-6-302014") + ": Teardown " + (udp ? "UDP" : "TCP") +
                 " connection " + number(connection()) + " for " + endpoint() + " to " + endpoint() +
                 duration + bytes + (udp ? "" : " TCP FINs");
        break;
      }
      case 9:
        m.rest = "%PIX-6-302002: Teardown TCP connection " + std::to_string(connection()) + " faddr " + address() +
                 "/80 gaddr 198.51.100.1/1025 laddr " + address() + "/" + std::to_string(pick(70000)) + duration +
                 bytes;
        break;
      // A message that is not a connection.
      case 10: m.rest = "%ASA-4-106023: Deny tcp src outside:192.0.2.9/4000 dst inside:10.0.0.1/22"; break;
      case 11: {
        // Malformed messages of the connection ids.
        static const char* const broken[] = {
            "%ASA-6-302014: Teardown TCP connection",
            "%ASA-6-302014: Teardown TCP connection 7 for outside:1.2.3.4/80 to inside duration 0:0:1 bytes 3",
            "%ASA-6-302013: Built outbound TCP connection x for a:b/1 (c/1) to d:e/2 (f/2)",
            "%ASA-6-302016: Teardown UDP connection 8 for outside:1.2.3.4/99999999999 to inside:10.0.0.1/1 "
            "duration 0:0:1 bytes 3",
            "%ASA-6-302013: Built outbound TCP connection 9 for outside:1.2.3.4/80 (1.2.3.4/80 to inside:x/1",
            "%ASA-6-30201: Built",
            "%ASA-x-302014: Teardown",
            "%ASB-6-302014: Teardown TCP connection 1",
            "%ASA-6-302014:Teardown TCP connection 1"};
        m.rest = oneOf(broken);
        break;
      }
      case 12: {
        // The list holds an empty line, a lone UTF-8 byte-order mark, and a message with an
        // invalid two-byte sequence.
        static const char* const noise[] = {"", "#comment", "   \t ", "\xEF\xBB\xBF", "no message here",
                                            "%ASA-6-302014: Teardown \xC3\x28 TCP"};
        // Without a stamp, lineOf writes the text bare. StoredMessagesGiveTheRecordedRows leaves
        // these lines out.
        m.stamp.clear();
        m.rest = oneOf(noise);
        break;
      }
      default:
        m.rest = "%ASA-6-305011: Built dynamic TCP translation from inside:10.0.0." + std::to_string(pick(250)) +
                 "/1034 to outside:198.51.100.1/" + std::to_string(pick(60000));
        break;
    }
    // Every form is respaced, broken and noise lines too.
    m.rest = respaced(m.rest);
    return m;
  }

  std::mt19937 rng_;
  // Ids of Builts that connection has not yet drawn for a Teardown.
  std::vector<std::uint32_t> open_;
};

std::string lineOf(const Message& m) { return (m.stamp.empty() ? "" : m.stamp + ": ") + m.rest; }

std::string logText(const std::vector<Message>& messages) {
  std::string text;
  for (const Message& m : messages) text += lineOf(m) + m.lineEnd;
  // The final Teardown ends in CR with no LF, so the end of the file comes in the middle of a line
  // ending.
  return text + "Dec 29 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 1 for a:b/1 to c:d/2 duration "
                "0:0:1 bytes 7\r";  // the last line: no LF, a CR
}

// Non-ASCII characters as \u{hex}, so the expected texts stay ASCII.
std::string escaped(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) {
    if (c >= 0x20 && c < 0x7f && c != L'\\') {
      out += static_cast<char>(c);
    } else {
      char code[16];
      std::snprintf(code, sizeof code, "\\u{%x}", static_cast<unsigned>(c));
      out += code;
    }
  }
  return out;
}

// A value with its type, numbers with every digit.
std::string valueText(const Variant& value) {
  // The letter prefix separates a date from a double of equal value. Types not listed show as '?'
  // followed by their VT number.
  switch (value.vt()) {
    case VT_NULL: return "NULL";
    case VT_DATE: return "D" + doubleTextWithDigits(value.date(), 17);
    case VT_R8: return "R" + doubleTextWithDigits(value.r8(), 17);
    case VT_I4: return "I" + std::to_string(value.i4());
    case VT_BSTR: return "'" + escaped(value.bstr()) + "'";
    default: return "?" + std::to_string(static_cast<int>(value.vt()));
  }
}

// The columns the recording holds: those before evtDateTimeUTC, whose instants depend on the zone
// the test runs in (firewall_log_daylight_saving_test.cpp and log_clock_test.cpp check them).
constexpr std::int32_t kRecordedColumns = 19;

// Reads from the current row to the end, one line per row, with columns 0 to 18 joined by '|'.
std::string sourceRows(DataSource& source) {
  std::string out;
  for (; !source.atEof(); source.moveNext(false)) {
    for (std::int32_t c = 0; c < kRecordedColumns; ++c) out += (c ? "|" : "") + valueText(source.getValueAt(c));
    out += "\n";
  }
  return out;
}

// Writes the reader's own record field by field in a fixed order, so this recording checks the
// reader without the data source's columns.
std::string recordText(const CiscoConnection& r) {
  return doubleTextWithDigits(r.time, 17) + "|" + escaped(r.messageCode) + "|" + std::to_string(r.messageId) + "|" +
         escaped(r.protocol) + "|" + escaped(r.internalInterface) + "|" + escaped(r.externalInterface) + "|" +
         escaped(r.faddrIP) + "|" + std::to_string(r.faddrPort) + "|" + escaped(r.gaddrIP) + "|" +
         std::to_string(r.gaddrPort) + "|" + escaped(r.laddrIP) + "|" + std::to_string(r.laddrPort) + "|" +
         std::to_string(r.connectionId) + "|" + std::to_string(r.duration) + "|" + std::to_string(r.bytes) + "|" +
         std::to_string(r.direction) + "|" + std::to_string(r.dstIPExists) + "\n";
}

// Uses the same interface lists and checker names as StoredMessagesGiveTheRecordedRows, so file
// and table readings run under the same settings.
std::unique_ptr<CiscoPIXDataSource> fileSource(const std::wstring& path) {
  return std::make_unique<CiscoPIXDataSource>(path, std::vector<std::wstring>{L"inside"},
                                              std::vector<std::wstring>{L"outside"},
                                              makeChecker({L"Trust", L"hostA"}), ColumnMappingData{}, nullptr);
}

// Prints the texts to record as cisco_reading_expected.h (run the binary with this variable set).
void printWhenAsked(const char* name, const std::string& text) {
  // Prints only when the variable is set; a normal run stays silent.
  if (std::getenv("ORVANE_PRINT_CISCO_EXPECTED") == nullptr) return;
  // The raw-string delimiter "expected" lets texts with quotes, parentheses and backslashes be
  // pasted in unchanged.
  std::printf("inline constexpr const char* %s = R\"expected(%s)expected\";\n\n", name, text.c_str());
}

class CiscoReadingAgreement : public ::testing::Test {
 protected:
  // Each test gets the same 2500 messages from seed 23, written to its own scratch folder.
  CiscoReadingAgreement() : messages_(LogGenerator(23).messages(2500)) {
    folder_.write("asa.log", logText(messages_));
  }
  std::vector<Message> messages_;
  orvane::testing::ScratchFolder folder_;
};

TEST_F(CiscoReadingAgreement, FileSourceGivesTheRecordedRowsOnEveryPass) {
  auto source = fileSource(folder_.wide("asa.log"));
  const std::string first = sourceRows(*source);
  printWhenAsked("kCiscoExpectedFileRows", first);
  EXPECT_EQ(first, kCiscoExpectedFileRows);
  // Goes back to the first message; the second pass must repeat the first exactly.
  source->moveNext(true);
  EXPECT_EQ(sourceRows(*source), first);
  const auto* reader = source->messageReader();
  ASSERT_NE(reader, nullptr);
  // The lines the whole-line reader counted as damaged: those with the firewall's tag, and those
  // without it, other devices' or programs' lines, counted apart since.
  const std::string counts = std::to_string(reader->malformedLineCount()) + " " +
                             std::to_string(reader->malformedLines().otherDevices) + " " +
                             std::to_string(reader->openConnections().size()) + "\n";
  printWhenAsked("kCiscoExpectedFileCounts", counts);
  EXPECT_EQ(counts, kCiscoExpectedFileCounts);
}

TEST_F(CiscoReadingAgreement, SmallTableEvictsAndPairsAsRecorded) {
  // Reads the file with the text reader directly, not through the data source.
  auto lines = std::make_shared<FgetsLineReader>(openLogStream(folder_.wide("asa.log"), "asa.log"), true);
  CCiscoPIXLogReaderText reader(lines, true, 12);
  std::string records;
  CiscoConnection record;
  while (reader.readNext(record, false)) records += recordText(record);
  // After the records come the evicted count, the damaged-line count and the count of other
  // devices' lines.
  records += std::to_string(reader.openConnections().evictedCount()) + " " +
             std::to_string(reader.malformedLineCount()) + " " + std::to_string(reader.malformedLines().otherDevices) +
             "\n";
  printWhenAsked("kCiscoExpectedSmallTable", records);
  EXPECT_EQ(records, kCiscoExpectedSmallTable);
}

TEST_F(CiscoReadingAgreement, StoredMessagesGiveTheRecordedRows) {
  std::vector<std::vector<Variant>> rows;
  for (const Message& m : messages_)
    if (!m.stamp.empty()) rows.push_back({Variant(fromUtf8(m.stamp)), Variant(fromUtf8(m.rest))});
  auto table = std::make_shared<TableSource>(std::vector<std::wstring>{L"date_time", L"message"}, rows);
  CiscoPIXDataSource source(table, {L"inside"}, {L"outside"}, makeChecker({L"Trust", L"hostA"}),
                            ColumnMappingData{}, nullptr);
  const std::string text = sourceRows(source);
  printWhenAsked("kCiscoExpectedTableRows", text);
  EXPECT_EQ(text, kCiscoExpectedTableRows);
}

}  // namespace
}  // namespace orvane
