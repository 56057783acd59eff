// The one ordering of automation values used for distinct rows, dictionaries and sorting:
//
// 1. two texts (VT_BSTR, also by reference): trimmed of leading and trailing blanks, tabs,
//    carriage returns and line feeds, then compared ignoring case, a shorter text that is a
//    prefix of the other being less;
// 2. NULL and EMPTY are equivalent to each other and less than every other value;
// 3. every other pair by the automation comparison (varCmp, ignoring case): numbers and dates
//    of different types by value, text greater than numbers.
//
// It is a strict weak ordering over all values (varCmp promotes the types it could not order
// otherwise), so it can order std::set and std::map keys. Stateless; safe on any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

struct variant_compare {
  bool operator()(const Variant& a, const Variant& b) const;
};

// Whether variant_compare orders the value as a text (rule 1).
inline bool isOrderedAsText(const Variant& value) {
  return value.vt() == VT_BSTR || value.vt() == (VT_BSTR | VT_BYREF);
}

// Appends the key a text orders by under rule 1: the text trimmed, every character folded.
// Two texts compare under variant_compare as their keys compare code point by code point, so
// a sort can fold each text once instead of at every comparison.
void appendTextOrderKey(const std::wstring& text, std::wstring& out);

// Neither value is less than the other under variant_compare.
bool variantEquivalent(const Variant& a, const Variant& b);

// Lexicographic less-than of two rows under variant_compare: the first position whose values
// are not equivalent decides. Rows of one set have one length; of two rows that agree on
// their common positions the shorter is less.
struct vector_comparer {
  bool operator()(const std::vector<Variant>& r, const std::vector<Variant>& s) const;
};

}  // namespace orvane
