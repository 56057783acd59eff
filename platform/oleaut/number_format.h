// Doubles as text in the C locale's form ('.' as decimal separator), whatever locale the host
// program set: for files, SQL literals and every other text a machine reads back. Thread-safe.
#pragma once

#include <charconv>
#include <string>

namespace orvane {

// The shortest text that reads back as exactly the same double: the shorter of the plain and
// the exponent form, plain when they are as long ("0.1", "0.30000000000000004",
// "2222222222222222", "1e+20", "-2.5e-07"). Non-finite values give "inf", "-inf", "nan":
// callers that cannot read those refuse such values before writing them.
std::string shortestDoubleText(double v);
// The same in the given form: fixed (plain digits only), scientific, or general (printf's %g
// rule with the fewest digits that read back).
std::string shortestDoubleText(double v, std::chars_format format);

// printf's "%.<digits>g": 0.1 with 10 digits gives "0.1", 0.1f widened "0.1000000015", 1e-20
// "1e-20".
std::string doubleTextWithDigits(double v, int significantDigits);

// The same texts as wide strings (they are ASCII).
std::wstring shortestDoubleWideText(double v);
std::wstring shortestDoubleWideText(double v, std::chars_format format);

}  // namespace orvane
