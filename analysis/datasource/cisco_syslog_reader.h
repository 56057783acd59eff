// Cisco PIX/ASA syslog messages: parsing of the connection messages and pairing of every
// Teardown message with the Built message of the same connection.
//
// A firewall reports a connection twice: "Built" when it opens (302001 PIX TCP, 302013 TCP,
// 302015 UDP) and "Teardown" when it closes (302002 PIX TCP, 302014 TCP, 302016 UDP), both with
// the connection's number. The reader remembers the direction word of every Built message
// ("outbound" is 1, any other word 0) until the Teardown of that number arrives; only a Teardown
// whose Built was read yields a record, with the Built's direction and the Teardown's endpoints,
// duration and byte count.
//
// Line form: [<priority>] time stamp [host] %ASA-|%PIX-|%ASA-session- severity-number: body.
// The time stamp is read in the fixed English (United States) locale, a 12-hour clock marker
// (AM/PM) included; a stamp without a year takes the current year.
//
// Endpoints ("interface:address/port") are split as cisco_endpoint.h says: the interface name
// up to the first ':' (it may hold blanks), blanks after the ':' passed over, the address whole
// up to the port's '/' (IPv4, IPv6 and host names alike), and the identity groups behind a port,
// "(LOCAL\user)", "(user, tag:name)", "(tag:name)", passed over on every connection message. A
// Built message is read as far as its direction word, number and endpoints go: the groups behind
// the mapped address and any text after the "to" endpoint are passed over.
//
// Damaged input never stops reading: a line that is not a connection message, a malformed
// message and a Teardown of an unknown connection are skipped, and counted apart by kind
// (malformedLines()): malformed messages (a line with the firewall's tag "%ASA-" or "%PIX-"
// whose header or body cannot be read) as damaged; messages of other numbers, which this type
// does not read; lines without the tag, which are other devices' or programs' (a central syslog
// server writes a site's devices into one file); and Teardowns of connections whose Built
// message was not read (a log starts while connections are open).
// The table of open connections is bounded: when a log keeps opening connections that are never
// torn down, the oldest entries are dropped (counted in evictedCount) instead of memory growing
// for ever. Going back to the first message empties the table (backToFirstMessage): a
// Teardown near the start of a log must not pair with a Built read at its end in the previous
// pass, so every pass gives the same rows.
//
// Each message's stamp is also read as an instant (log_clock.h), in the order of the lines: a
// record carries the Teardown's stamp as written and the instant it stands for.
//
// Lines of a file are parsed as bytes, the formats being ASCII: a text is decoded only when it
// is handed out, and reads as it would in the line decoded whole, since every field ends at an
// ASCII character. A line whose stamp or host holds other bytes is decoded first: character
// positions there decide where the stamp ends.
//
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/datasource/line_reader.h"
#include "analysis/datasource/log_clock.h"
#include "analysis/datasource/open_connection_table.h"

namespace orvane {

// One closed connection.
struct CiscoConnection {
  static constexpr std::int32_t kNoPort = -1024;
  static constexpr std::uint64_t kNoBytes = ~std::uint64_t{0};

  double time = 0.0;            // automation date of the Teardown message
  double instant = 0.0;         // the instant its stamp stands for, an automation date in UTC
  std::wstring messageCode;     // ASA-6-302014
  std::int32_t messageId = 0;   // 302014
  std::wstring protocol;        // TCP or UDP
  std::wstring internalInterface;
  std::wstring externalInterface;
  std::wstring faddrIP;         // foreign (external-side) address
  std::int32_t faddrPort = kNoPort;
  std::wstring gaddrIP;         // global (translated) address
  std::int32_t gaddrPort = kNoPort;
  std::wstring laddrIP;         // local (internal-side) address
  std::int32_t laddrPort = kNoPort;
  std::uint32_t connectionId = 0;
  std::int64_t duration = 0;    // seconds
  std::uint64_t bytes = kNoBytes;
  std::int32_t direction = -1;  // 0 inbound, 1 outbound, -1 undefined
  std::int32_t dstIPExists = 0;

  // Back to a fresh record (texts emptied in place).
  void reset();
  // Exchanges the external and internal sides: interfaces, addresses and ports.
  void swapSides();
};

// A text of the message being read, borrowed from the reader's current line: the line's UTF-8
// bytes (log files) or its wide characters (stored messages). Decoded only when handed out.
class CiscoText {
 public:
  void set(std::string_view bytes) noexcept { data_ = bytes.data(), size_ = bytes.size(), isWide_ = false; }
  void set(std::wstring_view wide) noexcept { data_ = wide.data(), size_ = wide.size(), isWide_ = true; }
  void clear() noexcept { data_ = nullptr, size_ = 0, isWide_ = false; }
  bool empty() const noexcept { return size_ == 0; }
  bool isWide() const noexcept { return isWide_; }
  // The bytes of a text that is not wide; the characters of one that is.
  std::string_view bytes() const noexcept {
    return isWide_ ? std::string_view() : std::string_view(static_cast<const char*>(data_), size_);
  }
  std::wstring_view wide() const noexcept {
    return isWide_ ? std::wstring_view(static_cast<const wchar_t*>(data_), size_) : std::wstring_view();
  }
  // The text as wide characters (bytes decoded as UTF-8, an invalid byte as U+FFFD).
  void decodeTo(std::wstring& out) const;
  std::wstring decoded() const;

