#include "platform/ado/text_backend.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/jet_sql.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/sqlite_types.h"
#include "platform/ado/text_file_tables.h"
#include "platform/ado/text_table_file.h"
#include "platform/oleaut/char_classes.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/data_file_read.h"

namespace fs = std::filesystem;

namespace orvane::ado {
namespace {

// A character of an unquoted table name: as SQLite reads names, every character beyond ASCII is
// one, under every locale ('#' and '.' join a file name's parts).
bool isNameCharacter(wchar_t c) {
  return isAsciiLetterOrDigit(c) || c == L'_' || c == L'#' || c == L'.' || c >= 0x80;
}

class TextBackend final : public Backend {
 public:
  TextBackend(fs::path folder, bool headers)
      : folder_(std::move(folder)), headers_(headers), db_(SqliteBackend::openMemory()), tables_(*db_) {}

  std::unique_ptr<RowCursor> execute(const std::wstring& sql, const std::vector<Variant>& params,
                                     std::int64_t* affected) override {
    // The files are read as they are and never written, and the connection's tables stay those
    // of the files: a statement runs when SQLite says it only reads (executeQuery).
    const std::vector<std::wstring> named = loadNamedTables(sql);
    const std::function<void()> refuse = [] { readOnly(); };
    try {
      return tables_.guard([&] { return db_->executeQuery(sql, params, affected, refuse); });
    } catch (const ComError& e) {
      if (e.hr() == E_ABORT || e.hr() == adErrFeatureNotAvailable) throw;
      sayWhenWithoutColumns(named, e);
      throw;
    }
  }
  std::unique_ptr<RowCursor> openTable(const std::wstring& table, bool) override {
    load(table);
    return tables_.guard([&] { return db_->openTable(table, false); });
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
    // Every entry that is no folder: a named pipe or a device at a table's name is that table's
    // file, refused as such when it is read, rather than a table that does not exist. The folder
    // may lie on a share that stopped answering: its listing is given up at a Stop.
    auto names = std::make_shared<std::vector<std::wstring>>();
    callStoppably(
        [names, folder = folder_] {
          std::error_code ec;
          for (const auto& e : fs::directory_iterator(folder, ec))
            if (!e.is_directory(ec) && e.exists(ec)) names->push_back(fromUtf8(e.path().filename().string()));
        },
        fromUtf8(folder_.string()), L"listed");
    return std::move(*names);
  }

  // A statement that failed naming a file without columns fails saying so: SQLite's own words
  // ("no tables specified" for `select *`, "no such column") do not say why.
  void sayWhenWithoutColumns(const std::vector<std::wstring>& named, const ComError& failure) const {
    for (const std::wstring& table : named)
      if (tables_.hasNoColumns(table))
        textError(L"The text file '" + textFileName(table) + L"' in '" + fromUtf8(folder_.string()) +
                  L"' has no columns: it is empty or holds only blank lines, or it is a W3C log without a "
                  L"#Fields line. " + failure.description());
  }

  // Loads every table the statement names whose file exists; returns the names of loaded tables
  // it holds.
  std::vector<std::wstring> loadNamedTables(const std::wstring& sql) {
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
      } else if (isNameCharacter(c)) {
        std::size_t j = i;
        while (j < sql.size() && isNameCharacter(sql[j])) ++j;
        candidates.push_back(sql.substr(i, j - i));
        i = j - 1;
      }
    }
    const std::vector<std::wstring> files = fileNames();
    std::vector<std::wstring> named;
    for (const auto& name : candidates) {
      if (!tables_.has(name) && !fileOfTable(name, files).empty()) load(name);
      if (tables_.has(name)) named.push_back(name);
    }
    return named;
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

  // Makes the table of a file: its file opened and described (its head read), its rows read by
  // each statement that scans it.
  void load(const std::wstring& table) {
    if (tables_.has(table)) return;
    const std::wstring fileName = fileOfTable(table, fileNames());
    if (fileName.empty())
      textError(L"The text file '" + textFileName(table) + L"' does not exist in '" + fromUtf8(folder_.string()) +
                L"'.");
    auto file = std::make_unique<TextFile>(folder_ / toUtf8(fileName));
    TextLayout layout = describeTextFile(*file, folder_, fileName, headers_, true);
    tables_.add(table, std::move(file), std::move(layout));
  }

  fs::path folder_;
  bool headers_;
  std::unique_ptr<SqliteBackend> db_;
  TextFileTables tables_;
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
  for (std::size_t c = 0; c < t.names.size(); ++c) out.push_back(columnFromDeclaredType(t.names[c], declaredTextColumnType(t.types[c])));
  return out;
}

std::unique_ptr<Backend> openTextBackend(const std::wstring& folder, bool defaultHeaders) {
  const fs::path p(toUtf8(folder));
  auto isFolder = std::make_shared<bool>(false);
  callStoppably(
      [isFolder, p] {
        std::error_code ec;
        *isFolder = fs::is_directory(p, ec);
      },
      folder, L"opened");
  if (!*isFolder)
    textError(L"'" + folder + L"' is not a valid path. Make sure that the path name is spelled "
              L"correctly and that you are connected to the server on which the file resides.");
  return std::make_unique<TextBackend>(p, defaultHeaders);
}

}  // namespace orvane::ado
