#include "analysis/datasource/checkpoint_log_source.h"

#include <fcntl.h>

#include <stdexcept>

#include "analysis/datasource/format_scanner.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

namespace {

constexpr std::size_t npos = std::wstring_view::npos;
const LogSourceMessages kRawMessages{"attempt to read past the end of CheckPointRaw log",
                                     "Invalid index of column specified for CheckPointDataSourceRaw"};
const LogSourceMessages kMessages{"attempt to read past the end of CheckPoint log",
                                  "Invalid index of column specified for CheckPointDataSource"};

enum Field {
  kDate, kTime, kInterface, kService, kSource, kDestination, kProtocol, kSourcePort, kType, kAction
};
// In the order of Field, of requiredColumns and of the space form's columns.
const wchar_t* const kRequired[] = {L"Date",        L"Time",     L"Interface",   L"Service",
                                    L"Source",      L"Destination", L"Protocol", L"Source_Port",
                                    L"Type",        L"Action"};
constexpr std::size_t kSpaceFormMinWords = 13;
constexpr std::int32_t kNoPort = -1024;
// Day and year digits longer than this are no date (and would overflow).
constexpr std::size_t kMaxDateDigits = 9;

std::unique_ptr<LineReader> openCheckPointLog(const std::wstring& path) {
  const int fd = ::open(toUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("Could not open CheckpointRaw log file");
  return std::make_unique<ReadFileLineReader>(fd, true);
}

std::size_t skipBlanks(std::wstring_view text, std::size_t position) {
  while (position < text.size() && text[position] == L' ') ++position;
  return position;
}

int smallNumber(std::wstring_view digits) {
  int value = 0;
  for (const wchar_t c : digits) value = value * 10 + (c - L'0');
  return value;
}

}  // namespace

std::size_t readQuotedToken(std::wstring_view text, std::size_t position, std::wstring_view& token) {
  position = skipBlanks(text, position);
  if (position >= text.size() || text[position] != L'"') return npos;
  const std::size_t close = text.find(L'"', position + 1);
  if (close == npos) return npos;
  token = text.substr(position + 1, close - position - 1);
  return close + 1;
}

std::size_t readSpaceToken(std::wstring_view text, std::size_t position, std::wstring_view& token) {
  position = skipBlanks(text, position);
  if (position >= text.size()) return npos;
  std::size_t end = text.find(L' ', position);
  if (end == npos) end = text.size();
  token = text.substr(position, end - position);
  return end < text.size() ? end + 1 : end;
}

int monthNumber(std::wstring_view text) {
  static const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                           L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  for (int i = 0; i < 12; ++i)
    if (equalNoCase(text, kMonths[i])) return i + 1;
  throwProcessingError();
}

// ---------------------------------------------------------------------------------------------

CheckPointDataSourceRaw::CheckPointDataSourceRaw(const std::wstring& path)
    : RawLogSource(openCheckPointLog(path), kRawMessages) {
  if (!readHeader()) throwProcessingError();
  // Behind the header line, so that going back to the first record never offers the header
  // (or the unused first line of the space form) as a record.
  setStartBookmark(reader().getBookmark());
}

bool CheckPointDataSourceRaw::readHeader() {
  columns().clear();
  if (!reader().readLine(line_)) {
    setErrorText("Invalid column names header.");
    return false;
  }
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

bool CheckPointDataSourceRaw::readSpaceForm() {
  words_.clear();
  std::wstring_view word;
  for (std::size_t position = 0; (position = readSpaceToken(line_, position, word)) != npos;)
    words_.push_back(word);
  if (words_.size() < kSpaceFormMinWords) return false;
  std::vector<std::wstring>& v = values();
  std::wstring& date = v[kDate];
  date.assign(words_[8]);
  date.append(words_[7]);
  date.append(words_[6]);
  v[kTime].assign(words_[9]);
  std::wstring_view protocolNumber;
  bool haveProtocol = false;
  struct Prefix {
    std::wstring_view prefix;
    std::wstring_view* target;
  };
  std::wstring_view interfaceName, source, destination, sourcePort, service;
  const Prefix prefixes[] = {{L"Interface:", &interfaceName}, {L"Src:", &source},
                             {L"Dst:", &destination},         {L"SPort:", &sourcePort},
                             {L"DPort:", &service},           {L"IPP:", &protocolNumber}};
  for (std::size_t i = 12; i < words_.size(); ++i) {
    for (const Prefix& p : prefixes) {
      if (words_[i].size() > p.prefix.size() && words_[i].substr(0, p.prefix.size()) == p.prefix) {
        *p.target = words_[i].substr(p.prefix.size());
        if (p.target == &protocolNumber) haveProtocol = true;
        break;
      }
    }
  }
  v[kInterface].assign(interfaceName);
  v[kService].assign(service);
  v[kSource].assign(source);
  v[kDestination].assign(destination);
  if (haveProtocol && leadingDecimal(protocolNumber) == 6) {
    v[kProtocol] = L"tcp";
  } else if (haveProtocol && leadingDecimal(protocolNumber) == 17) {
    v[kProtocol] = L"udp";
  } else {
    v[kProtocol].assign(protocolNumber);
  }
  v[kSourcePort].assign(sourcePort);
  v[kType] = L"Log";
  if (words_[12] == L"Accepted") {
    v[kAction] = L"Accept";
  } else {
    v[kAction].assign(words_[12]);
  }
  return true;
}

bool CheckPointDataSourceRaw::readRecord() {
  for (;;) {
    if (!reader().readLine(line_)) return false;
    clearValues();
    bool record;
    if (quotedExport_) {
      std::vector<std::wstring>& v = values();
      std::size_t stored = 0;
      std::wstring_view token;
      for (std::size_t position = 0;
           stored < v.size() && (position = readQuotedToken(line_, position, token)) != npos;)
        v[stored++].assign(token);
      record = stored == v.size();
    } else {
      record = readSpaceForm();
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
}

void CheckPointDataSource::requiredColumns(std::vector<std::wstring>& names,
                                           std::vector<std::wstring>*) const {
  names.assign(std::begin(kRequired), std::end(kRequired));
}

void CheckPointDataSource::derivedColumns(std::vector<std::wstring>& names) const {
  names = {L"DayWeek", L"Hours", L"TrafficType", L"evtDateTime", L"dstIPExists", L"Direction"};
}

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

int CheckPointDataSource::fieldHandler(const std::wstring& name) const {
  return nameIndex(name, kRequired);
}

void CheckPointDataSource::resetRecord() {
  Record& r = record_;
  r.dayDigits.clear();
  r.monthText.clear();
  r.yearDigits.clear();
  r.hour = r.minute = r.second = 0;
  r.interface_.clear();
  r.type.clear();
  r.action.clear();
  r.service.clear();
  r.source.clear();
  r.destination.clear();
  r.protocol.clear();
  r.sourcePort = kNoPort;
  eventTime_ = DateTime();
  direction_ = kDirectionUndefined;
  dstIPExists_ = 0;
}

CheckPointDataSource::FieldResult CheckPointDataSource::handleField(int field, const std::wstring& text) {
  Record& r = record_;
  switch (field) {
    case kDate: {
      FormatScanner scan(text);
      std::wstring_view day, month, year;
      if (!(scan.digits(day) && scan.nonDigits(month) && scan.digits(year)) ||
          day.size() > kMaxDateDigits || year.size() > kMaxDateDigits)
        return FieldResult::Malformed;
      r.dayDigits.assign(day);
      r.monthText.assign(month);
      r.yearDigits.assign(year);
      return FieldResult::Ok;
    }
    case kTime: {
      FormatScanner scan(text);
      return scan.integer(r.hour) && scan.literal(L":") && scan.integer(r.minute) &&
                     scan.literal(L":") && scan.integer(r.second)
                 ? FieldResult::Ok
                 : FieldResult::Malformed;
    }
    case kInterface: r.interface_ = text; return FieldResult::Ok;
    case kService: r.service = text; return FieldResult::Ok;
    case kSource: r.source = text; return FieldResult::Ok;
    case kDestination: r.destination = text; return FieldResult::Ok;
    case kProtocol:
      if (!equalNoCase(text, L"tcp") && !equalNoCase(text, L"udp")) return FieldResult::Rejected;
      r.protocol = text;
      return FieldResult::Ok;
    case kSourcePort: r.sourcePort = text.empty() ? kNoPort : leadingDecimal(text); return FieldResult::Ok;
    case kType:
      if (!equalNoCase(text, L"Log")) return FieldResult::Rejected;
      r.type = text;
      return FieldResult::Ok;
    case kAction:
      if (!equalNoCase(text, L"Accept")) return FieldResult::Rejected;
      r.action = text;
      return FieldResult::Ok;
    default: return FieldResult::Ok;
  }
}

void CheckPointDataSource::finishRow() {
  const Record& r = record_;
  SystemTime time;
  time.year = smallNumber(r.yearDigits);
  time.month = monthNumber(r.monthText);
  time.day = smallNumber(r.dayDigits);
  time.hour = r.hour, time.minute = r.minute, time.second = r.second;
  eventTime_ = DateTime::fromSystemTime(time);
  dstIPExists_ = 0;
  if (trustedNotExcluded(r.interface_)) {
    direction_ = kDirectionInbound;
    dstIPExists_ = destinationFlagUnlessExcluded(r.destination);
  } else {
    direction_ = kDirectionOutbound;
  }
}

Variant CheckPointDataSource::fixedValue(std::int32_t index) const {
  const Record& r = record_;
  switch (index) {
    case 0: return derivedValue(Derived::EventTime);
    case 1: return Variant(r.interface_);
    case 2: return Variant(r.type);
    case 3: return Variant(r.action);
    case 4: return Variant(r.service);
    case 5: return Variant(r.source);
    case 6: return Variant(r.destination);
    case 7: return Variant(r.protocol);
    case 8: return Variant(r.sourcePort);
    default: return derivedTailValue(index - 9);
  }
}

}  // namespace orvane
