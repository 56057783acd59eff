#include "platform/ado/text_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/jet_date.h"
#include "platform/ado/jet_sql.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/sqlite_types.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/text_line_bound.h"
#include "platform/win32/interruption.h"
#include "platform/win32/text_lines.h"

namespace fs = std::filesystem;

namespace orvane::ado {
namespace {

[[noreturn]] void textError(const std::wstring& what, std::int32_t hr = adErrProviderFailed) {
  throw ComError(hr, what, kTextErrorSource);
}

std::wstring trim(const std::wstring& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == L' ' || s[b] == L'\t' || s[b] == L'\r')) ++b;
  while (e > b && (s[e - 1] == L' ' || s[e - 1] == L'\t' || s[e - 1] == L'\r')) --e;
  return s.substr(b, e - b);
}

// The entries of one section of Schema.ini, in file order (Win32 profile rules).
std::vector<std::pair<std::wstring, std::wstring>> iniSection(const fs::path& file,
                                                              const std::wstring& section) {
  ProfileDocument schema;
  try {
    schema = ProfileDocument::load(fromUtf8(file.string()));
  } catch (const ComError&) {
    throw;  // a stop
  } catch (const std::runtime_error& e) {
    textError(fromUtf8(e.what()));  // a folder, pipe or device at its name, or no permission
  }
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (const std::wstring& key : schema.keyNames(section)) out.emplace_back(key, schema.getString(section, key, L""));
  return out;
}

std::wstring entry(const std::vector<std::pair<std::wstring, std::wstring>>& section, const std::wstring& key) {
  for (const auto& [k, v] : section)
    if (equalsAsciiNoCase(k, key)) return v;
  return {};
}

enum class Guess { Unknown, Long, Double, Date, Text };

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
  const std::string a = toUtf8(s);
  char* end = nullptr;
  v = std::strtod(a.c_str(), &end);
  // strtod accepts "inf", "nan" and hex: text files mean none of these.
  for (char ch : a)
    if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'e' || ch == 'E')) return false;
  return end == a.c_str() + a.size();
}

Guess typeWord(const std::wstring& word) {
  const std::wstring w = lowerAscii(word);
  if (w == L"byte" || w == L"short" || w == L"integer" || w == L"long" || w == L"bit" || w == L"boolean")
    return Guess::Long;
  if (w == L"single" || w == L"double" || w == L"float" || w == L"currency" || w == L"decimal")
    return Guess::Double;
  if (w == L"datetime" || w == L"date") return Guess::Date;
  return Guess::Text;
}

const wchar_t* declaredType(Guess g) {
  switch (g) {
    case Guess::Long: return L"int";
    case Guess::Double: return L"float";
    case Guess::Date: return L"datetime";
    default: return L"varchar(255) COLLATE NOCASE";
  }
}

// A text file opened once, as a regular file (a named pipe or a device would block the reader
// or feed it without end), and read from that descriptor only: a file put at its name after the
// check is never read. Its lines are split by the one rule of the text files data names
// (text_lines.h).
class TextFile {
 public:
  explicit TextFile(const fs::path& path) : path_(path) {
    try {
      lines_ = std::make_unique<TextLines>(fromUtf8(path.string()));
    } catch (const std::runtime_error& e) {
      textError(fromUtf8(e.what()));
    }
  }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // The next line without its end: false only at the end of the file. A line longer than
  // kLongestTextLine, and a failed read, throw the provider's error naming the file.
  bool readLine(std::string& line) {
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

  // Back to the first byte.
  void rewind() { lines_->seek(0); }

  // The number (from 1) of the line readLine returned last.
  std::uint64_t lineNumber() const noexcept { return lines_->lineNumber(); }
  // Refuses the file for a record longer than kLongestTextLine, starting at line.
  [[noreturn]] void overlong(std::uint64_t line) const {
    textError(fromUtf8(overlongLineText(fromUtf8(path_.string()), line)));
  }

 private:
  fs::path path_;
  std::unique_ptr<TextLines> lines_;
};

// Reads a text file one record at a time: fields split at the delimiter, quotes only opening
// a field at its start, a quoted field running on over line ends. Blank lines hold no record.
// In W3C files, lines starting with '#' are directives; #Fields: names the columns.
class RecordReader {
 public:
  // Reads file from its first byte.
  RecordReader(TextFile& file, wchar_t delimiter, bool w3c) : file_(file), delimiter_(delimiter), w3c_(w3c) {
    file_.rewind();
  }

