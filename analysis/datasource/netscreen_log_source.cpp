#include "analysis/datasource/netscreen_log_source.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "analysis/base/parse_error.h"
#include "analysis/datasource/format_scanner.h"
#include "analysis/datasource/plain_numbers.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

namespace {

const LogSourceMessages kRawMessages{"attempt to read past the end of NetScreenRaw log",
                                     "Invalid index of column specified for NetScreenDataSourceRaw"};
const LogSourceMessages kMessages{"attempt to read past the end of NetScreen log",
                                  "Invalid index of column specified for NetScreenDataSource"};
const char* const kInvalidHeader = "Invalid column names header.";

enum Field {
  kStartTime, kService, kProto, kSrcZone, kDstZone, kAction, kSent, kRcvd, kSrc, kDst, kSrcPort,
  kDstPort
};
// In the order of Field and of requiredColumns.
const wchar_t* const kRequired[] = {L"start_time", L"service", L"proto", L"src_zone",
                                    L"dst_zone", L"action", L"sent", L"rcvd",
                                    L"src", L"dst", L"src_port", L"dst_port"};
constexpr int kIgnoredKey = -1;
// Keys are remembered as written so that a log's keys are looked up once; a log with ever new
// keys must not grow the cache without end.
constexpr std::size_t kMaxCachedKeys = 4096;
// Pairs whose position is remembered with their key (a traffic message has about twenty).
constexpr std::size_t kMaxKeyOrder = 64;

std::unique_ptr<LineReader> openNetScreenLog(const std::wstring& path) {
  return std::make_unique<FgetsLineReader>(openLogStream(path, "Could not open NetScreenRaw log file"), true, path);
}

}  // namespace

