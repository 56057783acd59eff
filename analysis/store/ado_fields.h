// Typed access to the fields of a recordset by name, and a probe for whether a table exists.
// The classified-event store writes its rows through these and the result views read them.
//
// Conversions follow the automation type change (conversion.h); a value that does not
// convert throws ComError. A name the recordset lacks throws ComError adErrItemNotFound.
// Thread rules: those of the recordset.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace orvane {

class AdoField {
 public:
  explicit AdoField(ComPtr<ado::Field> field) : field_(std::move(field)) {}

  const Variant& value() const { return field_->value(); }
  std::int32_t asLong() const;
  // defaultValue when the value is NULL, else asLong().
  std::int32_t asLongOr(std::int32_t defaultValue) const;
  float asFloat() const;

  void setLong(std::int32_t v) { field_->setValue(Variant(v)); }
  void setDouble(double v) { field_->setValue(Variant(v)); }
  void setValue(const Variant& v) { field_->setValue(v); }
  void setText(const std::wstring& v) { field_->setValue(Variant(v)); }

 private:
  ComPtr<ado::Field> field_;
};

class AdoFields {
 public:
  explicit AdoFields(const ado::Recordset& recordset) : fields_(&recordset.fields()) {}

  AdoField field(const std::wstring& name) const { return AdoField(fields_->item(name)); }
  // True when no field's name equals name (case of ASCII letters ignored).
  bool lacks(const std::wstring& name) const;

 private:
  ComPtr<ado::Fields> fields_;
};

// True when "select top 1 * from [name]" opens on the connection; false when it fails for
// any reason (no such table, a closed connection, a name holding ']').
bool tableExists(const std::wstring& name, ComPtr<ado::Connection> connection);

}  // namespace orvane
