/*
 * Reads one kind of text log in either of two layouts and turns each line into typed row values.
 * In the quoted layout, the first line names the columns as quoted words, and each record is a
 * line of quoted values. In the space layout, the column names are fixed, and a line's values come
 * from word positions and from words that start with a prefix. CheckPointDataSourceRaw yields one
 * byte view per column. CheckPointDataSource parses those views into a record, turns away rows
 * whose protocol, type or action fall outside its accepted values, and derives the event time and
 * direction. When the interpreter wraps the raw source directly, the raw source hands it each
 * quoted value as it is found (beginLine, readFound, endLine), and the destructor undoes that
 * link.
 */
#include "analysis/datasource/checkpoint_log_source.h"

#include <stdexcept>

#include "analysis/datasource/format_scanner.h"
#include "analysis/datasource/plain_numbers.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

namespace {

// std::wstring_view::npos and std::string_view::npos are both the largest size_t, so one constant
// serves the helpers for both character widths.
constexpr std::size_t npos = std::wstring_view::npos;
const LogSourceMessages kRawMessages{"attempt to read past the end of CheckPointRaw log",
                                     "Invalid index of column specified for CheckPointDataSourceRaw"};
const LogSourceMessages kMessages{"attempt to read past the end of CheckPoint log",
                                  "Invalid index of column specified for CheckPointDataSource"};

// These values index the raw source's value vector, so each must keep the position of its name in
// kRequired.
enum Field {
  kDate, kTime, kInterface, kService, kSource, kDestination, kProtocol, kSourcePort, kType, kAction
};
// In the order of Field, of requiredColumns and of the space form's columns.
const wchar_t* const kRequired[] = {L"Date",        L"Time",     L"Interface",   L"Service",
                                    L"Source",      L"Destination", L"Protocol", L"Source_Port",
                                    L"Type",        L"Action"};
// The space layout reads words 6 to 9 and 12, and prefixed words start at 12, so a line needs at
// least 13 words.
constexpr std::size_t kSpaceFormMinWords = 13;
// The Source_Port value stored when the field is empty.
constexpr std::int32_t kNoPort = -1024;
// Day and year digits longer than this are no date (and would overflow).
constexpr std::size_t kMaxDateDigits = 9;

std::unique_ptr<LineReader> openCheckPointLog(const std::wstring& path) {
  return std::make_unique<ReadFileLineReader>(openLogFile(path, "Could not open CheckpointRaw log file"), true, path);
}

// Only the space character counts as a blank; tabs are left in place.
template <class Char>
std::size_t skipBlanks(std::basic_string_view<Char> text, std::size_t position) {
  while (position < text.size() && text[position] == Char(' ')) ++position;
  return position;
}

// Expects decimal digits only. The kDate case guarantees this and caps the count at
// kMaxDateDigits, so 999999999 is the largest result and fits an int; "2009" gives 2009.
int smallNumber(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Returns the position just past the closing quote, or npos when a character other than a blank
// comes before the opening quote, or when no closing quote follows. Quotes inside a value have no
// escape. For example, `  "ab" "c"` read from 0 gives token ab and returns 6.
template <class Char>
std::size_t quotedToken(std::basic_string_view<Char> text, std::size_t position,
                        std::basic_string_view<Char>& token) {
  position = skipBlanks(text, position);
  if (position >= text.size() || text[position] != Char('"')) return npos;
  // Values are short: a plain loop finds the closing quote faster than a search call.
  std::size_t close = position + 1;
  while (close < text.size() && text[close] != Char('"')) ++close;
  if (close == text.size()) return npos;
  token = text.substr(position + 1, close - position - 1);
  return close + 1;
}

// Returns npos only when nothing but blanks is left, so a trailing blank yields no empty token.
// For example, "a  b" gives a (returning 2), then b (returning 4, the size).
template <class Char>
std::size_t spaceToken(std::basic_string_view<Char> text, std::size_t position,
                       std::basic_string_view<Char>& token) {
  position = skipBlanks(text, position);
  if (position >= text.size()) return npos;
  std::size_t end = text.find(Char(' '), position);
  if (end == npos) end = text.size();
  token = text.substr(position, end - position);
  return end < text.size() ? end + 1 : end;
}

// English abbreviations; a name's index plus one is its month number.
const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                  L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

}  // namespace

// Public wrappers; each width shares the template rules above.
std::size_t readQuotedToken(std::wstring_view text, std::size_t position, std::wstring_view& token) {
  return quotedToken(text, position, token);
}

std::size_t readQuotedToken(std::string_view text, std::size_t position, std::string_view& token) {
  return quotedToken(text, position, token);
}

std::size_t readSpaceToken(std::wstring_view text, std::size_t position, std::wstring_view& token) {
  return spaceToken(text, position, token);
}

std::size_t readSpaceToken(std::string_view text, std::size_t position, std::string_view& token) {
  return spaceToken(text, position, token);
}

// Compares without case. On no match, throwProcessingError is called and no month is returned.
int monthNumber(std::wstring_view text) {
  for (int i = 0; i < 12; ++i)
    if (equalNoCase(text, kMonths[i])) return i + 1;
  throwProcessingError();
}

// A three-byte name takes the switch. A key is built from its bytes with ASCII capitals folded, so
// "DEC" and "dec" give the same key; any three bytes that match no case throw at once. Texts of
// other lengths are compared through equalNoCaseUtf8.
int monthNumber(std::string_view bytes) {
  static constexpr std::string_view kMonthBytes[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr auto lowered = [](std::string_view text) {
    std::uint32_t key = 0;
    // Only A to Z are folded (the 0x20 bit); every other byte keeps its value, so '@' is not taken
    // for '`'.
    for (const char c : text) key = key << 8 | static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    return key;
  };
  if (bytes.size() == 3) {
    // Three bytes are a month name only as three ASCII letters (a non-ASCII byte never is
    // one, and stays out of the key's reach of a name).
    switch (lowered(bytes)) {
      case lowered("jan"): return 1;
      case lowered("feb"): return 2;
      case lowered("mar"): return 3;
      case lowered("apr"): return 4;
      case lowered("may"): return 5;
      case lowered("jun"): return 6;
      case lowered("jul"): return 7;
      case lowered("aug"): return 8;
      case lowered("sep"): return 9;
      case lowered("oct"): return 10;
      case lowered("nov"): return 11;
      case lowered("dec"): return 12;
      default: throwProcessingError();
    }
  }
  for (int i = 0; i < 12; ++i)
    if (equalNoCaseUtf8(bytes, kMonthBytes[i])) return i + 1;
  throwProcessingError();
}

// ---------------------------------------------------------------------------------------------

CheckPointDataSourceRaw::CheckPointDataSourceRaw(const std::wstring& path)
    : RawLogSource(openCheckPointLog(path), kRawMessages) {
  // An empty file has no header, and construction fails.
  if (!readHeader()) throwProcessingError();
  // Behind the header line, so that going back to the first record never offers the header
  // (or the unused first line of the space form) as a record.
  setStartBookmark(reader().getBookmark());
}

// Returns false only for an empty file. Quoted names become the columns with their spaces turned
// into underscores, so `"Date" "Source Port"` gives Date and Source_Port. A first line with no
// complete quoted word selects the space layout with the fixed names of kRequired, and that line
// is then discarded.
bool CheckPointDataSourceRaw::readHeader() {
  columns().clear();
  if (!reader().readLine(line_)) {
    setErrorText("Invalid column names header.");
    return false;
  }
  // Set before the tokens are read; it is cleared only when no quoted name is found.
  quotedExport_ = true;
  std::wstring_view token;
  for (std::size_t position = 0; (position = readQuotedToken(line_, position, token)) != npos;)
    columns().push_back(FieldDescriptor(spacesToUnderscores(std::wstring(token)), FieldType::forText()));
  if (columns().empty()) {
    quotedExport_ = false;
    for (const wchar_t* name : kRequired) columns().push_back(FieldDescriptor(name, FieldType::forText()));
  }
  return true;
}

// Returns false for a line of fewer than kSpaceFormMinWords words. Every column is filled, and a
// field missing from the line stays an empty view.
bool CheckPointDataSourceRaw::readSpaceForm(std::string_view line) {
  words_.clear();
  std::string_view word;
  for (std::size_t position = 0; (position = spaceToken(line, position, word)) != npos;)
    words_.push_back(word);
  if (words_.size() < kSpaceFormMinWords) return false;
  std::vector<std::string_view>& v = values();
  // Values are views, so the joined date must live in a member that outlasts this call. Words 8, 7
  // and 6 are joined in that order: words "2009", "Dec" and "31" at 6, 7 and 8 give "31Dec2009",
  // the digits-letters-digits form that the kDate parser reads.
  date_.assign(words_[8]);
  date_.append(words_[7]);
  date_.append(words_[6]);
  v[kDate] = date_;
  v[kTime] = words_[9];
  std::string_view protocolNumber;
  bool haveProtocol = false;
  // A word counts only when it is longer than its prefix, so "Src:" alone sets nothing. The first
  // matching prefix wins, and a later word with the same prefix overwrites an earlier one.
  struct Prefix {
    std::string_view prefix;
    std::string_view* target;
  };
  std::string_view interfaceName, source, destination, sourcePort, service;
  const Prefix prefixes[] = {{"Interface:", &interfaceName}, {"Src:", &source},
                             {"Dst:", &destination},         {"SPort:", &sourcePort},
                             {"DPort:", &service},           {"IPP:", &protocolNumber}};
  for (std::size_t i = 12; i < words_.size(); ++i) {
    for (const Prefix& p : prefixes) {
      if (words_[i].size() > p.prefix.size() && words_[i].substr(0, p.prefix.size()) == p.prefix) {
        *p.target = words_[i].substr(p.prefix.size());
        if (p.target == &protocolNumber) haveProtocol = true;
        break;
      }
    }
  }
  v[kInterface] = interfaceName;
  v[kService] = service;
  v[kSource] = source;
  v[kDestination] = destination;
  // Protocol number 6 becomes "tcp" and 17 "udp". Any other number stays as its digits, and the
  // interpreter's kProtocol check then turns the row away.
  if (haveProtocol && leadingDecimal(protocolNumber) == 6) {
    v[kProtocol] = "tcp";
  } else if (haveProtocol && leadingDecimal(protocolNumber) == 17) {
    v[kProtocol] = "udp";
  } else {
    v[kProtocol] = protocolNumber;
  }
  v[kSourcePort] = sourcePort;
  v[kType] = "Log";
  // "Accepted" is stored as "Accept" so that the interpreter's action check accepts it; any other
  // word passes unchanged.
  v[kAction] = words_[12] == "Accepted" ? std::string_view("Accept") : words_[12];
  return true;
}

// Reads lines until one forms a record, or returns false at the end of input. Lines that form no
// record are counted as skipped.
bool CheckPointDataSourceRaw::readRecord() {
  std::string_view line;
  for (;;) {
    if (!reader().readLineBytes(line)) return false;
    // The values were cleared before the first line; a skipped line's are all overwritten by
    // the record that follows it (both forms set every column).
    bool record;
    if (quotedExport_) {
      // readQuotedToken's rule, value after value, with the quotes found beforehand: blanks
      // only up to the opening quote, and a closing quote on the line.
      std::vector<std::string_view>& v = values();
      // Every quote after a value's closing one is the next value's opening one (or junk).
      quotes_.scan(line);
      BytePositions<'"'>::Cursor<0> quote(quotes_);
      CheckPointDataSource* const interpreter = interpreter_;
      // beginLine comes before the line's first readFound, and it is called even for a line that
      // later turns out to be skipped.
      if (interpreter != nullptr) interpreter->beginLine();
      // The count held apart: the stores below would otherwise reload it for every value.
      const std::size_t columnCount = v.size();
      std::size_t stored = 0;
      // Between one value's closing quote and the next opening quote, only blanks may appear. For
      // example, `"a" x"b"` stops at x after one value, and the line is skipped. Quoted values
      // beyond the column count are not read.
      for (std::size_t position = 0; stored < columnCount;) {
        const std::size_t open = quote.next();
        if (open == line.size()) break;
        while (position < open && line[position] == ' ') ++position;
        if (position != open) break;
        const std::size_t close = quote.next();
        if (close == line.size()) break;
        const std::string_view value = line.substr(open + 1, close - open - 1);
        if (interpreter != nullptr) interpreter->readFound(stored, value);
        v[stored++] = value;
        position = close + 1;
      }
      record = stored == columnCount;
      // endLine is called only for a complete record, with that record's number.
      if (record && interpreter != nullptr) interpreter->endLine(recordNumber());
    } else {
      record = readSpaceForm(line);
    }
    if (record) return true;
    countSkippedLine();
  }
}

// ---------------------------------------------------------------------------------------------

CheckPointDataSource::CheckPointDataSource(std::shared_ptr<DataSource> input,
                                           const CInterfaceChecker& checker,
                                           const ColumnMappingData& mapping, IMappingTool* tool)
    : InterpretedLogSource(std::move(input), checker, mapping, kMessages) {
  bindOrThrow(tool);
  // Values are pushed to this interpreter only when its input is the raw source itself; any other
  // input is read through readCurrentRow.
  fusedInput_ = dynamic_cast<CheckPointDataSourceRaw*>(&this->input());
  if (fusedInput_ != nullptr) fusedInput_->interpreter_ = this;
}

CheckPointDataSource::~CheckPointDataSource() {
  // The link is cleared only while it still points here, so a later interpreter attached to the
  // same raw source keeps its link.
  if (fusedInput_ != nullptr && fusedInput_->interpreter_ == this) fusedInput_->interpreter_ = nullptr;
}

void CheckPointDataSource::requiredColumns(std::vector<std::wstring>& names,
                                           std::vector<std::wstring>*) const {
  names.assign(std::begin(kRequired), std::end(kRequired));
}

void CheckPointDataSource::derivedColumns(std::vector<std::wstring>& names) const {
  names = {L"DayWeek", L"Hours", L"TrafficType", L"evtDateTime", L"dstIPExists", L"Direction", L"evtDateTimeUTC"};
}

// Date and Time are merged into evtDateTime, and Source_Port is a number. The order must match
// fixedValue's cases 0 to 8, and the derived tail starts at index 9.
FieldDescriptors CheckPointDataSource::fixedColumns() const {
  const FieldType text = FieldType::forText();
  const FieldType number = FieldType::forLong();
  FieldDescriptors columns{{L"evtDateTime", FieldType::forDate()},
                           {L"Interface", text},
                           {L"Type", text},
                           {L"Action", text},
                           {L"Service", text},
                           {L"Source", text},
                           {L"Destination", text},
                           {L"Protocol", text},
                           {L"Source_Port", number}};
  appendDerivedTail(columns);
  return columns;
}

// A field's number is the position of its name in kRequired, which matches Field.
int CheckPointDataSource::fieldHandler(const std::wstring& name) const {
  return nameIndex(name, kRequired);
}

CheckPointDataSource::RowResult CheckPointDataSource::readCurrentRow() {
  // On the linked path the row's fields were parsed as they were read, so only the finishing step
  // remains.
  if (foundRowIsCurrent()) return finishFoundRow();
  return readBoundFields([this](int field, std::string_view bytes) { return readField(field, bytes); });
}

void CheckPointDataSource::readFound(std::size_t column, std::string_view bytes) {
  readFoundField(column, bytes, [this](int field, std::string_view text) { return readField(field, text); });
}

// Clears every span, zeroes the time, and sets the port to kNoPort, so no value of an earlier row
// carries over.
void CheckPointDataSource::resetRecord() {
  Record& r = record_;
  r.dayDigits = r.monthText = r.yearDigits = TextSpan();
  r.hour = r.minute = r.second = 0;
  r.interface_ = r.type = r.action = r.service = r.source = r.destination = r.protocol = TextSpan();
  r.sourcePort = kNoPort;
  eventTime_ = DateTime();
  direction_ = kDirectionUndefined;
  dstIPExists_ = 0;
}

CheckPointDataSource::FieldResult CheckPointDataSource::handleField(int field, std::string_view text) {
  return readField(field, text);
}

// Returns Rejected for a protocol other than tcp or udp, a type other than Log, or an action other
// than Accept, each compared without case. Malformed is returned for date or time text that cannot
// be read.
CheckPointDataSource::FieldResult CheckPointDataSource::readField(int field, std::string_view text) {
  Record& r = record_;
  switch (field) {
    // For example, "31Dec2009" gives day 31, month text Dec and year 2009. Only the month text is
    // checked later, by monthNumber in finishRow.
    case kDate: {
      // Digits, other characters, digits (what follows is not read), as the format "%[0-9]%[^0-9]%[0-9]".
      std::size_t end = 0;
      const auto run = [&](bool ofDigits) {
        const std::size_t first = end;
        while (end < text.size() && isDecimalDigit(text[end]) == ofDigits) ++end;
        return text.substr(first, end - first);
      };
      const std::string_view day = run(true);
      const std::string_view month = run(false);
      const std::string_view year = run(true);
      if (day.empty() || month.empty() || year.empty() || day.size() > kMaxDateDigits ||
          year.size() > kMaxDateDigits)
        return FieldResult::Malformed;
      r.dayDigits = keep(day);
      r.monthText = keep(month);
      r.yearDigits = keep(year);
      return FieldResult::Ok;
    }
    case kTime: {
      int fields[3];
      // The two fixed forms are tried first; the general scanner then reads any other
      // colon-separated integers, and anything else is Malformed.
      if (readFixedNumbers(text, "dd:dd:dd", fields) || readPlainNumbers(text, "::", fields)) {
        r.hour = fields[0], r.minute = fields[1], r.second = fields[2];
        return FieldResult::Ok;
      }
      ByteScanner scan(text);
      return scan.integer(r.hour) && scan.literal(":") && scan.integer(r.minute) &&
                     scan.literal(":") && scan.integer(r.second)
                 ? FieldResult::Ok
                 : FieldResult::Malformed;
    }
    case kInterface: r.interface_ = keep(text); return FieldResult::Ok;
    case kService: r.service = keep(text); return FieldResult::Ok;
    case kSource: return keepAddress(text, r.source);
    case kDestination: return keepAddress(text, r.destination);
    case kProtocol:
      if (!equalNoCaseUtf8(text, "tcp") && !equalNoCaseUtf8(text, "udp")) return FieldResult::Rejected;
      r.protocol = keep(text);
      return FieldResult::Ok;
    // An empty port becomes kNoPort.
    case kSourcePort: r.sourcePort = text.empty() ? kNoPort : fieldDecimal(text); return FieldResult::Ok;
    case kType:
      if (!equalNoCaseUtf8(text, "Log")) return FieldResult::Rejected;
      r.type = keep(text);
      return FieldResult::Ok;
    case kAction:
      if (!equalNoCaseUtf8(text, "Accept")) return FieldResult::Rejected;
      r.action = keep(text);
      return FieldResult::Ok;
    // Columns with no handling here are accepted without being read.
    default: return FieldResult::Ok;
  }
}

// monthNumber throws for month text that names no month. An interface that passes
// repeatedTrustedNotExcluded marks the row inbound and sets the destination flag; any other row is
// outbound.
void CheckPointDataSource::finishRow() {
  const Record& r = record_;
  SystemTime time;
  time.year = smallNumber(bytesOf(r.yearDigits));
  time.month = monthNumber(bytesOf(r.monthText));
  time.day = smallNumber(bytesOf(r.dayDigits));
  time.hour = r.hour, time.minute = r.minute, time.second = r.second;
  eventTime_ = eventTimeOf(time);
  // Reset before the branch so that an outbound row always holds 0.
  dstIPExists_ = 0;
  if (repeatedTrustedNotExcluded(bytesOf(r.interface_))) {
    direction_ = kDirectionInbound;
    dstIPExists_ = destinationFlagUnlessExcluded(bytesOf(r.destination));
  } else {
    direction_ = kDirectionOutbound;
  }
}

// Cases follow fixedColumns' order; index 9 and above read the derived tail at index minus 9.
Variant CheckPointDataSource::fixedValue(std::int32_t index) const {
  const Record& r = record_;
  switch (index) {
    case 0: return derivedValue(Derived::EventTime);
    case 1: return textValue(r.interface_, index);
    case 2: return textValue(r.type, index);
    case 3: return textValue(r.action, index);
    case 4: return textValue(r.service, index);
    case 5: return textValue(r.source, index);
    case 6: return textValue(r.destination, index);
    case 7: return textValue(r.protocol, index);
    case 8: return Variant(r.sourcePort);
    default: return derivedTailValue(index - 9);
  }
}

}  // namespace orvane
