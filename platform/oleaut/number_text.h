// Numbers to and from text in the conventions of a locale, as the automation conversions
// read and write them. Internal to the conversion code.
#pragma once

#include <string>

#include "platform/oleaut/exact_number.h"
#include "platform/oleaut/hresult.h"
#include "platform/oleaut/locale.h"

namespace orvane {

// Reads a number: surrounding blanks (space, tab, line ends, no-break space), a leading or
// trailing sign or parentheses for a negative value, digits with the locale's thousands
// separators (ignored wherever they stand in the integer part), the locale's decimal separator
// and an exponent "e"/"E" with an optional sign. S_OK, or DISP_E_TYPEMISMATCH for anything
// else (empty text included); out is unchanged on failure.
HRESULT parseNumberText(const std::wstring& text, const LocaleInfo& locale, ExactNumber& out);

// A double as the automation conversion writes it: significantDigits (15 for R8, 7 for R4)
// significant digits, no trailing zeros, exponent form "1E+20" / "1E-05" when the decimal exponent is
// below -4 or reaches significantDigits, the locale's decimal separator, no thousands separators.
// NaN and infinities give "NaN", "Infinity" and "-Infinity".
std::wstring formatDouble(double v, int significantDigits, const LocaleInfo& locale);

// An exact number in plain positional form ("-12.5", "0.0001"), locale decimal separator.
std::wstring formatExact(const ExactNumber& v, const LocaleInfo& locale);

}  // namespace orvane
