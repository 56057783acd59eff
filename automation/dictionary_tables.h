// Dictionary tables: every value of a discrete model column gets a number, its token, the
// value's row number (itemIndex, an identity) in the table "<column>_Dictionary" of a Jet
// database; itemCounter counts how often the value was tokenized. NULL and EMPTY share the one
// row whose itemValue is NULL.
//
// Table names are bracketed identifiers: a column name that cannot be one (']' or a control
// character) is refused with std::runtime_error before any statement runs. Values are bound as
// parameters, never put into the SQL text.
//
// Errors: database failures are the provider's ComError (a table that exists, a missing table,
// a value the column cannot take); a null connection is ComError E_POINTER; a value that is
// not found again after its insert is std::runtime_error "Could not find a newly added value
// in a dictionary". The statements of one value run one by one, without a transaction: they
// rely on nobody else writing the table meanwhile. Thread rule: one thread per connection.
#pragma once

#include <string>
#include <vector>

#include "analysis/base/model_columns.h"
#include "platform/ado/connection.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class DataSource;

// The bracketed name of a column's dictionary table.
std::wstring dictionaryTableName(const std::wstring& columnName);

// Creates the table of every discrete column, in model order.
void createDictionaryTables(const ModelColumns& columns, ado::Connection* connection);
// Creates one column's table; itemValue is "integer", "float" or "text" by the column's
// discrete type (a discrete date keeps its automation date in a "float"; any other code is
// "text").
void createDictionaryTable(const ColumnDefinition& column, ado::Connection* connection);

// The value's token (counting the occurrence, adding the value when new).
float tokenizeValue(const std::wstring& columnName, const Variant& value, ado::Connection* connection);

// One number per model column, in model order: a discrete column's token, a continuous
// column's value as a float (0 for NULL or EMPTY; a value that does not convert is ComError).
// valueOf gives the current row's value of a column. A failure ends the row at that column;
// counters of the columns before it stay incremented.
template <class ValueOf>
std::vector<float> tokenizeRow(const ModelColumns& columns, ValueOf&& valueOf, ado::Connection* connection);

float continuousToken(const Variant& value);

template <class ValueOf>
std::vector<float> tokenizeRow(const ModelColumns& columns, ValueOf&& valueOf, ado::Connection* connection) {
  std::vector<float> tokens(columns.size(), 0.0f);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Variant value = valueOf(columns[i].name);
    tokens[i] = columns[i].isDiscrete() ? tokenizeValue(columns[i].name, value, connection) : continuousToken(value);
  }
  return tokens;
}

}  // namespace orvane
