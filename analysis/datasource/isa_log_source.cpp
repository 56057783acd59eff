#include "analysis/datasource/isa_log_source.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "analysis/datasource/format_scanner.h"
#include "analysis/datasource/plain_numbers.h"
#include "analysis/datasource/quoted_field_tokenizer.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/data_file_read.h"
#include "platform/win32/interruption.h"
#include "platform/win32/text_line_bound.h"

namespace orvane {

const std::array<const wchar_t*, 31> kIsaPlainFields = {
    L"computer", L"date", L"time", L"IP_protocol", L"source", L"destination",
    L"original_client_IP", L"source_network", L"destination_network", L"action", L"status",
    L"rule", L"application_protocol", L"bidirectional", L"bytes_sent",
    L"bytes_sent_intermediate", L"bytes_received", L"bytes_received_intermediate",
    L"connection_time", L"connection_time_intermediate", L"source_proxy",
    L"destination_proxy", L"source_name", L"destination_name", L"username", L"agent",
    L"session_ID", L"connection_ID", L"interface", L"IP_header", L"protocol_payload"};

namespace {

constexpr std::string_view kFieldsDirective = "#Fields:";
const LogSourceMessages kRawMessages{"attempt to read past the end of IsaIIS log",
                                     "Invalid index of column specified for IsaDataSourceRaw"};
const LogSourceMessages kMessages{"attempt to read past the end of IsaIIS log",
                                  "Invalid index of column specified for IsaDataSource"};

template <class Char>
std::basic_string_view<Char> dropLeadingSpace(std::basic_string_view<Char> field) {
  if (!field.empty() && field.front() == Char(' ')) field.remove_prefix(1);
  return field;
}

// Calls onField with each field of text split at delimiter (two adjacent delimiters give an
// empty field, one at the very end no empty last field) until it returns false; false when it
// did. Delimiters are found sixteen bytes at a time where the processor allows: fields are
// short, and a search call or a byte loop per field cost more than the splitting.
template <class OnField>
bool splitAt(std::string_view text, char delimiter, OnField onField) {
  std::size_t start = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(delimiter);
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))); mask != 0;
         mask &= mask - 1) {
      const std::size_t end = at + static_cast<std::size_t>(__builtin_ctz(mask));
      if (!onField(text.substr(start, end - start))) return false;
      start = end + 1;
    }
  }
#endif
  for (; at < text.size(); ++at) {
    if (text[at] != delimiter) continue;
    if (!onField(text.substr(start, at - start))) return false;
    start = at + 1;
  }
  return start >= text.size() || onField(text.substr(start));
}

bool isFieldsDirective(std::string_view line) {
  return line.substr(0, kFieldsDirective.size()) == kFieldsDirective;
}


