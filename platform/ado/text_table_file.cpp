#include "platform/ado/text_table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "platform/ado/connection_string.h"
#include "platform/ado/jet_date.h"
#include "platform/ado/sqlite_number_text.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/data_file_read.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/interruption.h"
#include "platform/win32/text_line_bound.h"
#include "platform/win32/text_lines.h"

namespace fs = std::filesystem;

namespace orvane::ado {

void textError(const std::wstring& what, std::int32_t hr) { throw ComError(hr, what, kTextErrorSource); }

namespace {

std::wstring trim(const std::wstring& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == L' ' || s[b] == L'\t' || s[b] == L'\r')) ++b;
  while (e > b && (s[e - 1] == L' ' || s[e - 1] == L'\t' || s[e - 1] == L'\r')) --e;
  return s.substr(b, e - b);
}

// The section of Schema.ini that describes one file (Win32 profile rules): each entry is found
// through the document's index, so a section of any length costs what reading it costs.
class SchemaSection {
 public:
  SchemaSection(const fs::path& file, std::wstring section) : section_(std::move(section)) {
    try {
      document_ = ProfileDocument::load(fromUtf8(file.string()));
    } catch (const ComError&) {
      throw;  // a stop
    } catch (const std::runtime_error& e) {
      textError(fromUtf8(e.what()));  // a folder, pipe or device at its name, or no permission
    }
  }
  // The entry's value; "" when the section does not hold it.
  std::wstring entry(const std::wstring& key) const { return document_.getString(section_, key, L""); }

 private:
  std::wstring section_;
  ProfileDocument document_;
};

bool parseLong(const std::wstring& s, std::int64_t& v) {
  if (s.empty()) return false;
  std::size_t i = (s[0] == L'-' || s[0] == L'+') ? 1 : 0;
  if (i == s.size()) return false;
  v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < L'0' || s[i] > L'9') return false;
    v = v * 10 + (s[i] - L'0');
    if (v > 2147483648LL) return false;
  }
  if (s[0] == L'-') v = -v;
  return v >= INT32_MIN && v <= INT32_MAX;
}

bool parseDouble(std::wstring s, wchar_t decimal, double& v) {
  if (s.empty()) return false;
  if (decimal != L'.') {
    if (s.find(L'.') != std::wstring::npos) return false;
    std::replace(s.begin(), s.end(), decimal, L'.');
  }
  // Digits, a point, signs and an exponent only: text files mean no "inf", "nan" or hex.
  for (wchar_t ch : s)
    if (!((ch >= L'0' && ch <= L'9') || ch == L'.' || ch == L'-' || ch == L'+' || ch == L'e' || ch == L'E'))
      return false;
  // The reading a lookup of the value makes (sqlite_number_text.h): correctly rounded, without
  // the C library's locale, and a number beyond the double range by its size, not by the sign
  // of its exponent, so that a value and its lookup agree.
  const std::optional<double> number = sqliteNumberInText(std::string(s.begin(), s.end()));
  if (!number) return false;
  v = *number;
  return true;
}

TextColumnType typeWord(const std::wstring& word) {
  const std::wstring w = lowerAscii(word);
  if (w == L"byte" || w == L"short" || w == L"integer" || w == L"long" || w == L"bit" || w == L"boolean")
    return TextColumnType::Long;
  if (w == L"single" || w == L"double" || w == L"float" || w == L"currency" || w == L"decimal")
    return TextColumnType::Double;
  if (w == L"datetime" || w == L"date") return TextColumnType::Date;
  return TextColumnType::Text;
}

// The options a Schema.ini section sets for its file: headers, delimiter, decimal symbol and
// how many rows decide the column types (MaxScanRows, 25 by default; 0: all).
struct SectionOptions {
  bool header = false;
  wchar_t delimiter = L',';
  bool explicitDelimiter = false;
  wchar_t decimal = L'.';
  long maxScan = 25;
};

