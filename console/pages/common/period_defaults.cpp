/*
 * Supplies the dates, day count and column types a period starts from before the user sets them.
 */
#include "console/pages/common/period_defaults.h"

#include "analysis/base/date_time.h"
#include "console/pages/common/module_strings.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"

namespace orvane {

namespace {
constexpr std::int32_t kDefaultLastDays = 100;
}  // namespace

Variant defaultPeriodDate(bool fixed) {
  if (!fixed) return DateTime::now(true).toVariant();
  // The module's start-date text is parsed in the fixed conversion locale, so its day and month
  // order does not follow the user's.
  return changeType(Variant(pageText(kStrDefaultStartDate)), VT_DATE, conversionLocale());
}

std::wstring defaultLastDaysText() { return toText(Variant(kDefaultLastDays)); }

bool isDateTimeFieldType(std::int32_t adoType) noexcept {
  switch (adoType) {
    case 7:    // date
    case 64:   // file time
    case 133:  // database date
    case 134:  // database time
    case 135:  // database time stamp
      return true;
    default:
      return false;
  }
}

}  // namespace orvane
