/*
 * Wraps an ADO connection and recordset as a DataSource. The statement and schema constructors
 * open their own connection through openConnection before the recordset; the third constructor
 * takes a recordset from its creator. Every read goes through recordset(), which throws once close
 * has cleared the pointer, and moveNext calls countRowRead or countPassEnded after each move.
 * getValue caches the index of each name it was asked for. Free functions reach the ADO catalog
 * for a table's columns and for renames, and map field types to SQL Server column type names.
 */
#include "analysis/datasource/ado_db_source.h"

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/rows_read_progress.h"
#include "analysis/filter/sql_like.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/com_error.h"

namespace orvane {
namespace {

constexpr std::int32_t kConnectionTimeoutSeconds = 600;
constexpr std::int32_t kCommandTimeoutSeconds = 18000;

}  // namespace

void AdoDbSource::openConnection(const std::wstring& connectionString, const std::wstring& user,
                                 const std::wstring& password) {
  // Filters split between the statement and memory must match LIKE the same way in both.
  useFilterLikeInSql();
  connection_ = makeCom<ado::Connection>();
  // The connection timeout is set before open so that it governs the open; the command timeout is
  // set after it, for statements run on this connection.
  connection_->setConnectionTimeout(kConnectionTimeoutSeconds);
  connection_->open(connectionString, user, password, ado::adOptionUnspecified);
  connection_->setCommandTimeout(kCommandTimeoutSeconds);
}

AdoDbSource::AdoDbSource(const std::wstring& connectionString, const std::wstring& statement,
                         std::int32_t cursorType, const std::wstring& user, const std::wstring& password) {
  // Secrets are masked before logging; the statement is logged as given.
  debugLog(L"AdoDbSource::AdoDbSource(%s, %s)\n", ado::maskSecrets(connectionString), statement);
  openConnection(connectionString, user, password);
  debugLogStamped(statement + L"\n");
  recordset_ = makeCom<ado::Recordset>();
  recordset_->open(statement, connection_, cursorType, ado::adLockReadOnly, ado::adOptionUnspecified);
  // A statement that yields no rowset leaves the recordset closed; it is reported as
  // adErrObjectClosed instead of leaving a source with nothing to read.
  if (!recordset_->isOpen())
    throw ComError(ado::adErrObjectClosed, L"The statement returns no rows: " + statement, ado::kAdoErrorSource);
  debugLogStamped(L"opened\n");
}

AdoDbSource::AdoDbSource(const std::wstring& connectionString, std::int32_t schemaKind, const std::wstring& user,
                         const std::wstring& password) {
  debugLog(L"AdoDbSource::AdoDbSource(%s, RequestSchema)\n", ado::maskSecrets(connectionString));
  openConnection(connectionString, user, password);
  // The schema rowset comes from the connection, which stays in connection_ while the rowset is
  // read.
  recordset_ = connection_->openSchema(schemaKind);
}

AdoDbSource::AdoDbSource(ComPtr<ado::Recordset> recordset) : recordset_(std::move(recordset)) {}

AdoDbSource::~AdoDbSource() { close(); }

ado::Recordset& AdoDbSource::recordset() const {
  // The pointer is null after close, or when the recordset form was given null; every read then
  // throws E_POINTER.
  if (!recordset_) throw ComError(E_POINTER, L"The database source is closed.", ado::kAdoErrorSource);
  return *recordset_;
}

FieldDescriptors& AdoDbSource::fieldDescriptors(FieldDescriptors& out) const {
  // out is cleared first, so a reused vector holds only this recordset's fields; nullability comes
  // from the adFldIsNullable attribute bit.
  out.clear();
  ado::Fields& fields = recordset().fields();
  for (std::int32_t i = 0; i < fields.count(); ++i) {
    const ComPtr<ado::Field> f = fields.item(i);
    out.push_back(FieldDescriptor(
        f->name(), FieldType(f->type(), f->definedSize(), f->precision(), f->numericScale(),
                             (f->attributes() & ado::adFldIsNullable) != 0)));
  }
  return out;
}

bool AdoDbSource::atEof() const { return recordset().eof(); }

bool AdoDbSource::moveNext(bool first) {
  ado::Recordset& rs = recordset();
  // With first set, the recordset is rewound; false is returned only when rewinding is not
  // supported, and true otherwise, even when the move lands at the end.
  if (first) {
    try {
      rs.moveFirst();
    } catch (const ComError& e) {
      // A source that cannot go back says so; a statement that fails when it runs again (a
      // text table whose file fails past its head, a stop) fails the read as it would the first.
      if (e.hr() != ado::adErrFeatureNotAvailable) throw;
      return false;
    }
  } else {
    rs.moveNext();
  }
  // Each move counts one row read, or a pass ended when it lands past the last row, so an empty
  // result counts a pass end at once.
  if (rs.eof())
    countPassEnded();
  else
    countRowRead();
  return true;
}

std::int32_t AdoDbSource::fieldCount() const { return recordset().fields().count(); }

std::wstring AdoDbSource::fieldName(std::int32_t index) const { return recordset().fields().item(index)->name(); }

Variant AdoDbSource::getValue(const std::wstring& name) {
  ado::Recordset& rs = recordset();
  // A linear search with exact comparison, so Name and name are cached as two entries with the
  // same index.
  for (const auto& [asked, index] : columnsAsked_)
    if (asked == name) return rs.value(index);
  const std::int32_t index = rs.fields().indexOf(name);
  if (index < 0) return rs.value(name);  // the recordset's own error for a name it lacks
  // Only names that were found are cached, so an unknown name goes to the recordset's error each
  // time.
  columnsAsked_.emplace_back(name, index);
  return rs.value(index);
}

Variant AdoDbSource::getValueAt(std::int32_t index) { return recordset().value(index); }

Variant AdoDbSource::getRows(std::int32_t count) { return recordset().getRows(count); }

void AdoDbSource::close() {
  // The recordset closes before the connection it reads from, and columnsAsked_ is cleared because
  // its indexes belong to the closed recordset; a second call finds both pointers null and does
  // nothing more.
  if (recordset_) {
    recordset_->close();
    recordset_ = nullptr;
  }
  columnsAsked_.clear();
  if (connection_) {
    connection_->close();
    connection_ = nullptr;
  }
}

FieldDescriptors getTableFields(ComPtr<ado::Connection> connection, const std::wstring& table) {
  ado::Catalog catalog(std::move(connection));
  FieldDescriptors out;
  for (const ado::ColumnInfo& c : catalog.columns(table))
    out.push_back(FieldDescriptor(c.name, FieldType(c.type, c.definedSize, c.precision, c.scale, c.nullable)));
  return out;
}

void renameTable(ComPtr<ado::Connection> connection, const std::wstring& oldName, const std::wstring& newName) {
  ado::Catalog(std::move(connection)).renameTable(oldName, newName);
}

std::wstring sqlServerTypeName(const FieldType& type) {
  using namespace ado;
  // size is empty for a defined size of 0 or less, so the sized types fall back to the bare word.
  const std::wstring size = type.definedSize >= 1 ? L"(" + std::to_wstring(type.definedSize) + L")" : L"";
  // Beyond SQL Server's longest sized column (8000 bytes) a length is no size the user set but
  // "any length" (SQLite's text and blob columns report about half a billion): "(max)".
  constexpr std::int64_t kLongestSizedBytes = 8000;
  // The product is taken in 64 bits; for example, nvarchar of 4001 characters is 8002 bytes and
  // gives nvarchar(max), while varchar of 8000 stays varchar(8000).
  const auto sized = [&](const wchar_t* word, std::int64_t bytesPerUnit) {
    if (static_cast<std::int64_t>(type.definedSize) * bytesPerUnit > kLongestSizedBytes)
      return std::wstring(word) + L"(max)";
    return word + size;
  };
  auto exact = [&](const wchar_t* word) {
    std::wstring s = word;
    // Precision 18 or 0 with scale 0 writes the bare word; precision 10 with scale 2 gives
    // decimal(10,2), and precision 18 with scale 2 gives decimal(18,2).
    if ((type.precision != 18 && type.precision != 0) || type.numericScale != 0) {
      s += L"(" + std::to_wstring(type.precision);
      if (type.numericScale > 0) s += L"," + std::to_wstring(type.numericScale);
      s += L")";
    }
    return s;
  };
  switch (type.adoType) {
    case adSmallInt: return L"smallint";
    case adInteger: return L"int";
    case adSingle: case adDouble: return L"float";
    case adCurrency: return L"money";
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: return L"datetime";
    case adBSTR: return L"nvarchar";
    case adBoolean: return L"bit";
    case adDecimal: return exact(L"decimal");
    case adTinyInt: return L"numeric(3, 0)";
    case adUnsignedTinyInt: return L"tinyint";
    case adUnsignedSmallInt: return L"numeric(5,0)";
    case adUnsignedInt: return L"numeric(10,0)";
    case adBigInt: case adUnsignedBigInt: return L"numeric(19,0)";
    case adGUID: return L"uniqueidentifier";
    // An 8-byte binary is written as timestamp; other sizes are written as binary(n).
    case adBinary: return type.definedSize == 8 ? L"timestamp" : L"binary" + size;
    case adChar: return L"char" + size;
    case adWChar: return L"nchar" + size;
    case adNumeric: return exact(L"numeric");
    case adVarChar: case adLongVarChar: case adVarWChar: return sized(L"varchar", 1);
    case adLongVarWChar: return sized(L"nvarchar", 2);
    case adVarBinary: return sized(L"varbinary", 1);
    case adLongVarBinary: return L"binary" + size;
    // Any type not listed gives an empty name.
    default: return {};
  }
}

}  // namespace orvane
