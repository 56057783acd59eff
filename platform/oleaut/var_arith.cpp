/*
 * Implements varAdd and varMul through one dispatcher. arithmetic dereferences both operands,
 * settles NULL and the joining of texts, picks a result type with resultType, and sends the pair
 * to one of three paths: exact digit arithmetic for CY and DECIMAL, double arithmetic for DATE, R8
 * and R4, and 64-bit integer arithmetic for the rest, narrowed to the smallest type allowed. Each
 * path first converts both operands with variantChangeType in the user default locale, so text
 * operands are read as numbers there. result is assigned only after a path succeeds.
 */
#include "platform/oleaut/var_arith.h"

#include <cmath>
#include <limits>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/exact_number.h"
#include "platform/oleaut/ole_date.h"

namespace orvane {

namespace {

enum class Operation { Add, Multiply };

// EMPTY and BSTR count as numbers here: EMPTY reads as zero, and text is converted later, where a
// failed conversion gives the error.
bool isNumberType(VarType vt) {
  switch (vt) {
    case VT_EMPTY: case VT_BOOL: case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
    case VT_DECIMAL: case VT_BSTR:
      return true;
    default:
      return false;
  }
}

bool either(VarType a, VarType b, VarType vt) { return a == vt || b == vt; }
bool isWideInteger(VarType vt) { return vt == VT_I4 || vt == VT_UI4 || vt == VT_I8 || vt == VT_UI8; }
bool isMidInteger(VarType vt) { return vt == VT_I4 || vt == VT_UI4 || vt == VT_UI2 || vt == VT_I1; }

// The type a sum or product is computed and returned in (before overflow promotion).
VarType resultType(VarType a, VarType b, Operation op) {
  // The rules are tried in order: I2 with R4 gives R4, I4 with R4 gives R8, and BOOL with UI1
  // gives I2, because neither is a mid-size integer and BOOL is neither UI1 nor EMPTY.
  if (either(a, b, VT_DECIMAL)) return VT_DECIMAL;
  if (either(a, b, VT_DATE)) return op == Operation::Add ? VT_DATE : VT_R8;
  if (either(a, b, VT_CY)) return VT_CY;
  if (either(a, b, VT_R8) || either(a, b, VT_BSTR)) return VT_R8;
  if (either(a, b, VT_R4)) return isWideInteger(a) || isWideInteger(b) ? VT_R8 : VT_R4;
  if (either(a, b, VT_I8) || either(a, b, VT_UI8)) return VT_I8;
  if (isMidInteger(a) || isMidInteger(b)) return VT_I4;
  // UI1 only when both operands are UI1 or EMPTY and at least one is UI1; two EMPTYs fall through
  // to I2.
  if ((a == VT_UI1 || a == VT_EMPTY) && (b == VT_UI1 || b == VT_EMPTY) && (a == VT_UI1 || b == VT_UI1))
    return VT_UI1;
  return VT_I2;
}

HRESULT convert(const Variant& in, VarType vt, Variant& out) {
  return variantChangeType(out, in, 0, vt, LOCALE_USER_DEFAULT);
}

HRESULT convertBoth(const Variant& l, const Variant& r, VarType vt, Variant& a, Variant& b) {
  const HRESULT hr = convert(l, vt, a);
  return FAILED(hr) ? hr : convert(r, vt, b);
}

// Exact decimal arithmetic on digit strings: operands are small (DECIMAL has 29 digits).
std::string addMagnitudes(const std::string& a, const std::string& b) {
  // Digits are built from the least significant end and inserted at the front, and the loop runs
  // one step more while a carry remains: "95" plus "7" gives "102".
  std::string out;
  int carry = 0;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    int d = carry;
    if (i < a.size()) d += a[a.size() - 1 - i] - '0';
    if (i < b.size()) d += b[b.size() - 1 - i] - '0';
    out.insert(out.begin(), static_cast<char>('0' + d % 10));
    carry = d / 10;
  }
  return out;
}

// a - b for a >= b (equal lengths after padding).
std::string subtractMagnitudes(const std::string& a, const std::string& b) {
  // The result has the width of a, so leading zeros remain for normalise to drop: "100" minus "1"
  // gives "099".
  std::string out(a.size(), '0');
  int borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int d = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
    borrow = d < 0;
    out[a.size() - 1 - i] = static_cast<char>('0' + (d + 10) % 10);
  }
  return out;
}