SectionOptions sectionOptions(const SchemaSection& section, const std::wstring& fileName, bool defaultHeaders) {
  SectionOptions options;
  options.header = defaultHeaders;
  const std::wstring hdr = section.entry(L"ColNameHeader");
  if (!hdr.empty()) options.header = equalsAsciiNoCase(hdr, L"True");
  const std::wstring format = section.entry(L"Format");
  if (equalsAsciiNoCase(format, L"TabDelimited")) {
    options.delimiter = L'\t', options.explicitDelimiter = true;
  } else if (lowerAscii(format).rfind(L"delimited(", 0) == 0 && format.size() >= 12) {
    options.delimiter = format[10], options.explicitDelimiter = true;
  } else if (equalsAsciiNoCase(format, L"FixedLength")) {
    textError(L"Fixed-length text files are not supported: '" + fileName + L"'.", adErrFeatureNotAvailable);
  }
  const std::wstring scan = section.entry(L"MaxScanRows");
  if (!scan.empty()) {
    try {
      options.maxScan = std::stol(scan);
    } catch (...) {
      // A MaxScanRows that is no number keeps the default scan, as the text driver does.
    }
  }
  const std::wstring decimalEntry = section.entry(L"DecimalSymbol");
  if (!decimalEntry.empty()) options.decimal = decimalEntry[0];
  return options;
}

// The columns the section's Col1..ColN entries declare, in order: "name type ..." or
// "\"quoted name\" type ...". One more than a table can hold is enough to refuse the file.
void declaredColumns(const SchemaSection& section, TextLayout& layout) {
  for (std::size_t i = 1; i <= kMostTextColumns + 1; ++i) {
    const std::wstring col = section.entry(L"Col" + std::to_wstring(i));
    if (col.empty()) break;
    std::wstring name, rest;
    if (col[0] == L'"') {
      const std::size_t close = col.find(L'"', 1);
      name = col.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
      rest = close == std::wstring::npos ? L"" : trim(col.substr(close + 1));
    } else {
      const std::size_t blank = col.find(L' ');
      name = col.substr(0, blank);
      rest = blank == std::wstring::npos ? L"" : trim(col.substr(blank + 1));
    }
    layout.names.push_back(name);
    layout.types.push_back(typeWord(rest.substr(0, rest.find(L' '))));
  }
}

// Names for the columns beyond the declared ones, up to width: the header's name, or F<n>
// when there is none or it is taken.
void nameUndeclaredColumns(const std::vector<std::wstring>& headerNames, std::size_t width, TextLayout& layout) {
  std::set<std::wstring> used;
  for (const auto& n : layout.names) used.insert(lowerAscii(n));
  for (std::size_t c = layout.names.size(); c < width; ++c) {
    std::wstring name = c < headerNames.size() ? trim(headerNames[c]) : L"";
    if (name.empty() || used.count(lowerAscii(name))) name = L"F" + std::to_wstring(c + 1);
    used.insert(lowerAscii(name));
    layout.names.push_back(name);
    layout.types.push_back(TextColumnType::Unknown);
  }
}

// The type the scanned values of each column agree on, one row at a time: Long, Double (longs
// and doubles mixed), Date, else Text; Unknown while no row has a value there.
class ScannedTypes {
 public:
  explicit ScannedTypes(wchar_t decimal) : decimal_(decimal) {}

  void add(const std::vector<std::wstring>& row) {
    if (types_.size() < row.size()) types_.resize(row.size(), TextColumnType::Unknown);
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::wstring v = trim(row[c]);
      if (v.empty()) continue;
      std::int64_t l;
      double d;
      const TextColumnType here = parseLong(v, l)               ? TextColumnType::Long
                                  : parseDouble(v, decimal_, d) ? TextColumnType::Double
                                  : parseJetDate(v, d)          ? TextColumnType::Date
                                                                : TextColumnType::Text;
      TextColumnType& g = types_[c];
      if (g == TextColumnType::Unknown)
        g = here;
      else if (g != here)
        g = ((g == TextColumnType::Long && here == TextColumnType::Double) ||
             (g == TextColumnType::Double && here == TextColumnType::Long))
                ? TextColumnType::Double
                : TextColumnType::Text;
    }
  }
  // The widest row's number of fields.
  std::size_t width() const noexcept { return types_.size(); }
  // Text when no row had a value in column c.
  TextColumnType of(std::size_t c) const {
    return c < types_.size() && types_[c] != TextColumnType::Unknown ? types_[c] : TextColumnType::Text;
  }

 private:
  wchar_t decimal_;
  std::vector<TextColumnType> types_;
};

}  // namespace