// Calls onLine with every line of the file that begins with '#', as FgetsLineReader hands it
// out (a byte-order mark at offset 0 is no part of the first line; the CR and LF bytes that
// end a line are not part of it), until onLine returns false. Reads the descriptor as the line
// readers do (readDataFileAt, a run's Stop asked before each block), at offsets, so a stream over it is
// not moved. Only the directive lines are taken whole: the others are passed over by a search
// for the next '#' (rare in records) that stands at the start of a line, far faster than reading
// every line of a large log. Every line is held to the readers' bound all the same: a line can
// only be over it where it runs into a block from the one before or on into the next, so the
// first and the last line end of each block tell. A line longer than the bound throws as the
// readers' error does, naming path, once the bound and two bytes have come without a line end.
template <class OnLine>
void forEachDirectiveLine(int fd, const std::wstring& path, OnLine onLine) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  static_assert(kBlock <= kLongestTextLine, "a line within a block is never over the bound");
  std::vector<char> block(kBlock);
  std::string directive;
  bool inDirective = false;
  std::uint64_t lineStart = 0;  // the file offset of the line the last block ended in
  char before = '\n';  // the byte before the block: the file starts a line
  const auto overlong = [&] { throwOverlongLine(path, lineNumberAt(fd, lineStart)); };
  const auto finish = [&] {
    while (!directive.empty() && (directive.back() == '\r' || directive.back() == '\n')) directive.pop_back();
    const bool more = onLine(std::string_view(directive));
    directive.clear();
    inDirective = false;
    return more;
  };
  std::uint64_t offset = 0;
  for (;;) {
    throwIfInterruptionRequested();
    const std::size_t n = readDataFileAt(fd, offset, block.data(), block.size(), path);
    if (n == 0) break;
    const char* at = block.data();
    const char* const end = at + n;
    // The line that runs into this block ends at its first LF (its CR is the line end's).
    const auto* firstLf = static_cast<const char*>(std::memchr(at, '\n', n));
    const std::uint64_t runsTo = firstLf != nullptr ? offset + static_cast<std::uint64_t>(firstLf - at) : offset + n;
    const bool crEnded = firstLf != nullptr && (firstLf == at ? before : firstLf[-1]) == '\r';
    if (runsTo - lineStart > kLongestTextLine + (crEnded || firstLf == nullptr ? 1 : 0)) overlong();
    if (firstLf != nullptr) lineStart = offset + static_cast<std::uint64_t>(
                                            static_cast<const char*>(::memrchr(at, '\n', n)) - at) + 1;
    if (offset == 0 && std::string_view(at, n).substr(0, 3) == "\xEF\xBB\xBF") at += 3;
    const char* const start = at;
    offset += n;
    while (at < end) {
      if (inDirective) {
        const auto* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        const char* const stop = lf != nullptr ? lf : end;
        directive.append(at, stop);
        if (lf == nullptr) break;
        at = lf + 1;
        if (!finish()) return;
        continue;
      }
      const auto* hash = static_cast<const char*>(std::memchr(at, '#', static_cast<std::size_t>(end - at)));
      if (hash == nullptr) break;
      inDirective = (hash == start ? before : hash[-1]) == '\n';
      at = inDirective ? hash : hash + 1;
    }
    if (end > start) before = end[-1];
  }
  // The last line, ended by the file: a CR at its end is its own.
  if (offset - lineStart > kLongestTextLine) overlong();
  if (inDirective) finish();
}

enum Field {
  kDate, kTime, kProtocol, kSource, kDestination, kSourceNetwork, kDestinationNetwork, kAction,
  kBytesSent, kBytesReceived, kConnectionTime
};
// In the order of Field and of requiredColumns.
const wchar_t* const kRequired[] = {
    L"date", L"time", L"IP_protocol", L"source", L"destination", L"source_network",
    L"destination_network", L"action", L"bytes_sent", L"bytes_received", L"connection_time"};

// Reads "a<sep>b<sep>c" as scanf's "%d<sep>%d<sep>%d" does (text after c is ignored).
bool scanThree(std::string_view text, char separator, int& a, int& b, int& c) {
  const char separators[] = {separator, separator};
  int values[3];
  if (readPlainNumbers(text, std::string_view(separators, 2), values)) {
    a = values[0], b = values[1], c = values[2];
    return true;
  }
  ByteScanner scan(text);
  const std::string_view sep(&separator, 1);
  return scan.integer(a) && scan.literal(sep) && scan.integer(b) && scan.literal(sep) &&
         scan.integer(c);
}

// The position of the first c in a short text, or npos: a plain loop is faster than a search
// call over the few bytes of a field.
std::size_t findInField(std::string_view text, char c) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == c) return i;
  return std::string_view::npos;
}

// splitAddressPort of a field that is not "address:plain digits": brackets around an IPv6
// address, a bare IPv6 address, a port that is no plain number.
[[gnu::noinline]] bool splitOtherAddressPort(std::string_view text, std::string_view& address, std::int32_t& port) {
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = findInField(text, ']');
    if (close == std::string_view::npos || close == 1 || (close + 1 < text.size() && text[close + 1] != ':'))
      return false;
    address = text.substr(1, close - 1);
    if (close + 1 < text.size()) port = fieldDecimal(text.substr(close + 2));
    return true;
  }
  const std::size_t colon = findInField(text, ':');
  if (colon == std::string_view::npos) return false;
  if (findInField(text.substr(colon + 1), ':') != std::string_view::npos) {
    address = text;
    return true;
  }
  address = text.substr(0, colon);
  port = fieldDecimal(text.substr(colon + 1));
  return true;
}

