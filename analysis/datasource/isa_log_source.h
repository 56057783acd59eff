// The firewall log of ISA Server: IsaDataSourceRaw reads a log file and presents every record
// as a row of text columns named after the log's fields; IsaDataSource interprets any source
// with those columns (the raw source, or a table holding such a log) and yields one row per
// terminated TCP or UDP connection.
//
// File forms. W3C: lines beginning with "#" are directives; "#Fields:" lists the names of the
// fields of the records that follow it, TAB-separated (one leading space dropped, spaces inside
// a name become underscores: "IP protocol" is IP_protocol); records are TAB-separated. Plain:
// no line begins with "#"; every record holds the 31 fields of kIsaPlainFields, comma-separated.
// Fields are split by QuotedFieldTokenizer; one leading space of every field is dropped.
//
// The raw columns are the union of all "#Fields:" lists of the file in order of first
// appearance (read once at construction), or the 31 plain fields. A record with fewer fields
// than its field list, a record before any field list or a field name that is no column is
// skipped and counted (RawLogSource::skippedLineCount); fields beyond the list are ignored.
//
// Interpreted columns: evtDateTime, IP_protocol, source, source_port, destination,
// destination_port, source_network, destination_network, action, bytes_sent, bytes_received,
// connection_time, TrafficType, dstIPExists, Direction, DayWeek, Hours, evtDateTimeUTC, then the
// other input columns as text. Accepted rows: IP_protocol tcp or udp and action Terminate
// (ignoring case).
// source and destination are "address:port"; an IPv6 address is read whole, written
// "[2001:db8::1]:80" or bare ("2001:db8::1", then without a port: 0). A field without ':', or
// whose address is none (address_field.h), makes the row malformed.
// Direction: from the source and destination network against the internal network names
// ("Internal" and "Local Host"): internal to not internal is outbound (1), the reverse inbound
// (0, with dstIPExists 1 when the destination address is trusted and not excluded), anything
// else undefined (-1).
//
// One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/datasource/interpreted_log_source.h"
#include "analysis/datasource/raw_log_source.h"

namespace orvane {

extern const std::array<const wchar_t*, 31> kIsaPlainFields;

// The fields of a "#Fields:" list or record: QuotedFieldTokenizer at delimiter, one leading
// space of each field dropped, spaces turned into underscores.
std::vector<std::wstring> splitFieldList(const std::wstring& text, wchar_t delimiter);

class IsaDataSourceRaw final : public RawLogSource {
 public:
  // Opens the file and scans it once for its "#Fields:" lines (the columns). Throws "Could
  // not open IsaIIS log file" when the file cannot be opened, and the processing error when a
  // "#Fields:" line names no field.
  explicit IsaDataSourceRaw(const std::wstring& path);

  // 1 for the W3C form, 2 for the plain form.
  std::int32_t headerState() const noexcept { return headerState_; }

 protected:
  bool readRecord() override;
  // Back to the field list in force at the start of the file: the plain fields, or none.
  void restart() override;

 private:
  IsaDataSourceRaw(std::FILE* file, const std::wstring& path);
  // Reads the file's directive lines for the columns, through fd without moving the reader.
  bool readHeader(int fd, const std::wstring& path);
  void usePlainFieldOrder();
  // Resolves the names of a "#Fields:" list to column indexes; false when it names nothing.
  bool setFieldOrder(std::string_view bytes);
  char delimiter() const noexcept { return headerState_ == 2 ? ',' : '\t'; }

  std::int32_t headerState_ = 0;
  std::vector<int> fieldOrder_;  // column index per field of the records now read; -1: no column
  std::wstring line_;            // a directive, decoded
};

class IsaDataSource final : public InterpretedLogSource {
 public:
  // Binds to the input's columns; throws the processing error when they lack a required field
  // or include a derived column name. The tool may be null and is not kept.
  IsaDataSource(std::shared_ptr<DataSource> input, const CInterfaceChecker& checker,
                const ColumnMappingData& mapping, IMappingTool* tool);

  // date, time, IP_protocol, source, destination, source_network, destination_network,
  // action, bytes_sent, bytes_received, connection_time.
  void requiredColumns(std::vector<std::wstring>& names,
                       std::vector<std::wstring>* optionalNames = nullptr) const override;
  // DayWeek, Hours, destination_port, source_port, TrafficType, evtDateTime, dstIPExists,
  // Direction, evtDateTimeUTC.
  void derivedColumns(std::vector<std::wstring>& names) const override;

 protected:
  FieldDescriptors fixedColumns() const override;
  int fieldHandler(const std::wstring& inputName) const override;
  // The bound fields read without a virtual call per field.
  RowResult readCurrentRow() override;
  void resetRecord() override;
  FieldResult handleField(int field, std::string_view bytes) override;
  void finishRow() override;
  Variant fixedValue(std::int32_t index) const override;

 private:
  // handleField's work, inlined where the bound fields are read.
  [[gnu::always_inline]] inline FieldResult readField(int field, std::string_view text);
  // "Internal" or "Local Host", ignoring case.
  bool isInternalNetwork(std::string_view name) const;

  struct Record {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    TextSpan protocol;
    TextSpan source;
    std::int32_t sourcePort = 0;
    TextSpan destination;
    std::int32_t destinationPort = 0;
    TextSpan sourceNetwork;
    TextSpan destinationNetwork;
    TextSpan action;
    std::int32_t bytesSent = 0;
    std::int32_t bytesReceived = 0;
    std::int32_t connectionTime = 0;
  } record_;
};

}  // namespace orvane
