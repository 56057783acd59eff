// The shortest text of a double that reads back as exactly the same double.
//
// Written with '.' as the decimal separator and without grouping whatever the C or user
// locale ("2222222222222222", "0.1", "1e+20", "-2.5e-07"), so filter texts, SQL literals and
// rewritten statements hold values that read back unchanged. NaN and infinities give "nan",
// "inf" and "-inf": callers that cannot read those refuse such values before writing them.
// Thread-safe.
#pragma once

#include <charconv>
#include <string>

namespace orvane {

// The shorter of the plain and the exponent form, plain when they are as long.
std::wstring shortestDoubleText(double v);
// In the given form: fixed (plain digits only), scientific or general (printf's %g rule).
std::wstring shortestDoubleText(double v, std::chars_format format);

}  // namespace orvane
