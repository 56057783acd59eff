/*
 * Builds ADO and ODBC connection strings for each database kind, escaping each value as it is
 * appended, and keeps the Schema.ini section that describes a file in a text-folder source.
 * updateSchemaIni loads Schema.ini into a ProfileDocument and fills in missing options. It then
 * checks any stored column list against the columns scanned from the file. When a list is needed,
 * it opens an AdoDbSource on the file through this object's own connection string to read field
 * names and types. Edits stay in memory until the local save step replaces the file atomically.
 */
#include "analysis/datasource/ado_connection_string.h"

#include <stdexcept>
#include <vector>

#include "analysis/datasource/ado_db_source.h"
#include "platform/ado/ado_types.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/text_backend.h"
#include "platform/oleaut/utf8.h"
#include "platform/profile/private_profile.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/path_utilities.h"

namespace orvane {
namespace {

using ado::quoteOdbcValue;
using ado::quoteValue;

// The names of the Col1..ColN entries of a section, as written (quotes removed).
std::vector<std::wstring> storedColumnNames(const ProfileDocument& schema, const std::wstring& section) {
  std::vector<std::wstring> names;
  // Reads Col1, Col2 and so on until the first missing or empty entry, so a gap ends the list:
  // with Col1 and Col3 set, only Col1 is returned.
  for (int i = 1;; ++i) {
    const std::wstring entry = schema.getString(section, L"Col" + std::to_wstring(i), L"");
    if (entry.empty()) break;
    // A quoted name runs to the next quote, or to the end when it is unclosed; an unquoted name
    // runs to the first blank, which drops the type word: Col2=Amount double gives Amount.
    if (entry[0] == L'"') {
      const std::size_t close = entry.find(L'"', 1);
      names.push_back(entry.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
    } else {
      names.push_back(entry.substr(0, entry.find(L' ')));
    }
  }
  return names;
}

}  // namespace

std::wstring MsSQLConnString::buildConnectionString() const {
  std::wstring s = L"Provider=SQLOLEDB;";
  // With integrated security neither login nor password is sent; otherwise uid is always written,
  // even for an empty login, while pwd is left out when the password is empty.
  if (integratedSecurity) {
    s += L"Integrated Security=SSPI;";
  } else {
    s += L"uid=" + quoteValue(login) + L";";
    if (!password.empty()) s += L"pwd=" + quoteValue(password) + L";";
  }
  if (!server.empty()) s += L"Server=" + quoteValue(server) + L";";
  if (!initialCatalog.empty()) s += L"Initial Catalog=" + quoteValue(initialCatalog) + L";";
  return s;
}

std::wstring MsAccessConnString::buildConnectionString() const {
  return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + quoteValue(filePath);
}

std::wstring OracleConnString::buildConnectionString() const {
  return L"Provider=MSDAORA;Data Source=" + quoteValue(server) + L";User ID=" + quoteValue(login) +
         L";Password=" + quoteValue(password) + L";";
}

std::wstring MySQLConnString::buildConnectionString() const {
  // This string goes to an ODBC driver, so values go through quoteOdbcValue rather than
  // quoteValue.
  return L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + quoteOdbcValue(server) + L";DATABASE=" +
         quoteOdbcValue(database) + L";UID=" + quoteOdbcValue(login) + L";PWD=" + quoteOdbcValue(password) +
         L";OPTION=3";
}

std::wstring TextConnString::buildConnectionString() const {
  // The Extended Properties value is itself quoted because it holds semicolons; HDR follows
  // hasHeaders.
  return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + quoteValue(folder) +
         L";Extended Properties=\"text;HDR=" + (hasHeaders ? L"Yes" : L"No") + L";FMT=Delimited\"";
}

std::wstring TextConnString::tableFilePath(const std::wstring& tableName) const {
  if (tableName.empty()) return {};
  // Table names come from settings and pages: one that is not a plain file name must not
  // reach outside the folder.
  const std::wstring file = ado::textFileName(tableName);
  // The check runs on the mapped file name, so a separator produced by textFileName is caught too.
  if (file.find_first_of(L"/\\") != std::wstring::npos || file == L"." || file == L"..")
    throw std::runtime_error("The table name '" + toUtf8(tableName) + "' is not the name of a file in the folder");
  return concatPath(folder, file);
}

std::wstring TextConnString::schemaPath() const { return concatPath(folder, L"Schema.ini"); }

bool TextConnString::hasSchemaSection(const std::wstring& fileName) const {
  // A section with no keys counts the same as no section.
  return !getPrivateProfileKeyNames(fileName, schemaPath()).empty();
}

bool TextConnString::updateSchemaIni(const std::wstring& fileName, bool skipColumns) const {
  // The folder is named by data: Schema.ini is replaced as a regular file of this user only,
  // never written through a link to somewhere else.
  const std::wstring path = schemaPath();
  // All reads below come from this in-memory copy; the file on disk changes only when save runs.
  ProfileDocument schema = ProfileDocument::load(path);
  bool wrote = false, unsaved = false;
  // write sets both wrote (the result) and unsaved (pending for save); save clears only unsaved,
  // so wrote still reports writes saved earlier in this call.
  auto write = [&](const std::wstring& key, const std::wstring& value) {
    schema.setString(fileName, key, value);
    wrote = unsaved = true;
  };
  auto save = [&] {
    if (unsaved) saveOwnRegularFileAtomically(path, schema.serialize());
    unsaved = false;
  };
  const std::wstring header = hasHeaders ? L"True" : L"False";
  // Compared ignoring ASCII case, so an existing value of true is kept for True rather than
  // rewritten.
  if (!ado::equalsAsciiNoCase(schema.getString(fileName, L"ColNameHeader", L""), header)) write(L"ColNameHeader", header);
  // The default -1001 is negative, so a missing or negative MaxScanRows is set to 100, while 0 or
  // any positive value stays.
  if (schema.getInt(fileName, L"MaxScanRows", -1001) < 0) write(L"MaxScanRows", L"100");
  if (schema.getString(fileName, L"Format", L"").empty()) write(L"Format", L"CSVDelimited");
  if (schema.getString(fileName, L"DecimalSymbol", L"").empty()) write(L"DecimalSymbol", L".");
  // With skipColumns only the options are saved, and any column list is left as it is.
  if (skipColumns) {
    save();
    return wrote;
  }

  // This default marks a missing Col1: only when Col1 exists is the stored list compared with the
  // file.
  const std::wstring col1 = schema.getString(fileName, L"Col1", L"!#!#");
  if (!ado::equalsAsciiNoCase(col1, L"!#!#")) {
    // A list written for an earlier version of the file would be read stale: compare it with
    // the file's own columns and rewrite it when they differ.
    const std::vector<std::wstring> stored = storedColumnNames(schema, fileName);
    const std::vector<ado::ColumnInfo> actual = ado::scanTextFileColumns(folder, fileName, hasHeaders);
    bool same = stored.size() == actual.size();
    // Names are compared only when the file has headers; without them the file has no names, so
    // the count alone decides.
    for (std::size_t i = 0; same && hasHeaders && i < stored.size(); ++i)
      same = ado::equalsAsciiNoCase(stored[i], schemaSafeName(actual[i].name));
    if (same) {
      save();
      return wrote;
    }
    // Deletes exactly the entries storedColumnNames found, Col1 to ColN; an entry after a gap is
    // not touched.
    for (std::size_t i = 1; i <= stored.size(); ++i) schema.deleteKey(fileName, L"Col" + std::to_wstring(i));
    wrote = unsaved = true;
  }
  // The file is read below with the options just written and without the stale list.
  save();
  // A file without columns (empty, blank lines only) has no list to write.
  if (ado::scanTextFileColumns(folder, fileName, hasHeaders).empty()) return wrote;

  FieldDescriptors fields;
  {
    // The inner block closes the source before the entries are written and saved; the file is
    // named as a table through textTableName, in brackets.
    AdoDbSource source(connectionString(), L"select * from [" + ado::textTableName(fileName) + L"]",
                       ado::adOpenForwardOnly, L"", L"");
    source.fieldDescriptors(fields);
    source.close();
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    write(L"Col" + std::to_wstring(i + 1), schemaColumnName(fields[i].name) + L" " + schemaTypeWord(fields[i].type.adoType));
  save();
  return wrote;
}

std::wstring schemaTypeWord(std::int32_t adoType) {
  using namespace ado;
  switch (adoType) {
    // Every integer and boolean type maps to long.
    case adSmallInt: case adInteger: case adBoolean: case adTinyInt: case adUnsignedTinyInt:
    case adUnsignedSmallInt: case adUnsignedInt: case adBigInt: case adUnsignedBigInt:
      return L"long";
    case adSingle: case adDouble: case adDecimal: case adNumeric: case adVarNumeric:
      return L"double";
    case adDate: case adFileTime: case adDBDate: case adDBTime: case adDBTimeStamp:
      return L"DateTime";
    default:
      return L"text";  // currency included: the text driver reads it as text
  }
}

std::wstring schemaSafeName(const std::wstring& name) {
  std::wstring safe = name;
  for (wchar_t& c : safe)
    if (ado::isControlCharacter(c) || c == L'\u0085' || c == L'\u2028' || c == L'\u2029') c = L' ';
  return safe;
}

std::wstring schemaColumnName(const std::wstring& name) {
  const std::wstring safe = schemaSafeName(name);
  // For example, Amount stays bare, while Unit_Price and Net Total are put in double quotes.
  if (safe.find_first_of(L" !@#$%^&*()_+") == std::wstring::npos) return safe;
  return L"\"" + safe + L"\"";
}

}  // namespace orvane
