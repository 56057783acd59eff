#include "analysis/datasource/isa_log_source.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "analysis/datasource/format_scanner.h"
#include "analysis/datasource/quoted_field_tokenizer.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"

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

constexpr std::wstring_view kFieldsDirective = L"#Fields:";
const LogSourceMessages kRawMessages{"attempt to read past the end of IsaIIS log",
                                     "Invalid index of column specified for IsaDataSourceRaw"};
const LogSourceMessages kMessages{"attempt to read past the end of IsaIIS log",
                                  "Invalid index of column specified for IsaDataSource"};

std::wstring_view dropLeadingSpace(std::wstring_view field) {
  if (!field.empty() && field.front() == L' ') field.remove_prefix(1);
  return field;
}

std::unique_ptr<LineReader> openIsaLog(const std::wstring& path) {
  std::FILE* file = openLogFile(path);
  if (file == nullptr) throw std::runtime_error("Could not open IsaIIS log file");
  return std::make_unique<FgetsLineReader>(file, true);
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
bool scanThree(std::wstring_view text, wchar_t separator, int& a, int& b, int& c) {
  FormatScanner scan(text);
  const wchar_t sep[2] = {separator, 0};
  return scan.integer(a) && scan.literal(sep) && scan.integer(b) && scan.literal(sep) &&
         scan.integer(c);
}

// "address:port": false when there is no ':'.
bool splitAddressPort(const std::wstring& text, std::wstring& address, std::int32_t& port) {
  const std::size_t colon = text.find(L':');
  if (colon == std::wstring::npos) return false;
  address.assign(text, 0, colon);
  port = leadingDecimal(std::wstring_view(text).substr(colon + 1));
  return true;
}

}  // namespace

std::vector<std::wstring> splitFieldList(const std::wstring& text, wchar_t delimiter) {
  std::vector<std::wstring> fields;
  QuotedFieldTokenizer tokens(text, delimiter);
  while (!tokens.atEnd()) fields.push_back(spacesToUnderscores(std::wstring(dropLeadingSpace(tokens.next()))));
  return fields;
}

// ---------------------------------------------------------------------------------------------

IsaDataSourceRaw::IsaDataSourceRaw(const std::wstring& path)
    : RawLogSource(openIsaLog(path), kRawMessages) {
  if (!readHeader()) throwProcessingError();
}

