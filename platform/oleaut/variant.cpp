/*
 * Implements Variant's value semantics. Factories set the type code and one union member, text
 * lives in a shared immutable string, arrays live in an owned SafeArray, and object pointers carry
 * a reference that copyFrom adds and clear gives back. Copy assignment copies into a temporary and
 * swaps, so the old value is released by the temporary's destructor; move assignment clears and
 * swaps, leaving the source EMPTY. Typed accessors check the exact code through requireType, so a
 * by-reference value has to go through deref before one is called.
 */
#include "platform/oleaut/variant.h"

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {

// Defined here, where SafeArray is complete, so the unique_ptr can delete it.
void Variant::ArrayDeleter::operator()(SafeArray* array) const noexcept { delete array; }

Variant::Variant(std::wstring text)
    : vt_(VT_BSTR), text_(std::make_shared<const std::wstring>(std::move(text))) {
  // Every constructor starts the union from Decimal{}, its widest member, so the union has a
  // defined value before a narrower member is written.
  u_.dec = Decimal{};
}

Variant::Variant(const wchar_t* text) : Variant(std::wstring(text ? text : L"")) {
  // A null pointer gives the null text, not "": the delegated constructor needs a string, so the
  // shared text it made is dropped afterwards.
  if (!text) text_.reset();
}

Variant Variant::null() noexcept { return Variant(TypeTag{}, VT_NULL); }

Variant Variant::fromBool(bool v) noexcept {
  Variant r(TypeTag{}, VT_BOOL);
  // Stored in the automation form -1/0, which boolRaw returns and numberOf reads as an integer.
  r.u_.i2 = v ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}

Variant Variant::fromI1(std::int8_t v) noexcept {
  Variant r(TypeTag{}, VT_I1);
  r.u_.i1 = v;
  return r;
}

Variant Variant::fromDate(double oleDate) noexcept {
  Variant r(TypeTag{}, VT_DATE);
  r.u_.r8 = oleDate;
  return r;
}

Variant Variant::fromCurrency(Currency v) noexcept {
  Variant r(TypeTag{}, VT_CY);
  r.u_.i8 = v.scaled;
  return r;
}

Variant Variant::fromDecimal(const Decimal& v) noexcept {
  Variant r(TypeTag{}, VT_DECIMAL);
  r.u_.dec = v;
  return r;
}

Variant Variant::fromScode(std::int32_t scode) noexcept {
  Variant r(TypeTag{}, VT_ERROR);
  r.u_.i4 = scode;
  return r;
}

Variant Variant::missing() noexcept { return fromScode(DISP_E_PARAMNOTFOUND); }

Variant Variant::nullText() noexcept { return Variant(TypeTag{}, VT_BSTR); }

Variant Variant::fromArray(SafeArray array) {
  // The type code joins VT_ARRAY with the array's element type, e.g. an array of VT_BSTR gives
  // 0x2008.
  Variant r(TypeTag{}, static_cast<VarType>(VT_ARRAY | array.elementType()));
  r.array_.reset(new SafeArray(std::move(array)));
  return r;
}

Variant Variant::fromDispatch(ComPtr<Unknown> object) noexcept {
  Variant r(TypeTag{}, VT_DISPATCH);
  r.u_.object = object.get();
  // The Variant holds a reference of its own, given back by clear(); a null object is stored as
  // null without one.
  if (r.u_.object) r.u_.object->addRef();
  return r;
}

Variant Variant::fromUnknown(ComPtr<Unknown> object) noexcept {
  // Built as a dispatch value so that the reference is taken once; only the type code then
  // changes.
  Variant r = fromDispatch(std::move(object));
  r.vt_ = VT_UNKNOWN;
  return r;
}

Variant Variant::byRef(Variant* target) noexcept {
  // A null target is typed VT_BYREF | VT_VARIANT; the target's type is read now, so a later change
  // of that type is not reflected in this code.
  const VarType pointee = target ? target->vt() : VarType{VT_VARIANT};
  Variant r(TypeTag{}, static_cast<VarType>(VT_BYREF | pointee));
  r.u_.target = target;
  return r;
}

Variant::Variant(const Variant& o) : vt_(VT_EMPTY) {
  // copyFrom overwrites without releasing anything, so it is only called on this fresh EMPTY
  // value.
  u_.dec = Decimal{};
  copyFrom(o);
}

Variant::Variant(Variant&& o) noexcept
    : vt_(o.vt_), u_(o.u_), text_(std::move(o.text_)), array_(std::move(o.array_)) {
  o.vt_ = VT_EMPTY;
  o.u_.dec = Decimal{};
}

Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    // Copy first, then swap: if the copy throws (the array copy allocates), this value is left
    // unchanged, and the old value is released when copy goes out of scope.
    Variant copy(o);
    swap(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
  if (this != &o) {
    // Clearing first releases this value's object, and the swap then leaves o EMPTY.
    clear();
    swap(o);
  }
  return *this;
}

Variant::~Variant() { clear(); }

void Variant::copyFrom(const Variant& o) {
  vt_ = o.vt_;
  u_ = o.u_;
  text_ = o.text_;
  // Arrays are copied element by element; text only shares the immutable string.
  if (o.array_) array_.reset(new SafeArray(*o.array_));
  // The copied pointer needs a reference of its own, or both values' clear() would release the
  // same one.
  if ((vt_ == VT_DISPATCH || vt_ == VT_UNKNOWN) && u_.object) u_.object->addRef();
}

void Variant::clear() noexcept {
  // Only the object types hold a reference; in other types the union bits can look like a non-null
  // pointer and must not be released.
  if ((vt_ == VT_DISPATCH || vt_ == VT_UNKNOWN) && u_.object) u_.object->release();
  vt_ = VT_EMPTY;
  u_.dec = Decimal{};
  text_.reset();
  array_.reset();
}

void Variant::swap(Variant& o) noexcept {
  std::swap(vt_, o.vt_);
  std::swap(u_, o.u_);
  text_.swap(o.text_);
  array_.swap(o.array_);
}

const Variant& Variant::deref() const noexcept {
  const Variant* v = this;
  while ((v->vt_ & VT_BYREF) && v->u_.target) v = v->u_.target;
  return *v;
}

Variant& Variant::deref() noexcept {
  Variant* v = this;
  while ((v->vt_ & VT_BYREF) && v->u_.target) v = v->u_.target;
  return *v;
}

void Variant::requireType(VarType vt) const {
  // The exact code is compared, so the by-reference or array forms of a type fail too, e.g. i4()
  // on VT_BYREF | VT_I4.
  if (vt_ != vt) throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch", kConversionErrorSource);
}

std::int16_t Variant::i2() const { return requireType(VT_I2), u_.i2; }
std::int32_t Variant::i4() const { return requireType(VT_I4), u_.i4; }
std::int64_t Variant::i8() const { return requireType(VT_I8), u_.i8; }
std::int8_t Variant::i1() const { return requireType(VT_I1), u_.i1; }
std::uint8_t Variant::ui1() const { return requireType(VT_UI1), u_.ui1; }
std::uint16_t Variant::ui2() const { return requireType(VT_UI2), u_.ui2; }
std::uint32_t Variant::ui4() const { return requireType(VT_UI4), u_.ui4; }
std::uint64_t Variant::ui8() const { return requireType(VT_UI8), u_.ui8; }
float Variant::r4() const { return requireType(VT_R4), u_.r4; }
double Variant::r8() const { return requireType(VT_R8), u_.r8; }
double Variant::date() const { return requireType(VT_DATE), u_.r8; }
Currency Variant::cy() const { return requireType(VT_CY), Currency{u_.i8}; }
Decimal Variant::decimal() const { return requireType(VT_DECIMAL), u_.dec; }
bool Variant::boolean() const { return requireType(VT_BOOL), u_.i2 != 0; }
std::int16_t Variant::boolRaw() const { return requireType(VT_BOOL), u_.i2; }
std::int32_t Variant::scode() const { return requireType(VT_ERROR), u_.i4; }

const std::wstring& Variant::bstr() const {
  // A static empty string lets the null text be returned by reference.
  static const std::wstring kEmpty;
  requireType(VT_BSTR);
  return text_ ? *text_ : kEmpty;
}

const SafeArray& Variant::array() const {
  // Checks only that an array is held, whatever its element type.
  if (!array_) throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch", kConversionErrorSource);
  return *array_;
}

SafeArray& Variant::array() {
  if (!array_) throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch", kConversionErrorSource);
  return *array_;
}

Unknown* Variant::object() const {
  if (vt_ != VT_DISPATCH && vt_ != VT_UNKNOWN)
    throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch", kConversionErrorSource);
  return u_.object;
}

bool operator==(const Variant& a, const Variant& b) {
  // Values with different codes are never equal, so 1 as VT_I2 and 1 as VT_I4 differ.
  if (a.vt_ != b.vt_) return false;
  if (a.isArray()) return *a.array_ == *b.array_;
  // By-reference values are equal only when they point at the same Variant.
  if (a.isByRef()) return a.u_.target == b.u_.target;
  switch (a.vt_) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_BSTR:
      // The null text equals only the null text, never "".
      if (!a.text_ || !b.text_) return !a.text_ && !b.text_;
      return *a.text_ == *b.text_;
    case VT_I1:
    // Signed and unsigned types of one width share a case: comparing the bits gives the same
    // answer for both.
    case VT_UI1:
      return a.u_.ui1 == b.u_.ui1;
    case VT_I2:
    case VT_UI2:
    // Booleans compare their stored form, so -1 and another non-zero value differ though both read
    // true.
    case VT_BOOL:
      return a.u_.ui2 == b.u_.ui2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      return a.u_.ui4 == b.u_.ui4;
    case VT_R4:
      return a.u_.r4 == b.u_.r4;
    case VT_R8:
    case VT_DATE:
      return a.u_.r8 == b.u_.r8;
    case VT_DECIMAL:
      // Member by member, so one number held with two scales (1.0 and 1.00) is unequal.
      return a.u_.dec == b.u_.dec;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return a.u_.object == b.u_.object;
    default:
      // This covers VT_I8, VT_UI8 and VT_CY, whose 64 bits are all written.
      return a.u_.ui8 == b.u_.ui8;
  }
}

}  // namespace orvane
