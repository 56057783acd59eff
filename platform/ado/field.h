// Field and Fields: the columns of a recordset's current row.
//
// A Field reads and writes one column of whatever row the recordset stands on; it stays
// valid (and keeps the row data alive) after its recordset is released, but then reads fail
// with adErrObjectClosed. Lookups by name ignore the case of ASCII letters and are served
// from a table built once per recordset, so repeated item(name) calls cost a hash lookup.
//
// Failures: no current row (EOF/BOF) -> ComError adErrNoCurrentRecord; an unknown name or
// index -> adErrItemNotFound; writing to a read-only recordset -> adErrFeatureNotAvailable.
// Thread rules: those of the recordset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ado/backend.h"
#include "platform/oleaut/unknown.h"

namespace orvane::ado {

// The data a recordset shares with its fields.
struct RecordsetState {
  enum class Edit { None, Editing, Adding };
  std::vector<ColumnInfo> columns;   // visible columns
  std::vector<Variant> current;      // values of the current row
  std::vector<bool> changed;         // columns written since the last Update
  bool open = false;
  bool hasRow = false;
  bool updatable = false;
  Edit edit = Edit::None;
};

class Field : public Unknown {
 public:
  Field(std::shared_ptr<RecordsetState> state, std::int32_t index)
      : state_(std::move(state)), index_(index) {}

  const std::wstring& name() const;
  std::int32_t type() const;
  std::int32_t definedSize() const;
  std::uint8_t precision() const;
  std::uint8_t numericScale() const;
  // adFldIsNullable / adFldMayBeNull when the column admits NULL, adFldUpdatable when the
  // recordset can change it.
  std::int32_t attributes() const;

  // The value in the current row (VT_NULL for SQL NULL).
  const Variant& value() const;
  // Changes the value in the current row; the change reaches the database on Update. A text
  // put into a date column is read as a date when it is one.
  void setValue(const Variant& value);

 private:
  void requireOpen() const;
  std::shared_ptr<RecordsetState> state_;
  std::int32_t index_;
};

class Fields : public Unknown {
 public:
  explicit Fields(std::shared_ptr<RecordsetState> state);

  std::int32_t count() const;
  // The field at a zero-based index.
  ComPtr<Field> item(std::int32_t index) const;
  // The field of that name (ASCII case ignored).
  ComPtr<Field> item(const std::wstring& name) const;
  // Index of the name, or -1.
  std::int32_t indexOf(const std::wstring& name) const;

 private:
  struct FoldedHash {
    std::size_t operator()(const std::wstring& s) const noexcept;
  };
  struct FoldedEqual {
    bool operator()(const std::wstring& a, const std::wstring& b) const noexcept;
  };
  std::shared_ptr<RecordsetState> state_;
  std::vector<ComPtr<Field>> fields_;
  std::unordered_map<std::wstring, std::int32_t, FoldedHash, FoldedEqual> byName_;
};

}  // namespace orvane::ado
