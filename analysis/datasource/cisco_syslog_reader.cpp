#include "analysis/datasource/cisco_syslog_reader.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/datasource/format_scanner.h"
#include "analysis/datasource/raw_log_source.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

namespace {

bool lessNoCase(const std::wstring& a, const std::wstring& b) { return compareNoCase(a, b) < 0; }

// "interface:address/port" with anything after the port: the last '/' is followed by the port,
// the last ':' before it ends the interface name. Without '/', port keeps its value.
bool splitEndpoint(std::wstring_view text, std::wstring_view& interfaceName, std::wstring_view& address,
                   std::int32_t& port) {
  std::size_t end = text.size();
  const std::size_t slash = text.rfind(L'/');
  if (slash != std::wstring_view::npos) {
    FormatScanner scan(text.substr(slash + 1));
    if (!scan.integer(port)) return false;
    end = slash;
  }
  const std::size_t colon = end == 0 ? std::wstring_view::npos : text.rfind(L':', end - 1);
  if (colon == std::wstring_view::npos) return false;
  interfaceName = text.substr(0, colon);
  address = text.substr(colon + 1, end - colon - 1);
  return true;
}

bool parseEndpoint(std::wstring_view text, std::wstring& interfaceName, std::wstring& address,
                   std::int32_t& port) {
  std::wstring_view name, addressText;
  if (!splitEndpoint(text, name, addressText, port)) return false;
  interfaceName.assign(name);
  address.assign(addressText);
  return true;
}

// The common syslog stamp "Mmm d yyyy hh:mm:ss" (English month abbreviation), read without the
// general date parser; false for any other form, which the general parser then reads.
bool readSyslogStamp(std::wstring_view text, double& date) {
  static constexpr std::wstring_view kMonths[] = {L"jan", L"feb", L"mar", L"apr", L"may", L"jun",
                                                  L"jul", L"aug", L"sep", L"oct", L"nov", L"dec"};
  while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == L' ') text.remove_suffix(1);
  if (text.size() < 4 || text[3] != L' ') return false;
  SystemTime time;
  for (int m = 0; m < 12; ++m) {
    bool same = true;
    for (std::size_t i = 0; i < 3; ++i) same = same && static_cast<wchar_t>(text[i] | 0x20) == kMonths[m][i];
    if (same) time.month = m + 1;
  }
  if (time.month == 0) return false;
  FormatScanner scan(text.substr(4));
  std::wstring_view day, year, hour, minute, second;
  if (!(scan.digits(day) && day.size() <= 2 && scan.literal(L" ") && scan.digits(year) && year.size() == 4 &&
        scan.literal(L" ") && scan.digits(hour) && hour.size() <= 2 && scan.literal(L":") &&
        scan.digits(minute) && minute.size() <= 2 && scan.literal(L":") && scan.digits(second) &&
        second.size() <= 2 && scan.atEnd()))
    return false;
  auto number = [](std::wstring_view digits) {
    int value = 0;
    for (const wchar_t c : digits) value = value * 10 + (c - L'0');
    return value;
  };
  time.day = number(day);
  time.year = number(year);
  time.hour = number(hour);
  time.minute = number(minute);
  time.second = number(second);
  return systemTimeToVariantTime(time, date);
}

// "h:m:s" of a duration in seconds.
bool scanDuration(FormatScanner& scan, std::int64_t& seconds) {
  std::int32_t h = 0, m = 0, s = 0;
  if (!(scan.integer(h) && scan.literal(L":") && scan.integer(m) && scan.literal(L":") && scan.integer(s)))
    return false;
  seconds = std::int64_t{h} * 3600 + std::int64_t{m} * 60 + s;
  return true;
}

// Passes over groups such as " (LOCAL\user)": each a '(' after optional blanks, up to the next
// ')'. The scanner stays before the blanks that follow the last group. False when a group is
// not closed.
bool skipParenthesizedGroups(FormatScanner& scan) {
  for (;;) {
    const std::size_t before = scan.position();
    scan.skipSpaces();
    if (scan.atEnd() || scan.rest().front() != L'(') {
      scan.setPosition(before);
      return true;
    }
    const std::size_t close = scan.rest().find(L')');
    if (close == std::wstring_view::npos) return false;
    scan.setPosition(scan.position() + close + 1);
  }
}

