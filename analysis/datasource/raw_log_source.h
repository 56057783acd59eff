// RawLogSource: the common frame of the sources that read a firewall log file themselves and
// present each log record as one row of text columns (IsaDataSourceRaw,
// NetScreenDataSourceRaw, CheckPointDataSourceRaw).
//
// A source opens its file at construction (failure: the product's open message), reads its
// header there, and reads records on demand: the first at the first atEof, moveNext or value
// access, then one per moveNext. moveNext(true) goes back to the first record of the file, so
// every pass yields the same rows.
//
// Damaged lines never end reading: a line that does not give a record is skipped and counted
// (skippedLineCount) and reading goes on behind it. Only failures of the file itself leave a
// source as exceptions.
//
// Values are texts (VT_BSTR; "" for a field a record does not have). Reading a value with no
// current record throws the product's end-of-log message; a bad index its index message; an
// unknown name "Column '<name>' is unknown". close() closes the file; afterwards atEof() is
// true for good.
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/datasource/first_row_on_demand.h"
#include "analysis/datasource/line_reader.h"

namespace orvane {

// The message texts of one log source class.
struct LogSourceMessages {
  const char* endOfLog;      // a value read with no current record
  const char* invalidIndex;  // a column index outside the columns
};

// The text of the error that a source raises when its data cannot be interpreted.
extern const char* const kProcessingErrorText;
// Throws ParseError (parse_error.h) kProcessingErrorText: the data, not the reading, failed.
[[noreturn]] void throwProcessingError();

// Opens the log file a source reads and returns its descriptor (the caller closes it). The path
// comes from data: only a regular file is opened (links followed), without waiting on it, so a
// named pipe or a device there never blocks a run or feeds it without end. A file that cannot
// be opened throws std::runtime_error cannotOpen; one that is no regular file cannotOpen, ": "
// and the reason, naming the path. An open that waits (a share that stopped answering) is given
// up at the run's Stop with ComError E_ABORT (platform/win32/data_file_read.h).
int openLogFile(const std::wstring& path, const char* cannotOpen);
// The same file as a C stream (the caller closes it).
std::FILE* openLogStream(const std::wstring& path, const char* cannotOpen);

class RawLogSource : public DataSource {
 public:
  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override;
  bool atEof() const override;
  bool moveNext(bool first) override;
  std::int32_t fieldCount() const override;
  std::wstring fieldName(std::int32_t index) const override;
  Variant getValue(const std::wstring& name) override;
  Variant getValueAt(std::int32_t index) override;
  void close() override;

  // The bytes (UTF-8, undecoded) of a column in the current record, without the checks of
  // getValueAt: the caller has seen atEof() false and passes an index below fieldCount(). Valid
  // until the source moves. Interpreted sources parse their raw input from these, so that
  // nothing is decoded or built for the fields they do not hand out.
  std::string_view fieldBytes(std::int32_t index) const { return values_[static_cast<std::size_t>(index)]; }
  // The same column's text, decoded on first use in a record and kept until the source moves
  // (the reference too stays valid until then).
  const std::wstring& fieldText(std::int32_t index) const;

  // A number that changes whenever the source's values do (a new record, or none), so that a
  // reader of the values can tell whether what it took from them still stands; 0 before the
  // first record is read.
  std::uint64_t recordNumber() const noexcept { return record_; }

  // Lines skipped because they gave no record (damaged or incomplete lines).
  std::uint64_t skippedLineCount() const noexcept { return skipped_.count; }
  LinesLeftOut linesLeftOut() const override { return skipped_; }
  // Where the line read last lies (that of the current record once one is read).
  InputPlace linePlace() const { return reader_ ? reader_->lastLinePlace() : InputPlace{}; }
  // Why the header was refused; empty when it was read.
  const std::string& errorText() const noexcept { return errorText_; }

 protected:
  // Takes over the reader; startBookmark is where moveNext(true) goes back to.
  RawLogSource(std::unique_ptr<LineReader> reader, LogSourceMessages messages);

  // Reads the next record into values() (sized to the columns and emptied by the caller): the
  // bytes of each field, which must stay valid until the next readRecord or restart (views
  // into the line the reader handed out, into the source's own storage, or static text);
  // false at the end of the file. Skipped lines are counted with countSkippedLine.
  virtual bool readRecord() = 0;
  // Called when reading goes back to the first line of the file (moveNext(true)), before the
  // first record is read again: state that reading builds up from the lines (a field list in
  // force) starts as it did after construction.
  virtual void restart() {}

  LineReader& reader() { return *reader_; }
  void setStartBookmark(LineBookmark bookmark) noexcept { startBookmark_ = bookmark; }
  FieldDescriptors& columns() noexcept { return columns_; }
  std::vector<std::string_view>& values() noexcept { return values_; }
  void clearValues();
  // Counts the line read last as skipped.
  void countSkippedLine() {
    skipped_.countLine([this] { return linePlace(); });
  }
  void setErrorText(std::string text) { errorText_ = std::move(text); }

 private:
  void readFirstRecord();
  void requireRecord() const;
  void checkIndex(std::int32_t index) const;

  LogSourceMessages messages_;
  std::unique_ptr<LineReader> reader_;
  LineBookmark startBookmark_ = 0;
  FieldDescriptors columns_;
  std::vector<std::string_view> values_;
  // Texts decoded in the current record: decoded_[i] is valid when decodedIn_[i] == record_.
  mutable std::vector<std::wstring> decoded_;
  mutable std::vector<std::uint64_t> decodedIn_;
  std::uint64_t record_ = 0;
  bool atEnd_ = true;
  FirstRowOnDemand firstRow_{[this] { readFirstRecord(); }};
  std::string errorText_;
  LinesLeftOut skipped_;
};

}  // namespace orvane
