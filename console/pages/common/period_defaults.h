// What a period shows before the user sets one, and which columns can carry its dates.
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut/variant.h"

namespace orvane {

// A VT_DATE: with fixed, the first day of 2000 (the module's text, read in locale 1033 whatever
// the user's date order); otherwise the local date and time now.
Variant defaultPeriodDate(bool fixed);
// The days of a "last X days" period before the user sets them: "100".
std::wstring defaultLastDaysText();
// True for the ADO types offered as time columns: date, database date, time and time stamp,
// and file time.
bool isDateTimeFieldType(std::int32_t adoType) noexcept;

}  // namespace orvane