// "address:port", the address whole: an IPv6 address is written "[2001:db8::1]:80" (or without
// ":80"), or bare ("2001:db8::1", more than one ':') as a client address without its port; port
// keeps its value where none is written. False when there is no ':', or the brackets are not
// closed, hold nothing or are followed by anything but ':'.
bool splitAddressPort(std::string_view text, std::string_view& address, std::int32_t& port) {
  // Mostly an address that holds no ':' and one to nine digits to the end: one pass.
  const char* const first = text.data();
  const char* const end = first + text.size();
  const char* colon = first;
  while (colon != end && *colon != ':') ++colon;
  if (colon != end && colon != first && *first != '[' && end - colon >= 2 && end - colon <= 10) {
    std::int32_t value = 0;
    const char* digit = colon + 1;
    for (; digit != end && isDecimalDigit(*digit); ++digit) value = value * 10 + (*digit - '0');
    if (digit == end) {
      address = std::string_view(first, static_cast<std::size_t>(colon - first));
      port = value;
      return true;
    }
  }
  return splitOtherAddressPort(text, address, port);
}

}  // namespace

std::vector<std::wstring> splitFieldList(const std::wstring& text, wchar_t delimiter) {
  std::vector<std::wstring> fields;
  QuotedFieldTokenizer tokens(text, delimiter);
  while (!tokens.atEnd())
    fields.push_back(spacesToUnderscores(std::wstring(dropLeadingSpace<wchar_t>(tokens.next()))));
  return fields;
}

// ---------------------------------------------------------------------------------------------

IsaDataSourceRaw::IsaDataSourceRaw(const std::wstring& path)
    : IsaDataSourceRaw(openLogStream(path, "Could not open IsaIIS log file"), path) {}

IsaDataSourceRaw::IsaDataSourceRaw(std::FILE* file, const std::wstring& path)
    : RawLogSource(std::make_unique<FgetsLineReader>(file, true, path), kRawMessages) {
  if (!readHeader(::fileno(file), path)) throwProcessingError();
}

bool IsaDataSourceRaw::readHeader(int fd, const std::wstring& path) {
  columns().clear();
  headerState_ = 2;
  bool read = true;
  forEachDirectiveLine(fd, path, [&](std::string_view bytes) {
    headerState_ = 1;
    if (!isFieldsDirective(bytes)) return true;
    fromUtf8(bytes, line_);
    const std::vector<std::wstring> names = splitFieldList(line_.substr(kFieldsDirective.size()), L'\t');
    if (names.empty()) {
      setErrorText("Incorrect IsaIIS entry:\n" + toUtf8(line_));
      return read = false;
    }
    for (const std::wstring& name : names)
      if (columns().indexOf(name) < 0) columns().push_back(FieldDescriptor(name, FieldType::forText()));
    return true;
  });
  if (!read) return false;
  if (headerState_ != 1) {
    for (const wchar_t* name : kIsaPlainFields) columns().push_back(FieldDescriptor(name, FieldType::forText()));
    usePlainFieldOrder();
  }
  return true;
}

void IsaDataSourceRaw::usePlainFieldOrder() {
  fieldOrder_.clear();
  for (std::size_t i = 0; i < kIsaPlainFields.size(); ++i) fieldOrder_.push_back(static_cast<int>(i));
}

void IsaDataSourceRaw::restart() {
  // A W3C pass must not read the records above the first "#Fields:" line with the list that
  // was in force at the end of the previous pass.
  if (headerState_ == 2) {
    usePlainFieldOrder();
  } else {
    fieldOrder_.clear();
  }
}

bool IsaDataSourceRaw::setFieldOrder(std::string_view bytes) {
  fieldOrder_.clear();
  fromUtf8(bytes, line_);
  for (const std::wstring& name : splitFieldList(line_, static_cast<wchar_t>(delimiter())))
    fieldOrder_.push_back(columns().indexOf(name));
  return !fieldOrder_.empty();
}