bool IsaDataSourceRaw::readHeader() {
  columns().clear();
  const LineBookmark resume = reader().getBookmark();
  reader().gotoBookmark(0);
  headerState_ = 2;
  while (reader().readLine(line_)) {
    if (line_[0] != L'#') continue;
    headerState_ = 1;
    if (line_.compare(0, kFieldsDirective.size(), kFieldsDirective) != 0) continue;
    const std::vector<std::wstring> names = splitFieldList(line_.substr(kFieldsDirective.size()), L'\t');
    if (names.empty()) {
      setErrorText("Incorrect IsaIIS entry:\n" + toUtf8(line_));
      return false;
    }
    for (const std::wstring& name : names)
      if (columns().indexOf(name) < 0) columns().push_back(FieldDescriptor(name, FieldType::forText()));
  }
  reader().gotoBookmark(resume);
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

bool IsaDataSourceRaw::setFieldOrder(const std::wstring& text) {
  fieldOrder_.clear();
  for (const std::wstring& name : splitFieldList(text, delimiter())) fieldOrder_.push_back(columns().indexOf(name));
  return !fieldOrder_.empty();
}

bool IsaDataSourceRaw::readRecord() {
  std::vector<std::wstring>& vals = values();
  for (;;) {
    if (!reader().readLine(line_)) return false;
    if (line_[0] == L'#') {
      if (line_.compare(0, kFieldsDirective.size(), kFieldsDirective) == 0 &&
          !setFieldOrder(line_.substr(kFieldsDirective.size())))
        countSkippedLine();
      continue;
    }
    if (fieldOrder_.empty()) {
      countSkippedLine();  // a record before any field list
      continue;
    }
    std::size_t stored = 0;
    bool damaged = false;
    auto store = [&](std::wstring_view field) {
      const int column = fieldOrder_[stored];
      if (column < 0) return false;
      vals[static_cast<std::size_t>(column)].assign(dropLeadingSpace(field));
      ++stored;
      return true;
    };
    if (line_.find(L'"') == std::wstring::npos) {
      // No quoted field: the tokenizer's split is a plain split at the delimiter, done here
      // with one search per field.
      const std::wstring_view text(line_);
      for (std::size_t position = 0; stored < fieldOrder_.size() && position < text.size();) {
        std::size_t end = text.find(delimiter(), position);
        if (end == std::wstring_view::npos) end = text.size();
        if (!store(text.substr(position, end - position))) {
          damaged = true;
          break;
        }
        position = end + 1;
      }
    } else {
      QuotedFieldTokenizer tokens(line_, delimiter());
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
           L"evtDateTime", L"dstIPExists", L"Direction"};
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

void IsaDataSource::onBound() {
  if (internalNetworks_.empty()) internalNetworks_ = {L"Internal", L"Local Host"};
  std::sort(internalNetworks_.begin(), internalNetworks_.end(),
            [](const std::wstring& a, const std::wstring& b) { return compareNoCase(a, b) < 0; });
}

bool IsaDataSource::isInternalNetwork(const std::wstring& name) const {
  return std::binary_search(internalNetworks_.begin(), internalNetworks_.end(), name,
                            [](const std::wstring& a, const std::wstring& b) { return compareNoCase(a, b) < 0; });
}

void IsaDataSource::resetRecord() {
  Record& r = record_;
  r.year = 1900, r.month = 1, r.day = 1, r.hour = 0, r.minute = 0, r.second = 0;
  r.protocol.clear();
  r.source.clear();
  r.sourcePort = 0;
  r.destination.clear();
  r.destinationPort = 0;
  r.sourceNetwork.clear();
  r.destinationNetwork.clear();
  r.action.clear();
  r.bytesSent = r.bytesReceived = r.connectionTime = 0;
  eventTime_ = DateTime();
  direction_ = kDirectionUndefined;
  dstIPExists_ = 0;
}

IsaDataSource::FieldResult IsaDataSource::handleField(int field, const std::wstring& text) {
  Record& r = record_;
  switch (field) {
    case kDate: {
      const bool ok = text.find(L'/') != std::wstring::npos
                          ? scanThree(text, L'/', r.month, r.day, r.year)
                          : scanThree(text, L'-', r.year, r.month, r.day);
      return ok ? FieldResult::Ok : FieldResult::Malformed;
    }
    case kTime:
      return scanThree(text, L':', r.hour, r.minute, r.second) ? FieldResult::Ok : FieldResult::Malformed;
    case kProtocol:
      if (!equalNoCase(text, L"udp") && !equalNoCase(text, L"tcp")) return FieldResult::Rejected;
      r.protocol = text;
      return FieldResult::Ok;
    case kSource:
      return splitAddressPort(text, r.source, r.sourcePort) ? FieldResult::Ok : FieldResult::Malformed;
    case kDestination:
      return splitAddressPort(text, r.destination, r.destinationPort) ? FieldResult::Ok
                                                                     : FieldResult::Malformed;
    case kSourceNetwork: r.sourceNetwork = text; return FieldResult::Ok;
    case kDestinationNetwork: r.destinationNetwork = text; return FieldResult::Ok;
    case kAction:
      if (!equalNoCase(text, L"Terminate")) return FieldResult::Rejected;
      r.action = text;
      return FieldResult::Ok;
    case kBytesSent: r.bytesSent = leadingDecimal(text); return FieldResult::Ok;
    case kBytesReceived: r.bytesReceived = leadingDecimal(text); return FieldResult::Ok;
    case kConnectionTime: r.connectionTime = leadingDecimal(text); return FieldResult::Ok;
    default: return FieldResult::Ok;
  }
}

void IsaDataSource::finishRow() {
  const Record& r = record_;
  SystemTime time;
  time.year = r.year, time.month = r.month, time.day = r.day;
  time.hour = r.hour, time.minute = r.minute, time.second = r.second;
  eventTime_ = DateTime::fromSystemTime(time);
  const bool sourceInternal = isInternalNetwork(r.sourceNetwork);
  const bool destinationInternal = isInternalNetwork(r.destinationNetwork);
  dstIPExists_ = 0;
  if (sourceInternal && !destinationInternal) {
    direction_ = kDirectionOutbound;
  } else if (destinationInternal && !sourceInternal) {
    direction_ = kDirectionInbound;
    dstIPExists_ = trustedNotExcluded(r.destination) ? 1 : 0;
  } else {
    direction_ = kDirectionUndefined;
  }
}

Variant IsaDataSource::fixedValue(std::int32_t index) const {
  const Record& r = record_;
  switch (index) {
    case 0: return derivedValue(Derived::EventTime);
    case 1: return Variant(r.protocol);
    case 2: return Variant(r.source);
    case 3: return Variant(r.sourcePort);
    case 4: return Variant(r.destination);
    case 5: return Variant(r.destinationPort);
    case 6: return Variant(r.sourceNetwork);
    case 7: return Variant(r.destinationNetwork);
    case 8: return Variant(r.action);
    case 9: return Variant(r.bytesSent);
    case 10: return Variant(r.bytesReceived);
    case 11: return Variant(r.connectionTime);
    default: return derivedTailValue(index - 12);
  }
}

}  // namespace orvane