 private:
  const void* data_ = nullptr;
  std::size_t size_ = 0;
  bool isWide_ = false;
};

// One closed connection as read, without copies: numbers, and texts borrowed from the line
// (valid until the reader reads again). CiscoConnection is the same record with its own texts.
struct CiscoConnectionRow {
  double time = 0.0;
  double instant = 0.0;
  CiscoText messageCode;
  std::int32_t messageId = 0;
  CiscoText protocol;
  CiscoText internalInterface;
  CiscoText externalInterface;
  CiscoText faddrIP;
  std::int32_t faddrPort = CiscoConnection::kNoPort;
  CiscoText laddrIP;
  std::int32_t laddrPort = CiscoConnection::kNoPort;
  std::uint32_t connectionId = 0;
  std::int64_t duration = 0;
  std::uint64_t bytes = CiscoConnection::kNoBytes;
  std::int32_t direction = -1;
  std::int32_t dstIPExists = 0;

  void reset() { *this = CiscoConnectionRow(); }
  void swapSides();
  // The record with its texts decoded (the global address is never read: empty, no port).
  void copyTo(CiscoConnection& record) const;
  // Copies the texts into storage and borrows them from there, so the row outlives the line.
  void keepTextsIn(CiscoConnection& storage);
  // Makes copy this row with its texts borrowed from bytes and wide, which take the texts' bytes
  // and wide characters in place of what they held: a copy that outlives the line, in storage
  // that is reused from row to row.
  void copyKeepingTexts(CiscoConnectionRow& copy, std::string& bytes, std::wstring& wide) const;
};

class CCiscoPIXLogReaderBase {
 public:
  virtual ~CCiscoPIXLogReaderBase() = default;
  CCiscoPIXLogReaderBase(const CCiscoPIXLogReaderBase&) = delete;
  CCiscoPIXLogReaderBase& operator=(const CCiscoPIXLogReaderBase&) = delete;

  // Enters "inside" among the internal interface names. The open connections stay.
  virtual void reset();
  // Fills record with the next closed connection; false at the end of the input. With first
  // set, a reader over a table starts again at its first row.
  virtual bool readNext(CiscoConnection& record, bool first) = 0;
  // The same with the texts borrowed from the line just read (valid until the next read or
  // until the reader is destroyed); at the end of the input row is emptied and false returned.
  // Readers of files and tables read this way without copying texts; the default reads
  // through readNext into a record the reader keeps.
  virtual bool readNextRow(CiscoConnectionRow& row, bool first);

  // Parses currentLine into record; true when it is a Teardown of a known connection.
  bool parseLine(CiscoConnection& record);
  void setCurrentLine(std::wstring line) { currentLine_ = std::move(line); }
  const std::wstring& currentLine() const noexcept { return currentLine_; }

  const OpenConnectionTable& openConnections() const noexcept { return openConnections_; }
  // Empties the table of open connections and reads the next stamp as a log's first; called
  // when reading starts again at the first message. reset() leaves both as they are.
  void backToFirstMessage() {
    openConnections_.clear();
    clock_.restart();
  }
  // Lines that looked like messages but could not be read (bad header, time stamp or body).
  std::uint64_t malformedLineCount() const noexcept { return malformed_.count; }
  // Those lines, with where the first lies, and the counts of the lines passed over that are not
  // damaged: messages that are not connection messages (otherMessages), lines of other devices
  // or programs (otherDevices) and Teardowns without their Built (closingsWithoutOpening).
  const LinesLeftOut& malformedLines() const noexcept { return malformed_; }
  // What the stamps read so far said of the log's clock.
  std::vector<LogClockReading> clockReadings() const { return clock_.readings(); }
  // The clock the log's device keeps (log_clock.h), before the first message is read.
  void stateClock(const DeviceClock& clock, bool writtenOrder) { clock_.state(clock, writtenOrder); }
  bool isInternalInterface(std::wstring_view name) const;

 protected:
  explicit CCiscoPIXLogReaderBase(bool doReset,
                                  std::size_t openConnectionLimit = OpenConnectionTable::kDefaultCapacity);

  // Parse one line into row (its texts borrowed from line); true when it is a Teardown of a
  // known connection. A line of bytes is UTF-8 and gives the same row as its decoded text.
  bool parseLineBytes(std::string_view line, CiscoConnectionRow& row);
  bool parseWideLine(std::wstring_view line, CiscoConnectionRow& row);
  // readNext over readNextRow: the row's texts copied into record.
  bool readNextByRow(CiscoConnection& record, bool first);
  // Where the line being parsed lies; none by default.
  virtual InputPlace placeOfLine() const { return {}; }

