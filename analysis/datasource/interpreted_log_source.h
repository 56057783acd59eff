// InterpretedLogSource: the common frame of the sources that interpret a firewall log
// (IsaDataSource, NetScreenDataSource, CheckPointDataSource).
//
// An interpreted source wraps any DataSource that has the log's columns: the raw source of a
// log file, or a database table into which such a log was stored. It keeps only the records
// of completed or permitted TCP and UDP connections, turns their fields into typed columns,
// passes the other input columns through as text, and adds the derived columns evtDateTime,
// TrafficType, dstIPExists, Direction, DayWeek, Hours and evtDateTimeUTC: evtDateTime, DayWeek
// and Hours give the row's stamp as written, evtDateTimeUTC the instant it stands for in the
// machine's zone, the accepted rows' stamps read in their order (log_clock.h).
//
// Binding (at construction): every input column name goes through spacesToUnderscores and the
// `second` list of the column mapping; the product's required fields must all be there and no
// input may be named like a derived column, else the constructor throws the processing error
// (after a mapping tool, when given, declined to offer a better mapping). Each input column is
// given its handler once here, so reading a row looks no name up.
//
// An input column whose type has no text form (bytes, objects, arrays) and that is none of the
// product's fields is left out of the pass-through columns, with one warning (warnings(), and
// the diagnostic log), since converting it would fail on every row.
//
// Reading: a row is accepted when all its fields read and every acceptance test of the
// product passes. A row that fails an acceptance test is dropped silently; a row with a
// malformed field (an address field that holds no address included) or a date the calendar
// rejects is skipped and counted (badRowCount) and reading goes on with the next row, so one
// damaged row never ends a run. A NULL or EMPTY cell of a stored-log table reads as "".
// Failures of the input itself (atEof, moveNext, reading a value: a database's ComError, a
// file's read error) pass to the caller and end the read, as does a value that cannot be
// converted to text (ComError naming its column): such failures would otherwise drop every
// row in silence.
//
// Values: text columns VT_BSTR ("" for a field the record lacks), long columns VT_I4,
// evtDateTime and evtDateTimeUTC VT_DATE. A value read at the end throws the product's
// end-of-log message, a bad index its index message, an unknown name "Column '<name>' is
// unknown".
//
// Fields are parsed from their UTF-8 bytes (a raw log source's bytes as read, a table's texts
// encoded), and text is decoded only for the values handed out.
//
// One thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/datasource/address_field.h"
#include "analysis/base/date_time.h"
#include "analysis/base/parse_error.h"
#include "analysis/datasource/column_mapping.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/first_row_on_demand.h"
#include "analysis/datasource/interface_checker.h"
#include "analysis/datasource/log_clock.h"
#include "analysis/datasource/log_field_bytes.h"
#include "analysis/datasource/raw_log_source.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

// equalNoCase of the text the bytes (UTF-8) decode to and word, which must be ASCII. Bytes of
// the word's length compare as ASCII (a multi-byte character would decode to fewer characters,
// a broken byte to U+FFFD, which folds to no ASCII letter); longer bytes are decoded when they
// are not all ASCII, since a non-ASCII letter may fold to an ASCII one (U+0130 to 'i').
// equalNoCaseDecoded is that last comparison.
bool equalNoCaseDecoded(std::string_view bytes, std::string_view word);
inline bool equalNoCaseUtf8(std::string_view bytes, std::string_view word) noexcept {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; };
  if (bytes.size() == word.size()) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c >= 0x80 || lower(c) != lower(static_cast<unsigned char>(word[i]))) return false;
    }
    return true;
  }
  // Decoding never lengthens a text, and all-ASCII bytes decode to as many characters.
  if (bytes.size() < word.size()) return false;
  return hasNonAsciiByte(bytes) && equalNoCaseDecoded(bytes, word);
}

// DateTime::fromSystemTime with the number of the day kept while the times come from the same
// day (log rows mostly do): convert gives the same value, to the last bit, and the same error
// (std::runtime_error for an impossible date or time); milliseconds are ignored. One thread.
class EventTimeConverter {
 public:
  DateTime convert(const SystemTime& time);

 private:
  int year_ = 0, month_ = 0, day_ = 0;  // year 0: no day read yet
  double dayNumber_ = 0.0;              // the OLE date of the day's midnight
};

