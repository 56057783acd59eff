// AdoDbSource: the DataSource of every database input. It opens a connection from a
// connection string and streams the rows of one statement, of a schema rowset (the tables of
// the connection), or of a recordset its creator opened.
//
// A source is open from construction: the cursor stands on the first row (atEof() at once for
// an empty result). Connection and statement failures pass to the caller as ComError, so no
// half-open source exists. Statement sources get a connection timeout of 600 s and a command
// timeout of 18000 s.
//
// moveNext(true) goes back to the first row (a forward-only result runs its statement again);
// a recordset that cannot go back makes it return false, and a statement that fails when it
// runs again throws its ComError. getValue(name) finds the field by a
// lookup table built once (ASCII case ignored). After close() every operation but close()
// throws ComError E_POINTER. The diagnostic log gets the connection string with passwords
// masked.
//
// Thread rules: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace orvane {

class AdoDbSource : public DataSource {
 public:
  // Statement form: runs statement with the cursor type (adOpenForwardOnly as a rule),
  // read-only. user and password, when not empty, override those of the string.
  AdoDbSource(const std::wstring& connectionString, const std::wstring& statement, std::int32_t cursorType,
              const std::wstring& user, const std::wstring& password);
  // Schema form: the schema rowset of that kind (adSchemaTables: TABLE_NAME, TABLE_TYPE ...).
  AdoDbSource(const std::wstring& connectionString, std::int32_t schemaKind, const std::wstring& user,
              const std::wstring& password);
  // Recordset form: takes over an open recordset, which it closes when closed; holds no
  // connection of its own.
  explicit AdoDbSource(ComPtr<ado::Recordset> recordset);
  ~AdoDbSource() override;

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override;
  bool atEof() const override;
  bool moveNext(bool first) override;
  std::int32_t fieldCount() const override;
  std::wstring fieldName(std::int32_t index) const override;
  Variant getValue(const std::wstring& name) override;
  Variant getValueAt(std::int32_t index) override;
  // Up to count rows (-1: all) as a (field, row) array; at the end a zero-row array.
  Variant getRows(std::int32_t count) override;
  void close() override;

 private:
  ado::Recordset& recordset() const;
  void openConnection(const std::wstring& connectionString, const std::wstring& user,
                      const std::wstring& password);

  ComPtr<ado::Connection> connection_;
  ComPtr<ado::Recordset> recordset_;
  // The columns getValue was asked for, as asked, with their indexes: a pass reads a few columns
  // by name for every row, and comparing the name as given is cheaper than hashing it with its
  // case folded each time.
  std::vector<std::pair<std::wstring, std::int32_t>> columnsAsked_;
};

// The columns of a table through the catalog: name, ADO type, defined size, precision, scale
// and nullability. A missing table throws ComError.
FieldDescriptors getTableFields(ComPtr<ado::Connection> connection, const std::wstring& table);

// Renames a table through the catalog; a missing table or a taken name throws ComError.
void renameTable(ComPtr<ado::Connection> connection, const std::wstring& oldName, const std::wstring& newName);

// The SQL Server column type of a field type ("int", "varchar(50)", "numeric(10,2)" ...), ""
// for types without one.
std::wstring sqlServerTypeName(const FieldType& type);

}  // namespace orvane
