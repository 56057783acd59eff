// The automation ordering of values (varCmp).
#include <cmath>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/variant_number.h"

namespace orvane {

namespace {

// The order of the enumerators is the rank used when kinds differ: Empty lowest, then numbers,
// text, errors and others.
enum class Kind { Empty, Number, Text, Error, Other };

Kind kindOf(const Variant& v) {
  // An array ranks as Other whatever its element type.
  if (v.isArray()) return Kind::Other;
  switch (v.vt()) {
    case VT_EMPTY: return Kind::Empty;
    case VT_BSTR: return Kind::Text;
    case VT_ERROR: return Kind::Error;
    case VT_DISPATCH: case VT_UNKNOWN: return Kind::Other;
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4:
    case VT_UI8: case VT_R4: case VT_R8: case VT_DATE: case VT_BOOL: case VT_CY: case VT_DECIMAL:
      return Kind::Number;
    default: return Kind::Other;
  }
}

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

template <class T>
int compareValues(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// An integer against a double, exactly (no rounding of the integer to double).
int compareIntReal(std::int64_t i, double r) {
  // A double at or beyond -2^63 or 2^63 lies outside every int64, which settles the order at once;
  // otherwise the integer is compared with the truncated double, then zero with the fraction.
  // Example: i = -3 and r = -3.5 truncate to equal values, the fraction is -0.5, so i is greater.
  if (r >= 9223372036854775808.0) return -1;
  if (r < -9223372036854775808.0) return 1;
  const double t = std::trunc(r);
  const int c = compareValues(i, static_cast<std::int64_t>(t));
  if (c != 0) return c;
  return compareValues(0.0, r - t);
}

int compareUIntReal(std::uint64_t u, double r) {
  // The same with bounds 0 and 2^64: any negative double lies below every unsigned value.
  if (r >= 18446744073709551616.0) return -1;
  if (r < 0) return 1;
  const double t = std::trunc(r);
  const int c = compareValues(u, static_cast<std::uint64_t>(t));
  if (c != 0) return c;
  return compareValues(0.0, r - t);
}

ExactNumber exactOf(const VariantNumber& n) {
  switch (n.kind) {
    case VariantNumber::Int: return exactFromInt(n.i);
    case VariantNumber::UInt: return exactFromUInt(n.u);
    case VariantNumber::Real: return exactFromDouble(n.r, kAllDigits);
    case VariantNumber::Exact: return n.e;
  }
  return {};
}

// Numbers of any types by value, exactly, so that the order stays transitive across types.
// NaN equals NaN and stands below every other number; infinities stand at the ends.
int compareNumbers(const VariantNumber& a, const VariantNumber& b) {
  const bool aReal = a.kind == VariantNumber::Real, bReal = b.kind == VariantNumber::Real;
  if ((aReal && std::isnan(a.r)) || (bReal && std::isnan(b.r))) {
    const bool aNan = aReal && std::isnan(a.r), bNan = bReal && std::isnan(b.r);
    return aNan == bNan ? 0 : (aNan ? -1 : 1);
  }
  if ((aReal && std::isinf(a.r)) || (bReal && std::isinf(b.r))) {
    // An infinity is compared with 0.0 standing for its finite partner, which gives the right
    // order because every finite number lies between the two infinities.
    const double x = aReal && std::isinf(a.r) ? a.r : 0.0;
    const double y = bReal && std::isinf(b.r) ? b.r : 0.0;
    return compareValues(x, y);
  }
  using K = VariantNumber::Kind;
  if (a.kind == K::Real && b.kind == K::Real) return compareValues(a.r, b.r);
  if (a.kind == K::Int && b.kind == K::Int) return compareValues(a.i, b.i);
  if (a.kind == K::UInt && b.kind == K::UInt) return compareValues(a.u, b.u);
  // A negative Int lies below every UInt; otherwise both are compared as unsigned.
  if (a.kind == K::Int && b.kind == K::UInt) return a.i < 0 ? -1 : compareValues(static_cast<std::uint64_t>(a.i), b.u);
  if (a.kind == K::UInt && b.kind == K::Int) return b.i < 0 ? 1 : compareValues(a.u, static_cast<std::uint64_t>(b.i));
  if (a.kind == K::Int && b.kind == K::Real) return compareIntReal(a.i, b.r);
  if (a.kind == K::Real && b.kind == K::Int) return -compareIntReal(b.i, a.r);
  if (a.kind == K::UInt && b.kind == K::Real) return compareUIntReal(a.u, b.r);
  if (a.kind == K::Real && b.kind == K::UInt) return -compareUIntReal(b.u, a.r);
  // Every remaining pair has an Exact operand and is compared as ExactNumbers, a real converted
  // with kAllDigits.
  return compareExact(exactOf(a), exactOf(b));
}

int compareText(const std::wstring& a, const std::wstring& b, std::uint32_t flags) {
  const int folded = compareTextNoCase(a, b);
  // compareTextNoCase gives 0 only for texts of equal length, so the loop can index b by the
  // positions of a.
  if (folded != 0 || (flags & NORM_IGNORECASE)) return folded;
  // Texts equal but for case: small letters first, as the system's word sort puts them.
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Example: "abc" against "Abc" first differs at 'a', which is its own folded form, so "abc"
    // orders first.
    if (a[i] != b[i]) return a[i] == foldCase(a[i]) ? -1 : 1;
  }
  return 0;
}

int toResult(int c) { return c < 0 ? VARCMP_LT : (c > 0 ? VARCMP_GT : VARCMP_EQ); }

}  // namespace

int varCmp(const Variant& left, const Variant& right, Lcid /*lcid*/, std::uint32_t flags) {
  const Variant& a = left.deref();
  const Variant& b = right.deref();
  // NULL on either side gives VARCMP_NULL before any other rule, even against another NULL.
  if (a.isNull() || b.isNull()) return VARCMP_NULL;
  Kind ka = kindOf(a), kb = kindOf(b);
  static const std::wstring kNoText;
  // EMPTY takes the part of its partner: "" against text, 0 against a number.
  if (ka == Kind::Empty && kb == Kind::Empty) return VARCMP_EQ;
  if (ka == Kind::Empty && kb == Kind::Text) return toResult(compareText(kNoText, b.bstr(), flags));
  if (kb == Kind::Empty && ka == Kind::Text) return toResult(compareText(a.bstr(), kNoText, flags));
  // EMPTY against a number takes the number rank and is later read as 0; against an error or
  // another value it keeps the lowest rank.
  if (ka == Kind::Empty) ka = kb == Kind::Number ? Kind::Number : Kind::Empty;
  if (kb == Kind::Empty) kb = ka == Kind::Number ? Kind::Number : Kind::Empty;
  if (ka != kb) {
    // Rank: EMPTY (against error or other), numbers, text, errors, arrays and objects.
    return toResult(compareValues(static_cast<int>(ka), static_cast<int>(kb)));
  }
  switch (ka) {
    case Kind::Text: return toResult(compareText(a.bstr(), b.bstr(), flags));
    case Kind::Error: return toResult(compareValues(a.scode(), b.scode()));
    case Kind::Number: {
      VariantNumber x, y;
      numberOf(a, nullptr, x);
      numberOf(b, nullptr, y);
      return toResult(sign(compareNumbers(x, y)));
    }
    // Two arrays or objects compare as equal.
    default: return VARCMP_EQ;
  }
}

}  // namespace orvane