class InterpretedLogSource : public DataSource {
 public:
  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override;
  bool atEof() const override;
  bool moveNext(bool first) override;
  std::int32_t fieldCount() const override;
  std::wstring fieldName(std::int32_t index) const override;
  Variant getValue(const std::wstring& name) override;
  Variant getValueAt(std::int32_t index) override;
  // Closes the input; afterwards atEof() is true.
  void close() override;

  // True with an empty message when the binding succeeded; otherwise false with the
  // processing-error text (the stored reason stays internal).
  bool checkErrors(std::wstring& message) const;
  // Rows skipped because a field was malformed or a date was impossible.
  std::uint64_t badRowCount() const noexcept { return badRows_.count; }
  // Those rows with the lines the input left out: a raw log's lines by their place in the file,
  // a table's rows by their number.
  LinesLeftOut linesLeftOut() const override;
  std::vector<LogClockReading> clockReadings() const override { return clock_.readings(); }
  void stateLogClock(const DeviceClock& clock, bool writtenOrder) override { clock_.state(clock, writtenOrder); }
  // Why the last binding failed; empty after a successful one.
  const std::string& errorText() const noexcept { return errorText_; }
  // What the last binding left out, one text per input column, for the user to see.
  const std::vector<std::wstring>& warnings() const noexcept { return warnings_; }

 protected:
  // How reading one field of a row ended.
  enum class FieldResult { Ok, Rejected, Malformed };
  enum class RowResult { Accepted, Dropped, Malformed };
  // The derived columns every product computes.
  enum class Derived { EventTime, TrafficType, DstIPExists, Direction, DayWeek, Hours, EventInstant };

  InterpretedLogSource(std::shared_ptr<DataSource> input, const CInterfaceChecker& checker,
                       const ColumnMappingData& mapping, LogSourceMessages messages);

  // Runs the binding, asking the tool (may be null) for a better mapping while it fails;
  // throws the processing error when it fails for good. Derived constructors call it last.
  void bindOrThrow(IMappingTool* tool);
  // The product's binding; the default is the form of ISA and Check Point. Fills errorText
  // and returns false on failure.
  virtual bool bindColumns();
  // The product's typed columns, in their fixed order.
  virtual FieldDescriptors fixedColumns() const = 0;
  // The product field an input name stands for (compared ignoring case), or -1.
  virtual int fieldHandler(const std::wstring& inputName) const = 0;
  // Product additions at the end of a successful default binding.
  virtual void onBound() {}

  // Reads the input's current row into the record. The default walks the bound input
  // columns: resetRecord, handleField per field in input order (stopping at the first result
  // that is not Ok), then finishRow for a row whose fields all read.
  virtual RowResult readCurrentRow();
  // finishRow, with a ParseError it throws (an impossible date, a value the product's
  // conversions refuse) taken as a malformed row, as readBoundFields takes handleField's. Any
  // other error passes through: it is no fault of the row.
  RowResult interpretFinish();
  // The default readCurrentRow with the product's field reader given (readField(field, bytes)
  // as handleField), so that a final product class reads its fields without a virtual call
  // per field. Defined below the class.
  template <class ReadField>
  RowResult readBoundFields(ReadField readField);
  // The fused reading, for a raw input of the product's own that interprets each field where
  // its walk over a line finds it, instead of storing the fields for a second walk over the
  // bound columns. The input calls beginFoundRow at the start of every line it splits,
  // readFoundField for each input column in increasing column order (a column the line lacks
  // with empty bytes, as the bound walk sees it), and endFoundRow with its record number once
  // the line is its record. readCurrentRow then takes finishFoundRow when the input still
  // stands on that record (foundRowIsCurrent), and walks the bound fields otherwise. The
  // outcome is the bound walk's: fields after the first one that is not Ok are not read.
  void beginFoundRow();
  template <class ReadField>
  [[gnu::always_inline]] inline void readFoundField(std::size_t column, std::string_view bytes, ReadField readField);
  void endFoundRow(std::uint64_t record) noexcept { foundRecord_ = record; }
  bool foundRowIsCurrent() const noexcept {
    return rawInput_ != nullptr && foundRecord_ != 0 && rawInput_->recordNumber() == foundRecord_;
  }
  RowResult finishFoundRow() { return foundResult_ == RowResult::Accepted ? interpretFinish() : foundResult_; }
  virtual void resetRecord() = 0;
  // Reads one field from its bytes, which stay valid until the next row is read: texts the
  // record keeps are kept with keep().
  virtual FieldResult handleField(int field, std::string_view bytes) = 0;
  // Event time, direction code and destination flag of a row whose fields all read; may throw
  // ParseError (an impossible date), which counts the row as malformed.
  virtual void finishRow() = 0;
  // The value of fixed column index (0 .. fixedColumnCount-1).
  virtual Variant fixedValue(std::int32_t index) const = 0;

