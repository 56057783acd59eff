// Filter text: any text the grammar reads prints as a text that reads back as the same tree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/base/variant_compare.h"
#include "analysis/filter/filter_as_text_visitor.h"
#include "analysis/filter/filter_grammar.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// Tells the four grouping clause classes apart, so two groups with equal children but different
// kinds do not compare equal; -1 for anything else.
int groupKind(const EventFilterClause* c) {
  if (dynamic_cast<const EventFilterAndClause*>(c)) return 0;
  if (dynamic_cast<const EventFilterOrClause*>(c)) return 1;
  if (dynamic_cast<const EventFilterNotAndClause*>(c)) return 2;
  if (dynamic_cast<const EventFilterNotOrClause*>(c)) return 3;
  return -1;
}

// Compares two filter trees by structure: negation, then either group kind and children in order,
// or the leaf condition's fields.
bool sameTree(const EventFilterClause& a, const EventFilterClause& b) {
  if (a.negated() != b.negated()) return false;
  const auto* groupA = dynamic_cast<const EventFilterGroupingBase*>(&a);
  const auto* groupB = dynamic_cast<const EventFilterGroupingBase*>(&b);
  // A group on one side and a condition on the other differ at once; otherwise the reference casts
  // below would throw std::bad_cast.
  if ((groupA == nullptr) != (groupB == nullptr)) return false;
  if (groupA != nullptr) {
    if (groupKind(&a) != groupKind(&b) || groupA->childCount() != groupB->childCount()) return false;
    for (std::size_t i = 0; i < groupA->childCount(); ++i)
      if (!sameTree(*groupA->child(i), *groupB->child(i))) return false;
    return true;
  }
  // Any clause that is not a grouping is taken as a condition here.
  const auto& conditionA = dynamic_cast<const EventFilterConditionBase&>(a);
  const auto& conditionB = dynamic_cast<const EventFilterConditionBase&>(b);
  const FilterCondition& x = conditionA.condition();
  const FilterCondition& y = conditionB.condition();
  // The variant types must match as well as the values.
  return conditionA.code() == conditionB.code() && x.columnName == y.columnName &&
         x.offsetInSequence == y.offsetInSequence && x.isRawData == y.isRawData &&
         x.argument.vt() == y.argument.vt() && variantEquivalent(x.argument, y.argument);
}

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::wstring text = fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const FilterParseResult first = parseFilterText(text, nullptr);
  if (!first.ok) {
    // An offset equal to the text's size is allowed, for an error at its end.
    if (first.errorOffset > text.size()) fuzz::fail("error offset beyond the text");
    return 0;
  }
  if (!first.filter) fuzz::fail("a filter was read but no tree made");
  // Prints the tree, reads it back and compares trees, then prints again so the printed form must
  // be stable after one round trip.
  const std::wstring printed = filterToText(first.filter);
  const FilterParseResult again = parseFilterText(printed, nullptr);
  if (!again.ok) fuzz::fail("the printed filter does not read back:", printed);
  if (!sameTree(*first.filter, *again.filter)) fuzz::fail("the printed filter reads back as another tree:", printed);
  if (filterToText(again.filter) != printed) fuzz::fail("printing the read-back tree gives another text:", printed);
  return 0;
}