bool isAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Length of " AM"/" PM" (blanks, then the marker, not followed by a letter) at the start of
// text; 0 when there is none.
std::size_t clockMarkerLength(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == L' ') ++i;
  if (i + 2 > text.size()) return 0;
  const wchar_t a = static_cast<wchar_t>(text[i] | 0x20);
  const wchar_t m = static_cast<wchar_t>(text[i + 1] | 0x20);
  if ((a != L'a' && a != L'p') || m != L'm') return 0;
  if (i + 2 < text.size() && isAsciiLetter(text[i + 2])) return 0;
  return i + 2;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void CiscoConnection::reset() {
  time = 0.0;
  messageCode.clear();
  messageId = 0;
  protocol.clear();
  internalInterface.clear();
  externalInterface.clear();
  faddrIP.clear();
  faddrPort = kNoPort;
  gaddrIP.clear();
  gaddrPort = kNoPort;
  laddrIP.clear();
  laddrPort = kNoPort;
  connectionId = 0;
  duration = 0;
  bytes = kNoBytes;
  direction = -1;
  dstIPExists = 0;
}

void CiscoConnection::swapSides() {
  internalInterface.swap(externalInterface);
  faddrIP.swap(laddrIP);
  std::swap(faddrPort, laddrPort);
}

// ---------------------------------------------------------------------------------------------

