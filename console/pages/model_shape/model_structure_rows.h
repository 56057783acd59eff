// ModelStructureCallback: the rows of the "Data Structure" page's column list, read live from
// the page's property list: one row per checked column category, in category order, with its
// number, name, data type, weight text and, for a "text (string)" column, a summary of the
// string settings. Other list calls do nothing. GUI thread only.
#pragma once

#include "console/shell/observer_objects.h"

namespace orvane {

class ModelStructureCallback : public TabularRowSource {
 public:
  // categories: the page's category set.
  explicit ModelStructureCallback(ComPtr<Dispatch> categories) : categories_(std::move(categories)) {}

  std::int32_t rowCount() override;
  // Five texts; an array of empty texts for a row beyond the checked columns.
  void fetchRow(std::int32_t row, Variant& data) override;
  void cacheHint(std::int32_t, std::int32_t) override {}

 private:
  ComPtr<Dispatch> categories_;
};

// The settings summary of a string column from its item texts, e.g.
// "delim=[/\];max-length=1024;Weights[0.35,0.35];Coeffs[0.9,0.1,0,0]". Number texts are shown
// as numbers (six significant digits); a text that is no number is shown as typed.
struct StringSettingsTexts {
  std::wstring delimiters;
  bool sorted = false;
  bool caseSensitive = false;
  std::wstring maxLength;
  std::wstring orderedWeight, unorderedWeight;
  std::wstring orderedCoefficient, unorderedCoefficient, wholeOrderedCoefficient, wholeUnorderedCoefficient;
};
std::wstring stringSettingsSummary(const StringSettingsTexts& texts);

}  // namespace orvane