TextFile::TextFile(const fs::path& path) : path_(path) {
  const std::wstring wide = fromUtf8(path.string());
  try {
    fd_ = openRegularFileForReading(wide, &bytes_);
  } catch (const ComError&) {
    throw;  // a stop
  } catch (const std::runtime_error& e) {
    textError(fromUtf8(e.what()));
  }
  lines_ = std::make_unique<TextLines>(fd_, wide);
}

TextFile::TextFile(fs::path path, std::unique_ptr<TextLines> lines, std::uint64_t bytes)
    : path_(std::move(path)), bytes_(bytes), lines_(std::move(lines)) {}

std::unique_ptr<TextFile> TextFile::anotherReader() const {
  return std::unique_ptr<TextFile>(
      new TextFile(path_, std::make_unique<TextLines>(lines_->descriptor(), lines_->path()), bytes_));
}

std::optional<TextFileStamp> TextFile::stampNow() const {
  // The call owns a descriptor of its own, so that a status call given up at a Stop may end
  // after this file is closed.
  const int copy = ::fcntl(lines_->descriptor(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::nullopt;
  auto stamp = std::make_shared<std::optional<TextFileStamp>>();
  callStoppably(
      [copy, stamp] {
        struct stat status {};
        if (::fstat(copy, &status) == 0)
          *stamp = TextFileStamp{static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
        ::close(copy);
      },
      fromUtf8(path_.string()), L"checked");
  return *stamp;
}

TextFile::~TextFile() {
  lines_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool TextFile::readLine(std::string& line) {
  std::string_view bytes;
  try {
    if (!lines_->next(bytes)) {
      line.clear();
      return false;
    }
  } catch (const ComError&) {
    throw;  // a stop
  } catch (const std::runtime_error& e) {
    textError(fromUtf8(e.what()));
  }
  line.assign(bytes);
  return true;
}

void TextFile::rewind() { lines_->seek(0); }

void TextFile::seek(std::uint64_t offset, std::size_t span) { lines_->seek(offset, span); }

std::uint64_t TextFile::position() const noexcept { return lines_->position(); }

std::uint64_t TextFile::lineNumber() const noexcept { return lines_->lineNumber(); }

std::uint64_t TextFile::lineStart() const noexcept { return lines_->lineStart(); }

void TextFile::overlong(std::uint64_t line) const {
  textError(fromUtf8(overlongLineText(fromUtf8(path_.string()), line)));
}

RecordReader::RecordReader(TextFile& file, wchar_t delimiter, bool w3c)
    : file_(file), delimiter_(delimiter), w3c_(w3c) {
  file_.rewind();
}

std::string RecordReader::firstLine(TextFile& file) {
  file.rewind();
  std::string line;
  file.readLine(line);
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  return line;
}

bool RecordReader::next(std::vector<std::wstring>& fields) {
  pace_.step();
  fields.clear();
  std::wstring text;
  for (;;) {
    if (!readLine(text)) return false;
    if (w3c_ && !text.empty() && text[0] == L'#') {
      if (text.rfind(L"#Fields:", 0) == 0 && !sawData_) {
        names_.clear();
        std::wistringstream words(text.substr(8));
        for (std::wstring w; words >> w;) names_.push_back(w);
      }
      continue;
    }
    if (!text.empty()) break;
  }
  sawData_ = true;
  start_ = file_.lineStart();
  const std::uint64_t firstLine = file_.lineNumber();
  std::wstring field;
  bool quoted = false, started = false;
  for (std::size_t i = 0;; ++i) {
    if (i == text.size()) {
      if (!quoted) break;
      std::wstring more;  // the quoted field goes on in the next line
      if (!readLine(more))
        textError(L"A quoted field is not closed at the end of the file '" + fromUtf8(file_.path().string()) +
                  L"': it opens on line " + std::to_wstring(firstLine) + L".");
      // A quote never closed would gather the rest of the file into one record.
      if (text.size() + more.size() >= kLongestTextLine) file_.overlong(firstLine);
      text += L"\n" + more;
    }
    const wchar_t c = text[i];
    if (quoted) {
      if (c != L'"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == L'"') {
        field += L'"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == L'"' && !started) {
      quoted = started = true;
    } else if (c == delimiter_) {
      // Blank-separated W3C fields: a run of blanks is one separator.
      if (w3c_ && c == L' ' && !started) continue;
      fields.push_back(std::move(field));
      field.clear();
      started = false;
    } else {
      field += c;
      started = true;
    }
  }
  if (started || !fields.empty()) fields.push_back(std::move(field));
  end_ = file_.position();
  return true;
}

void RecordReader::seek(const TextRecordPosition& at) {
  file_.seek(at.offset, at.length);
  first_ = at.offset == 0;
  // The directives a W3C file gives after its first record change nothing of the table.
  sawData_ = true;
}

bool RecordReader::readLine(std::wstring& out) {
  std::string line;
  if (!file_.readLine(line)) return false;
  if (first_ && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  first_ = false;
  out = fromUtf8(line);
  return true;
}

TextLayout describeTextFile(TextFile& file, const fs::path& folder, const std::wstring& fileName,
                            bool defaultHeaders, bool useColumnEntries) {
  TextLayout layout;
  const SchemaSection section(folder / "Schema.ini", fileName);
  const SectionOptions options = sectionOptions(section, fileName, defaultHeaders);
  layout.header = options.header;
  layout.delimiter = options.delimiter;
  layout.decimal = options.decimal;

  const std::string first = RecordReader::firstLine(file);
  layout.w3c = first.rfind("#Software:", 0) == 0 || first.rfind("#Version:", 0) == 0 ||
               first.rfind("#Fields:", 0) == 0 || first.rfind("#Date:", 0) == 0;
  if (layout.w3c && !options.explicitDelimiter) layout.delimiter = L' ';
  if (layout.w3c) layout.header = false;  // the names come from #Fields:

  RecordReader reader(file, layout.delimiter, layout.w3c);
  ScannedTypes scanned(layout.decimal);
  std::vector<std::wstring> record;
  std::vector<std::wstring> headerNames;
  if (layout.header && reader.next(record)) headerNames = record;
  for (long rows = 0; (options.maxScan <= 0 || rows < options.maxScan) && reader.next(record); ++rows)
    scanned.add(record);
  if (layout.w3c) headerNames = reader.w3cNames();

  if (useColumnEntries) declaredColumns(section, layout);
  const std::size_t width = std::max({layout.names.size(), headerNames.size(), scanned.width()});
  // Refused here, where the field list is made, rather than by every statement that names it.
  if (width > kMostTextColumns)
    textError(L"The text file '" + fileName + L"' has " + std::to_wstring(width) +
              L" columns: a table can have at most " + std::to_wstring(kMostTextColumns) + L".");
  nameUndeclaredColumns(headerNames, width, layout);
  // Columns without an entry take the type their scanned values agree on.
  for (std::size_t c = 0; c < width; ++c)
    if (layout.types[c] == TextColumnType::Unknown) layout.types[c] = scanned.of(c);
  return layout;
}

const wchar_t* declaredTextColumnType(TextColumnType type) {
  switch (type) {
    case TextColumnType::Long: return L"int";
    case TextColumnType::Double: return L"float";
    case TextColumnType::Date: return L"datetime";
    default: return L"varchar(255) COLLATE NOCASE";
  }
}

void textCellValue(const std::vector<std::wstring>& record, std::size_t c, const TextLayout& layout, CellValue& cell) {
  static const std::wstring kMissing;
  const TextColumnType type = layout.types.at(c);
  setCell(cell, textFieldValue(c < record.size() ? record[c] : kMissing, type, layout.decimal));
  if (type == TextColumnType::Date && cell.kind == CellValue::Kind::Real && std::fabs(cell.real) < 9e18 &&
      cell.real == static_cast<double>(static_cast<std::int64_t>(cell.real)))
    cell.setInteger(static_cast<std::int64_t>(cell.real));
  // A stored REAL column keeps no sign of a zero: SQLite stores a whole REAL as an integer.
  if (type == TextColumnType::Double && cell.kind == CellValue::Kind::Real && cell.real == 0) cell.real = 0;
}

Variant textFieldValue(const std::wstring& raw, TextColumnType type, wchar_t decimal) {
  const std::wstring v = trim(raw);
  if (v.empty()) return Variant::null();
  std::int64_t l;
  double d;
  switch (type) {
    case TextColumnType::Long:
      return parseLong(v, l) ? Variant(static_cast<std::int32_t>(l)) : Variant::null();
    case TextColumnType::Double:
      return parseDouble(v, decimal, d) ? Variant(d) : Variant::null();
    case TextColumnType::Date:
      return parseJetDate(v, d) ? Variant::fromDate(d) : Variant::null();
    default:
      return Variant(raw);
  }
}

}  // namespace orvane::ado