OpenConnectionTable::OpenConnectionTable(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void OpenConnectionTable::add(std::uint32_t connectionId, std::int32_t direction) {
  if (entries_.count(connectionId) != 0) return;
  if (entries_.size() >= capacity_) evictOldest();
  const std::uint64_t serial = nextSerial_++;
  entries_.emplace(connectionId, Entry{direction, serial});
  order_.emplace_back(connectionId, serial);
  if (order_.size() > 2 * capacity_ + 64) compactOrder();
}

bool OpenConnectionTable::take(std::uint32_t connectionId, std::int32_t& direction) {
  const auto found = entries_.find(connectionId);
  if (found == entries_.end()) return false;
  direction = found->second.direction;
  entries_.erase(found);
  return true;
}

void OpenConnectionTable::clear() {
  entries_.clear();
  order_.clear();
}

void OpenConnectionTable::evictOldest() {
  while (!order_.empty()) {
    const auto [id, serial] = order_.front();
    order_.pop_front();
    const auto found = entries_.find(id);
    if (found != entries_.end() && found->second.serial == serial) {
      entries_.erase(found);
      ++evicted_;
      return;
    }
  }
}

void OpenConnectionTable::compactOrder() {
  std::deque<std::pair<std::uint32_t, std::uint64_t>> live;
  for (const auto& item : order_) {
    const auto found = entries_.find(item.first);
    if (found != entries_.end() && found->second.serial == item.second) live.push_back(item);
  }
  order_.swap(live);
}

// ---------------------------------------------------------------------------------------------

CCiscoPIXLogReaderBase::CCiscoPIXLogReaderBase(bool doReset, std::size_t openConnectionLimit)
    : openConnections_(openConnectionLimit) {
  if (doReset) CCiscoPIXLogReaderBase::reset();
}

void CCiscoPIXLogReaderBase::reset() {
  const std::wstring inside = L"inside";
  internalInterfaces_.insert(
      std::upper_bound(internalInterfaces_.begin(), internalInterfaces_.end(), inside, lessNoCase), inside);
}

bool CCiscoPIXLogReaderBase::isInternalInterface(std::wstring_view name) const {
  return std::binary_search(internalInterfaces_.begin(), internalInterfaces_.end(), name,
                            NoCaseLess());
}

bool CCiscoPIXLogReaderBase::parseLine(CiscoConnection& record) {
  const std::wstring& line = currentLine_;
  if (line.empty() || line[0] == L'#' ||
      std::all_of(line.begin(), line.end(), [](wchar_t c) { return isScanSpace(c); }))
    return false;
  record.reset();
  const Parsed result = parse(record);
  if (result == Parsed::Malformed) ++malformedLines_;
  return result == Parsed::Record;
}

CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::parse(CiscoConnection& record) {
  std::wstring_view body;
  if (!parseHeader(currentLine_, record, body)) return Parsed::Malformed;
  switch (record.messageId) {
    case 302001: return builtMessage(body, L"TCP", false, true);
    case 302013: return builtMessage(body, L"TCP", true, false);
    case 302015: return builtMessage(body, L"UDP", true, false);
    case 302002: return pixTeardown(body, record);
    case 302014: return teardown(body, record, L"TCP");
    case 302016: return teardown(body, record, L"UDP");
    default: return Parsed::NoRecord;
  }
}

bool CCiscoPIXLogReaderBase::parseHeader(std::wstring_view line, CiscoConnection& record,
                                         std::wstring_view& body) {
  std::size_t start = 0;
  if (!line.empty() && line[0] == L'<') {
    const std::size_t close = line.find(L'>');
    if (close == std::wstring_view::npos) return false;
    start = close + 1;
  }
  const std::size_t percent = line.find(L'%', start);
  if (percent == std::wstring_view::npos || percent == start) return false;
  static constexpr std::wstring_view kTags[] = {L"%ASA-session-", L"%ASA-", L"%PIX-"};
  std::size_t tagLength = 0;
  for (const std::wstring_view tag : kTags) {
    if (line.substr(percent, tag.size()) == tag) {
      tagLength = tag.size();
      break;
    }
  }
  if (tagLength == 0) return false;

  // The stamp ends two characters behind the last ':' that lies three or more characters before
  // the tag (the seconds), plus a 12-hour clock marker when one follows.
  std::size_t stampEnd = percent;
  if (percent >= start + 3) {
    const std::size_t colon = line.rfind(L':', percent - 3);
    if (colon != std::wstring_view::npos && colon >= start) {
      stampEnd = std::min(colon + 3, percent);
      stampEnd += clockMarkerLength(line.substr(stampEnd, percent - stampEnd));
    }
  }
  if (!readTime(line.substr(start, stampEnd - start), record.time)) return false;

  const std::size_t severity = percent + tagLength;
  FormatScanner scan(line.substr(severity));
  while (!scan.atEnd() && scan.rest()[0] >= L'1' && scan.rest()[0] <= L'7') scan.setPosition(scan.position() + 1);
  if (scan.position() == 0 || !scan.literal(L"-")) return false;
  std::int32_t number = 0;
  if (!scan.integer(number)) return false;
  const std::size_t numberEnd = severity + scan.position();
  if (line.substr(numberEnd, 2) != L": ") return false;
  record.messageId = number;
  record.messageCode.assign(line.substr(percent + 1, numberEnd - percent - 1));
  body = line.substr(numberEnd + 2);
  return true;
}

bool CCiscoPIXLogReaderBase::readTime(std::wstring_view stamp, double& time) {
  if (lastStampValid_ && stamp == lastStamp_) {
    time = lastTime_;
    return true;
  }
  lastStamp_.assign(stamp);
  lastStampValid_ = false;
  double value = 0.0;
  if (!readSyslogStamp(stamp, value) && varDateFromStr(lastStamp_, conversionLocale(), 0, value) != S_OK)
    return false;
  lastTime_ = time = value;
  lastStampValid_ = true;
  return true;
}

CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::builtMessage(std::wstring_view body,
                                                                    const wchar_t* protocol,
                                                                    bool endpoints, bool pixForm) {
  FormatScanner scan(body);
  std::uint32_t id = 0;
  std::wstring_view directionWord;
  if (!(scan.literal(L"Built ") && scan.word(directionWord) && scan.literal(L" ") &&
        scan.literal(protocol) && scan.literal(L" connection") && scan.integer(id)))
    return Parsed::Malformed;
  std::wstring_view part;
  if (pixForm) {
    std::uint32_t port = 0;
    if (!(scan.literal(L" for faddr ") && scan.until(L'/', part) && scan.literal(L"/") &&
          scan.integer(port) && scan.literal(L" gaddr ") && scan.until(L' ', part) &&
          scan.literal(L" laddr ") && scan.until(L'/', part) && scan.literal(L"/") && scan.integer(port)))
      return Parsed::Malformed;
  } else if (endpoints) {
    // Read are the two endpoints, each up to the '(' of its mapped address. The "for" side's
    // mapped address is passed over to reach " to ", and newer firewalls put the user of the
    // connection behind it, "(LOCAL\user)". Whatever follows the "to" endpoint is not read.
    std::wstring_view forText, toText;
    std::uint64_t port = 0;
    if (!(scan.literal(L" for ") && scan.until(L'(', forText) && scan.literal(L"(") &&
          scan.until(L'/', part) && scan.literal(L"/") && scan.integer(port) && scan.literal(L")") &&
          skipParenthesizedGroups(scan) && scan.literal(L" to ") && scan.until(L'(', toText)))
      return Parsed::Malformed;
    std::wstring_view interfaceName, address;
    std::int32_t endpointPort = CiscoConnection::kNoPort;
    if (!splitEndpoint(forText, interfaceName, address, endpointPort) ||
        !splitEndpoint(toText, interfaceName, address, endpointPort))
      return Parsed::Malformed;
  }
  openConnections_.add(id, directionWord == L"outbound" ? 1 : 0);
  return Parsed::NoRecord;
}

CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::pixTeardown(std::wstring_view body,
                                                                   CiscoConnection& record) {
  FormatScanner scan(body);
  std::wstring_view foreign, global, local;
  std::uint32_t foreignPort = 0, localPort = 0;
  if (!(scan.literal(L"Teardown TCP connection") && scan.integer(record.connectionId) &&
        scan.literal(L" faddr ") && scan.until(L'/', foreign) && scan.literal(L"/") &&
        scan.integer(foreignPort) && scan.literal(L" gaddr ") && scan.until(L' ', global) &&
        scan.literal(L" laddr ") && scan.until(L'/', local) && scan.literal(L"/") &&
        scan.integer(localPort) && scan.literal(L" duration ") && scanDuration(scan, record.duration) &&
        scan.literal(L" bytes ") && scan.integer(record.bytes)))
    return Parsed::Malformed;
  if (foreignPort > 0x7fffffffu || localPort > 0x7fffffffu) return Parsed::Malformed;
  record.faddrIP.assign(foreign);
  record.faddrPort = static_cast<std::int32_t>(foreignPort);
  record.laddrIP.assign(local);
  record.laddrPort = static_cast<std::int32_t>(localPort);
  record.protocol = L"TCP";
  return pairWithBuilt(record);
}

CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::teardown(std::wstring_view body,
                                                                CiscoConnection& record,
                                                                const wchar_t* protocol) {
  FormatScanner scan(body);
  std::wstring_view forText, toText;
  if (!(scan.literal(L"Teardown ") && scan.literal(protocol) && scan.literal(L" connection") &&
        scan.integer(record.connectionId) && scan.literal(L" for ") && scan.until(L' ', forText) &&
        scan.literal(L" to ") && scan.until(L' ', toText) && scan.literal(L" duration ") &&
        scanDuration(scan, record.duration) && scan.literal(L" bytes ") && scan.integer(record.bytes)))
    return Parsed::Malformed;
  if (!parseEndpoint(forText, record.externalInterface, record.faddrIP, record.faddrPort) ||
      !parseEndpoint(toText, record.internalInterface, record.laddrIP, record.laddrPort))
    return Parsed::Malformed;
  if (!isInternalInterface(record.internalInterface) && isInternalInterface(record.externalInterface))
    record.swapSides();
  record.protocol = protocol;
  return pairWithBuilt(record);
}

CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::pairWithBuilt(CiscoConnection& record) {
  std::int32_t direction = -1;
  if (!openConnections_.take(record.connectionId, direction)) return Parsed::NoRecord;
  record.direction = direction;
  return record.direction != -1 ? Parsed::Record : Parsed::NoRecord;
}

// ---------------------------------------------------------------------------------------------

CCiscoPIXLogReaderText::CCiscoPIXLogReaderText(std::shared_ptr<LineReader> lineReader, bool doReset,
                                               std::size_t openConnectionLimit)
    : CCiscoPIXLogReaderBase(doReset, openConnectionLimit), lineReader_(std::move(lineReader)) {}

bool CCiscoPIXLogReaderText::readNext(CiscoConnection& record, bool) {
  while (lineReader_->readLine(currentLine_)) {
    if (parseLine(record)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The text of a cell; dates (always with their time, which the stamp must hold, also at
// midnight) and numbers in the fixed English (United States) form, which the time stamp is
// read in, whatever the user's locale. NULL and EMPTY give "". A cell without a text form ends
// the read with a ComError naming the column: every row of that column would fail alike.
void appendCellText(const Variant& value, const wchar_t* column, std::wstring& out) {
  const Variant& v = value.deref();
  if (v.isEmptyOrNull()) return;
  if (v.vt() == VT_BSTR) {
    out += v.bstr();
    return;
  }
  try {
    out += v.vt() == VT_DATE ? formatOleDateAndTime(v.date(), conversionLocale())
                             : toText(v, conversionLocale());
  } catch (const ComError& e) {
    throw ComError(e.hr(), L"The column '" + std::wstring(column) +
                               L"' of the stored Cisco log holds a value that cannot be read as text",
                   e.source());
  }
}

}  // namespace

CCiscoPIXLogReaderDS::CCiscoPIXLogReaderDS(std::shared_ptr<DataSource> input, bool doReset,
                                           std::size_t openConnectionLimit)
    : CCiscoPIXLogReaderBase(doReset, openConnectionLimit), input_(std::move(input)) {
  if (!input_) throw std::invalid_argument("A Cisco message reader needs an input source");
  FieldDescriptors columns;
  input_->fieldDescriptors(columns);
  dateIndex_ = columns.indexOf(L"date_time");
  messageIndex_ = columns.indexOf(L"message");
  if (dateIndex_ < 0 || messageIndex_ < 0) throwProcessingError();
}

bool CCiscoPIXLogReaderDS::readNext(CiscoConnection& record, bool first) {
  if (first) input_->moveNext(true);
  while (!input_->atEof()) {
    // Errors of the table (the database's) and cells without a text form end the read: only
    // lines that do not parse are passed over.
    currentLine_.clear();
    appendCellText(input_->getValueAt(dateIndex_), L"date_time", currentLine_);
    currentLine_ += L": ";
    appendCellText(input_->getValueAt(messageIndex_), L"message", currentLine_);
    const bool produced = parseLine(record);
    input_->moveNext(false);
    if (produced) return true;
  }
  return false;
}

}  // namespace orvane