ExactNumber exactSum(ExactNumber a, ExactNumber b) {
  if (a.isZero()) return b;
  if (b.isZero()) return a;
  // Both operands move to the smaller exponent by appending zeros, then are padded on the left to
  // equal width so that string >= compares magnitudes. Example: 1.2 (digits "12", exponent -1)
  // plus -5 gives "12" and "50"; 50 is larger, so the result is 50 - 12 = "38", negative, which is
  // -3.8.
  const int exponent = std::min(a.exponent, b.exponent);
  a.digits.append(static_cast<std::size_t>(a.exponent - exponent), '0');
  b.digits.append(static_cast<std::size_t>(b.exponent - exponent), '0');
  const std::size_t width = std::max(a.digits.size(), b.digits.size());
  a.digits.insert(0, width - a.digits.size(), '0');
  b.digits.insert(0, width - b.digits.size(), '0');
  ExactNumber r;
  r.exponent = exponent;
  if (a.negative == b.negative) {
    r.digits = addMagnitudes(a.digits, b.digits);
    r.negative = a.negative;
  } else if (a.digits >= b.digits) {
    r.digits = subtractMagnitudes(a.digits, b.digits);
    r.negative = a.negative;
  } else {
    r.digits = subtractMagnitudes(b.digits, a.digits);
    r.negative = b.negative;
  }
  r.normalise();
  return r;
}

ExactNumber exactProduct(const ExactNumber& a, const ExactNumber& b) {
  if (a.isZero() || b.isZero()) return {};
  // Schoolbook multiplication: sums[i+j+1] collects the product of digit i of a and digit j of b,
  // and the carry pass leaves one decimal digit in each place. Example 12 times 34: sums 0,3,10,8
  // become 0,4,0,8, "0408", normalised to 408, with the exponents of the operands added.
  std::vector<int> sums(a.digits.size() + b.digits.size(), 0);
  for (std::size_t i = 0; i < a.digits.size(); ++i)
    for (std::size_t j = 0; j < b.digits.size(); ++j) sums[i + j + 1] += (a.digits[i] - '0') * (b.digits[j] - '0');
  for (std::size_t k = sums.size() - 1; k > 0; --k) {
    sums[k - 1] += sums[k] / 10;
    sums[k] %= 10;
  }
  ExactNumber r;
  for (int d : sums) r.digits.push_back(static_cast<char>('0' + d));
  r.negative = a.negative != b.negative;
  r.exponent = a.exponent + b.exponent;
  r.normalise();
  return r;
}

HRESULT exactResult(const Variant& l, const Variant& r, VarType vt, Operation op, Variant& out) {
  Variant a, b;
  HRESULT hr = convertBoth(l, r, vt, a, b);
  if (FAILED(hr)) return hr;
  // Both operands were converted to the result type first, so an I4 paired with a CY is read as a
  // CY; exactToCurrency or exactToDecimal then give the HRESULT when the exact value does not fit.
  const ExactNumber x = vt == VT_CY ? exactFromCurrency(a.cy()) : exactFromDecimal(a.decimal());
  const ExactNumber y = vt == VT_CY ? exactFromCurrency(b.cy()) : exactFromDecimal(b.decimal());
  const ExactNumber value = op == Operation::Add ? exactSum(x, y) : exactProduct(x, y);
  if (vt == VT_CY) {
    Currency c;
    hr = exactToCurrency(value, c);
    if (SUCCEEDED(hr)) out = Variant::fromCurrency(c);
  } else {
    Decimal d{};
    hr = exactToDecimal(value, d);
    if (SUCCEEDED(hr)) out = Variant::fromDecimal(d);
  }
  return hr;
}

HRESULT realResult(const Variant& l, const Variant& r, VarType vt, Operation op, Variant& out) {
  Variant a, b;
  const HRESULT hr = convertBoth(l, r, VT_R8, a, b);
  if (FAILED(hr)) return hr;
  const double value = op == Operation::Add ? a.r8() + b.r8() : a.r8() * b.r8();
  if (vt == VT_DATE) {
    // The negated range test rejects NaN as well.
    if (!(value >= kMinOleDate && value <= kMaxOleDate)) return DISP_E_OVERFLOW;
    out = Variant::fromDate(value);
  } else if (vt == VT_R4 && std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max()) {
    out = Variant(static_cast<float>(value));
  } else {
    out = Variant(value);
  }
  return S_OK;
}