  DateTime eventTimeOf(const SystemTime& time) { return eventTimes_.convert(time); }

  Variant derivedValue(Derived which) const;
  // The derived columns every product ends its fixed columns with: TrafficType, dstIPExists,
  // Direction, DayWeek, Hours, evtDateTimeUTC.
  static constexpr std::int32_t kDerivedTailCount = 6;
  static void appendDerivedTail(FieldDescriptors& columns);
  // The value of the derived tail column at offset (0 .. kDerivedTailCount-1).
  Variant derivedTailValue(std::int32_t offset) const;
  // Position of name among names, compared ignoring case; -1 when absent.
  template <std::size_t N>
  static int nameIndex(const std::wstring& name, const wchar_t* const (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i)
      if (equalNoCase(name, names[i])) return static_cast<int>(i);
    return -1;
  }
  // The text of input column index in the current input row ("" for NULL and EMPTY).
  const std::wstring& inputText(std::int32_t index);
  // The same as UTF-8 bytes, valid until the next row is read.
  std::string_view inputBytes(std::int32_t index) {
    return rawInput_ != nullptr ? rawInput_->fieldBytes(index) : narrowedInputText(index);
  }
  // True when the text of bytes counts as trusted by the checker with its notExcluded output
  // true.
  bool trustedNotExcluded(std::string_view bytes) const;
  // The same for texts that repeat among a few (zones, interfaces): the answers for the last
  // few distinct texts are kept, since the checker never changes.
  bool repeatedTrustedNotExcluded(std::string_view bytes) const;
  // The destination flag of NetScreen and Check Point inbound rows: 1 unless the destination
  // is an address of the excluded list (a host name counts as present).
  std::int32_t destinationFlagUnlessExcluded(std::string_view destination) const;

  // A text of the row: the bytes the input handed out for it, which stay valid until the next
  // row is read (the input stands on the current row until then, and a table's texts are kept
  // per column), decoded only when handed out.
  using TextSpan = std::string_view;
  static TextSpan keep(std::string_view bytes) noexcept { return bytes; }
  // An address field kept in into: Ok for an address or host name (isAddressField) or an
  // empty field (no address), Malformed for anything else, which is not kept.
  static FieldResult keepAddress(std::string_view bytes, TextSpan& into) noexcept {
    if (!bytes.empty() && !isAddressField(bytes)) return FieldResult::Malformed;
    into = keep(bytes);
    return FieldResult::Ok;
  }
  static std::string_view bytesOf(TextSpan span) noexcept { return span; }
  // The value of text column index (of the output columns) holding span. While a column's bytes
  // are one of its last few texts (protocols, actions, zones, interfaces) the same value is
  // handed out again, without decoding or allocating.
  Variant textValue(TextSpan span, std::int32_t column) const;

  DataSource& input() { return *input_; }
  const ColumnMappingData& mapping() const noexcept { return mapping_; }
  FieldDescriptors& outputColumns() noexcept { return output_; }
  FieldDescriptors& passThroughColumns() noexcept { return passThrough_; }
  // Starts a new row: its pass-through values are emptied.
  void clearRowTexts();
  // Sets pass-through column index (of passThroughColumns) of the row to bytes.
  void setPassThrough(std::size_t index, std::string_view bytes) { passThroughValues_[index] = keep(bytes); }
  void setErrorText(std::string text) { errorText_ = std::move(text); }
  // Appends name as a text column to the output and pass-through columns unless the output
  // columns hold it (ignoring case) or it is one of the required names (exact).
  void addPassThrough(const std::wstring& name, const std::vector<std::wstring>& required);
  // Computes the per-column handlers of the default readCurrentRow from the input names.
  void bindHandlers();

  DateTime eventTime_;
  std::int32_t direction_ = -1;
  std::int32_t dstIPExists_ = 0;

 private:
  std::string_view narrowedInputText(std::int32_t index);
  template <class ReadField>
  [[gnu::always_inline]] inline bool readBoundField(int handler, std::string_view bytes, ReadField& readField,
                                                    RowResult& result);
  void readFirstRecord();
  bool parseRow(bool first);
  void requireRecord() const;

