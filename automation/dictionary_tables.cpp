/*
 * Keeps a dictionary table per discrete column over an ADO connection and turns row values into
 * float tokens. dictionaryTableName checks and brackets the table name, and createDictionaryTable
 * picks itemValue's SQL type from the column's data type. tokenizeValue counts a value with an
 * update, inserts it when no row changed, then reads its itemIndex back as the token.
 */
#include "automation/dictionary_tables.h"

#include <stdexcept>

#include "platform/ado/command.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

ado::Connection& requireConnection(ado::Connection* connection) {
  if (!connection) throw ComError(E_POINTER);
  return *connection;
}

const wchar_t* itemValueType(std::int32_t dataType) {
  switch (dataType) {
    case MiningDataType::kDiscreteInteger:
      return L"integer";
    case MiningDataType::kDiscreteFloat:
    case MiningDataType::kDiscreteDate:
      return L"float";
    default:
      return L"text";
  }
}

// An affected count that the provider leaves EMPTY or NULL is taken as zero rows, which leads to
// an insert.
std::int32_t affectedCount(const Variant& affected) { return affected.isEmptyOrNull() ? 0 : toInt32(affected); }

}  // namespace

std::wstring dictionaryTableName(const std::wstring& columnName) {
  for (wchar_t c : columnName) {
    // Refusing ']' keeps the bracket from closing early: for 'a]b' the identifier would end after
    // 'a'. Control characters are refused as well.
    if (c == L']' || c < 0x20 || c == 0x7f)
      throw std::runtime_error(toUtf8(L"The column name '" + columnName + L"' cannot name a dictionary table"));
  }
  return L"[" + columnName + L"_Dictionary]";
}

void createDictionaryTables(const ModelColumns& columns, ado::Connection* connection) {
  for (const ColumnDefinition& column : columns)
    if (column.isDiscrete()) createDictionaryTable(column, connection);
}

void createDictionaryTable(const ColumnDefinition& column, ado::Connection* connection) {
  const std::wstring table = dictionaryTableName(column.name);
  Variant affected(std::int32_t{0});
  // For a discrete integer column named Port this runs: create table [Port_Dictionary] (itemIndex
  // int identity, itemValue integer, itemCounter int).
  requireConnection(connection).execute(L"create table " + table + L" (itemIndex int identity, itemValue " +
                                            itemValueType(column.type) + L", itemCounter int)",
                                        &affected);
}

float tokenizeValue(const std::wstring& columnName, const Variant& value, ado::Connection* connection) {
  const std::wstring table = dictionaryTableName(columnName);
  ado::Connection& db = requireConnection(connection);
  Variant affected(std::int32_t{0});
  ComPtr<ado::Recordset> found;
  const Variant& given = value.deref();
  // A NULL value needs IS NULL, since "= ?" never matches a NULL row, so this branch runs its
  // statements without a parameter.
  if (given.isEmptyOrNull()) {
    db.execute(L"update " + table + L" set itemCounter = itemCounter + 1 where itemValue IS NULL", &affected);
    if (affectedCount(affected) == 0) db.execute(L"insert into " + table + L" (itemCounter) values(1)", &affected);
    found = db.execute(L"select itemIndex from " + table + L" where itemValue IS NULL", &affected);
  } else {
    // One parameter serves the three statements.
    auto command = makeCom<ado::Command>();
    command->setActiveConnection(ComPtr<ado::Connection>(connection));
    command->appendParameter({ado::adVariant, ado::adParamInput, given});
    command->setCommandText(L"update " + table + L" set itemCounter = itemCounter + 1 where itemValue = ?");
    command->execute(&affected, ado::adCmdText);
    // Only a value that no row held is inserted, with its counter at 1; the identity column gives
    // it the next itemIndex.
    if (affectedCount(affected) == 0) {
      command->setCommandText(L"insert into " + table + L" (itemValue, itemCounter) values(?,1)");
      command->execute(&affected);
    }
    command->setCommandText(L"select itemIndex from " + table + L" where itemValue = ?");
    found = command->execute(&affected, 0);
  }
  if (!found || found->eof()) throw std::runtime_error("Could not find a newly added value in a dictionary");
  // The first found row's itemIndex, converted to a single-precision float, is the token.
  return changeType(found->value(L"itemIndex"), VT_R4).r4();
}

float continuousToken(const Variant& value) {
  const Variant& given = value.deref();
  if (given.isEmptyOrNull()) return 0.0f;
  return changeType(given, VT_R4).r4();
}

}  // namespace orvane