HRESULT integerResult(const Variant& l, const Variant& r, VarType vt, Operation op, Variant& out) {
  Variant a, b;
  const HRESULT hr = convertBoth(l, r, VT_I8, a, b);
  // A UI8 above the I8 range fails the conversion with DISP_E_OVERFLOW, and the whole operation is
  // redone in doubles.
  if (hr == DISP_E_OVERFLOW) return realResult(l, r, VT_R8, op, out);  // an unsigned 64-bit above I8
  if (FAILED(hr)) return hr;
  std::int64_t value = 0;
  const bool overflow = op == Operation::Add ? __builtin_add_overflow(a.i8(), b.i8(), &value)
                                             : __builtin_mul_overflow(a.i8(), b.i8(), &value);
  // On 64-bit overflow the result is recomputed in doubles and returned as R8, whatever vt was.
  if (overflow) {
    out = Variant(op == Operation::Add ? static_cast<double>(a.i8()) + static_cast<double>(b.i8())
                                       : static_cast<double>(a.i8()) * static_cast<double>(b.i8()));
    return S_OK;
  }
  // Each type grows into the next wider one when the result does not fit.
  if (vt == VT_UI1 && value >= 0 && value <= 255) {
    out = Variant(static_cast<std::uint8_t>(value));
  } else if ((vt == VT_UI1 || vt == VT_I2) && value >= INT16_MIN && value <= INT16_MAX) {
    out = Variant(static_cast<std::int16_t>(value));
  } else if (vt != VT_I8 && value >= INT32_MIN && value <= INT32_MAX) {
    out = Variant(static_cast<std::int32_t>(value));
  } else if (vt == VT_I8) {
    out = Variant(value);
  } else {
    out = Variant(static_cast<double>(value));
  }
  return S_OK;
}

HRESULT arithmetic(const Variant& left, const Variant& right, Operation op, Variant& result) {
  const Variant& l = left.deref();
  const Variant& r = right.deref();
  // NULL with NULL or with any number type gives NULL; with an object or another non-number it is
  // a type mismatch.
  if (l.isNull() || r.isNull()) {
    if (!isNumberType(l.vt()) && !l.isNull()) return DISP_E_TYPEMISMATCH;
    if (!isNumberType(r.vt()) && !r.isNull()) return DISP_E_TYPEMISMATCH;
    result = Variant::null();
    return S_OK;
  }
  if (!isNumberType(l.vt()) || !isNumberType(r.vt())) return DISP_E_TYPEMISMATCH;
  // Only a sum of text with text or EMPTY joins texts; text with a number goes on to R8, the text
  // read as a number.
  if (op == Operation::Add && (l.vt() == VT_BSTR || l.isEmpty()) && (r.vt() == VT_BSTR || r.isEmpty()) &&
      (l.vt() == VT_BSTR || r.vt() == VT_BSTR)) {
    result = Variant((l.isEmpty() ? std::wstring() : l.bstr()) + (r.isEmpty() ? std::wstring() : r.bstr()));
    return S_OK;
  }
  const VarType vt = resultType(l.vt(), r.vt(), op);
  Variant out;
  HRESULT hr;
  switch (vt) {
    case VT_DECIMAL: case VT_CY: hr = exactResult(l, r, vt, op, out); break;
    case VT_DATE: case VT_R8: case VT_R4: hr = realResult(l, r, vt, op, out); break;
    default: hr = integerResult(l, r, vt, op, out); break;
  }
  // out is local, so result stays unchanged on failure.
  if (SUCCEEDED(hr)) result = std::move(out);
  return hr;
}

}  // namespace

HRESULT varAdd(const Variant& left, const Variant& right, Variant& result) {
  return arithmetic(left, right, Operation::Add, result);
}

HRESULT varMul(const Variant& left, const Variant& right, Variant& result) {
  return arithmetic(left, right, Operation::Multiply, result);
}

}  // namespace orvane
