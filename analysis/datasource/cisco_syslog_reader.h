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
// A Built message is read as far as its direction word, number and endpoints go: a user named
// behind a mapped address, "(LOCAL\user)", and any text after the "to" endpoint are passed over.
//
// Damaged input never stops reading: a line that is not a connection message, a malformed
// message and a Teardown of an unknown connection are skipped (malformed ones are counted).
// The table of open connections is bounded: when a log keeps opening connections that are never
// torn down, the oldest entries are dropped (counted in evictedCount) instead of memory growing
// for ever. Going back to the first message empties the table (forgetOpenConnections): a
// Teardown near the start of a log must not pair with a Built read at its end in the previous
// pass, so every pass gives the same rows.
//
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/datasource/line_reader.h"

namespace orvane {

// One closed connection.
struct CiscoConnection {
  static constexpr std::int32_t kNoPort = -1024;
  static constexpr std::uint64_t kNoBytes = ~std::uint64_t{0};

  double time = 0.0;            // automation date of the Teardown message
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

// Connections whose Built message was read and whose Teardown was not, by connection number,
// in a table of bounded size.
class OpenConnectionTable {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

  explicit OpenConnectionTable(std::size_t capacity = kDefaultCapacity);

  // Enters a connection; a number already there keeps its first direction. When the table is
  // full the oldest entry is dropped first.
  void add(std::uint32_t connectionId, std::int32_t direction);
  // Removes the connection and gives its direction; false when it is not there.
  bool take(std::uint32_t connectionId, std::int32_t& direction);
  // Forgets every entry (the evicted count stays).
  void clear();

  std::size_t size() const noexcept { return entries_.size(); }
  std::size_t capacity() const noexcept { return capacity_; }
  // Entries dropped because the table was full.
  std::uint64_t evictedCount() const noexcept { return evicted_; }
  // Entries of the insertion-order queue, stale ones included: at most about twice size(),
  // so the memory follows the open connections, not the connections ever seen.
  std::size_t queuedCount() const noexcept { return order_.size(); }

 private:
  struct Entry {
    std::int32_t direction;
    std::uint64_t serial;
  };
  void evictOldest();
  void compactOrder();

  std::size_t capacity_;
  std::unordered_map<std::uint32_t, Entry> entries_;
  // Insertion order; entries taken since are skipped (their serial no longer matches).
  std::deque<std::pair<std::uint32_t, std::uint64_t>> order_;
  std::uint64_t nextSerial_ = 0;
  std::uint64_t evicted_ = 0;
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

  // Parses currentLine into record; true when it is a Teardown of a known connection.
  bool parseLine(CiscoConnection& record);
  void setCurrentLine(std::wstring line) { currentLine_ = std::move(line); }
  const std::wstring& currentLine() const noexcept { return currentLine_; }

  const OpenConnectionTable& openConnections() const noexcept { return openConnections_; }
  // Empties the table of open connections; called when reading starts again at the first
  // message. reset() leaves the table as it is.
  void forgetOpenConnections() { openConnections_.clear(); }
  // Lines that looked like messages but could not be read (bad header, time stamp or body).
  std::uint64_t malformedLineCount() const noexcept { return malformedLines_; }
  bool isInternalInterface(std::wstring_view name) const;

 protected:
  explicit CCiscoPIXLogReaderBase(bool doReset,
                                  std::size_t openConnectionLimit = OpenConnectionTable::kDefaultCapacity);

  std::wstring currentLine_;

 private:
  enum class Parsed { Record, NoRecord, Malformed };
  Parsed parse(CiscoConnection& record);
  bool parseHeader(std::wstring_view line, CiscoConnection& record, std::wstring_view& body);
  bool readTime(std::wstring_view stamp, double& time);
  Parsed builtMessage(std::wstring_view body, const wchar_t* protocol, bool endpoints, bool pixForm);
  Parsed pixTeardown(std::wstring_view body, CiscoConnection& record);
  Parsed teardown(std::wstring_view body, CiscoConnection& record, const wchar_t* protocol);
  Parsed pairWithBuilt(CiscoConnection& record);

  std::vector<std::wstring> internalInterfaces_;  // sorted ignoring case
  OpenConnectionTable openConnections_;
  std::uint64_t malformedLines_ = 0;
  // Consecutive messages mostly share their time stamp: its text is converted once.
  std::wstring lastStamp_;
  double lastTime_ = 0.0;
  bool lastStampValid_ = false;
};

// Reads the lines of a syslog file.
class CCiscoPIXLogReaderText final : public CCiscoPIXLogReaderBase {
 public:
  CCiscoPIXLogReaderText(std::shared_ptr<LineReader> lineReader, bool doReset,
                         std::size_t openConnectionLimit = OpenConnectionTable::kDefaultCapacity);
  // first is not used: the owner of the line reader moves it back itself.
  bool readNext(CiscoConnection& record, bool first) override;

 private:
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

 private:
  std::shared_ptr<DataSource> input_;
  std::int32_t dateIndex_ = -1;
  std::int32_t messageIndex_ = -1;
};

}  // namespace orvane
