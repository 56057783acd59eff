// Connection settings of a database source, one class per kind, each building its
// connection string; the two text kinds also keep the Schema.ini section of their files.
//
// Values are escaped as they enter the string (a ';' or '=' in a password or folder cannot
// add keywords); plain values give exactly the strings the stored settings always gave.
// Objects are plain values: copy them to copy the kind and every field.
// Thread rules: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Provider codes (AdoConnectionString::kind), as stored in family configurations.
constexpr std::int32_t kProviderSqlServer = 0;
constexpr std::int32_t kProviderAccess = 1;
constexpr std::int32_t kProviderOracle = 2;
constexpr std::int32_t kProviderCsv = 3;
constexpr std::int32_t kProviderMySql = 4;
constexpr std::int32_t kProviderW3C = 9;

class AdoConnectionString {
 public:
  virtual ~AdoConnectionString() = default;
  virtual std::wstring buildConnectionString() const = 0;
  std::wstring connectionString() const { return buildConnectionString(); }

  std::int32_t kind;

 protected:
  explicit AdoConnectionString(std::int32_t kind_p) : kind(kind_p) {}
  AdoConnectionString(const AdoConnectionString&) = default;
  AdoConnectionString& operator=(const AdoConnectionString&) = default;
};

// "Provider=SQLOLEDB;" then "Integrated Security=SSPI;" or "uid=<login>;" ["pwd=<pwd>;"],
// then ["Server=<server>;"] ["Initial Catalog=<catalog>;"] (parts in brackets only when set).
class MsSQLConnString : public AdoConnectionString {
 public:
  MsSQLConnString() : AdoConnectionString(kProviderSqlServer) {}
  std::wstring buildConnectionString() const override;

  bool integratedSecurity = false;
  std::wstring server, login, password, initialCatalog;
};

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>". login and password are kept with
// the settings but take no part in the string.
class MsAccessConnString : public AdoConnectionString {
 public:
  MsAccessConnString() : AdoConnectionString(kProviderAccess) {}
  std::wstring buildConnectionString() const override;

  std::wstring filePath, login, password;
};

// "Provider=MSDAORA;Data Source=<server>;User ID=<login>;Password=<password>;"
class OracleConnString : public AdoConnectionString {
 public:
  OracleConnString() : AdoConnectionString(kProviderOracle) {}
  std::wstring buildConnectionString() const override;

  std::wstring server, login, password;
};

// "DRIVER={MySQL ODBC 3.51 Driver};SERVER=..;DATABASE=..;UID=..;PWD=..;OPTION=3"
// (a SERVER of the form host:port selects the port).
class MySQLConnString : public AdoConnectionString {
 public:
  MySQLConnString() : AdoConnectionString(kProviderMySql) {}
  std::wstring buildConnectionString() const override;

  std::wstring server, database, login, password;
};

// A folder of text files read through Schema.ini: the CSV and W3C kinds behave alike.
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<folder>;Extended Properties="text;HDR=Yes|No;FMT=Delimited""
class TextConnString : public AdoConnectionString {
 public:
  std::wstring buildConnectionString() const override;

  // The path of a table's file: '#' back to '.', joined to the folder; "" for "". A name
  // holding '/' or '\\', or naming "." or "..", throws std::runtime_error.
  std::wstring tableFilePath(const std::wstring& tableName) const;
  // True when the folder's Schema.ini has a section of that file name with at least one entry.
  bool hasSchemaSection(const std::wstring& fileName) const;
  // Makes the file's section hold ColNameHeader (from hasHeaders), MaxScanRows (100 unless a
  // value >= 0 is there), Format (CSVDelimited unless set), DecimalSymbol ("." unless set) and,
  // unless skipColumns, the column list Col1..ColN ("name type") read from the file through
  // the database source. A column list that no longer matches the file (other count, or other
  // names when the file has headers) is rewritten. Returns true when anything was written.
  // A failed write throws std::runtime_error (the options, written before the columns, stay);
  // a file that cannot be read throws ComError before any column entry is written. Schema.ini
  // is replaced only as a regular file of this user: a symbolic link (or another user's file,
  // or no regular file) at its path throws std::runtime_error naming it, before anything is
  // written (saveOwnRegularFileAtomically).
  bool updateSchemaIni(const std::wstring& fileName, bool skipColumns) const;

  std::wstring folder;
  bool hasHeaders = false;

 protected:
  explicit TextConnString(std::int32_t kind_p) : AdoConnectionString(kind_p) {}

 private:
  std::wstring schemaPath() const;
};

class CsvConnString : public TextConnString {
 public:
  CsvConnString() : TextConnString(kProviderCsv) {}
};

class W3CConnString : public TextConnString {
 public:
  W3CConnString() : TextConnString(kProviderW3C) {}
};

// The Schema.ini type word of an ADO type: "long", "double", "DateTime" or "text".
std::wstring schemaTypeWord(std::int32_t adoType);

// The column name with every control character and line separator (U+0000 to U+001F, U+007F,
// U+0085, U+2028, U+2029) made a blank: a name from a file's header line can then start no new
// line, section or key in Schema.ini, whoever reads it.
std::wstring schemaSafeName(const std::wstring& name);

// The column name as a Schema.ini entry writes it: schemaSafeName, in double quotes when it
// holds a blank or one of ! @ # $ % ^ & * ( ) _ +.
std::wstring schemaColumnName(const std::wstring& name);

}  // namespace orvane
