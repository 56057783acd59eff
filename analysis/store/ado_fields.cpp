/*
 * Reads ADO field values as 32-bit integers or floats, tells whether a field set lacks a named
 * field, and probes whether a table exists by opening one row of it.
 */
#include "analysis/store/ado_fields.h"

#include "platform/ado/connection_string.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

std::int32_t AdoField::asLong() const { return toInt32(value()); }

std::int32_t AdoField::asLongOr(std::int32_t defaultValue) const {
  const Variant& v = value();
  // deref looks through a by-reference variant, so a NULL held by reference also yields
  // defaultValue.
  return v.deref().isNull() ? defaultValue : toInt32(v);
}

// The value is converted to a 4-byte float first, so other numeric types are read as well.
float AdoField::asFloat() const { return changeType(value(), VT_R4).r4(); }

bool AdoFields::lacks(const std::wstring& name) const {
  for (std::int32_t i = 0; i < fields_->count(); ++i)
    if (ado::equalsAsciiNoCase(fields_->item(i)->name(), name)) return false;
  return true;
}

bool tableExists(const std::wstring& name, ComPtr<ado::Connection> connection) {
  // A ']' would end the bracketed name early; Jet tables cannot be named so.
  if (name.find(L']') != std::wstring::npos || !connection) return false;
  // Any exception while opening, such as a missing table, answers false.
  try {
    auto rs = makeCom<ado::Recordset>();
    rs->open(L"select top 1 * from [" + name + L"]", connection, ado::adOpenForwardOnly,
             ado::adLockBatchOptimistic, ado::adOptionUnspecified);
    return rs->isOpen();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace orvane
