// How the text back end reads a CSV or W3C file (text_backend.h): its layout (the columns' names
// and types, from the file's Schema.ini section and its first rows), its records one at a time,
// and the value each field of a record stands for.
//
// Every read goes through TextLines (platform/win32/text_lines.h): the line bound, the refusal of
// what is no regular file and the run's Stop hold for every byte. Nothing here keeps more than
// one record of a file, however long the file is.
//
// Failures are ComError with the text back end's source, naming the file. One thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/ado/cell_value.h"
#include "platform/oleaut/variant.h"
#include "platform/win32/interruption.h"

namespace orvane {
class TextLines;
}

namespace orvane::ado {

enum class TextColumnType { Unknown, Long, Double, Date, Text };

// The most columns a text file may have: what a table of this SQLite holds (its SQLITE_MAX_COLUMN,
// which is also the most columns a result may have). A wider file is refused when it is
// described, so that it is never listed with fields no statement can read.
inline constexpr std::size_t kMostTextColumns = 2000;

// What a file's status says of its content: its size and the time it was last modified.
struct TextFileStamp {
  std::uint64_t bytes = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  friend bool operator==(const TextFileStamp&, const TextFileStamp&) = default;
};

// A text file opened once, as a regular file (a named pipe or a device would block the reader
// or feed it without end), and read from that descriptor only: a file put at its name after the
// check is never read. Its lines are split by the one rule of the text files data names.
class TextFile {
 public:
  // Opens the file at path; the descriptor closes with this object.
  explicit TextFile(const std::filesystem::path& path);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The next line without its end: false only at the end of the file. A line longer than
  // kLongestTextLine, and a failed read, throw the provider's error naming the file.
  bool readLine(std::string& line);
  // Back to the first byte.
  void rewind();
  // On at offset, the first byte of a line; TextLines::seek's span.
  void seek(std::uint64_t offset, std::size_t span);
  // The offset of the next line's first byte.
  std::uint64_t position() const noexcept;
  // The number (from 1) of the line readLine returned last (0 after a seek: not known).
  std::uint64_t lineNumber() const noexcept;
  // The offset of the first byte of the line readLine returned last.
  std::uint64_t lineStart() const noexcept;
  const std::filesystem::path& path() const noexcept { return path_; }
  // Refuses the file for a record longer than kLongestTextLine, starting at line.
  [[noreturn]] void overlong(std::uint64_t line) const;
  // Another reader of this file's descriptor, from its first byte and at a position of its own
  // (this object must outlive it): every scan of a table reads the file that was checked.
  std::unique_ptr<TextFile> anotherReader() const;
  // The size the file stated when it was opened.
  std::uint64_t bytesWhenOpened() const noexcept { return bytes_; }
  // The file's size and modification time now, from its descriptor (a status call given up at
  // the run's Stop, as an open is: data_file_read.h); nothing when the system does not say.
  std::optional<TextFileStamp> stampNow() const;

 private:
  TextFile(std::filesystem::path path, std::unique_ptr<TextLines> lines, std::uint64_t bytes);

  std::filesystem::path path_;
  int fd_ = -1;  // owned by the first reader only
  std::uint64_t bytes_ = 0;
  std::unique_ptr<TextLines> lines_;
};

// Where a record of a text file lies (its first byte and its length, line ends included), and
// its number (from 1, as its table's rowid).
struct TextRecordPosition {
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
  std::int64_t number = 0;
};

// Reads a text file one record at a time: fields split at the delimiter, quotes only opening
// a field at its start, a quoted field running on over line ends. Blank lines hold no record.
// In W3C files, lines starting with '#' are directives; #Fields: names the columns.
class RecordReader {
 public:
  // Reads file from its first byte.
  RecordReader(TextFile& file, wchar_t delimiter, bool w3c);

  // The first line of the file (BOM removed), for telling W3C logs from CSV files.
  static std::string firstLine(TextFile& file);

  // The next record's fields; false at the end of the file. A quoted field still open at the
  // end of the file is an error naming the file and the line it opens on.
  bool next(std::vector<std::wstring>& fields);
  // Where the record next returned last lies, with the number the caller gives it.
  TextRecordPosition lastRecord(std::int64_t number) const noexcept {
    return TextRecordPosition{start_, static_cast<std::uint32_t>(end_ - start_), number};
  }
  // Reads on from where a record lies (a lastRecord of this file): the next record is that one,
  // read with no more bytes than it holds when they are not at hand already.
  void seek(const TextRecordPosition& at);

  const std::vector<std::wstring>& w3cNames() const { return names_; }

 private:
  bool readLine(std::wstring& out);

  static constexpr std::uint64_t kRecordsBetweenInterruptionChecks = 4096;

  TextFile& file_;
  InterruptionPace pace_{kRecordsBetweenInterruptionChecks};
  wchar_t delimiter_;
  bool w3c_;
  bool first_ = true;
  bool sawData_ = false;
  std::uint64_t start_ = 0;  // of the last record
  std::uint64_t end_ = 0;
  std::vector<std::wstring> names_;
};

// How a text file is read: its columns and the options of its Schema.ini section.
struct TextLayout {
  std::vector<std::wstring> names;
  std::vector<TextColumnType> types;
  wchar_t decimal = L'.';
  wchar_t delimiter = L',';
  bool w3c = false;
  bool header = false;  // the first record holds names, not data
};

// Works out the layout of file, the text file fileName of folder, from its Schema.ini section
// and its first rows (MaxScanRows of them, 25 unless the section says; all rows when it is 0,
// still one at a time); without useColumnEntries the Col1..ColN entries are ignored, so names and
// types are the file's own. A file of more than kMostTextColumns columns (by its entries, its
// header or its scanned rows) is refused with an error that says the limit.
TextLayout describeTextFile(TextFile& file, const std::filesystem::path& folder, const std::wstring& fileName,
                            bool defaultHeaders, bool useColumnEntries);

// The SQL type a column of that type is declared with: text compares without case.
const wchar_t* declaredTextColumnType(TextColumnType type);

// The value a field stands for in a column of that type: NULL when it is blank or, in a column
// of numbers or dates, when it is none; a text as it stands.
Variant textFieldValue(const std::wstring& raw, TextColumnType type, wchar_t decimal);

// The cell a record's field c holds in its table (textFieldValue, a field the record lacks is
// blank), with the storage a stored column of its declared type would give it: a whole day
// number in a DATETIME column is an integer (its numeric affinity), a zero in a FLOAT column has
// no sign, so that comparisons, sorting and functions answer as over a stored table.
void textCellValue(const std::vector<std::wstring>& record, std::size_t c, const TextLayout& layout, CellValue& cell);

// Throws the text back end's error: ComError(hr, what) with its source.
[[noreturn]] void textError(const std::wstring& what, std::int32_t hr = adErrProviderFailed);

}  // namespace orvane::ado
