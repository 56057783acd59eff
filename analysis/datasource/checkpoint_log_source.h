// Text exports of Check Point firewall logs: CheckPointDataSourceRaw reads an export file and
// presents every record as a row of text columns; CheckPointDataSource interprets any source
// with those columns (the raw source, or a table holding such records) and yields one row per
// accepted TCP or UDP connection of record type "Log".
//
// Export forms, decided by the first line of each file (and kept by that source alone):
// - quoted: the first line holds the column names in double quotes ("Date" "Time" ...; blanks
//   in a name become underscores); every later line is a record of quoted values in column
//   order. A line with fewer values than columns is skipped; extra values are dropped.
// - space form: the first line holds no quoted name and is not used; the columns are the ten
//   fields Date, Time, Interface, Service, Source, Destination, Protocol, Source_Port, Type,
//   Action, built from lines of more than 12 blank-separated words (readRecord). Shorter lines
//   are skipped.
// Skipped lines are counted (RawLogSource::skippedLineCount). The header line is never offered
// as a record, also not after moveNext(true): every pass yields the same rows.
//
// Interpreted columns: evtDateTime, Interface, Type, Action, Service, Source, Destination,
// Protocol, Source_Port (-1024 when empty), TrafficType, dstIPExists, Direction, DayWeek,
// Hours, evtDateTimeUTC, then the other input columns as text. Accepted rows: Protocol tcp or
// udp, Type Log, Action Accept (ignoring case). A Date such as 29Dec2009 whose month is no month name, or an
// impossible date, skips the row and counts it (badRowCount). Direction: the Interface trusted
// (and not excluded) makes the row inbound (0, dstIPExists 1 unless Destination is an excluded
// address), any other interface outbound (1).
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/datasource/interpreted_log_source.h"
#include "analysis/datasource/log_field_bytes.h"
#include "analysis/datasource/raw_log_source.h"

namespace orvane {

// The next double-quoted token at or after position (blanks skipped): the position behind its
// closing quote, or npos when the next character is no quote or the quote is never closed.
std::size_t readQuotedToken(std::wstring_view text, std::size_t position, std::wstring_view& token);
std::size_t readQuotedToken(std::string_view text, std::size_t position, std::string_view& token);
// The next blank-separated word at or after position: the position behind the blank that ends
// it (or the end of the text), or npos at the end of the text.
std::size_t readSpaceToken(std::wstring_view text, std::size_t position, std::wstring_view& token);
std::size_t readSpaceToken(std::string_view text, std::size_t position, std::string_view& token);
// 1 to 12 for Jan .. Dec (ignoring case); any other text throws the processing error.
int monthNumber(std::wstring_view text);
// The same for the UTF-8 bytes of the text.
int monthNumber(std::string_view bytes);

class CheckPointDataSource;

class CheckPointDataSourceRaw final : public RawLogSource {
 public:
  // Throws "Could not open CheckpointRaw log file" when the file cannot be opened and the
  // processing error when it is empty.
  explicit CheckPointDataSourceRaw(const std::wstring& path);

  // True when this file's first line held quoted column names.
  bool quotedExport() const noexcept { return quotedExport_; }

 protected:
  bool readRecord() override;

 private:
  bool readHeader();
  bool readSpaceForm(std::string_view line);

  // An interpreted source reading this source, which interprets each quoted value where the
  // split finds it (it registers and unregisters itself); null when none does.
  friend class CheckPointDataSource;
  CheckPointDataSource* interpreter_ = nullptr;
  bool quotedExport_ = false;
  BytePositions<'"'> quotes_;  // of the line being split
  std::wstring line_;  // the header, decoded
  std::vector<std::string_view> words_;
  std::string date_;   // the space form's date, put together from three words
};

class CheckPointDataSource final : public InterpretedLogSource {
 public:
  CheckPointDataSource(std::shared_ptr<DataSource> input, const CInterfaceChecker& checker,
                       const ColumnMappingData& mapping, IMappingTool* tool);
  ~CheckPointDataSource() override;

  // Date, Time, Interface, Service, Source, Destination, Protocol, Source_Port, Type, Action.
  void requiredColumns(std::vector<std::wstring>& names,
                       std::vector<std::wstring>* optionalNames = nullptr) const override;
  // DayWeek, Hours, TrafficType, evtDateTime, dstIPExists, Direction, evtDateTimeUTC.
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
  friend class CheckPointDataSourceRaw;
  // The fused reading's steps, called by the raw source as it splits a quoted line.
  void beginLine() { beginFoundRow(); }
  [[gnu::always_inline]] inline void readFound(std::size_t column, std::string_view bytes);
  void endLine(std::uint64_t record) noexcept { endFoundRow(record); }

  // handleField's work, inlined where the fields are read.
  [[gnu::always_inline]] inline FieldResult readField(int field, std::string_view text);

  CheckPointDataSourceRaw* fusedInput_ = nullptr;  // the raw input this source registered with
  struct Record {
    TextSpan dayDigits, monthText, yearDigits;
    int hour = 0, minute = 0, second = 0;
    TextSpan interface_;
    TextSpan type;
    TextSpan action;
    TextSpan service;
    TextSpan source;
    TextSpan destination;
    TextSpan protocol;
    std::int32_t sourcePort = -1024;
  } record_;
};

}  // namespace orvane
