/*
 * Supplies the lower list of the Data Structure page by reading the upper property list directly.
 * rowCount and fetchRow each collect the checked categories again, so the rows follow every check
 * and item change once the list refreshes. Row texts come from the same item ids the page
 * controller lays out, base + offset within each category. stringSettingsSummary turns a string
 * column's items into one line.
 */
#include "console/pages/model_shape/model_structure_rows.h"

#include "console/pages/model_shape/data_structure_page.h"
#include "console/pages/model_shape/model_shape_strings.h"
#include "console/pages/common/page_numbers.h"
#include "console/pages/common/page_items.h"
#include "console/pages/common/property_access.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {
namespace {

using Page = ModelStructureController;

// A text that parses as a decimal number is shown through summaryNumberText, so "0.0" shows as
// "0". Any other text is shown unchanged.
std::wstring numberText(const std::wstring& text) {
  const auto value = parseDecimalNumber(text);
  return value ? summaryNumberText(*value) : text;
}

// Categories that come back null are skipped along with unchecked ones.
std::vector<ComPtr<Dispatch>> checkedCategories(Dispatch& categories) {
  std::vector<ComPtr<Dispatch>> checked;
  const std::int32_t count = toInt32(getProperty(categories, L"Count"));
  for (std::int32_t i = 0; i < count; ++i) {
    ComPtr<Dispatch> category = dispatchOf(callMethod(categories, L"getItemAt", {Variant(i)}));
    if (category && toBool(getProperty(*category, L"checked"))) checked.push_back(category);
  }
  return checked;
}

}  // namespace

// Parts come in this order: delimiters; sort and case-sensitive only when set; max-length as
// typed; the two substring weights; then the coefficients ordered, unordered, whole ordered, whole
// unordered. With both checks on, the defaults give
// delim=[/\];sort;case-sensitive;max-length=1024;Weights[0.35,0.35];Coeffs[0.9,0.1,0,0].
std::wstring stringSettingsSummary(const StringSettingsTexts& t) {
  std::wstring text = L"delim=[" + t.delimiters + L"];";
  if (t.sorted) text += shapeText(kTextSort) + L";";
  if (t.caseSensitive) text += shapeText(kTextCaseSensitive) + L";";
  text += shapeText(kTextMaxLength) + L"=" + t.maxLength + L";";
  text += shapeText(kTextWeights) + L"[" + numberText(t.orderedWeight) + L"," + numberText(t.unorderedWeight) + L"];";
  text += shapeText(kTextCoeffs) + L"[" + numberText(t.orderedCoefficient) + L"," + numberText(t.unorderedCoefficient) +
          L"," + numberText(t.wholeOrderedCoefficient) + L"," + numberText(t.wholeUnorderedCoefficient) + L"]";
  return text;
}

std::int32_t ModelStructureCallback::rowCount() {
  return static_cast<std::int32_t>(checkedCategories(*categories_).size());
}

// Rebuilds the checked list on every call, so a row index counts checked categories only. With the
// first and third categories checked, row 1 is the third category and is numbered 2. The data type
// is the choice's text, the weight is the percent text as typed, and the settings text stays empty
// unless the column is at entry 5.
void ModelStructureCallback::fetchRow(std::int32_t row, Variant& data) {
  const std::vector<ComPtr<Dispatch>> checked = checkedCategories(*categories_);
  if (row < 0 || static_cast<std::size_t>(row) >= checked.size()) {
    data = makeBstrArray(std::vector<std::wstring>(5));
    return;
  }
  const ComPtr<Dispatch>& category = checked[static_cast<std::size_t>(row)];
  const std::int32_t base = uniqueIdOf(*category);
  const PropCategoryRef items(category);
  const std::wstring caption = toText(getProperty(*category, L"name"));
  const std::wstring prefix = shapeText(kTextCategoryPrefix);
  const std::wstring name = caption.starts_with(prefix) ? caption.substr(prefix.size()) : caption;
  std::wstring settings;
  if (items[base + Page::kDataTypeOffset].getInteger() == Page::kStringTypeIndex) {
    settings = stringSettingsSummary({items[base + Page::kDelimitersOffset].getText(),
                                      items[base + Page::kSortPartsOffset].getBool(),
                                      items[base + Page::kCaseSensitiveOffset].getBool(),
                                      items[base + Page::kMaxLengthOffset].getText(),
                                      items[base + Page::kOrderedWeightOffset].getText(),
                                      items[base + Page::kUnorderedWeightOffset].getText(),
                                      items[base + Page::kOrderedCoefficientOffset].getText(),
                                      items[base + Page::kUnorderedCoefficientOffset].getText(),
                                      items[base + Page::kWholeOrderedOffset].getText(),
                                      items[base + Page::kWholeUnorderedOffset].getText()});
  }
  data = makeBstrArray({std::to_wstring(row + 1), name, items[base + Page::kDataTypeOffset].getText(),
                        items[base + Page::kWeightOffset].getText(), settings});
}

}  // namespace orvane
