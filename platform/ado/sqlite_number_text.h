// The number SQLite reads in a text where numeric affinity applies to it (a text stored in or
// compared with a number column, sqlite3_value_numeric_type), read without the C library's
// locale (a host program such as Qt sets LC_NUMERIC from the environment).
//
// A text is a number when it is, blanks (space, tab, line feed, vertical tab, form feed,
// carriage return) around it allowed: an optional sign, digits with at most one point and at
// least one digit ("5.", ".5"), and an optional exponent, e or E, with an optional sign and at
// least one digit ("1e" is no number). Nothing else is: no hexadecimal ("0x10"), no "inf",
// "Infinity" or "nan", no sign after another ("+-1"), no thousands separator, no NUL.
//
// Its value is the double nearest to it; one beyond the largest double is an infinity of its
// sign, one below the smallest is zero of its sign, whether or not an exponent is written
// (0.000...1 with 400 zeros is 0; 1000...0e-10 with 500 zeros is infinity). An exponent counts
// as SQLite counts it: beyond 99 999 as 10 000. SQLite's own value of a number of more than
// 17 significant digits, or near the ends of the double range, may lie a few units in the last
// place away from the nearest double; a caller that must find SQLite's value allows for that.
//
// Stateless.
#pragma once

#include <optional>
#include <string_view>

namespace orvane::ado {

// The number text reads as, or nothing when SQLite keeps it a text.
std::optional<double> sqliteNumberInText(std::string_view text);

}  // namespace orvane::ado
