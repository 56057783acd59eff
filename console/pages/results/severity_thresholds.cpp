/*
 * Reads the three severity thresholds from their cell texts in level order. Each value is turned
 * into a float before it is checked, so the range and order checks see the value the levels
 * compare. A text that is no number or out of range goes to refuseEntry, and two neighbours out of
 * order throw ComError naming both cells.
 */
#include "console/pages/results/severity_thresholds.h"

#include "console/pages/common/page_numbers.h"
#include "console/pages/results/results_strings.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/hresult.h"

namespace orvane {

namespace {

// Appended to both refusals, so the range and the order are named whichever check fails.
constexpr const wchar_t* kThresholdRule =
    L"the severity thresholds rise from High to Medium to Low, each above 0 and at most 1";

}  // namespace

std::array<float, 3> readSeverityThresholds(const std::array<std::wstring, 3>& texts) {
  const wchar_t* const names[] = {results_text::kHigh, results_text::kMedium, results_text::kLow};
  std::array<float, 3> thresholds{};
  for (std::size_t i = 0; i < thresholds.size(); ++i) {
    // Taken as the levels compare them: a membership is a 4-byte float, so a number too small
    // for one is 0 there.
    const auto typed = parseDecimalNumber(texts[i]);
    thresholds[i] = typed ? static_cast<float>(*typed) : 0.0f;
    // The cast comes first, so a double such as 1e-50 becomes 0 as a float and is refused. The
    // negated test also refuses NaN.
    if (!typed || !(thresholds[i] > 0.0f && thresholds[i] <= 1.0f))
      refuseEntry(names[i], texts[i], std::wstring(L"enter a number above 0, at most 1: ") + kThresholdRule + L".");
  }
  // The order is strictly rising, so equal neighbours such as 0.3 and 0.3 throw too.
  for (std::size_t i = 1; i < thresholds.size(); ++i) {
    if (thresholds[i - 1] < thresholds[i]) continue;
    throw ComError(E_INVALIDARG,
                   L"\"" + std::wstring(names[i - 1]) + L"\" (" + floatText(thresholds[i - 1]) + L") must be below \"" +
                       names[i] + L"\" (" + floatText(thresholds[i]) + L"): " + kThresholdRule + L".",
                   kInvalidEntryCaption);
  }
  return thresholds;
}

}  // namespace orvane
