/*
 * Converts between Variants and CellValues, the engine-neutral cells that hold an integer, a real,
 * UTF-8 text, bytes or null. setCell maps each numeric Variant, dates and currency included, to an
 * integer or a real, and throws a type mismatch for kinds it cannot store. cellVariant goes back,
 * giving text as a wide string and bytes as a one-dimensional VT_UI1 array.
 */
#include "platform/ado/cell_value.h"

#include <cmath>
#include <cstdint>

#include "platform/ado/ado_types.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {
namespace {

double decimalToDouble(const Decimal& d) {
  // The 96-bit magnitude is hi32 times 2^64 plus lo64, divided by 10 to the scale. For example,
  // lo64 12345 with scale 2 gives 123.45. A double keeps 53 bits, so large values round.
  double v = static_cast<double>(d.hi32) * 18446744073709551616.0 + static_cast<double>(d.lo64);
  v /= std::pow(10.0, d.scale);
  return d.negative ? -v : v;
}

}  // namespace

void setCell(CellValue& cell, const Variant& value) {
  const Variant& v = value.deref();
  switch (v.vt()) {
    case VT_EMPTY: case VT_NULL: case VT_ERROR: return cell.setNull();
    case VT_I1: return cell.setInteger(v.i1());
    case VT_I2: return cell.setInteger(v.i2());
    case VT_I4: return cell.setInteger(v.i4());
    case VT_I8: return cell.setInteger(v.i8());
    case VT_UI1: return cell.setInteger(v.ui1());
    case VT_UI2: return cell.setInteger(v.ui2());
    case VT_UI4: return cell.setInteger(v.ui4());
    case VT_UI8:
      // The integer cell is a signed 64-bit value, so values above INT64_MAX fall back to a real.
      // For example, 2^63 is stored as about 9.22e18.
      if (v.ui8() > static_cast<std::uint64_t>(INT64_MAX)) return cell.setReal(static_cast<double>(v.ui8()));
      return cell.setInteger(static_cast<std::int64_t>(v.ui8()));
    case VT_R4: return cell.setReal(v.r4());
    case VT_R8: return cell.setReal(v.r8());
    // A date is stored as its serial number, so reading it back gives a double, not a date.
    case VT_DATE: return cell.setReal(v.date());
    // Currency is an integer scaled by 10000. Scaled 12345 becomes 1.2345.
    case VT_CY: return cell.setReal(static_cast<double>(v.cy().scaled) / 10000.0);
    case VT_DECIMAL: return cell.setReal(decimalToDouble(v.decimal()));
    // True is stored as -1, the Variant boolean's own value for true, so a round trip through an
    // integer column keeps it.
    case VT_BOOL: return cell.setInteger(v.boolean() ? -1 : 0);
    case VT_BSTR:
      if (v.isNullText()) return cell.setNull();
      appendUtf8(v.bstr(), cell.text());
      return;
    default:
      // Only byte arrays are accepted. Arrays of any other element type fall through to the
      // type-mismatch error.
      if (v.vt() == (VT_ARRAY | VT_UI1)) {
        std::string& bytes = cell.text();
        for (const Variant& b : v.array().data()) bytes += static_cast<char>(b.ui1());
        cell.kind = CellValue::Kind::Bytes;
        return;
      }
      throw ComError(DISP_E_TYPEMISMATCH, L"A value of this type cannot be stored in a database column",
                     kSqliteErrorSource);
  }
}

Variant cellVariant(const CellValue& cell) {
  switch (cell.kind) {
    case CellValue::Kind::Integer: return Variant(cell.integer);
    case CellValue::Kind::Real: return Variant(cell.real);
    case CellValue::Kind::Text: return Variant(fromUtf8(cell.bytes));
    case CellValue::Kind::Bytes: {
      SafeArray bytes = SafeArray::vector(static_cast<std::int64_t>(cell.bytes.size()), VT_UI1);
      for (std::size_t i = 0; i < cell.bytes.size(); ++i)
        bytes.data()[i] = Variant(static_cast<std::uint8_t>(cell.bytes[i]));
      return Variant::fromArray(std::move(bytes));
    }
    case CellValue::Kind::Null: break;
  }
  // Null cells come back as a NULL Variant, not an EMPTY one.
  return Variant::null();
}

}  // namespace orvane::ado