  // The first line of the file (BOM removed), for telling W3C logs from CSV files.
  static std::string firstLine(TextFile& file) {
    file.rewind();
    std::string line;
    file.readLine(line);
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    return line;
  }

  bool next(std::vector<std::wstring>& fields) {
    if (++records_ % kRecordsBetweenInterruptionChecks == 0) throwIfInterruptionRequested();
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
    const std::uint64_t firstLine = file_.lineNumber();
    std::wstring field;
    bool quoted = false, started = false;
    for (std::size_t i = 0;; ++i) {
      if (i == text.size()) {
        if (!quoted) break;
        std::wstring more;  // the quoted field goes on in the next line
        if (!readLine(more)) textError(L"A quoted field is not closed at the end of the file.");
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
    return true;
  }

  const std::vector<std::wstring>& w3cNames() const { return names_; }

 private:
  bool readLine(std::wstring& out) {
    std::string line;
    if (!file_.readLine(line)) return false;
    if (first_ && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first_ = false;
    out = fromUtf8(line);
    return true;
  }

  static constexpr std::uint64_t kRecordsBetweenInterruptionChecks = 4096;

  TextFile& file_;
  std::uint64_t records_ = 0;
  wchar_t delimiter_;
  bool w3c_;
  bool first_ = true;
  bool sawData_ = false;
  std::vector<std::wstring> names_;
};

// How a text file is read: its columns and the options of its Schema.ini section.
struct TextLayout {
  std::vector<std::wstring> names;
  std::vector<Guess> types;
  wchar_t decimal = L'.';
  wchar_t delimiter = L',';
  bool w3c = false;
  bool header = false;  // the first record holds names, not data
};

// The options a Schema.ini section sets for its file: headers, delimiter, decimal symbol and
// how many rows decide the column types (MaxScanRows, 25 by default; 0: all).
struct SectionOptions {
  bool header = false;
  wchar_t delimiter = L',';
  bool explicitDelimiter = false;
  wchar_t decimal = L'.';
  long maxScan = 25;
};

SectionOptions sectionOptions(const std::vector<std::pair<std::wstring, std::wstring>>& section,
                              const std::wstring& fileName, bool defaultHeaders) {
  SectionOptions options;
  options.header = defaultHeaders;
  const std::wstring hdr = entry(section, L"ColNameHeader");
  if (!hdr.empty()) options.header = equalsAsciiNoCase(hdr, L"True");
  const std::wstring format = entry(section, L"Format");
  if (equalsAsciiNoCase(format, L"TabDelimited")) {
    options.delimiter = L'\t', options.explicitDelimiter = true;
  } else if (lowerAscii(format).rfind(L"delimited(", 0) == 0 && format.size() >= 12) {
    options.delimiter = format[10], options.explicitDelimiter = true;
  } else if (equalsAsciiNoCase(format, L"FixedLength")) {
    textError(L"Fixed-length text files are not supported: '" + fileName + L"'.", adErrFeatureNotAvailable);
  }
  const std::wstring scan = entry(section, L"MaxScanRows");
  if (!scan.empty()) {
    try {
      options.maxScan = std::stol(scan);
    } catch (...) {
      // A MaxScanRows that is no number keeps the default scan, as the text driver does.
    }
  }
  const std::wstring decimalEntry = entry(section, L"DecimalSymbol");
  if (!decimalEntry.empty()) options.decimal = decimalEntry[0];
  return options;
}

// The columns the section's Col1..ColN entries declare, in order: "name type ..." or
// "\"quoted name\" type ...".
void declaredColumns(const std::vector<std::pair<std::wstring, std::wstring>>& section, TextLayout& layout) {
  for (int i = 1;; ++i) {
    const std::wstring col = entry(section, L"Col" + std::to_wstring(i));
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
    layout.types.push_back(Guess::Unknown);
  }
}

// The type the scanned values of column c agree on: Long, Double (longs and doubles mixed),
// Date, else Text; Text when no row has a value there.
Guess scannedType(const std::vector<std::vector<std::wstring>>& rows, std::size_t c, wchar_t decimal) {
  Guess g = Guess::Unknown;
  for (const auto& r : rows) {
    if (c >= r.size()) continue;
    const std::wstring v = trim(r[c]);
    if (v.empty()) continue;
    std::int64_t l;
    double d;
    const Guess here = parseLong(v, l) ? Guess::Long
                       : parseDouble(v, decimal, d) ? Guess::Double
                       : parseJetDate(v, d) ? Guess::Date
                                            : Guess::Text;
    if (g == Guess::Unknown)
      g = here;
    else if (g != here)
      g = ((g == Guess::Long && here == Guess::Double) || (g == Guess::Double && here == Guess::Long))
              ? Guess::Double
              : Guess::Text;
  }
  return g == Guess::Unknown ? Guess::Text : g;
}

// Works out the layout of file, the text file fileName of folder, from its Schema.ini section
// and its first rows (all rows when MaxScanRows is 0); without useColumnEntries the Col1..ColN
// entries are ignored, so names and types are the file's own.
TextLayout describeTextFile(TextFile& file, const fs::path& folder, const std::wstring& fileName, bool defaultHeaders,
                            bool useColumnEntries) {
  TextLayout layout;
  const auto section = iniSection(folder / "Schema.ini", fileName);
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
  std::vector<std::vector<std::wstring>> rows;
  std::vector<std::wstring> record;
  std::vector<std::wstring> headerNames;
  if (layout.header && reader.next(record)) headerNames = record;
  while ((options.maxScan <= 0 || static_cast<long>(rows.size()) < options.maxScan) && reader.next(record))
    rows.push_back(record);
  if (layout.w3c) headerNames = reader.w3cNames();

  if (useColumnEntries) declaredColumns(section, layout);
  std::size_t width = std::max(layout.names.size(), headerNames.size());
  for (const auto& r : rows) width = std::max(width, r.size());
  nameUndeclaredColumns(headerNames, width, layout);
  // Columns without an entry take the type their scanned values agree on.
  for (std::size_t c = 0; c < width; ++c)
    if (layout.types[c] == Guess::Unknown) layout.types[c] = scannedType(rows, c, layout.decimal);
  return layout;
}

class TextBackend final : public Backend {
 public:
  TextBackend(fs::path folder, bool headers)
      : folder_(std::move(folder)), headers_(headers), db_(SqliteBackend::openMemory()) {}

  std::unique_ptr<RowCursor> execute(const std::wstring& sql, const std::vector<Variant>& params,
                                     std::int64_t* affected) override {
    // Changes would only reach the in-memory copy and be lost: refuse them.
    std::size_t i = 0;
    while (i < sql.size() && (iswspace(sql[i]) || sql[i] == L'(')) ++i;
    std::size_t j = i;
    while (j < sql.size() && iswalpha(sql[j])) ++j;
    if (!equalsAsciiNoCase(sql.substr(i, j - i), L"select")) readOnly();
    loadNamedTables(sql);
    return db_->execute(sql, params, affected);
  }
  std::unique_ptr<RowCursor> openTable(const std::wstring& table, bool) override {
    load(table);
    return db_->openTable(table, false);
  }
  std::vector<Variant> insertRow(const std::wstring&, const std::vector<std::wstring>&,
                                 const std::vector<Variant>&) override {
    readOnly();
  }
  void updateRow(const std::wstring&, const Variant&, const std::vector<std::wstring>&,
                 const std::vector<Variant>&) override {
    readOnly();
  }
  std::vector<TableInfo> tables() override {
    std::vector<TableInfo> out;
    for (const auto& name : fileNames()) {
      const std::wstring ext = lowerAscii(fs::path(toUtf8(name)).extension().wstring());
      if (ext == L".txt" || ext == L".csv" || ext == L".tab" || ext == L".asc" || ext == L".log")
        out.push_back({textTableName(name), L"TABLE"});
    }
    std::sort(out.begin(), out.end(), [](const TableInfo& a, const TableInfo& b) { return a.name < b.name; });
    return out;
  }
  std::vector<ColumnInfo> tableColumns(const std::wstring& table) override {
    load(table);
    return db_->tableColumns(table);
  }
  void createTable(const std::wstring&, const std::vector<ColumnInfo>&) override { readOnly(); }
  void renameTable(const std::wstring&, const std::wstring&) override { readOnly(); }
  std::wstring quoteIdentifier(const std::wstring& name) const override { return quoteSqliteIdentifier(name); }
  void setCommandTimeout(std::int32_t) override {}

 private:
  [[noreturn]] static void readOnly() {
    textError(L"Text files are read-only through this connection.", adErrFeatureNotAvailable);
  }

  std::vector<std::wstring> fileNames() const {
    std::vector<std::wstring> names;
    std::error_code ec;
    // Every entry that is no folder: a named pipe or a device at a table's name is that table's
    // file, refused as such when it is read, rather than a table that does not exist.
    for (const auto& e : fs::directory_iterator(folder_, ec))
      if (!e.is_directory(ec) && e.exists(ec)) names.push_back(fromUtf8(e.path().filename().string()));
    return names;
  }

  // Loads every table the statement names whose file exists.
  void loadNamedTables(const std::wstring& sql) {
    std::vector<std::wstring> candidates;
    for (std::size_t i = 0; i < sql.size(); ++i) {
      const wchar_t c = sql[i];
      if (c == L'\'' || c == L'"') {
        const std::size_t j = sql.find(c, i + 1);
        if (c == L'"' && j != std::wstring::npos) candidates.push_back(sql.substr(i + 1, j - i - 1));
        if (j == std::wstring::npos) break;
        i = j;
      } else if (c == L'[') {
        const std::size_t j = sql.find(L']', i + 1);
        if (j == std::wstring::npos) break;
        candidates.push_back(sql.substr(i + 1, j - i - 1));
        i = j;
      } else if (c == L'#' || c == L'.' || iswalnum(c) || c == L'_') {
        std::size_t j = i;
        while (j < sql.size() && (sql[j] == L'#' || sql[j] == L'_' || sql[j] == L'.' || iswalnum(sql[j]))) ++j;
        candidates.push_back(sql.substr(i, j - i));
        i = j - 1;
      }
    }
    const std::vector<std::wstring> files = fileNames();
    for (const auto& name : candidates)
      if (!loaded_.count(lowerAscii(name)) && !fileOfTable(name, files).empty()) load(name);
  }

  // The file whose table is table ('.' written '#', letters in any case); "" when none is. Two
  // files of one table (a#b.csv and a.b.csv, dup.csv and Dup.csv) are refused, naming both:
  // reading either would give the table the other one's rows.
  std::wstring fileOfTable(const std::wstring& table, const std::vector<std::wstring>& files) const {
    std::wstring found;
    for (const auto& f : files) {
      if (!equalsAsciiNoCase(textTableName(f), table)) continue;
      if (!found.empty())
        textError(L"The files '" + std::min(found, f) + L"' and '" + std::max(found, f) + L"' in '" +
                  fromUtf8(folder_.string()) + L"' are both read as the table '" + table +
                  L"'. Rename one of them.");
      found = f;
    }
    return found;
  }

  void load(const std::wstring& table) {
    if (loaded_.count(lowerAscii(table))) return;
    const std::wstring fileName = fileOfTable(table, fileNames());
    if (fileName.empty())
      textError(L"The text file '" + textFileName(table) + L"' does not exist in '" + fromUtf8(folder_.string()) +
                L"'.");
    TextFile file(folder_ / toUtf8(fileName));
    const TextLayout layout = describeTextFile(file, folder_, fileName, headers_, true);
    const auto& names = layout.names;
    const auto& types = layout.types;
    const std::size_t width = names.size();
    std::wstring create = L"CREATE TABLE " + quoteSqliteIdentifier(table) + L" (";
    std::wstring insert = L"INSERT INTO " + quoteSqliteIdentifier(table) + L" VALUES (";
    for (std::size_t c = 0; c < width; ++c) {
      create += (c ? L", " : L"") + quoteSqliteIdentifier(names[c]) + L" " + declaredType(types[c]);
      insert += c ? L", ?" : L"?";
    }
    create += L")";
    insert += L")";
    // One transaction: a file that fails half-way leaves no table behind.
    db_->executeNative(L"BEGIN", {}, nullptr);
    try {
      db_->executeNative(create, {}, nullptr);
      RecordReader reader(file, layout.delimiter, layout.w3c);
      std::vector<std::wstring> record;
      if (layout.header) reader.next(record);
      db_->executeForEach(insert, [&](std::vector<Variant>& values) {
        if (!reader.next(record)) return false;
        values.resize(width);
        for (std::size_t c = 0; c < width; ++c)
          values[c] = convert(c < record.size() ? record[c] : L"", types[c], layout.decimal);
        return true;
      });
      db_->executeNative(L"COMMIT", {}, nullptr);
    } catch (...) {
      db_->executeNative(L"ROLLBACK", {}, nullptr);
      throw;
    }
    loaded_.insert(lowerAscii(table));
  }

  static Variant convert(const std::wstring& raw, Guess type, wchar_t decimal) {
    const std::wstring v = trim(raw);
    if (v.empty()) return Variant::null();
    std::int64_t l;
    double d;
    switch (type) {
      case Guess::Long:
        return parseLong(v, l) ? Variant(static_cast<std::int32_t>(l)) : Variant::null();
      case Guess::Double:
        return parseDouble(v, decimal, d) ? Variant(d) : Variant::null();
      case Guess::Date:
        return parseJetDate(v, d) ? Variant::fromDate(d) : Variant::null();
      default:
        return Variant(raw);
    }
  }

  fs::path folder_;
  bool headers_;
  std::unique_ptr<SqliteBackend> db_;
  std::set<std::wstring> loaded_;
};

}  // namespace

std::wstring textTableName(const std::wstring& fileName) {
  std::wstring t = fileName;
  std::replace(t.begin(), t.end(), L'.', L'#');
  return t;
}

std::wstring textFileName(const std::wstring& tableName) {
  std::wstring f = tableName;
  std::replace(f.begin(), f.end(), L'#', L'.');
  return f;
}

std::vector<ColumnInfo> scanTextFileColumns(const std::wstring& folder, const std::wstring& fileName,
                                            bool defaultHeaders) {
  const fs::path folderPath(toUtf8(folder));
  TextFile file(folderPath / toUtf8(fileName));
  const TextLayout t = describeTextFile(file, folderPath, fileName, defaultHeaders, false);
  std::vector<ColumnInfo> out;
  for (std::size_t c = 0; c < t.names.size(); ++c) {
    ColumnInfo info = columnFromDeclaredType(t.names[c], declaredType(t.types[c]));
    out.push_back(std::move(info));
  }
  return out;
}

std::unique_ptr<Backend> openTextBackend(const std::wstring& folder, bool defaultHeaders) {
  const fs::path p(toUtf8(folder));
  std::error_code ec;
  if (!fs::is_directory(p, ec))
    textError(L"'" + folder + L"' is not a valid path. Make sure that the path name is spelled "
              L"correctly and that you are connected to the server on which the file resides.");
  return std::make_unique<TextBackend>(p, defaultHeaders);
}

}  // namespace orvane::ado