bool IsaDataSourceRaw::readRecord() {
  std::vector<std::string_view>& vals = values();
  std::string_view line;
  for (;;) {
    if (!reader().readLineBytes(line)) return false;
    if (line[0] == '#') {
      if (isFieldsDirective(line) && !setFieldOrder(line.substr(kFieldsDirective.size()))) countSkippedLine();
      continue;
    }
    if (fieldOrder_.empty()) {
      countSkippedLine();  // a record before any field list
      continue;
    }
    std::size_t stored = 0;
    bool damaged = false;
    auto store = [&](std::string_view field) {
      const int column = fieldOrder_[stored];
      if (column < 0) return false;
      vals[static_cast<std::size_t>(column)] = dropLeadingSpace(field);
      ++stored;
      return true;
    };
    if (line.find('"') == std::string_view::npos) {
      // No quoted field: the tokenizer's split is a plain split at the delimiter.
      splitAt(line, delimiter(), [&](std::string_view field) {
        if (stored == fieldOrder_.size()) return false;  // fields beyond the list are ignored
        damaged = !store(field);
        return !damaged;
      });
    } else {
      QuotedByteTokenizer tokens(line, delimiter());
      while (stored < fieldOrder_.size() && !tokens.atEnd()) {
        if (!store(tokens.next())) {
          damaged = true;
          break;
        }
      }
    }
    if (damaged || stored < fieldOrder_.size()) {
      countSkippedLine();
      clearValues();
      continue;
    }
    return true;
  }
}

// ---------------------------------------------------------------------------------------------

IsaDataSource::IsaDataSource(std::shared_ptr<DataSource> input, const CInterfaceChecker& checker,
                             const ColumnMappingData& mapping, IMappingTool* tool)
    : InterpretedLogSource(std::move(input), checker, mapping, kMessages) {
  bindOrThrow(tool);
}

void IsaDataSource::requiredColumns(std::vector<std::wstring>& names,
                                    std::vector<std::wstring>*) const {
  names.assign(std::begin(kRequired), std::end(kRequired));
}

void IsaDataSource::derivedColumns(std::vector<std::wstring>& names) const {
  names = {L"DayWeek", L"Hours", L"destination_port", L"source_port", L"TrafficType",
           L"evtDateTime", L"dstIPExists", L"Direction", L"evtDateTimeUTC"};
}

FieldDescriptors IsaDataSource::fixedColumns() const {
  const FieldType text = FieldType::forText();
  const FieldType number = FieldType::forLong();
  FieldDescriptors columns{{L"evtDateTime", FieldType::forDate()},
                           {L"IP_protocol", text},
                           {L"source", text},
                           {L"source_port", number},
                           {L"destination", text},
                           {L"destination_port", number},
                           {L"source_network", text},
                           {L"destination_network", text},
                           {L"action", text},
                           {L"bytes_sent", number},
                           {L"bytes_received", number},
                           {L"connection_time", number}};
  appendDerivedTail(columns);
  return columns;
}

int IsaDataSource::fieldHandler(const std::wstring& inputName) const {
  return nameIndex(inputName, kRequired);
}

bool IsaDataSource::isInternalNetwork(std::string_view name) const {
  return equalNoCaseUtf8(name, "Internal") || equalNoCaseUtf8(name, "Local Host");
}

IsaDataSource::RowResult IsaDataSource::readCurrentRow() {
  return readBoundFields([this](int field, std::string_view bytes) { return readField(field, bytes); });
}

void IsaDataSource::resetRecord() {
  Record& r = record_;
  r.year = 1900, r.month = 1, r.day = 1, r.hour = 0, r.minute = 0, r.second = 0;
  r.protocol = r.source = r.destination = r.sourceNetwork = r.destinationNetwork = r.action = TextSpan();
  r.sourcePort = 0;
  r.destinationPort = 0;
  r.bytesSent = r.bytesReceived = r.connectionTime = 0;
  eventTime_ = DateTime();
  direction_ = kDirectionUndefined;
  dstIPExists_ = 0;
}

