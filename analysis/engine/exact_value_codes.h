// ExactValueCodes: the codes of values met before, by their exact form. Coding a value through
// a ValueDictionary compares it case-insensitively (and trimmed) with the entries on the way
// down its tree; a value met again in exactly the same form has the same code, so it is found
// here by one hash instead. Texts, the null text, empty and null values, whole numbers of up to
// 64 bits, dates and fractions (by their bits, not-a-number excepted) are kept; any other value
// is left to the dictionary every time.
//
// A code stays right only while the dictionary it came from is not renumbered or cleared:
// whoever erases from that dictionary forgets the codes too (clear()).
//
// Thread rule: one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/oleaut/variant.h"

namespace orvane {

class ExactValueCodes {
 public:
  // The code remembered for a value of exactly this form, if any.
  std::optional<std::int32_t> find(const Variant& value) const;
  // The same for a text value (not the null text) of these characters.
  std::optional<std::int32_t> findText(const std::wstring& text) const;
  // Remembers the code of a value, when its form is one that is kept.
  void remember(const Variant& value, std::int32_t code);
  void clear() noexcept;

  // The forms without content: an empty value, a null one and the null text. contentlessPlace
  // numbers them from 0 (kContentlessForms of them), -1 for any other value (after deref).
  static constexpr int kContentlessForms = 3;
  static int contentlessPlace(const Variant& value) noexcept;

 private:
  struct Number {
    VarType type;
    std::int64_t value;
    bool operator==(const Number&) const = default;
  };
  struct NumberHash {
    std::size_t operator()(const Number& n) const noexcept;
  };
  static std::optional<Number> numberOf(const Variant& value);

  // A source without a value in a column gives the same empty form on every row.
  std::optional<std::int32_t> contentless_[kContentlessForms];

  std::unordered_map<std::wstring, std::int32_t> texts_;
  std::unordered_map<Number, std::int32_t, NumberHash> numbers_;
};

}  // namespace orvane
