// The type codes and option values of the database layer. Their numbers are those that
// stored settings, model files and scripts use (an ADO type code is written into model XML
// and read by scripts), so they must not change.
#pragma once

#include <cstdint>

namespace orvane::ado {

// Column data types (DataTypeEnum).
enum DataType : std::int32_t {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adIDispatch = 9,
  adBoolean = 11,
  adVariant = 12,
  adIUnknown = 13,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adUnsignedSmallInt = 18,
  adUnsignedInt = 19,
  adBigInt = 20,
  adUnsignedBigInt = 21,
  adFileTime = 64,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adUserDefined = 132,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adChapter = 136,
  adVarNumeric = 139,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
  adArray = 0x2000,  // a flag combined with another type
};

enum CursorType : std::int32_t {
  adOpenUnspecified = -1,
  adOpenForwardOnly = 0,
  adOpenKeyset = 1,
  adOpenDynamic = 2,
  adOpenStatic = 3,
};

enum LockType : std::int32_t {
  adLockUnspecified = -1,
  adLockReadOnly = 1,
  adLockPessimistic = 2,
  adLockOptimistic = 3,
  adLockBatchOptimistic = 4,
};

// Options of Open and Execute (CommandTypeEnum); other bits are accepted and ignored.
enum CommandOption : std::int32_t {
  adOptionUnspecified = -1,
  adCmdText = 1,
  adCmdTable = 2,
  adCmdStoredProc = 4,
  adCmdUnknown = 8,
  adCmdFile = 256,
  adCmdTableDirect = 512,
};

// Formats of Recordset.Save (PersistFormatEnum); only the XML format is written.
enum PersistFormat : std::int32_t { adPersistADTG = 0, adPersistXML = 1 };

enum ParameterDirection : std::int32_t { adParamInput = 1 };

enum SchemaKind : std::int32_t { adSchemaColumns = 4, adSchemaTables = 20 };

// Field attributes (FieldAttributeEnum) and catalog column attributes (ColumnAttributesEnum).
constexpr std::int32_t adFldUpdatable = 0x4;
constexpr std::int32_t adFldIsNullable = 0x20;
constexpr std::int32_t adFldMayBeNull = 0x40;
constexpr std::int32_t adFldKeyColumn = 0x8000;
constexpr std::int32_t adColNullable = 2;

// AbsolutePosition when no row is current.
constexpr std::int32_t adPosBOF = -2;
constexpr std::int32_t adPosEOF = -3;

// Error codes raised by this layer (the HRESULTs ADO uses for the same conditions).
constexpr std::int32_t adErrItemNotFound = static_cast<std::int32_t>(0x800A0CC1u);
constexpr std::int32_t adErrNoCurrentRecord = static_cast<std::int32_t>(0x800A0BCDu);
constexpr std::int32_t adErrObjectClosed = static_cast<std::int32_t>(0x800A0E78u);
constexpr std::int32_t adErrFeatureNotAvailable = static_cast<std::int32_t>(0x800A0CB3u);
constexpr std::int32_t adErrProviderNotFound = static_cast<std::int32_t>(0x800A0E7Au);
// The provider's failure (a statement that does not run, a lost connection).
constexpr std::int32_t adErrProviderFailed = static_cast<std::int32_t>(0x80004005u);

// Source names of the errors, as error objects carry them.
inline constexpr const wchar_t* kAdoErrorSource = L"ADODB";
inline constexpr const wchar_t* kSqliteErrorSource = L"Orvane SQLite provider";
inline constexpr const wchar_t* kOdbcErrorSource = L"Orvane ODBC provider";
inline constexpr const wchar_t* kTextErrorSource = L"Orvane text provider";

// True for the text, date, numeric ... families of DataType.
bool isTextType(std::int32_t type) noexcept;
bool isDateType(std::int32_t type) noexcept;

}  // namespace orvane::ado