  LogSourceMessages messages_;
  std::shared_ptr<DataSource> input_;
  RawLogSource* rawInput_ = nullptr;  // input_ when it is a raw log source: texts read directly
  CInterfaceChecker checker_;
  ColumnMappingData mapping_;
  std::vector<std::wstring> inputNames_;
  FieldDescriptors output_;
  FieldDescriptors passThrough_;
  std::vector<TextSpan> passThroughValues_;
  // inputBytes of a table's texts, per input column (kept for the row, as a log's bytes are).
  std::vector<std::string> narrowed_;
  // The last few distinct texts handed out per output column, with their bytes (a column's
  // texts often alternate among a few: interfaces, zones, protocols).
  struct RepeatedText {
    std::string bytes;
    Variant value;
  };
  struct RecentTexts {
    static constexpr std::size_t kKept = 4;
    RepeatedText texts[kKept];
    std::size_t next = 0;  // the one replaced by the next new text
  };
  mutable std::vector<RecentTexts> lastTexts_;
  struct TrustAnswer {
    std::string bytes;
    bool trusted = false;
  };
  static constexpr std::size_t kTrustAnswersKept = 4;
  mutable std::array<TrustAnswer, kTrustAnswersKept> trustAnswers_;
  mutable std::size_t trustAnswersFilled_ = 0;
  mutable std::size_t nextTrustAnswer_ = 0;  // the one replaced by the next new text
  EventTimeConverter eventTimes_;
  // The instants of the accepted rows' stamps, in their order.
  LogClock clock_;
  double eventInstant_ = 0.0;
  // The row handed out is still the input's current one: the input moves on when the next row
  // is asked for, so that the row's bytes stay where the input put them.
  bool advancePending_ = false;
  std::size_t fixedCount_ = 0;
  // Per input column: a product field (>= 0), a pass-through column (-2 - index) or
  // kIgnoredColumn.
  static constexpr int kIgnoredColumn = -1;
  std::vector<int> handlers_;
  // The fused reading's row: how its fields read so far (Accepted while all were Ok), and the
  // input's record it belongs to (0: none).
  RowResult foundResult_ = RowResult::Accepted;
  std::uint64_t foundRecord_ = 0;
  std::wstring scratch_;
  std::string errorText_;
  std::vector<std::wstring> warnings_;
  bool atEnd_ = true;
  FirstRowOnDemand firstRow_{[this] { readFirstRecord(); }};
  LinesLeftOut badRows_;
  std::uint64_t inputRow_ = 0;  // the number (from the first) of the input row read last
};

// One field's step of the bound walk, shared by it and the fused reading: false when the row's
// outcome is settled (result holds it).
template <class ReadField>
bool InterpretedLogSource::readBoundField(int handler, std::string_view bytes, ReadField& readField,
                                          RowResult& result) {
  if (handler == kIgnoredColumn) return true;
  if (handler <= -2) {
    setPassThrough(static_cast<std::size_t>(-2 - handler), bytes);
    return true;
  }
  FieldResult read;
  try {
    read = readField(handler, bytes);
  } catch (const ParseError&) {
    read = FieldResult::Malformed;  // an impossible date or value: this row only
  }
  switch (read) {
    case FieldResult::Ok: return true;
    case FieldResult::Rejected: result = RowResult::Dropped; return false;
    case FieldResult::Malformed: result = RowResult::Malformed; return false;
  }
  return true;
}

template <class ReadField>
void InterpretedLogSource::readFoundField(std::size_t column, std::string_view bytes, ReadField readField) {
  if (foundResult_ == RowResult::Accepted && column < handlers_.size())
    readBoundField(handlers_[column], bytes, readField, foundResult_);
}

template <class ReadField>
InterpretedLogSource::RowResult InterpretedLogSource::readBoundFields(ReadField readField) {
  resetRecord();
  clearRowTexts();
  RowResult result = RowResult::Accepted;
  for (std::size_t i = 0; i < handlers_.size(); ++i) {
    const int handler = handlers_[i];
    if (handler == kIgnoredColumn) continue;
    if (!readBoundField(handler, inputBytes(static_cast<std::int32_t>(i)), readField, result)) return result;
  }
  return interpretFinish();
}

}  // namespace orvane
