// Variant: the automation value of every row, property and script call.
//
// It carries an OLE type code (var_type.h) and a value of that type. Copies are deep for
// arrays and cheap for text (text is immutable and shared). A VT_BSTR value can be the null
// text, which is distinct from "". A by-reference value (VT_BYREF | T) points at another
// Variant of type T that the caller keeps alive; deref() reaches it.
//
// Typed accessors (i4(), bstr() ...) require the exact type and throw ComError
// DISP_E_TYPEMISMATCH otherwise; conversions between types live in conversion.h.
//
// Not thread-safe: a Variant, like the objects it may point to, belongs to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/oleaut/hresult.h"
#include "platform/oleaut/unknown.h"
#include "platform/oleaut/var_type.h"

namespace orvane {

class SafeArray;

// Currency: a 64-bit integer scaled by 10 000.
struct Currency {
  std::int64_t scaled = 0;
  friend bool operator==(const Currency&, const Currency&) = default;
};

// 96-bit unsigned integer with a decimal scale (0..28) and a sign, as DECIMAL.
// Trivial so that it can live in Variant's union: write Decimal{} for zero.
struct Decimal {
  std::uint8_t scale;
  bool negative;
  std::uint32_t hi32;
  std::uint64_t lo64;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

class Variant {
 public:
  Variant() noexcept : vt_(VT_EMPTY) { u_.dec = Decimal{}; }
  Variant(std::int16_t v) noexcept : vt_(VT_I2) { u_.dec = Decimal{}, u_.i2 = v; }
  Variant(std::int32_t v) noexcept : vt_(VT_I4) { u_.dec = Decimal{}, u_.i4 = v; }
  Variant(std::int64_t v) noexcept : vt_(VT_I8) { u_.dec = Decimal{}, u_.i8 = v; }
  Variant(std::uint8_t v) noexcept : vt_(VT_UI1) { u_.dec = Decimal{}, u_.ui1 = v; }
  Variant(std::uint16_t v) noexcept : vt_(VT_UI2) { u_.dec = Decimal{}, u_.ui2 = v; }
  Variant(std::uint32_t v) noexcept : vt_(VT_UI4) { u_.dec = Decimal{}, u_.ui4 = v; }
  Variant(std::uint64_t v) noexcept : vt_(VT_UI8) { u_.dec = Decimal{}, u_.ui8 = v; }
  Variant(float v) noexcept : vt_(VT_R4) { u_.dec = Decimal{}, u_.r4 = v; }
  Variant(double v) noexcept : vt_(VT_R8) { u_.dec = Decimal{}, u_.r8 = v; }
  Variant(std::wstring text);
  Variant(const wchar_t* text);
  // Booleans only through fromBool: an implicit bool constructor would catch pointers.
  Variant(bool) = delete;

  static Variant null() noexcept;
  static Variant fromBool(bool v) noexcept;
  static Variant fromI1(std::int8_t v) noexcept;
  static Variant fromDate(double oleDate) noexcept;
  static Variant fromCurrency(Currency v) noexcept;
  static Variant fromDecimal(const Decimal& v) noexcept;
  static Variant fromScode(std::int32_t scode) noexcept;  // VT_ERROR
  static Variant missing() noexcept;                       // VT_ERROR DISP_E_PARAMNOTFOUND
  static Variant nullText() noexcept;                      // VT_BSTR holding the null text
  static Variant fromArray(SafeArray array);
  static Variant fromDispatch(ComPtr<Unknown> object) noexcept;
  static Variant fromUnknown(ComPtr<Unknown> object) noexcept;
  // VT_BYREF | target->vt(): the target must outlive this value.
  static Variant byRef(Variant* target) noexcept;

  Variant(const Variant& o);
  Variant(Variant&& o) noexcept;
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept;
  ~Variant();

  VarType vt() const noexcept { return vt_; }
  VarType baseType() const noexcept { return vt_ & VT_TYPEMASK; }
  bool isEmpty() const noexcept { return vt_ == VT_EMPTY; }
  bool isNull() const noexcept { return vt_ == VT_NULL; }
  bool isEmptyOrNull() const noexcept { return vt_ == VT_EMPTY || vt_ == VT_NULL; }
  bool isArray() const noexcept { return (vt_ & VT_ARRAY) != 0; }
  bool isByRef() const noexcept { return (vt_ & VT_BYREF) != 0; }
  bool isNullText() const noexcept { return vt_ == VT_BSTR && !text_; }

  // The value a by-reference value points at (following chains); *this otherwise.
  const Variant& deref() const noexcept;
  Variant& deref() noexcept;

  std::int16_t i2() const;
  std::int32_t i4() const;
  std::int64_t i8() const;
  std::int8_t i1() const;
  std::uint8_t ui1() const;
  std::uint16_t ui2() const;
  std::uint32_t ui4() const;
  std::uint64_t ui8() const;
  float r4() const;
  double r8() const;
  double date() const;
  Currency cy() const;
  Decimal decimal() const;
  bool boolean() const;          // VT_BOOL: true for any non-zero value
  std::int16_t boolRaw() const;  // VT_BOOL as stored (-1 / 0)
  std::int32_t scode() const;    // VT_ERROR
  const std::wstring& bstr() const;  // VT_BSTR; the null text reads as ""
  const SafeArray& array() const;
  SafeArray& array();
  Unknown* object() const;       // VT_DISPATCH or VT_UNKNOWN; may be null

  void clear() noexcept;  // back to VT_EMPTY
  void swap(Variant& o) noexcept;

  // Same type and same value (text compared exactly, arrays element by element, objects by
  // identity). Not the automation ordering: see varCmp and variant_compare for that.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  struct TypeTag {};
  Variant(TypeTag, VarType vt) noexcept : vt_(vt) { u_.dec = Decimal{}; }
  void requireType(VarType vt) const;
  void copyFrom(const Variant& o);

  VarType vt_;
  union {
    std::int8_t i1;
    std::uint8_t ui1;
    std::int16_t i2;
    std::uint16_t ui2;
    std::int32_t i4;
    std::uint32_t ui4;
    std::int64_t i8;
    std::uint64_t ui8;
    float r4;
    double r8;
    Unknown* object;
    Variant* target;
    Decimal dec;
  } u_;
  std::shared_ptr<const std::wstring> text_;  // VT_BSTR; empty = the null text
  // A deleter of our own keeps SafeArray incomplete here (safe_array.h includes this file).
  struct ArrayDeleter {
    void operator()(SafeArray* array) const noexcept;
  };
  std::unique_ptr<SafeArray, ArrayDeleter> array_;  // VT_ARRAY
};

}  // namespace orvane
