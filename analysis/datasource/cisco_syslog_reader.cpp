#include "analysis/datasource/cisco_syslog_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <type_traits>

#include "analysis/datasource/address_field.h"
#include "analysis/datasource/cisco_endpoint.h"
#include "analysis/datasource/cisco_usual_messages.h"
#include "analysis/datasource/format_scanner.h"
#include "analysis/datasource/log_field_bytes.h"
#include "analysis/datasource/raw_log_source.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

namespace {

bool lessNoCase(const std::wstring& a, const std::wstring& b) { return compareNoCase(a, b) < 0; }

// The fixed texts of the formats, in the character type of the line being read.
template <class Char>
constexpr std::basic_string_view<Char> formatText(std::string_view bytes, std::wstring_view wide) noexcept {
  if constexpr (std::is_same_v<Char, char>)
    return bytes;
  else
    return wide;
}
#define CISCO_TEXT(s) formatText<Char>(s, L"" s)

template <class Char>
using View = std::basic_string_view<Char>;

// Compared here rather than by memcmp: the prefixes are a few characters long.
template <class Char>
[[gnu::always_inline]] inline bool startsWith(View<Char> text, View<Char> prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (text[i] != prefix[i]) return false;
  return true;
}

// The scanner's general forms, out of line so that the fast paths below inline where they are
// used (a line takes some twenty of them).
template <class Char>
[[gnu::noinline]] bool scanLiteral(BasicFormatScanner<Char>& scan, View<Char> pattern) {
  return scan.literal(pattern);
}

template <class Char, class T>
[[gnu::noinline]] bool scanGeneralInteger(BasicFormatScanner<Char>& scan, T& value) {
  return scan.integer(value);
}

// scan.literal(pattern), first tried as the exact text: logs write every blank of a format as
// one space, and comparing the bytes at once costs a fraction of matching them one by one.
// The exact match is what literal does unless a blank ends the pattern and more white space
// follows it in the text, which literal would pass over too.
template <class Char>
[[gnu::always_inline]] inline bool scanText(BasicFormatScanner<Char>& scan, View<Char> pattern) {
  const View<Char> rest = scan.rest();
  const std::size_t n = pattern.size();
  if (!startsWith(rest, pattern)) return scanLiteral(scan, pattern);
  if (n > 0 && isScanSpace(pattern[n - 1]) && rest.size() > n && isScanSpace(rest[n]))
    return scanLiteral(scan, pattern);
  scan.setPosition(scan.position() + n);
  return true;
}

// scan.integer(value), first tried as white space and then a run of at most nine digits: no
// such number overflows any of the types read here, so the result is the same.
template <class Char, class T>
[[gnu::always_inline]] inline bool scanInteger(BasicFormatScanner<Char>& scan, T& value) {
  const View<Char> rest = scan.rest();
  std::size_t n = 0;
  while (n < rest.size() && isScanSpace(rest[n])) ++n;
  const std::size_t first = n;
  std::uint32_t magnitude = 0;
  while (n < rest.size() && n - first < 10 && isDecimalDigit(rest[n])) {
    magnitude = magnitude * 10 + static_cast<std::uint32_t>(rest[n] - Char('0'));
    ++n;
  }
  if (n > first && n - first <= 9 && (n == rest.size() || !isDecimalDigit(rest[n]))) {
    value = static_cast<T>(magnitude);
    scan.setPosition(scan.position() + n);
    return true;
  }
  return scanGeneralInteger(scan, value);
}

// scanUntil(scan, stop, out) inline, so the scanner stays in registers across a message's items.
template <class Char>
[[gnu::always_inline]] inline bool scanUntil(BasicFormatScanner<Char>& scan, Char stop, View<Char>& out) {
  const View<Char> rest = scan.rest();
  std::size_t n = rest.find(stop);
  if (n == View<Char>::npos) n = rest.size();
  if (n == 0) return false;
  out = rest.substr(0, n);
  scan.setPosition(scan.position() + n);
  return true;
}

// Where the last c before end lies in text; npos when there is none.
template <class Char>
std::size_t lastBefore(View<Char> text, Char c, std::size_t end) {
  if constexpr (std::is_same_v<Char, char>) {
    // The C library's backward search reads whole vector words at a time.
    const void* found = ::memrchr(text.data(), c, std::min(end, text.size()));
    return found == nullptr ? View<Char>::npos : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  } else {
    return end == 0 ? View<Char>::npos : text.rfind(c, end - 1);
  }
}

// An endpoint at the scanner (cisco_endpoint.h): "interface:address", then "/port" where a '/'
// follows (without one, port keeps its value), then, with identityGroups, the groups naming who
// opened the connection. False when it is malformed; the scanner then stands anywhere.
template <class Char>
bool scanEndpoint(BasicFormatScanner<Char>& scan, View<Char>& interfaceName, View<Char>& address,
                  std::int32_t& port, bool identityGroups) {
  CiscoEndpointHead<Char> head;
  std::size_t at = readCiscoEndpointHead(scan.text(), scan.position(), head);
  if (at == View<Char>::npos) return false;
  scan.setPosition(at);
  if (at < scan.text().size() && scan.text()[at] == Char('/')) {
    scan.setPosition(at + 1);
    if (!scanInteger(scan, port)) return false;
  }
  if (identityGroups) {
    at = skipCiscoIdentityGroups(scan.text(), scan.position());
    if (at == View<Char>::npos) return false;
    scan.setPosition(at);
  }
  interfaceName = head.interfaceName;
  address = head.address;
  return true;
}

template <class Char>
bool scanEndpoint(BasicFormatScanner<Char>& scan, CiscoText& interfaceName, CiscoText& address, std::int32_t& port) {
  View<Char> name, addressText;
  if (!scanEndpoint(scan, name, addressText, port, true)) return false;
  interfaceName.set(name);
  address.set(addressText);
  return true;
}

// The PIX form's global address "address/port", which is checked but not kept.
template <class Char>
bool isGlobalAddress(View<Char> text) {
  const std::size_t slash = lastBefore(text, Char('/'), text.size());
  if (slash == View<Char>::npos) return isAddressField(text);
  BasicFormatScanner<Char> scan(text.substr(slash + 1));
  std::int32_t port = 0;
  return scanInteger(scan, port) && scan.atEnd() && isAddressField(text.substr(0, slash));
}

// The common syslog stamp "Mmm d yyyy hh:mm:ss" (English month abbreviation), read without the
// general date parser; false for any other form, which the general parser then reads.
template <class Char>
bool readSyslogStamp(View<Char> text, double& date) {
  static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  while (!text.empty() && text.front() == Char(' ')) text.remove_prefix(1);
  while (!text.empty() && text.back() == Char(' ')) text.remove_suffix(1);
  if (text.size() < 4 || text[3] != Char(' ')) return false;
  SystemTime time;
  for (int m = 0; m < 12; ++m) {
    bool same = true;
    for (std::size_t i = 0; i < 3; ++i)
      same = same && static_cast<wchar_t>(static_cast<wchar_t>(text[i]) | 0x20) == static_cast<wchar_t>(kMonths[m][i]);
    if (same) time.month = m + 1;
  }
  if (time.month == 0) return false;
  BasicFormatScanner<Char> scan(text.substr(4));
  View<Char> day, year, hour, minute, second;
  if (!(scan.digits(day) && day.size() <= 2 && scanText(scan, CISCO_TEXT(" ")) && scan.digits(year) &&
        year.size() == 4 && scanText(scan, CISCO_TEXT(" ")) && scan.digits(hour) && hour.size() <= 2 &&
        scanText(scan, CISCO_TEXT(":")) && scan.digits(minute) && minute.size() <= 2 &&
        scanText(scan, CISCO_TEXT(":")) && scan.digits(second) && second.size() <= 2 && scan.atEnd()))
    return false;
  auto number = [](View<Char> digits) {
    int value = 0;
    for (const Char c : digits) value = value * 10 + (c - Char('0'));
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
template <class Char>
bool scanDuration(BasicFormatScanner<Char>& scan, std::int64_t& seconds) {
  std::int32_t h = 0, m = 0, s = 0;
  if (!(scanInteger(scan, h) && scanText(scan, CISCO_TEXT(":")) && scanInteger(scan, m) && scanText(scan, CISCO_TEXT(":")) &&
        scanInteger(scan, s)))
    return false;
  seconds = std::int64_t{h} * 3600 + std::int64_t{m} * 60 + s;
  return true;
}

template <class Char>
bool isAsciiLetter(Char c) {
  return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z'));
}

// Length of " AM"/" PM" (blanks, then the marker, not followed by a letter) at the start of
// text; 0 when there is none.
template <class Char>
std::size_t clockMarkerLength(View<Char> text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == Char(' ')) ++i;
  if (i + 2 > text.size()) return 0;
  const Char a = static_cast<Char>(text[i] | 0x20);
  const Char m = static_cast<Char>(text[i + 1] | 0x20);
  if ((a != Char('a') && a != Char('p')) || m != Char('m')) return 0;
  if (i + 2 < text.size() && isAsciiLetter(text[i + 2])) return 0;
  return i + 2;
}

template <class Char>
bool isBlankLine(View<Char> line) {
  return line.empty() || line[0] == Char('#') ||
         std::all_of(line.begin(), line.end(), [](Char c) { return isScanSpace(c); });
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void CiscoConnection::reset() {
  time = 0.0;
  instant = 0.0;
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

void CiscoText::decodeTo(std::wstring& out) const {
  if (isWide_)
    out.assign(wide());
  else
    fromUtf8(bytes(), out);
}

std::wstring CiscoText::decoded() const {
  std::wstring out;
  decodeTo(out);
  return out;
}

void CiscoConnectionRow::swapSides() {
  std::swap(internalInterface, externalInterface);
  std::swap(faddrIP, laddrIP);
  std::swap(faddrPort, laddrPort);
}

void CiscoConnectionRow::copyTo(CiscoConnection& record) const {
  record.time = time;
  record.instant = instant;
  messageCode.decodeTo(record.messageCode);
  record.messageId = messageId;
  protocol.decodeTo(record.protocol);
  internalInterface.decodeTo(record.internalInterface);
  externalInterface.decodeTo(record.externalInterface);
  faddrIP.decodeTo(record.faddrIP);
  record.faddrPort = faddrPort;
  record.gaddrIP.clear();
  record.gaddrPort = CiscoConnection::kNoPort;
  laddrIP.decodeTo(record.laddrIP);
  record.laddrPort = laddrPort;
  record.connectionId = connectionId;
  record.duration = duration;
  record.bytes = bytes;
  record.direction = direction;
  record.dstIPExists = dstIPExists;
}

void CiscoConnectionRow::keepTextsIn(CiscoConnection& storage) {
  copyTo(storage);
  messageCode.set(std::wstring_view(storage.messageCode));
  protocol.set(std::wstring_view(storage.protocol));
  internalInterface.set(std::wstring_view(storage.internalInterface));
  externalInterface.set(std::wstring_view(storage.externalInterface));
  faddrIP.set(std::wstring_view(storage.faddrIP));
  laddrIP.set(std::wstring_view(storage.laddrIP));
}

void CiscoConnectionRow::copyKeepingTexts(CiscoConnectionRow& copy, std::string& bytes, std::wstring& wide) const {
  static constexpr CiscoText CiscoConnectionRow::*kTexts[] = {
      &CiscoConnectionRow::messageCode,       &CiscoConnectionRow::protocol, &CiscoConnectionRow::internalInterface,
      &CiscoConnectionRow::externalInterface, &CiscoConnectionRow::faddrIP,  &CiscoConnectionRow::laddrIP};
  copy = *this;
  bytes.clear();
  wide.clear();
  std::size_t at[std::size(kTexts)];
  for (std::size_t t = 0; t < std::size(kTexts); ++t) {
    const CiscoText& text = this->*kTexts[t];
    if (text.isWide()) {
      at[t] = wide.size();
      wide += text.wide();
    } else {
      at[t] = bytes.size();
      bytes += text.bytes();
    }
  }
  // Borrowed only once both are filled: appending may move them.
  for (std::size_t t = 0; t < std::size(kTexts); ++t) {
    const CiscoText& text = this->*kTexts[t];
    CiscoText& kept = copy.*kTexts[t];
    if (text.isWide())
      kept.set(std::wstring_view(wide).substr(at[t], text.wide().size()));
    else
      kept.set(std::string_view(bytes).substr(at[t], text.bytes().size()));
  }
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
  knownInterfaceCount_ = 0;
  nextKnownInterface_ = 0;
}

bool CCiscoPIXLogReaderBase::isInternalInterface(std::wstring_view name) const {
  return std::binary_search(internalInterfaces_.begin(), internalInterfaces_.end(), name,
                            NoCaseLess());
}

bool CCiscoPIXLogReaderBase::isInternal(const CiscoText& name) {
  if (name.isWide()) return isInternalInterface(name.wide());
  const std::string_view bytes = name.bytes();
  for (std::size_t k = 0; k < knownInterfaceCount_; ++k)
    if (knownInterfaces_[k].bytes == bytes) return knownInterfaces_[k].internal;
  name.decodeTo(interfaceName_);
  const bool internal = isInternalInterface(interfaceName_);
  std::size_t at = knownInterfaceCount_;
  if (knownInterfaceCount_ < kKnownInterfaces) {
    ++knownInterfaceCount_;
  } else {
    at = nextKnownInterface_;
    nextKnownInterface_ = (nextKnownInterface_ + 1) % kKnownInterfaces;
  }
  KnownInterface& slot = knownInterfaces_[at];
  slot.bytes.assign(bytes);
  slot.internal = internal;
  return internal;
}

bool CCiscoPIXLogReaderBase::readNextRow(CiscoConnectionRow& row, bool first) {
  if (!readNext(heldRecord_, first)) {
    row.reset();
    return false;
  }
  row.time = heldRecord_.time;
  row.instant = heldRecord_.instant;
  row.messageCode.set(std::wstring_view(heldRecord_.messageCode));
  row.messageId = heldRecord_.messageId;
  row.protocol.set(std::wstring_view(heldRecord_.protocol));
  row.faddrPort = heldRecord_.faddrPort;
  row.laddrPort = heldRecord_.laddrPort;
  row.connectionId = heldRecord_.connectionId;
  row.duration = heldRecord_.duration;
  row.bytes = heldRecord_.bytes;
  row.direction = heldRecord_.direction;
  row.dstIPExists = heldRecord_.dstIPExists;
  row.internalInterface.set(std::wstring_view(heldRecord_.internalInterface));
  row.externalInterface.set(std::wstring_view(heldRecord_.externalInterface));
  row.faddrIP.set(std::wstring_view(heldRecord_.faddrIP));
  row.laddrIP.set(std::wstring_view(heldRecord_.laddrIP));
  return true;
}

bool CCiscoPIXLogReaderBase::readNextByRow(CiscoConnection& record, bool first) {
  if (!readNextRow(row_, first)) return false;
  row_.copyTo(record);
  return true;
}

bool CCiscoPIXLogReaderBase::parseLine(CiscoConnection& record) {
  if (isBlankLine(std::wstring_view(currentLine_))) return false;
  const bool produced = parseWideLine(currentLine_, row_);
  row_.copyTo(record);
  return produced;
}

bool CCiscoPIXLogReaderBase::parseLineBytes(std::string_view line, CiscoConnectionRow& row) {
  return parseCounted(line, row);
}

bool CCiscoPIXLogReaderBase::parseWideLine(std::wstring_view line, CiscoConnectionRow& row) {
  return parseCounted(line, row);
}

template <class Char>
bool CCiscoPIXLogReaderBase::parseCounted(View<Char> line, CiscoConnectionRow& row) {
  if (isBlankLine(line)) return false;
  // A line of text leaves in row what it held, as parseLine shows; rows of bytes are handed out
  // only as records, whose every field the Teardown sets, so they are not cleared line by line.
  if constexpr (!std::is_same_v<Char, char>) row.reset();
  Parsed result = parse(line, row);
  if constexpr (std::is_same_v<Char, char>) {
    if (result == Parsed::Undecided) {
      fromUtf8(line, decodedLine_);
      row.reset();
      result = parse(std::wstring_view(decodedLine_), row);
    }
  }
  switch (result) {
    case Parsed::Malformed: malformed_.countLine([this] { return placeOfLine(); }); break;
    case Parsed::OtherMessage: ++malformed_.otherMessages; break;
    case Parsed::OtherDevice: ++malformed_.otherDevices; break;
    case Parsed::ClosingWithoutOpening: ++malformed_.closingsWithoutOpening; break;
    default: break;
  }
  return result == Parsed::Record;
}

namespace {

// Whether the line carries the message tag of the firewalls this reader reads, wherever the
// syslog prefix before it ends: a line without one is another device's or program's.
template <class Char>
bool hasDeviceTag(View<Char> line) {
  return line.find(CISCO_TEXT("%ASA-")) != View<Char>::npos || line.find(CISCO_TEXT("%PIX-")) != View<Char>::npos;
}

}  // namespace

template <class Char>
CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::parse(View<Char> line, CiscoConnectionRow& row) {
  View<Char> body;
  const Parsed header = parseHeader(line, row, body);
  // A line the header of a firewall's message cannot be read from is damaged only when it is one:
  // the lines of a site's other devices and programs share the file.
  if (header == Parsed::Malformed && !hasDeviceTag(line)) return Parsed::OtherDevice;
  if (header != Parsed::Record) return header;
  switch (row.messageId) {
    case 302001: return builtMessage(body, CISCO_TEXT("TCP"), false, true);
    case 302013: return builtMessage(body, CISCO_TEXT("TCP"), true, false);
    case 302015: return builtMessage(body, CISCO_TEXT("UDP"), true, false);
    case 302002: return pixTeardown(body, row);
    case 302014: return teardown(body, row, false);
    case 302016: return teardown(body, row, true);
    default: return Parsed::OtherMessage;
  }
}

// Record when the header was read (body set), Malformed when not; Undecided for a line of
// bytes whose stamp or host holds non-ASCII bytes, to be read again decoded.
template <class Char>
CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::parseHeader(View<Char> line, CiscoConnectionRow& row,
                                                                   View<Char>& body) {
  std::size_t start = 0;
  if (!line.empty() && line[0] == Char('<')) {
    const std::size_t close = line.find(Char('>'));
    if (close == View<Char>::npos) return Parsed::Malformed;
    start = close + 1;
  }
  const std::size_t percent = line.find(Char('%'), start);
  if (percent == View<Char>::npos || percent == start) return Parsed::Malformed;
  // "%ASA-session-", else "%ASA-" or "%PIX-".
  const View<Char> tag = line.substr(percent);
  std::size_t tagLength = 0;
  if (startsWith(tag, CISCO_TEXT("%ASA-")))
    tagLength = startsWith(tag.substr(5), CISCO_TEXT("session-")) ? 13 : 5;
  else if (startsWith(tag, CISCO_TEXT("%PIX-")))
    tagLength = 5;
  if (tagLength == 0) return Parsed::Malformed;
  // Where the stamp ends is counted in characters: bytes count alike only when they are ASCII.
  if constexpr (std::is_same_v<Char, char>) {
    if (hasNonAsciiByte(line.substr(start, percent - start))) return Parsed::Undecided;
  }

  // The stamp ends two characters behind the last ':' that lies three or more characters before
  // the tag (the seconds), plus a 12-hour clock marker when one follows.
  std::size_t stampEnd = percent;
  if (percent >= start + 3) {
    const std::size_t colon = line.rfind(Char(':'), percent - 3);
    if (colon != View<Char>::npos && colon >= start) {
      stampEnd = std::min(colon + 3, percent);
      stampEnd += clockMarkerLength(line.substr(stampEnd, percent - stampEnd));
    }
  }
  if (!readTime(line.substr(start, stampEnd - start), row.time)) return Parsed::Malformed;
  row.instant = clock_.instantOf(row.time);

  const std::size_t severity = percent + tagLength;
  BasicFormatScanner<Char> scan(line.substr(severity));
  while (!scan.atEnd() && scan.rest()[0] >= Char('1') && scan.rest()[0] <= Char('7'))
    scan.setPosition(scan.position() + 1);
  if (scan.position() == 0 || !scanText(scan, CISCO_TEXT("-"))) return Parsed::Malformed;
  std::int32_t number = 0;
  if (!scanInteger(scan, number)) return Parsed::Malformed;
  const std::size_t numberEnd = severity + scan.position();
  if (line.substr(numberEnd, 2) != CISCO_TEXT(": ")) return Parsed::Malformed;
  row.messageId = number;
  row.messageCode.set(line.substr(percent + 1, numberEnd - percent - 1));
  body = line.substr(numberEnd + 2);
  return Parsed::Record;
}

template <class Char>
bool CCiscoPIXLogReaderBase::readTime(View<Char> stamp, double& time) {
  StampCache<Char>& cache = stampCache<Char>();
  if (cache.valid && stamp == cache.stamp) {
    time = cache.time;
    return true;
  }
  cache.stamp.assign(stamp);
  cache.valid = false;
  double value = 0.0;
  if (!convertStamp(stamp, value)) return false;
  cache.time = time = value;
  cache.valid = true;
  return true;
}

bool CCiscoPIXLogReaderBase::convertStamp(std::wstring_view stamp, double& value) {
  return readSyslogStamp(stamp, value) || varDateFromStr(std::wstring(stamp), conversionLocale(), 0, value) == S_OK;
}

bool CCiscoPIXLogReaderBase::convertStamp(std::string_view stamp, double& value) {
  if (readSameDay(stamp, value)) return true;
  if (readSyslogStamp(stamp, value)) {
    rememberDay(stamp);
    return true;
  }
  return varDateFromStr(fromUtf8(stamp), conversionLocale(), 0, value) == S_OK;
}

namespace {

// Where a stamp ending in " hh:mm:ss" has its clock; npos for other stamps.
std::size_t clockStart(std::string_view stamp) {
  if (stamp.size() < 9) return std::string_view::npos;
  const std::size_t at = stamp.size() - 8;
  const char* c = stamp.data() + at;
  if (stamp[at - 1] != ' ' || c[2] != ':' || c[5] != ':') return std::string_view::npos;
  for (const int k : {0, 1, 3, 4, 6, 7})
    if (!isDecimalDigit(c[k])) return std::string_view::npos;
  return at;
}

}  // namespace

void CCiscoPIXLogReaderBase::rememberDay(std::string_view stamp) {
  dayValid_ = false;
  const std::size_t clock = clockStart(stamp);
  if (clock == std::string_view::npos) return;
  dayPrefix_.assign(stamp.substr(0, clock));
  // Midnight of the day is the day's number itself, as the conversion of any time adds to it.
  if (readSyslogStamp(std::string_view(dayPrefix_ + "00:00:00"), dayValue_)) dayValid_ = true;
}

// A stamp of the day read last, but for its clock, converted as readSyslogStamp does
// (systemTimeToVariantTime: the day's number, then the time of day as a fraction added away
// from zero) without parsing the date again.
bool CCiscoPIXLogReaderBase::readSameDay(std::string_view stamp, double& value) const {
  if (!dayValid_) return false;
  const std::size_t clock = clockStart(stamp);
  if (clock == std::string_view::npos || stamp.substr(0, clock) != dayPrefix_) return false;
  const char* c = stamp.data() + clock;
  const int hour = (c[0] - '0') * 10 + (c[1] - '0');
  const int minute = (c[3] - '0') * 10 + (c[4] - '0');
  const int second = (c[6] - '0') * 10 + (c[7] - '0');
  if (hour > 23 || minute > 59 || second > 59) return false;
  const double fraction = ((hour * 60.0 + minute) * 60.0 + second) / 86400.0;
  value = dayValue_ >= 0 ? dayValue_ + fraction : dayValue_ - fraction;
  return true;
}

template <class Char>
CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::builtMessage(View<Char> body, View<Char> protocol,
                                                                    bool endpoints, bool pixForm) {
  std::uint32_t id = 0;
  if constexpr (std::is_same_v<Char, char>) {
    bool outbound = false;
    if (endpoints && readUsualBuilt(body, protocol == CISCO_TEXT("UDP"), id, outbound)) {
      openConnections_.add(id, outbound ? 1 : 0);
      return Parsed::NoRecord;
    }
  }
  BasicFormatScanner<Char> scan(body);
  View<Char> directionWord;
  if (!(scanText(scan, CISCO_TEXT("Built ")) && scan.word(directionWord) && scanText(scan, CISCO_TEXT(" ")) &&
        scanText(scan, protocol) && scanText(scan, CISCO_TEXT(" connection")) && scanInteger(scan, id)))
    return Parsed::Malformed;
  View<Char> part;
  if (pixForm) {
    std::uint32_t port = 0;
    View<Char> foreign, global;
    if (!(scanText(scan, CISCO_TEXT(" for faddr ")) && scanUntil(scan, Char('/'), foreign) && scanText(scan, CISCO_TEXT("/")) &&
          scanInteger(scan, port) && scanText(scan, CISCO_TEXT(" gaddr ")) && scanUntil(scan, Char(' '), global) &&
          scanText(scan, CISCO_TEXT(" laddr ")) && scanUntil(scan, Char('/'), part) && scanText(scan, CISCO_TEXT("/")) &&
          scanInteger(scan, port) && isAddressField(foreign) && isAddressField(part) && isGlobalAddress(global)))
      return Parsed::Malformed;
  } else if (endpoints) {
    // Read are the two endpoints, the "for" side's mapped address and the identity groups behind
    // it, to reach " to ". Behind the "to" endpoint the identity groups (its mapped address
    // among them) must be whole, as in its Teardown; other text behind them is not read
    // (cisco_endpoint.h).
    View<Char> interfaceName, address;
    std::int32_t endpointPort = CiscoConnection::kNoPort;
    std::uint64_t port = 0;
    if (!(scanText(scan, CISCO_TEXT(" for ")) && scanEndpoint(scan, interfaceName, address, endpointPort, false) &&
          scanText(scan, CISCO_TEXT(" (")) && scanUntil(scan, Char('/'), part) && scanText(scan, CISCO_TEXT("/")) &&
          scanInteger(scan, port) && scanText(scan, CISCO_TEXT(")")) && isAddressField(part)))
      return Parsed::Malformed;
    const std::size_t groupsEnd = skipCiscoIdentityGroups(body, scan.position());
    if (groupsEnd == View<Char>::npos) return Parsed::Malformed;
    scan.setPosition(groupsEnd);
    if (!(scanText(scan, CISCO_TEXT(" to ")) && scanEndpoint(scan, interfaceName, address, endpointPort, false) &&
          hasWholeCiscoIdentityGroups(body, scan.position())))
      return Parsed::Malformed;
  }
  openConnections_.add(id, directionWord == CISCO_TEXT("outbound") ? 1 : 0);
  return Parsed::NoRecord;
}

template <class Char>
CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::pixTeardown(View<Char> body, CiscoConnectionRow& row) {
  row.internalInterface.clear();
  row.externalInterface.clear();
  BasicFormatScanner<Char> scan(body);
  View<Char> foreign, global, local;
  std::uint32_t foreignPort = 0, localPort = 0;
  if (!(scanText(scan, CISCO_TEXT("Teardown TCP connection")) && scanInteger(scan, row.connectionId) &&
        scanText(scan, CISCO_TEXT(" faddr ")) && scanUntil(scan, Char('/'), foreign) && scanText(scan, CISCO_TEXT("/")) &&
        scanInteger(scan, foreignPort) && scanText(scan, CISCO_TEXT(" gaddr ")) && scanUntil(scan, Char(' '), global) &&
        scanText(scan, CISCO_TEXT(" laddr ")) && scanUntil(scan, Char('/'), local) && scanText(scan, CISCO_TEXT("/")) &&
        scanInteger(scan, localPort) && scanText(scan, CISCO_TEXT(" duration ")) && scanDuration(scan, row.duration) &&
        scanText(scan, CISCO_TEXT(" bytes ")) && scanInteger(scan, row.bytes)))
    return Parsed::Malformed;
  if (foreignPort > 0x7fffffffu || localPort > 0x7fffffffu) return Parsed::Malformed;
  if (!isAddressField(foreign) || !isAddressField(local) || !isGlobalAddress(global)) return Parsed::Malformed;
  row.faddrIP.set(foreign);
  row.faddrPort = static_cast<std::int32_t>(foreignPort);
  row.laddrIP.set(local);
  row.laddrPort = static_cast<std::int32_t>(localPort);
  row.protocol.set(std::wstring_view(L"TCP"));
  return pairWithBuilt(row);
}

template <class Char>
CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::teardown(View<Char> body, CiscoConnectionRow& row,
                                                                bool udp) {
  row.faddrPort = CiscoConnection::kNoPort;
  row.laddrPort = CiscoConnection::kNoPort;
  if constexpr (std::is_same_v<Char, char>) {
    UsualTeardown read;
    if (readUsualTeardown(body, udp, read)) {
      row.connectionId = read.id;
      row.externalInterface.set(read.from.interfaceName);
      row.faddrIP.set(read.from.address);
      row.faddrPort = read.from.port;
      row.internalInterface.set(read.to.interfaceName);
      row.laddrIP.set(read.to.address);
      row.laddrPort = read.to.port;
      row.duration = read.duration;
      row.bytes = read.bytes;
      return closeConnection(row, udp);
    }
  }
  BasicFormatScanner<Char> scan(body);
  if (!(scanText(scan, CISCO_TEXT("Teardown ")) && scanText(scan, udp ? CISCO_TEXT("UDP") : CISCO_TEXT("TCP")) &&
        scanText(scan, CISCO_TEXT(" connection")) && scanInteger(scan, row.connectionId) &&
        scanText(scan, CISCO_TEXT(" for ")) &&
        scanEndpoint(scan, row.externalInterface, row.faddrIP, row.faddrPort) && scanText(scan, CISCO_TEXT(" to ")) &&
        scanEndpoint(scan, row.internalInterface, row.laddrIP, row.laddrPort) &&
        scanText(scan, CISCO_TEXT(" duration ")) && scanDuration(scan, row.duration) &&
        scanText(scan, CISCO_TEXT(" bytes ")) && scanInteger(scan, row.bytes)))
    return Parsed::Malformed;
  return closeConnection(row, udp);
}

// A Teardown read: its sides put in order, then paired with its Built message.
CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::closeConnection(CiscoConnectionRow& row, bool udp) {
  if (!isInternal(row.internalInterface) && isInternal(row.externalInterface)) row.swapSides();
  row.protocol.set(std::wstring_view(udp ? L"UDP" : L"TCP"));
  return pairWithBuilt(row);
}

CCiscoPIXLogReaderBase::Parsed CCiscoPIXLogReaderBase::pairWithBuilt(CiscoConnectionRow& row) {
  std::int32_t direction = -1;
  if (!openConnections_.take(row.connectionId, direction)) return Parsed::ClosingWithoutOpening;
  row.direction = direction;
  row.dstIPExists = 0;
  return row.direction != -1 ? Parsed::Record : Parsed::NoRecord;
}

#undef CISCO_TEXT

// ---------------------------------------------------------------------------------------------

CCiscoPIXLogReaderText::CCiscoPIXLogReaderText(std::shared_ptr<LineReader> lineReader, bool doReset,
                                               std::size_t openConnectionLimit)
    : CCiscoPIXLogReaderBase(doReset, openConnectionLimit), lineReader_(std::move(lineReader)) {}

bool CCiscoPIXLogReaderText::readNext(CiscoConnection& record, bool first) { return readNextByRow(record, first); }

bool CCiscoPIXLogReaderText::readNextRow(CiscoConnectionRow& row, bool) {
  std::string_view line;
  while (lineReader_->readLineBytes(line)) {
    if (parseLineBytes(line, row)) return true;
  }
  row.reset();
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

bool CCiscoPIXLogReaderDS::readNext(CiscoConnection& record, bool first) { return readNextByRow(record, first); }

bool CCiscoPIXLogReaderDS::readNextRow(CiscoConnectionRow& row, bool first) {
  if (first) {
    input_->moveNext(true);
    tableRow_ = 0;
  }
  while (!input_->atEof()) {
    ++tableRow_;
    // Errors of the table (the database's) and cells without a text form end the read: only
    // lines that do not parse are passed over.
    currentLine_.clear();
    appendCellText(input_->getValueAt(dateIndex_), L"date_time", currentLine_);
    currentLine_ += L": ";
    appendCellText(input_->getValueAt(messageIndex_), L"message", currentLine_);
    const bool produced = parseWideLine(currentLine_, row);
    input_->moveNext(false);
    if (produced) return true;
  }
  row.reset();
  return false;
}

}  // namespace orvane