IsaDataSource::FieldResult IsaDataSource::handleField(int field, std::string_view text) {
  return readField(field, text);
}

IsaDataSource::FieldResult IsaDataSource::readField(int field, std::string_view text) {
  Record& r = record_;
  switch (field) {
    case kDate: {
      int values[3];
      if (readFixedNumbers(text, "dddd-dd-dd", values)) {
        r.year = values[0], r.month = values[1], r.day = values[2];
        return FieldResult::Ok;
      }
      const bool ok = findInField(text, '/') != std::string_view::npos
                          ? scanThree(text, '/', r.month, r.day, r.year)
                          : scanThree(text, '-', r.year, r.month, r.day);
      return ok ? FieldResult::Ok : FieldResult::Malformed;
    }
    case kTime: {
      int values[3];
      if (readFixedNumbers(text, "dd:dd:dd", values)) {
        r.hour = values[0], r.minute = values[1], r.second = values[2];
        return FieldResult::Ok;
      }
      return scanThree(text, ':', r.hour, r.minute, r.second) ? FieldResult::Ok : FieldResult::Malformed;
    }
    case kProtocol:
      if (!equalNoCaseUtf8(text, "udp") && !equalNoCaseUtf8(text, "tcp")) return FieldResult::Rejected;
      r.protocol = keep(text);
      return FieldResult::Ok;
    case kSource:
    case kDestination: {
      std::string_view address;
      std::int32_t& port = field == kSource ? r.sourcePort : r.destinationPort;
      if (!splitAddressPort(text, address, port)) return FieldResult::Malformed;
      return keepAddress(address, field == kSource ? r.source : r.destination);
    }
    case kSourceNetwork: r.sourceNetwork = keep(text); return FieldResult::Ok;
    case kDestinationNetwork: r.destinationNetwork = keep(text); return FieldResult::Ok;
    case kAction:
      if (!equalNoCaseUtf8(text, "Terminate")) return FieldResult::Rejected;
      r.action = keep(text);
      return FieldResult::Ok;
    case kBytesSent: r.bytesSent = fieldDecimal(text); return FieldResult::Ok;
    case kBytesReceived: r.bytesReceived = fieldDecimal(text); return FieldResult::Ok;
    case kConnectionTime: r.connectionTime = fieldDecimal(text); return FieldResult::Ok;
    default: return FieldResult::Ok;
  }
}

void IsaDataSource::finishRow() {
  const Record& r = record_;
  SystemTime time;
  time.year = r.year, time.month = r.month, time.day = r.day;
  time.hour = r.hour, time.minute = r.minute, time.second = r.second;
  eventTime_ = eventTimeOf(time);
  const bool sourceInternal = isInternalNetwork(bytesOf(r.sourceNetwork));
  const bool destinationInternal = isInternalNetwork(bytesOf(r.destinationNetwork));
  dstIPExists_ = 0;
  if (sourceInternal && !destinationInternal) {
    direction_ = kDirectionOutbound;
  } else if (destinationInternal && !sourceInternal) {
    direction_ = kDirectionInbound;
    dstIPExists_ = trustedNotExcluded(bytesOf(r.destination)) ? 1 : 0;
  } else {
    direction_ = kDirectionUndefined;
  }
}

Variant IsaDataSource::fixedValue(std::int32_t index) const {
  const Record& r = record_;
  switch (index) {
    case 0: return derivedValue(Derived::EventTime);
    case 1: return textValue(r.protocol, index);
    case 2: return textValue(r.source, index);
    case 3: return Variant(r.sourcePort);
    case 4: return textValue(r.destination, index);
    case 5: return Variant(r.destinationPort);
    case 6: return textValue(r.sourceNetwork, index);
    case 7: return textValue(r.destinationNetwork, index);
    case 8: return textValue(r.action, index);
    case 9: return Variant(r.bytesSent);
    case 10: return Variant(r.bytesReceived);
    case 11: return Variant(r.connectionTime);
    default: return derivedTailValue(index - 12);
  }
}

}  // namespace orvane
