// CellValue: one value on its way into a database column, already in the form the engines
// store: whole numbers, floating numbers, UTF-8 text or bytes. Writers that put many rows
// into a table fill cells directly (a number stays a number, a text is encoded once) instead
// of going through a Variant per field.
//
// The conversion from a Variant follows the system's binding rules: integers of any width
// (unsigned 64-bit values beyond the signed range as REAL), dates, currency and decimals as
// REAL, booleans as -1/0, texts as UTF-8 (the null text as NULL), byte arrays as bytes,
// EMPTY, NULL and error values as NULL.
//
// Stateless; a CellValue is a plain value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut/variant.h"

namespace orvane::ado {

struct CellValue {
  enum class Kind : std::uint8_t { Null, Integer, Real, Text, Bytes };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;  // Text (UTF-8) and Bytes; its storage is reused from value to value

  void setNull() noexcept { kind = Kind::Null; }
  void setInteger(std::int64_t v) noexcept { kind = Kind::Integer, integer = v; }
  void setReal(double v) noexcept { kind = Kind::Real, real = v; }
  // The text buffer, emptied, for the caller to fill with UTF-8.
  std::string& text() noexcept {
    kind = Kind::Text;
    bytes.clear();
    return bytes;
  }
};

// Sets cell to value by the rules above. Arrays other than of bytes, objects and other types
// throw ComError DISP_E_TYPEMISMATCH.
void setCell(CellValue& cell, const Variant& value);

// The Variant an engine without cells is given: NULL, VT_I8, VT_R8, a text or a byte array.
Variant cellVariant(const CellValue& cell);

}  // namespace orvane::ado