  std::wstring currentLine_;

 private:
  // OtherMessage: a message read whole that is not a connection message (a denied connection,
  // say); OtherDevice: a line without the firewall's tag; ClosingWithoutOpening: a Teardown whose
  // Built was not read. Each is counted beside the malformed lines.
  enum class Parsed { Record, NoRecord, Malformed, Undecided, OtherMessage, OtherDevice, ClosingWithoutOpening };
  template <class Char>
  bool parseCounted(std::basic_string_view<Char> line, CiscoConnectionRow& row);
  template <class Char>
  Parsed parse(std::basic_string_view<Char> line, CiscoConnectionRow& row);
  template <class Char>
  Parsed parseHeader(std::basic_string_view<Char> line, CiscoConnectionRow& row,
                     std::basic_string_view<Char>& body);
  template <class Char>
  bool readTime(std::basic_string_view<Char> stamp, double& time);
  bool convertStamp(std::wstring_view stamp, double& value);
  bool convertStamp(std::string_view stamp, double& value);
  void rememberDay(std::string_view stamp);
  bool readSameDay(std::string_view stamp, double& value) const;
  template <class Char>
  Parsed builtMessage(std::basic_string_view<Char> body, std::basic_string_view<Char> protocol, bool endpoints,
                      bool pixForm);
  template <class Char>
  Parsed pixTeardown(std::basic_string_view<Char> body, CiscoConnectionRow& row);
  template <class Char>
  Parsed teardown(std::basic_string_view<Char> body, CiscoConnectionRow& row, bool udp);
  Parsed closeConnection(CiscoConnectionRow& row, bool udp);
  Parsed pairWithBuilt(CiscoConnectionRow& row);
  bool isInternal(const CiscoText& name);

  std::vector<std::wstring> internalInterfaces_;  // sorted ignoring case
  OpenConnectionTable openConnections_;
  LogClock clock_;
  LinesLeftOut malformed_;
  // Consecutive messages mostly share their time stamp: its text is converted once.
  template <class Char>
  struct StampCache {
    std::basic_string<Char> stamp;
    double time = 0.0;
    bool valid = false;
  };
  StampCache<wchar_t> wideStamp_;
  StampCache<char> byteStamp_;
  template <class Char>
  StampCache<Char>& stampCache() {
    if constexpr (std::is_same_v<Char, char>)
      return byteStamp_;
    else
      return wideStamp_;
  }
  // Stamps of one day differ in their clock only: the day's text and number are kept.
  std::string dayPrefix_;
  double dayValue_ = 0.0;
  bool dayValid_ = false;
  // A line whose header holds non-ASCII bytes is decoded whole and read as text: character
  // positions there decide where the time stamp ends.
  std::wstring decodedLine_;
  // Interface names seen lately with whether they are internal, so a name's bytes are decoded
  // and compared ignoring case once, not on every message.
  struct KnownInterface {
    std::string bytes;
    bool internal = false;
  };
  static constexpr std::size_t kKnownInterfaces = 8;
  KnownInterface knownInterfaces_[kKnownInterfaces];
  std::size_t knownInterfaceCount_ = 0;
  std::size_t nextKnownInterface_ = 0;
  std::wstring interfaceName_;
  CiscoConnectionRow row_;
  CiscoConnection heldRecord_;
};

// Reads the lines of a syslog file.
class CCiscoPIXLogReaderText final : public CCiscoPIXLogReaderBase {
 public:
  CCiscoPIXLogReaderText(std::shared_ptr<LineReader> lineReader, bool doReset,
                         std::size_t openConnectionLimit = OpenConnectionTable::kDefaultCapacity);
  // first is not used: the owner of the line reader moves it back itself.
  bool readNext(CiscoConnection& record, bool first) override;
  bool readNextRow(CiscoConnectionRow& row, bool first) override;

 private:
  InputPlace placeOfLine() const override { return lineReader_->lastLinePlace(); }

  std::shared_ptr<LineReader> lineReader_;
};

// Reads messages stored in a table with the columns "date_time" and "message" (any case): each
// row is read as the line "<date_time>: <message>", a date value written in the English (United
// States) form. Throws the processing error when a column is missing.
class CCiscoPIXLogReaderDS final : public CCiscoPIXLogReaderBase {
 public:
  CCiscoPIXLogReaderDS(std::shared_ptr<DataSource> input, bool doReset,
                       std::size_t openConnectionLimit = OpenConnectionTable::kDefaultCapacity);
  bool readNext(CiscoConnection& record, bool first) override;
  bool readNextRow(CiscoConnectionRow& row, bool first) override;

 private:
  InputPlace placeOfLine() const override { return {L"", tableRow_}; }

  std::shared_ptr<DataSource> input_;
  std::uint64_t tableRow_ = 0;  // the number (from the first) of the table's row read last
  std::int32_t dateIndex_ = -1;
  std::int32_t messageIndex_ = -1;
};

}  // namespace orvane