namespace {

// The texts the pair reader looks for, in the character type read.
template <class Char>
struct PairTexts;
template <>
struct PairTexts<wchar_t> {
  static constexpr std::wstring_view kProtoPair = L" proto=";
  static constexpr std::wstring_view kMarker = kNetScreenTrafficMarker;
};
template <>
struct PairTexts<char> {
  static constexpr std::string_view kProtoPair = " proto=";
  static constexpr std::string_view kMarker = "system-notification-00257";
};

// Whether a key as written is "service": blanks of a key, which become underscores, can match
// no letter of it either way.
bool isServiceKey(std::wstring_view key) { return equalNoCase(key, L"service"); }
bool isServiceKey(std::string_view key) { return equalNoCaseUtf8(key, "service"); }

std::uint64_t wordAt(const char* at) noexcept {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// a == b for the few bytes of a key, compared a word at a time (overlapping words for the
// tail) rather than byte by byte or by a library call.
bool sameShortBytes(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const auto half = [](const char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8)
      if (wordAt(a.data() + i) != wordAt(b.data() + i)) return false;
    return wordAt(a.data() + n - 8) == wordAt(b.data() + n - 8);
  }
  if (n >= 4) return half(a.data()) == half(b.data()) && half(a.data() + n - 4) == half(b.data() + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// sameShortBytes out of line, for the keys and message ends that words do not fit.
[[gnu::noinline]] bool sameKeyBytes(std::string_view a, std::string_view b) noexcept { return sameShortBytes(a, b); }

// The position of the first c at or after position, or the text's size. Keys and values are
// short: a plain loop finds their ends faster than a search call.
template <class Char>
std::size_t scanTo(std::basic_string_view<Char> text, std::size_t position, Char c) {
  while (position < text.size() && text[position] != c) ++position;
  return position;
}

// The byte by byte search of readRawPair.
template <class Char>
struct PlainSearch {
  std::basic_string_view<Char> text;
  std::size_t to(std::size_t position, Char c) const { return scanTo(text, position, c); }
};

// The same by the C library's search, which reads a vector word at a time: a message's values
// are short and most are found with one word read, cheaper than finding every separator of the
// message beforehand.
struct LibrarySearch {
  std::string_view text;
  std::size_t to(std::size_t position, char c) const {
    if (position >= text.size()) return text.size();
    const void* found = std::memchr(text.data() + position, c, text.size() - position);
    return found == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  }
};

// How readRawPair finds a key when nothing is known of the keys beforehand: up to the next '=',
// then compared with "service".
struct UnknownKeys {
  template <class Char, class Search>
  std::size_t keyEnd(std::basic_string_view<Char>, std::size_t position, const Search& search) const {
    return search.to(position, Char('='));
  }
  template <class Char>
  bool isService(std::basic_string_view<Char> key) const {
    return isServiceKey(key);
  }
};

// readKeyValue with the key as written (blanks not yet underscores); search finds the next
// separator of text. keys finds the '=' that ends the key at position (keyEnd: the first one
// there, or the text's size), then tells whether the key found is "service" (isService).
template <class Char, class Search, class Keys = UnknownKeys>
std::size_t readRawPair(std::basic_string_view<Char> text, std::size_t position, std::basic_string_view<Char>& key,
                        std::basic_string_view<Char>& value, const Search& search, Keys&& keys = Keys()) {
  constexpr std::size_t npos = std::basic_string_view<Char>::npos;
  key = {};
  value = {};
  while (position < text.size() && text[position] == Char(' ')) ++position;
  if (position >= text.size()) return npos;
  const std::size_t equals = keys.keyEnd(text, position, search);
  if (equals == text.size() || equals == position) return npos;
  key = text.substr(position, equals - position);
  const bool serviceKey = keys.isService(key);
  std::size_t next;
  const std::size_t valueStart = equals + 1;
  if (valueStart < text.size() && text[valueStart] == Char('"')) {
    const std::size_t close = search.to(valueStart + 1, Char('"'));
    value = text.substr(valueStart + 1, close - valueStart - 1);
    next = close == text.size() ? text.size() : close + 1;
  } else {
    std::size_t end = search.to(valueStart, Char(' '));
    if (serviceKey) {
      // A service name may hold blanks: it is taken whole when proto follows it.
      constexpr auto proto = PairTexts<Char>::kProtoPair;
      for (std::size_t blank = end; blank < text.size(); blank = search.to(blank + 1, Char(' '))) {
        if (text.substr(blank, proto.size()) == proto) {
          end = blank;
          break;
        }
      }
    }
    value = text.substr(valueStart, end - valueStart);
    next = end;
  }
  return value.empty() ? npos : next;
}

template <class Char>
std::size_t readPair(std::basic_string_view<Char> text, std::size_t position, std::basic_string<Char>& key,
                     std::basic_string_view<Char>& value) {
  std::basic_string_view<Char> written;
  position = readRawPair(text, position, written, value, PlainSearch<Char>{text});
  key.assign(written);
  std::replace(key.begin(), key.end(), Char(' '), Char('_'));
  return position;
}

template <class Char>
std::size_t pairsStart(std::basic_string_view<Char> text) {
  constexpr std::size_t npos = std::basic_string_view<Char>::npos;
  const std::size_t marker = text.find(PairTexts<Char>::kMarker);
  if (marker == npos) return npos;
  std::size_t colon = text.find(Char(':'), marker + PairTexts<Char>::kMarker.size());
  if (colon == npos) return text.size();
  ++colon;
  while (colon < text.size() && text[colon] == Char(' ')) ++colon;
  return colon;
}

}  // namespace

std::size_t readKeyValue(std::wstring_view text, std::size_t position, std::wstring& key,
                         std::wstring_view& value) {
  return readPair(text, position, key, value);
}

std::size_t readKeyValue(std::string_view text, std::size_t position, std::string& key,
                         std::string_view& value) {
  return readPair(text, position, key, value);
}

std::size_t netScreenPairsStart(std::wstring_view text) { return pairsStart(text); }

std::size_t netScreenPairsStart(std::string_view text) { return pairsStart(text); }

// ---------------------------------------------------------------------------------------------

NetScreenDataSourceRaw::NetScreenDataSourceRaw(const std::wstring& path)
    : RawLogSource(openNetScreenLog(path), kRawMessages) {
  columns().push_back(FieldDescriptor(L"message", FieldType::forText()));
}

bool NetScreenDataSourceRaw::readRecord() {
  std::string_view line;
  if (!reader().readLineBytes(line)) return false;
  values()[0] = line;
  return true;
}

// ---------------------------------------------------------------------------------------------

NetScreenDataSource::NetScreenDataSource(std::shared_ptr<DataSource> input,
                                         const CInterfaceChecker& checker,
                                         const ColumnMappingData& mapping, IMappingTool* tool)
    : InterpretedLogSource(std::move(input), checker, mapping, kMessages) {
  bindOrThrow(tool);
}

void NetScreenDataSource::requiredColumns(std::vector<std::wstring>& names,
                                          std::vector<std::wstring>* optionalNames) const {
  names.assign(std::begin(kRequired), std::end(kRequired));
  if (optionalNames != nullptr) *optionalNames = {L"message"};
}

void NetScreenDataSource::derivedColumns(std::vector<std::wstring>& names) const {
  names = {L"DayWeek", L"Hours", L"TrafficType", L"evtDateTime", L"dstIPExists", L"Direction", L"evtDateTimeUTC"};
}

FieldDescriptors NetScreenDataSource::fixedColumns() const {
  const FieldType text = FieldType::forText();
  const FieldType number = FieldType::forLong();
  FieldDescriptors columns{{L"evtDateTime", FieldType::forDate()},
                           {L"Service", text},
                           {L"Proto", number},
                           {L"Src_zone", text},
                           {L"Dst_zone", text},
                           {L"Action", text},
                           {L"Sent", number},
                           {L"Rcvd", number},
                           {L"Src", text},
                           {L"Dst", text},
                           {L"Src_port", number},
                           {L"Dst_port", number}};
  appendDerivedTail(columns);
  return columns;
}

int NetScreenDataSource::fieldHandler(const std::wstring& name) const {
  return nameIndex(name, kRequired);
}

bool NetScreenDataSource::bindColumns() {
  setErrorText({});
  keyCache_.clear();
  keyOrder_.clear();
  std::vector<std::wstring> required;
  std::vector<std::wstring> optional;
  std::vector<std::wstring> derived;
  requiredColumns(required, &optional);
  derivedColumns(derived);

  FieldDescriptors inputColumns;
  input().fieldDescriptors(inputColumns);
  bool messageFound = false;
  messageColumn_.clear();
  for (const FieldDescriptor& column : inputColumns) {
    const std::wstring name = spacesToUnderscores(column.name);
    const std::wstring mapped = mapping().first.mapName(name);
    if (mapped == L"message") messageFound = true;
    if (equalNoCase(mapped, L"message")) messageColumn_ = name;
  }
  if (!messageFound) {
    setErrorText(kInvalidHeader);
    return false;
  }
  messageIndex_ = inputColumns.indexOf(messageColumn_);
  if (messageIndex_ < 0) {
    // The column was named with blanks: find it by its own name.
    for (std::size_t i = 0; i < inputColumns.size(); ++i)
      if (spacesToUnderscores(inputColumns[i].name) == messageColumn_) messageIndex_ = static_cast<std::int32_t>(i);
  }
  outputColumns() = fixedColumns();
  passThroughColumns().clear();

  bool trafficFound = false;
  input().moveNext(true);
  while (!input().atEof()) {
    const std::wstring message = inputText(messageIndex_);
    std::size_t position = netScreenPairsStart(message);
    if (position == std::wstring::npos) {
      input().moveNext(false);
      continue;
    }
    trafficFound = true;
    std::vector<bool> found(required.size(), false);
    bool derivedPresent = false;
    std::wstring key;
    std::wstring_view value;
    while ((position = readKeyValue(message, position, key, value)) != std::wstring::npos) {
      const std::wstring mapped = mapping().second.mapName(key);
      for (std::size_t i = 0; i < required.size(); ++i)
        if (required[i] == mapped) found[i] = true;
      if (std::find(derived.begin(), derived.end(), mapped) != derived.end()) derivedPresent = true;
      addPassThrough(mapped, required);
    }
    if (derivedPresent || std::find(found.begin(), found.end(), false) != found.end()) {
      setErrorText(kInvalidHeader);
      input().moveNext(true);
      return false;
    }
    break;
  }
  input().moveNext(true);
  if (!trafficFound) {
    setErrorText(kInvalidHeader);
    return false;
  }
  return true;
}

int NetScreenDataSource::keyHandler(const std::string& key) {
  const auto cached = keyCache_.find(key);
  if (cached != keyCache_.end()) return cached->second;
  const std::wstring mapped = mapping().second.mapName(fromUtf8(key));
  int handler = fieldHandler(mapped);
  if (handler < 0) {
    const int index = passThroughColumns().indexOf(mapped);
    handler = index >= 0 ? -2 - index : kIgnoredKey;
  }
  if (keyCache_.size() < kMaxCachedKeys) keyCache_.emplace(key, handler);
  return handler;
}

// Keys are a few bytes: compared a word or two at a time rather than by a library call. The
// caller has found the '=' behind the key, so the text holds its bytes.
[[gnu::always_inline]] inline bool NetScreenDataSource::isKeyAt(const KeyEntry& entry, std::string_view text,
                                                                 std::size_t position) noexcept {
  const std::size_t n = entry.key.size();
  if (entry.headMask == 0 || text.size() - position < 8) return sameKeyBytes(text.substr(position, n), entry.key);
  if ((wordAt(text.data() + position) & entry.headMask) != entry.head) return false;
  return n <= 8 || wordAt(text.data() + position + n - 8) == entry.tail;
}

NetScreenDataSource::KeyEntry NetScreenDataSource::learnKey(std::size_t pair, std::string_view key) {
  key_.assign(key);
  std::replace(key_.begin(), key_.end(), ' ', '_');
  KeyEntry entry{std::string(key), keyHandler(key_), isServiceKey(key)};
  const std::size_t n = key.size();
  if (n >= 1 && n <= 16) {
    char head[8] = {};
    unsigned char mask[8] = {};
    std::memcpy(head, key.data(), std::min<std::size_t>(n, 8));
    std::memset(mask, 0xFF, std::min<std::size_t>(n, 8));
    entry.head = wordAt(head);
    entry.headMask = wordAt(reinterpret_cast<const char*>(mask));
    if (n > 8) entry.tail = wordAt(key.data() + n - 8);
  }
  if (pair < keyOrder_.size())
    keyOrder_[pair] = entry;
  else if (pair < kMaxKeyOrder)
    keyOrder_.push_back(entry);
  return entry;
}

void NetScreenDataSource::resetRecord() {
  Record& r = record_;
  r.service = r.sourceZone = r.destinationZone = r.action = r.source = r.destination = TextSpan();
  r.protocol = 0;
  r.sent = r.received = 0;
  r.sourcePort = r.destinationPort = 0;
  r.protocolAccepted = r.actionAccepted = false;
  eventTime_ = DateTime();
  direction_ = kDirectionUndefined;
  dstIPExists_ = 0;
}

namespace {

// "yyyy-mm-dd hh:mm:ss", the form every message writes, with nothing or no digit behind it: the
// numbers readPlainNumbers reads from it, each at its fixed place.
bool readUsualStartTime(std::string_view value, SystemTime& time) noexcept {
  if (value.size() < 19 || (value.size() > 19 && isDecimalDigit(value[19]))) return false;
  const char* c = value.data();
  if (c[4] != '-' || c[7] != '-' || c[10] != ' ' || c[13] != ':' || c[16] != ':') return false;
  for (const int k : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (!isDecimalDigit(c[k])) return false;
  const auto two = [c](int at) { return (c[at] - '0') * 10 + (c[at + 1] - '0'); };
  time.year = two(0) * 100 + two(2);
  time.month = two(5);
  time.day = two(8);
  time.hour = two(11);
  time.minute = two(14);
  time.second = two(17);
  return true;
}

}  // namespace

NetScreenDataSource::FieldResult NetScreenDataSource::readStartTime(std::string_view value) {
  SystemTime time;
  int fields[6];
  if (readUsualStartTime(value, time)) {
    eventTime_ = eventTimeOf(time);
    return FieldResult::Ok;
  }
  if (readPlainNumbers(value, "-- ::", fields)) {
    time.year = fields[0], time.month = fields[1], time.day = fields[2];
    time.hour = fields[3], time.minute = fields[4], time.second = fields[5];
    eventTime_ = eventTimeOf(time);
    return FieldResult::Ok;
  }
  ByteScanner scan(value);
  if (!(scan.integer(time.year) && scan.literal("-") && scan.integer(time.month) && scan.literal("-") &&
        scan.integer(time.day) && scan.literal(" ") && scan.integer(time.hour) && scan.literal(":") &&
        scan.integer(time.minute) && scan.literal(":") && scan.integer(time.second)))
    return FieldResult::Malformed;
  eventTime_ = eventTimeOf(time);
  return FieldResult::Ok;
}

// Inlined into the pair loop: most fields only keep their bytes or read a short number.
[[gnu::always_inline]] inline NetScreenDataSource::FieldResult NetScreenDataSource::handleValue(int field,
                                                                                             std::string_view value) {
  Record& r = record_;
  switch (field) {
    case kStartTime: return readStartTime(value);
    case kService: r.service = keep(value); return FieldResult::Ok;
    case kProto:
      r.protocol = fieldDecimal(value);
      if (r.protocol != 6 && r.protocol != 17) return FieldResult::Rejected;
      r.protocolAccepted = true;
      return FieldResult::Ok;
    case kSrcZone: r.sourceZone = keep(value); return FieldResult::Ok;
    case kDstZone: r.destinationZone = keep(value); return FieldResult::Ok;
    case kAction:
      if (!equalNoCaseUtf8(value, "Permit")) return FieldResult::Rejected;
      r.action = keep(value);
      r.actionAccepted = true;
      return FieldResult::Ok;
    case kSent: r.sent = fieldDecimal(value); return FieldResult::Ok;
    case kRcvd: r.received = fieldDecimal(value); return FieldResult::Ok;
    case kSrc: return keepAddress(value, r.source);
    case kDst: return keepAddress(value, r.destination);
    case kSrcPort: r.sourcePort = fieldDecimal(value); return FieldResult::Ok;
    case kDstPort: r.destinationPort = fieldDecimal(value); return FieldResult::Ok;
    default: return FieldResult::Ok;
  }
}

NetScreenDataSource::FieldResult NetScreenDataSource::handleField(int field, std::string_view bytes) {
  return handleValue(field, bytes);
}

NetScreenDataSource::RowResult NetScreenDataSource::readCurrentRow() {
  resetRecord();
  clearRowTexts();
  // Errors of reading the message end the read; a ParseError of interpreting it (an
  // impossible date) makes this row malformed.
  const std::string_view message = inputBytes(messageIndex_);
  try {
    return interpretMessage(message);
  } catch (const ParseError&) {
    return RowResult::Malformed;
  }
}

NetScreenDataSource::RowResult NetScreenDataSource::interpretMessage(std::string_view message) {
  const std::size_t start = netScreenPairsStart(message);
  if (start == std::string_view::npos) return RowResult::Dropped;
  const std::string_view pairs = message.substr(start);
  const LibrarySearch search{pairs};
  std::string_view key;
  std::string_view value;
  std::size_t position = 0;
  // The messages of a log mostly repeat the same keys in the same order: where the previous
  // message's key at this position stands with its '=', that is the key (a remembered key holds
  // no '='), its handler known; any other key is looked up and remembered.
  struct RememberedKeys {
    NetScreenDataSource& source;
    std::size_t pair = 0;
    int handler = kIgnoredKey;
    bool remembered = false;
    std::size_t keyEnd(std::string_view text, std::size_t position, const LibrarySearch& search) {
      remembered = false;
      if (pair < source.keyOrder_.size()) {
        const KeyEntry& expected = source.keyOrder_[pair];
        const std::size_t end = position + expected.key.size();
        if (end < text.size() && text[end] == '=' && isKeyAt(expected, text, position)) {
          remembered = true;
          return end;
        }
      }
      return search.to(position, '=');
    }
    bool isService(std::string_view written) {
      if (remembered) {
        handler = source.keyOrder_[pair].handler;
        return source.keyOrder_[pair].service;
      }
      const KeyEntry entry = source.learnKey(pair, written);
      handler = entry.handler;
      return entry.service;
    }
  } keys{*this};
  for (; (position = readRawPair(pairs, position, key, value, search, keys)) != std::string_view::npos;
       ++keys.pair) {
    const int handler = keys.handler;
    if (handler == kIgnoredKey) continue;
    if (handler <= -2) {
      setPassThrough(static_cast<std::size_t>(-2 - handler), value);
      continue;
    }
    switch (handleValue(handler, value)) {
      case FieldResult::Ok: break;
      case FieldResult::Rejected: return RowResult::Dropped;
      case FieldResult::Malformed: return RowResult::Malformed;
    }
  }
  if (!record_.protocolAccepted || !record_.actionAccepted) return RowResult::Dropped;
  finishRow();
  return RowResult::Accepted;
}

void NetScreenDataSource::finishRow() {
  const Record& r = record_;
  const bool sourceTrusted = repeatedTrustedNotExcluded(bytesOf(r.sourceZone));
  const bool destinationTrusted = repeatedTrustedNotExcluded(bytesOf(r.destinationZone));
  dstIPExists_ = 0;
  if (sourceTrusted && !destinationTrusted) {
    direction_ = kDirectionOutbound;
  } else if (destinationTrusted && !sourceTrusted) {
    direction_ = kDirectionInbound;
    dstIPExists_ = destinationFlagUnlessExcluded(bytesOf(r.destination));
  } else {
    direction_ = kDirectionUndefined;
  }
}

Variant NetScreenDataSource::fixedValue(std::int32_t index) const {
  const Record& r = record_;
  switch (index) {
    case 0: return derivedValue(Derived::EventTime);
    case 1: return textValue(r.service, index);
    case 2: return Variant(r.protocol);
    case 3: return textValue(r.sourceZone, index);
    case 4: return textValue(r.destinationZone, index);
    case 5: return textValue(r.action, index);
    case 6: return Variant(r.sent);
    case 7: return Variant(r.received);
    case 8: return textValue(r.source, index);
    case 9: return textValue(r.destination, index);
    case 10: return Variant(r.sourcePort);
    case 11: return Variant(r.destinationPort);
    default: return derivedTailValue(index - 12);
  }
}

}  // namespace orvane
