/*
 * Maps exact values to codes without consulting a dictionary. Texts are keyed by their characters,
 * and integers, fractions and dates by their type and bits. The three contentless values (EMPTY,
 * NULL and a null text) sit in fixed slots 0 to 2. remember and find both dereference the value
 * first. For each key the first code remembered wins, and values that numberOf cannot place are
 * never stored and never found.
 */
#include "analysis/engine/exact_value_codes.h"

#include <bit>
#include <cmath>
#include <functional>

namespace orvane {

std::size_t ExactValueCodes::NumberHash::operator()(const Number& n) const noexcept {
  // The type is mixed into the hash, so a value with the same bits under a different type lands
  // apart.
  return std::hash<std::int64_t>()(n.value) * 31u + static_cast<std::size_t>(n.type);
}

std::optional<ExactValueCodes::Number> ExactValueCodes::numberOf(const Variant& v) {
  switch (v.vt()) {
    // Integers are widened into the 64-bit value and keep their type, so an I4 1 and an R8 1.0
    // never share an entry; the R8 is stored by its bits.
    case VT_I1: return Number{VT_I1, v.i1()};
    case VT_I2: return Number{VT_I2, v.i2()};
    case VT_I4: return Number{VT_I4, v.i4()};
    case VT_I8: return Number{VT_I8, v.i8()};
    case VT_UI1: return Number{VT_UI1, v.ui1()};
    case VT_UI2: return Number{VT_UI2, v.ui2()};
    case VT_UI4: return Number{VT_UI4, v.ui4()};
    // Dates and fractions by their bits: a value of the same bits is the same value, except
    // not-a-number, which no ordering places, so the dictionary is asked about it every time.
    case VT_DATE:
    case VT_R8: {
      const double x = v.vt() == VT_DATE ? v.date() : v.r8();
      if (std::isnan(x)) return std::nullopt;
      // Keyed by bits, +0.0 and -0.0 become separate entries.
      return Number{v.vt(), std::bit_cast<std::int64_t>(x)};
    }
    case VT_R4:
      if (std::isnan(v.r4())) return std::nullopt;
      return Number{VT_R4, std::bit_cast<std::int32_t>(v.r4())};
    default: return std::nullopt;
  }
}

int ExactValueCodes::contentlessPlace(const Variant& v) noexcept {
  if (v.vt() == VT_EMPTY) return 0;
  if (v.vt() == VT_NULL) return 1;
  if (v.isNullText()) return 2;
  return -1;
}

std::optional<std::int32_t> ExactValueCodes::find(const Variant& value) const {
  const Variant& v = value.deref();
  if (const int place = contentlessPlace(v); place >= 0) return contentless_[place];
  if (v.vt() == VT_BSTR) return findText(v.bstr());
  if (const std::optional<Number> n = numberOf(v)) {
    const auto at = numbers_.find(*n);
    if (at != numbers_.end()) return at->second;
  }
  return std::nullopt;
}

std::optional<std::int32_t> ExactValueCodes::findText(const std::wstring& text) const {
  const auto at = texts_.find(text);
  if (at != texts_.end()) return at->second;
  return std::nullopt;
}

void ExactValueCodes::remember(const Variant& value, std::int32_t code) {
  const Variant& v = value.deref();
  if (const int place = contentlessPlace(v); place >= 0) {
    // A slot that is already filled keeps its first code.
    if (!contentless_[place]) contentless_[place] = code;
    return;
  }
  if (v.vt() == VT_BSTR) {
    // emplace leaves an existing text's code in place, matching the contentless slots.
    texts_.emplace(v.bstr(), code);
    return;
  }
  if (const std::optional<Number> n = numberOf(v)) numbers_.emplace(*n, code);
}

void ExactValueCodes::clear() noexcept {
  texts_.clear();
  numbers_.clear();
  for (std::optional<std::int32_t>& code : contentless_) code.reset();
}

}  // namespace orvane
